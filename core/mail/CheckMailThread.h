#pragma once
// A mail check on a worker of its own: one or two mailboxes checked one after the other,
// as the check timer starts it (silently) or the user does from the progress window.
#include "core/mail/CheckMailbox.h"
#include "core/mail/LastMailCounts.h"
#include "core/platform/UiPort.h"
#include "core/platform/WorkerThread.h"

#include <atomic>
#include <memory>
#include <string>

namespace quorvel {

struct MailboxLogin {
    std::string address;  // user@server[:port]
    std::string password;

    bool operator==(const MailboxLogin&) const = default;
};

struct MailCheckRequest {
    MailboxLogin first;
    MailboxLogin second;  // an empty address: one mailbox only
    bool playSound = false;

    bool operator==(const MailCheckRequest&) const = default;
};

// The progress window's side of a check the user started. The window closes it when the
// user closes the window; the check then finishes the mailbox it is at and skips the
// second. Either thread may call either function.
class MailProgressWindow {
public:
    void close() { m_bOpen = false; }
    bool isOpen() const { return m_bOpen; }

private:
    std::atomic<bool> m_bOpen{true};
};

// Create it with new, note its checkId() and start() it; it deletes itself. It reports
// mailCheckStarted, the results of its mailboxes and mailCheckEnded to the UiPort, and
// with a progress window every stage as well; each report carries its check id. It keeps
// the message counts it found in counts for the next check. The UiPort and the counts must
// outlive every check (WorkerThread::waitForAll).
class CCheckMailThread final : public WorkerThread {
public:
    CCheckMailThread(UiPort& ui, LastMailCounts& counts, MailCheckRequest request,
                     std::shared_ptr<MailProgressWindow> progressWindow = nullptr, Pop3Options options = {});

    // Tells this check's reports from those of other checks; unique in the process.
    MailCheckId checkId() const { return m_context.checkId; }

protected:
    void run() override;
    // No check runs: the user is told of an internal error, and the check ends.
    void notStarted() override;

private:
    MailCheckContext m_context;
    LastMailCounts& m_counts;
    const MailCheckRequest m_request;
    const std::shared_ptr<MailProgressWindow> m_progressWindow;
};

}  // namespace quorvel
