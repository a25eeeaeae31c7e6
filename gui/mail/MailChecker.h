#pragma once
// Starts the window's mail checks, each on a worker of its own that reports through the
// UI port, and keeps the message counts of the last checks that they all share: the timer
// checks and the checks the user starts from the E-mail page alike. A check shares the counts
// with the checker, so one still running when the window goes keeps them as long as it needs.
#include <memory>

#include "core/mail/CCheckMailThread.h"
#include "core/mail/LastMailCounts.h"
#include "core/platform/SecretStore.h"

namespace quorvel {

class QtUiPort;

class MailChecker {
public:
    explicit MailChecker(QtUiPort& ui);
    MailChecker(const MailChecker&) = delete;
    MailChecker& operator=(const MailChecker&) = delete;

    QtUiPort& ui() const { return m_ui; }
    LastMailCounts& counts() const { return *m_counts; }

    // Starts a check of the request's mailboxes; with a progress window it reports its
    // stages as well. Returns the check's id; every check reports its end under it, also
    // one that got no worker (it reports an internal error).
    MailCheckId start(const MailCheckRequest& request, std::shared_ptr<MailProgressWindow> progressWindow = nullptr);

    // How checks reach their servers (tests set time-outs and the trusted authorities).
    void setOptions(Pop3Options options) { m_options = std::move(options); }

    // Where the mailbox passwords are kept: the desktop's keyring (tests give another, or none).
    SecretStore* keyring() const { return m_keyring; }
    void setKeyring(SecretStore* keyring) { m_keyring = keyring; }

private:
    QtUiPort& m_ui;
    const std::shared_ptr<LastMailCounts> m_counts = std::make_shared<LastMailCounts>();
    Pop3Options m_options;
    SecretStore* m_keyring;
};

}  // namespace quorvel
