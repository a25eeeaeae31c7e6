#pragma once
// A mail check on a worker of its own: one or two mailboxes checked one after the other,
// as the check timer starts it (silently) or the user does from the progress window.
#include <atomic>
#include <memory>
#include <string>

#include "core/mail/CheckMailbox.h"
#include "core/mail/LastMailCounts.h"
#include "core/platform/UiPort.h"
#include "core/platform/WorkerThread.h"

namespace quorvel {

struct MailboxLogin {
    std::string address;  // user@server[:port]
    std::string password;
    // The mailbox's server offered STLS at an earlier check: the password goes to it
    // encrypted or not at all.
    bool tlsOffered = false;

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
    void close() { m_open = false; }
    bool isOpen() const { return m_open; }

private:
    std::atomic<bool> m_open{true};
};

// Create it with new, note its checkId() and start() it; it deletes itself. It reports
// mailCheckStarted, the results of its mailboxes and mailCheckEnded to the UiPort, and
// with a progress window every stage as well; each report carries its check id. It keeps
// the message counts it found in counts for the next check. It holds the port's relay for
// workers (UiPort::forWorkers) and a share of the counts, so either may go first.
//
// A stop request (WorkerThread::stopAll) ends the check promptly: the mailbox being checked
// fails as a lost connection, the second is skipped, and the counts stay as they were.
class CCheckMailThread final : public WorkerThread {
public:
    CCheckMailThread(UiPort& ui, std::shared_ptr<LastMailCounts> counts, MailCheckRequest request,
                     std::shared_ptr<MailProgressWindow> progressWindow = nullptr, Pop3Options options = {});

    // Tells this check's reports from those of other checks; unique in the process.
    MailCheckId checkId() const { return m_context.checkId; }

protected:
    void run(std::stop_token stop) override;
    // No check runs: the user is told of an internal error, and the check ends.
    void notStarted() override;

private:
    MailCheckContext m_context;
    const std::shared_ptr<LastMailCounts> m_counts;
    const MailCheckRequest m_request;
    const std::shared_ptr<MailProgressWindow> m_progressWindow;
};

}  // namespace quorvel
