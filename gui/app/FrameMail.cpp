/*
 * Runs the periodic mail check and its tray icons and menu for the main window. The timer starts a
 * check through the MailChecker unless the check it started last has not yet ended, which
 * m_timerCheck tracks; results come back through QtUiPort and become icon changes and sounds.
 * start, resume and afterPreferences re-read the addresses and the checking setting from the
 * profile, and end() sets m_ended, which most later calls check first. The mail menu's commands go
 * through runCommand. Settings either switches an open sheet to its EMail page or emits
 * preferencesWanted, and addPage then adds that page.
 */
#include "gui/app/FrameMail.h"

#include <utility>

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include "core/mail/MailPageRules.h"
#include "core/mail/MailProfile.h"
#include "core/mail/MailReportTexts.h"
#include "core/settings/ProfileValues.h"
#include "gui/app/CommandTable.h"
#include "gui/desktop/QtUiPort.h"
#include "gui/desktop/Sound.h"
#include "gui/desktop/TextConversion.h"
#include "gui/mail/MailChecker.h"
#include "gui/mail/MailIcons.h"
#include "gui/mail/MailProgram.h"
#include "gui/mail/QEMail.h"
#include "gui/preferences/CMyPropertySheet.h"
#include "gui/widgets/CommandIds.h"

namespace quorvel {

// m_checker is owned here and is shared with the EMail preference page made in addPage.
FrameMail::FrameMail(Profile& profile, QtUiPort& ui, QWidget* window)
    : QObject(window), m_profile(profile), m_checker(std::make_unique<MailChecker>(ui)) {
    m_menu = new QMenu(window);
    m_menu->setObjectName(QStringLiteral("mailMenu"));
    m_menu->setTitle(QStringLiteral("Mail"));
    for (const TrayItem& item : commands::mailMenu()) {
        const int id = item.id;
        QAction* action = m_menu->addAction(QString::fromUtf8(item.text), this, [this, id] { runCommand(id); });
        action->setData(id);
        action->setObjectName(QString::fromUtf8(item.objectName));
    }
    connect(m_menu, &QMenu::aboutToShow, this, &FrameMail::updateMenu);
    updateMenu();

    // The icons share the mail menu, and a double click on one reads mail.
    m_icons = new MailIcons(m_menu, this);
    connect(m_icons, &MailIcons::doubleClicked, this, &FrameMail::readMail);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("mailTimer"));
    connect(m_timer, &QTimer::timeout, this, &FrameMail::onTimer);

    connect(&ui, &QtUiPort::mailCheckStartedArrived, this, [this] {
        // A new check takes back the error an earlier one told.
        if (!m_ended)
            m_icons->remove(mailbox::ErrorIcon);
    });
    connect(&ui, &QtUiPort::mailResultArrived, this, &FrameMail::onMailResult);
    // Only the end of the check the timer started clears m_timerCheck, which lets the next tick
    // start another check.
    connect(&ui, &QtUiPort::mailCheckEndedArrived, this, [this](MailCheckId checkId) {
        if (checkId == m_timerCheck)
            m_timerCheck = 0;
    });
    // Kept with the mailbox: later checks send its password encrypted or not at all.
    connect(&ui, &QtUiPort::mailTlsOfferedArrived, this,
            [this](const std::string& address) { noteMailServerOfferedTls(m_profile, address); });
}

FrameMail::~FrameMail() = default;

TrayController& FrameMail::icon(int id) const { return m_icons->icon(id); }
bool FrameMail::isTimerRunning() const { return m_timer->isActive(); }
int FrameMail::timerPeriodMs() const { return m_timer->interval(); }

bool FrameMail::checkingEnabled() const { return settings::EnableMailChecking.read(m_profile) == settings::kOn; }

// Does nothing after end(). Otherwise it compares the addresses with the profile and, with
// checking on, checks at once and restarts the timer.
void FrameMail::start() {
    if (m_ended)
        return;
    takeUpAddresses();
    if (checkingEnabled())
        checkAndStartTimer();
}

// Only the timer stops; m_timerCheck and any check under way are left as they are.
void FrameMail::suspend() { m_timer->stop(); }

void FrameMail::resume() { start(); }

void FrameMail::afterPreferences() {
    if (m_ended)
        return;
    takeUpAddresses();
    if (checkingEnabled())
        checkAndStartTimer();
    else
        m_timer->stop();
    updateMenu();
}

// After this, start, afterPreferences, results, timer ticks and the Don't check command are
// ignored.
void FrameMail::end() {
    m_ended = true;
    m_timer->stop();
    m_icons->removeAll();
}

void FrameMail::takeUpAddresses() {
    const MailCheckRequest request = readMailCheckRequest(m_profile, m_checker->keyring());
    for (const auto& [id, address] :
         {std::pair{mailbox::First, &request.first.address}, std::pair{mailbox::Second, &request.second.address}}) {
        std::string& known = id == mailbox::First ? m_firstAddress : m_secondAddress;
        // A mailbox whose address changed loses its icon, so a count for the old address is not
        // shown for the new one; an unchanged address keeps its icon.
        if (known != *address)
            m_icons->remove(id);
        known = *address;
    }
}

