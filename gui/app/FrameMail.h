#pragma once
// The main window's mail side: the check timer, the mail icons with their menu and sounds,
// and the E-mail page of the Preferences sheet.
//
// While checking is on, the timer checks the mailboxes silently at the set period; it
// starts with background work, after the Preferences sheet closes and after a resume, each
// time with one check at once, and stops in a suspend. Every check's results show as the
// mail icons: new mail in a mailbox, or the error of a failed check, which the next check
// takes back. The icons' menu starts the e-mail program, stops or starts checking, opens
// the E-mail page or hides the icons.
#include <memory>
#include <string>

#include <QObject>
#include <QPointer>

#include "core/platform/MailReport.h"

class QMenu;
class QTimer;
class QWidget;

namespace quorvel {

class CMyPropertySheet;
class MailChecker;
class MailIcons;
class Profile;
class QEMail;
class QtUiPort;
class TrayController;

class FrameMail : public QObject {
    Q_OBJECT
public:
    FrameMail(Profile& profile, QtUiPort& ui, QWidget* window);
    ~FrameMail() override;

    MailChecker& checker() const { return *m_checker; }
    QMenu* menu() const { return m_menu; }
    // The icon of mailbox::First, mailbox::Second or mailbox::ErrorIcon.
    TrayController& icon(int id) const;
    bool isTimerRunning() const;
    int timerPeriodMs() const;

    // Background work starts (once the view is ready and listening).
    void start();
    void suspend();
    void resume();
    // The Preferences sheet has closed, by OK or Cancel.
    void afterPreferences();
    // The program ends: no more checks, no mail icons.
    void end();

    // The check timer's tick: one silent check, unless the last one is still running.
    void onTimer();

    // The mail menu's commands.
    void runCommand(int commandId);
    void onReadMail();
    void onDontCheck();
    void onSettings();
    void onHideIcons();

    // Adds the E-mail page to a Preferences sheet about to open, in front when "&Settings"
    // asked for it; while the sheet is open the menu's commands work on the page.
    void addPage(CMyPropertySheet& sheet);

signals:
    // "&Settings" wants the Preferences sheet opened (addPage then puts the page in front).
    void preferencesWanted();

private:
    bool checkingEnabled() const;
    void setChecking(bool on);
    // Notes the mailbox addresses of the settings; a slot whose address changed since holds
    // another mailbox, and the old one's icon goes.
    void takeUpAddresses();
    // One check at once, and the timer (re)started with the set period.
    void checkAndStartTimer();
    void readMail();
    void updateMenu();
    void onMailResult(const MailResult& result);

    Profile& m_profile;
    std::unique_ptr<MailChecker> m_checker;
    QMenu* m_menu = nullptr;
    MailIcons* m_icons = nullptr;
    QTimer* m_timer = nullptr;
    MailCheckId m_timerCheck = 0;  // the timer's check while it runs
    std::string m_firstAddress;    // the mailboxes the frame's checks are about
    std::string m_secondAddress;
    bool m_bOpenMailPage = false;
    bool m_ended = false;
    QPointer<CMyPropertySheet> m_sheet;
    QPointer<QEMail> m_page;
};

}  // namespace quorvel
