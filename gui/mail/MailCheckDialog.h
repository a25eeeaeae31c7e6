#pragma once
// "Cheking for new mail": the progress window of a check the user started from the E-mail
// page. Two status lines (the first mailbox's outcome moves up while the second one is
// checked), a progress bar and one button, "Cancel" while a mailbox is being checked and
// "OK" once its outcome is told. The check starts when the window first shows; closing
// the window lets the check finish the mailbox it is at and skip the second. Below them a
// line names every mailbox whose password went to its server unencrypted.
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "core/mail/CCheckMailThread.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace quorvel {

class CQCoolButton;
class MailChecker;

class MailCheckDialog : public QDialog {
    Q_OBJECT
public:
    MailCheckDialog(MailChecker& checker, MailCheckRequest request, QWidget* parent = nullptr);
    ~MailCheckDialog() override;

    // The check this window shows; 0 until it has started.
    MailCheckId checkId() const { return m_checkId; }
    // Whether the check is still running.
    bool isChecking() const { return m_checking; }
    // The mailboxes whose servers offered STLS before and not at this check, so that their
    // passwords were not sent.
    const std::vector<std::string>& tlsWithdrawn() const { return m_tlsWithdrawn; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onMailProgress(const MailProgress& progress);
    void onMailResult(const MailResult& result);
    void onCheckEnded(MailCheckId checkId);
    void finishMailbox();
    void setButtonRunning(bool running);
    const std::string& addressOf(int mailboxId) const;

    MailChecker& m_checker;
    const MailCheckRequest m_request;
    const std::shared_ptr<MailProgressWindow> m_window = std::make_shared<MailProgressWindow>();
    MailCheckId m_checkId = 0;
    bool m_checking = false;
    int m_mailbox = 0;           // the mailbox being checked; 0 before the first stage
    bool m_outcomeTold = false;  // the status line tells that mailbox's outcome
    std::vector<std::string> m_tlsWithdrawn;

    QLabel* m_earlierLine = nullptr;
    QLabel* m_statusLine = nullptr;
    QLabel* m_unencryptedLine = nullptr;  // hidden until a password went out unencrypted
    QProgressBar* m_bar = nullptr;
    CQCoolButton* m_button = nullptr;
    QTimer* m_step = nullptr;
};

}  // namespace quorvel