void FrameMail::checkAndStartTimer() {
    m_timer->stop();
    // Checks at once, then restarts the period from now; stopping first means a call while the
    // timer runs resets the interval.
    m_timerCheck = m_checker->start(readMailCheckRequest(m_profile, m_checker->keyring()));
    m_timer->start(static_cast<int>(mailCheckPeriodMs(settings::MailCheckingTime.read(m_profile))));
}

void FrameMail::onTimer() {
    // A server that answers slowly is not asked again while the last check waits for it.
    if (m_ended || m_timerCheck != 0)
        return;
    m_timerCheck = m_checker->start(readMailCheckRequest(m_profile, m_checker->keyring()));
}

void FrameMail::onMailResult(const MailResult& result) {
    if (m_ended)
        return;
    MailIconChange change = mailIconChange(result);
    // A password sent unencrypted is told beside an error that the icon already shows.
    const TrayController& errorIcon = m_icons->icon(mailbox::ErrorIcon);
    // For example, an error tip "E" and a result tip "T" give "E\nT", keeping the error visible.
    if (result.code == mailresult::SentUnencrypted && errorIcon.isShown())
        change.tip = toBytes(errorIcon.tip()) + "\n" + change.tip;
    m_icons->apply(change);
    switch (mailSound(result)) {
    case MailSound::NewMail:
        Sound::playEvent(QStringLiteral("MailBeep"));
        break;
    case MailSound::Error:
        Sound::playEvent(QStringLiteral("SystemExclamation"));
        break;
    case MailSound::None:
        break;
    }
}

void FrameMail::runCommand(int commandId) {
    switch (commandId) {
    case command::MailRead:
        onReadMail();
        break;
    case command::MailDontCheck:
        onDontCheck();
        break;
    case command::MailSettings:
        onSettings();
        break;
    case command::MailHideIcons:
        onHideIcons();
        break;
    default:
        break;
    }
}

void FrameMail::updateMenu() {
    const mailpage::CheckingCommand checking =
        mailpage::checkingCommand(checkingEnabled(), settings::Pop3Server1.read(m_profile));
    for (QAction* action : m_menu->actions()) {
        switch (action->data().toInt()) {
        case command::MailRead:
            // Read Mail is enabled only while an e-mail program is set in the profile.
            action->setEnabled(!settings::EMailProgram.read(m_profile).empty());
            break;
        case command::MailDontCheck:
            action->setText(QString::fromUtf8(checking.text.data(), static_cast<qsizetype>(checking.text.size())));
            action->setEnabled(checking.enabled);
            break;
        default:
            break;
        }
    }
}

// Also the double-click handler: the icons are removed even when no program is set, whereas the
// menu path checks for one first.
void FrameMail::readMail() {
    const std::string program = settings::EMailProgram.read(m_profile);
    if (!program.empty())
        startMailProgram(toText(program));
    m_icons->removeAll();
}

void FrameMail::onReadMail() {
    if (!settings::EMailProgram.read(m_profile).empty())
        readMail();
}

void FrameMail::setChecking(bool on) {
    // The next check reports every waiting message as new again, as after the page's box.
    m_checker->counts().reset();
    // While the sheet is open its page holds the setting: the box flips there and writes it.
    if (!m_page || !m_page->toggleCheckingFromMenu())
        settings::EnableMailChecking.write(m_profile, on ? settings::kOn : settings::kOff);
}

// When checking is on, this clears the icons, writes the setting off and stops the timer. When it
// is off, checking is switched on only if checkingCommand would enable the item for the current
// first POP3 server, and a check then runs at once.
void FrameMail::onDontCheck() {
    if (m_ended)
        return;
    if (checkingEnabled()) {
        m_icons->removeAll();
        setChecking(false);
        m_timer->stop();
    } else {
        if (!mailpage::checkingCommand(false, settings::Pop3Server1.read(m_profile)).enabled)
            return;
        setChecking(true);
        checkAndStartTimer();
    }
    updateMenu();
}

void FrameMail::onSettings() {
    if (m_sheet) {
        m_sheet->setActivePage(CMyPropertySheet::EMail);
        return;
    }
    // The flag is true only during the emit, so only a sheet whose addPage runs inside a directly
    // connected slot opens on the EMail page.
    m_bOpenMailPage = true;
    emit preferencesWanted();
    m_bOpenMailPage = false;
}

void FrameMail::onHideIcons() { m_icons->removeAll(); }

// The page is handed to the sheet; m_sheet and m_page let later menu commands reach the open
// sheet.
void FrameMail::addPage(CMyPropertySheet& sheet) {
    auto* page = new QEMail(m_profile, *m_checker);
    sheet.addPage(page);
    m_sheet = &sheet;
    m_page = page;
    if (m_bOpenMailPage)
        sheet.setActivePage(CMyPropertySheet::EMail);
}

}  // namespace quorvel
