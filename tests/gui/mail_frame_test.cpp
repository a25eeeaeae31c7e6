// The main window's mail side against a scripted POP3 server on loopback: the checks at
// start-up and on the timer, the mail icons with their tips and sounds, the mail menu's
// commands and the double click, and the timer after the Preferences sheet, a suspend
// and a resume.
#include <optional>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "core/mail/MailProfile.h"
#include "core/platform/MailReport.h"
#include "core/platform/WorkerThread.h"
#include "core/settings/ProfileValues.h"
#include "gui/app/FrameMail.h"
#include "gui/app/QuorvelApplication.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/Resources.h"
#include "gui/desktop/Sound.h"
#include "gui/desktop/TextConversion.h"
#include "gui/desktop/TrayController.h"
#include "gui/mail/MailChecker.h"
#include "gui/preferences/CMyPropertySheet.h"
#include "gui/widgets/CommandIds.h"
#include "support/FrameFixture.h"
#include "support/ScriptedPop3Server.h"
#include "support/SeamGuard.h"

using namespace quorvel;
using quorvel::test::ScriptedPop3Server;
using quorvel::test::TestBoxes;

namespace {

constexpr int kWaitMs = 10000;
// The scripted server offers no TLS: every tip of new mail says the password went in the clear.
const QString kUnencryptedLine = QStringLiteral("\nThe password was sent unencrypted");

// A frame whose first mailbox is alice's on the scripted server (3 messages), with
// checking on; background work has not started yet.
struct MailFrame : quorvel::test::FrameFixture {
    ScriptedPop3Server server;
    QSignalSpy ended{&ui, &QtUiPort::mailCheckEndedArrived};
    QStringList sounds;

    MailFrame() {
        server.setMailbox("alice", "secret", 3);
        server.setMailbox("bob", "hidden", 2);
        settings::Pop3Server1.write(profile, address("alice"));
        writeMailPassword(profile, settings::Password1, "secret");
        settings::EnableMailChecking.write(profile, settings::kOn);
        Sound::setPlayer([this](const QString& sound) { sounds.append(sound); });
        create();
    }
    ~MailFrame() {
        Sound::setPlayer({});
        if (!QTest::qWaitFor([] { return WorkerThread::running() == 0; }, kWaitMs))
            qWarning("a mail check is still running");
    }

    std::string address(const char* user) const { return toBytes(server.address(QLatin1String(user))); }
    FrameMail& mail() const { return frame->mail(); }
    TrayController& icon(int id) const { return frame->mail().icon(id); }
    // Waits until count checks have ended in all, and their reports have been handled.
    bool checksEnded(int count) {
        return QTest::qWaitFor([&] { return ended.count() >= count; }, kWaitMs);
    }
    QAction* menuItem(int id) const {
        mail().menu()->aboutToShow();  // the items follow the settings as the menu opens
        for (QAction* action : mail().menu()->actions())
            if (action->data().toInt() == id)
                return action;
        return nullptr;
    }
    QString newMailTip(int count, const char* user) const {
        return QStringLiteral("You have %1 new messages in mailbox %2")
                   .arg(count)
                   .arg(server.address(QLatin1String(user))) +
               kUnencryptedLine;
    }
};

}  // namespace

class MailFrameTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { initResources(); }
    void init() { m_seams.emplace(); }
    void cleanup() { m_seams.reset(); }

    void newMailShowsTheIconUntilTheMailboxIsEmpty();
    void secondMailboxOnlyWhileItIsOn();
    void tipIsCutAt63Characters();
    void serverWithoutStlsIsCheckedInPlainText();
    void serverThatTookEncryptionBackGetsNoPassword();
    void wrongPasswordShowsTheErrorIconUntilTheNextCheck();
    void anotherAddressIsAnotherMailbox();
    void silentWithoutTheSoundSetting();
    void checkingOffStartsNothing();
    void readMailAndDoubleClickStartTheProgram();
    void hideIcons();
    void dontCheckAnymoreAndStartChecking();
    void settingsOpensTheEmailPage();
    void menuWhileTheSheetIsOpenWorksOnThePage();
    void timerFollowsTheSheet();
    void timerStopsInASuspendAndRestartsAfterResume();
    void exitRemovesTheIconsAndStopsChecking();

private:
    std::optional<test::SeamGuard> m_seams;
};

// A growing count shows the mailbox's icon with its tip and the mail sound; the same count
// again tells nothing; an empty mailbox takes the icon away.
void MailFrameTest::newMailShowsTheIconUntilTheMailboxIsEmpty() {
    MailFrame env;
    QVERIFY(env.server.isListening());
    settings::PlayMailSound.write(env.profile, settings::kOn);
    env.frame->startBackgroundWork();
    QVERIFY(env.checksEnded(1));
    QVERIFY(env.icon(mailbox::First).isShown());
    QCOMPARE(env.icon(mailbox::First).tip(), env.newMailTip(3, "alice"));
    QVERIFY(!env.icon(mailbox::Second).isShown());
    QVERIFY(!env.icon(mailbox::ErrorIcon).isShown());
    QCOMPARE(env.sounds, QStringList{QStringLiteral("event:MailBeep")});
    QVERIFY(env.mail().isTimerRunning());
    QCOMPARE(env.mail().timerPeriodMs(), 60000);

    env.mail().onTimer();
    QVERIFY(env.checksEnded(2));
    QVERIFY(env.icon(mailbox::First).isShown());
    QCOMPARE(env.icon(mailbox::First).tip(), env.newMailTip(3, "alice"));
    QCOMPARE(env.sounds.size(), 1);  // no news
    // Yet the password went out unencrypted again, and the tray says so (without a sound).
    QVERIFY(env.icon(mailbox::ErrorIcon).isShown());
    QCOMPARE(env.icon(mailbox::ErrorIcon).tip(),
             QStringLiteral("The password was sent unencrypted to ") + env.server.address(QStringLiteral("alice")));

    env.server.setCount("alice", 5);
    env.mail().onTimer();
    QVERIFY(env.checksEnded(3));
    QCOMPARE(env.icon(mailbox::First).tip(), env.newMailTip(5, "alice"));
    QCOMPARE(env.sounds.size(), 2);

    env.server.setCount("alice", 0);
    env.mail().onTimer();
    QVERIFY(env.checksEnded(4));
    QVERIFY(!env.icon(mailbox::First).isShown());
    QCOMPARE(env.sounds.size(), 2);  // an empty mailbox is silent
    QCOMPARE(env.server.users().size(), 4);
}

void MailFrameTest::secondMailboxOnlyWhileItIsOn() {
    MailFrame env;
    settings::Pop3Server2.write(env.profile, env.address("bob"));
    writeMailPassword(env.profile, settings::Password2, "hidden");
    env.frame->startBackgroundWork();
    QVERIFY(env.checksEnded(1));
    QCOMPARE(env.server.users(), QList<QByteArray>{"alice"});
    QVERIFY(!env.icon(mailbox::Second).isShown());

    settings::Use2Pop3Servers.write(env.profile, settings::kOn);
    env.mail().onTimer();
    QVERIFY(env.checksEnded(2));
    QCOMPARE(env.server.users(), (QList<QByteArray>{"alice", "alice", "bob"}));
    QVERIFY(env.icon(mailbox::Second).isShown());
    QCOMPARE(env.icon(mailbox::Second).tip(), env.newMailTip(2, "bob"));
    QVERIFY(env.icon(mailbox::First).isShown());
}

void MailFrameTest::tipIsCutAt63Characters() {
    MailFrame env;
    env.server.setMailbox("alice.liddell.wonderland", "secret", 12);
    settings::Pop3Server1.write(env.profile, env.address("alice.liddell.wonderland"));
    env.frame->startBackgroundWork();
    QVERIFY(env.checksEnded(1));
    const QString whole = env.newMailTip(12, "alice.liddell.wonderland").chopped(kUnencryptedLine.size());
    QVERIFY(whole.size() > 63);
    QCOMPARE(env.icon(mailbox::First).tip(), whole.left(63) + kUnencryptedLine);
}

// A server that lists its capabilities without STLS: asked for them first, then logged in
// to in plain text, and the tip says that the password went unencrypted.
void MailFrameTest::serverWithoutStlsIsCheckedInPlainText() {
    MailFrame env;
    env.server.setCapabilities({"TOP", "UIDL", "USER", "SASL PLAIN"});
    env.frame->startBackgroundWork();
    QVERIFY(env.checksEnded(1));
    QCOMPARE(env.server.commands(), (QList<QByteArray>{"CAPA", "USER alice", "PASS", "STAT", "QUIT"}));
    QCOMPARE(env.icon(mailbox::First).tip(), env.newMailTip(3, "alice"));
    QVERIFY(env.icon(mailbox::First).tip().endsWith(QStringLiteral("\nThe password was sent unencrypted")));
}

// The timer's check remembers a server that offered STLS; once the offer is gone it sends
// neither user name nor password and the tray says why.
void MailFrameTest::serverThatTookEncryptionBackGetsNoPassword() {
    MailFrame env;
    env.server.setCapabilities({"USER", "STLS"});
    env.frame->startBackgroundWork();
    QVERIFY(env.checksEnded(1));
    QCOMPARE(settings::TlsMailbox1.read(env.profile), env.address("alice"));
    const QString address = env.server.address(QStringLiteral("alice"));
    QCOMPARE(env.icon(mailbox::ErrorIcon).tip(),
             QStringLiteral("Mailserver refused encryption for %1!").arg(address).left(63));

    env.server.setCapabilities({"USER"});
    env.mail().onTimer();
    QVERIFY(env.checksEnded(2));
    QVERIFY(env.icon(mailbox::ErrorIcon).isShown());
    QCOMPARE(env.icon(mailbox::ErrorIcon).tip(),
             QStringLiteral("Mailserver no longer offers encryption for %1!").arg(address).left(63) +
                 QStringLiteral("\nThe password was not sent"));
    QCOMPARE(env.server.commands(), (QList<QByteArray>{"CAPA", "STLS", "QUIT", "CAPA", "QUIT"}));
    QCOMPARE(settings::TlsMailbox1.read(env.profile), env.address("alice"));
}

void MailFrameTest::wrongPasswordShowsTheErrorIconUntilTheNextCheck() {
    MailFrame env;
    settings::PlayMailSound.write(env.profile, settings::kOn);
    writeMailPassword(env.profile, settings::Password1, "guess");
    env.frame->startBackgroundWork();
    QVERIFY(env.checksEnded(1));
    QVERIFY(env.icon(mailbox::ErrorIcon).isShown());
    QCOMPARE(env.icon(mailbox::ErrorIcon).tip(), QStringLiteral("Authentification error for user ") +
                                                     env.server.address(QStringLiteral("alice")) + QStringLiteral("!") +
                                                     kUnencryptedLine);
    QVERIFY(!env.icon(mailbox::First).isShown());
    QCOMPARE(env.sounds, QStringList{QStringLiteral("event:SystemExclamation")});

    writeMailPassword(env.profile, settings::Password1, "secret");
    env.mail().onTimer();
    QVERIFY(env.checksEnded(2));
    QVERIFY(!env.icon(mailbox::ErrorIcon).isShown());
    // The failed check found nothing, so all three waiting messages are new.
    QVERIFY(env.icon(mailbox::First).isShown());
    QCOMPARE(env.icon(mailbox::First).tip(), env.newMailTip(3, "alice"));
}

// The user gives mailbox 1 another address: the old mailbox's icon and count go with it,
// and the new mailbox's mail is told even where it holds fewer messages.
void MailFrameTest::anotherAddressIsAnotherMailbox() {
    MailFrame env;
    env.server.setCount("alice", 12);
    env.frame->startBackgroundWork();
    QVERIFY(env.checksEnded(1));
    QCOMPARE(env.icon(mailbox::First).tip(), env.newMailTip(12, "alice"));

    settings::Pop3Server1.write(env.profile, env.address("bob"));
    writeMailPassword(env.profile, settings::Password1, "hidden");
    env.mail().afterPreferences();
    QVERIFY(env.checksEnded(2));
    QVERIFY(env.icon(mailbox::First).isShown());
    QCOMPARE(env.icon(mailbox::First).tip(), env.newMailTip(2, "bob"));

    // A new address whose check fails leaves no icon of the mailbox before it.
    settings::Pop3Server1.write(env.profile, env.address("carol"));
    env.mail().afterPreferences();
    QVERIFY(!env.icon(mailbox::First).isShown());
    QVERIFY(env.checksEnded(3));
    QVERIFY(!env.icon(mailbox::First).isShown());
    QVERIFY(env.icon(mailbox::ErrorIcon).isShown());
}

void MailFrameTest::silentWithoutTheSoundSetting() {
    MailFrame env;
    env.frame->startBackgroundWork();
    QVERIFY(env.checksEnded(1));
    QVERIFY(env.icon(mailbox::First).isShown());
    QVERIFY(env.sounds.isEmpty());
}

void MailFrameTest::checkingOffStartsNothing() {
    MailFrame env;
    settings::EnableMailChecking.write(env.profile, settings::kOff);
    env.frame->startBackgroundWork();
    QVERIFY(!env.mail().isTimerRunning());
    env.frame->onResume();
    QVERIFY(!env.mail().isTimerRunning());
    QVERIFY(!QTest::qWaitFor([&] { return !env.ended.isEmpty(); }, 300));
    QVERIFY(env.server.users().isEmpty());
}

// "Read Mail" and a double click on a mail icon start the e-mail program and take the
// icons away; without a program the command cannot be chosen.
void MailFrameTest::readMailAndDoubleClickStartTheProgram() {
    MailFrame env;
    env.frame->startBackgroundWork();
    QVERIFY(env.checksEnded(1));
    QVERIFY(!env.menuItem(command::MailRead)->isEnabled());

    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("started"));
    const QString program = dir.filePath(QStringLiteral("mail reader"));
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"$@\" >> '" + marker.toUtf8() + "'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    settings::EMailProgram.write(env.profile, toBytes(program));

    QAction* readMail = env.menuItem(command::MailRead);
    QVERIFY(readMail->isEnabled());
    QCOMPARE(readMail->text(), QStringLiteral("&Read Mail"));
    readMail->trigger();
    QTRY_VERIFY(QFile::exists(marker));
    QVERIFY(!env.icon(mailbox::First).isShown());

    QVERIFY(QFile::remove(marker));
    env.server.setCount("alice", 4);
    env.mail().onTimer();
    QVERIFY(env.checksEnded(2));
    QVERIFY(env.icon(mailbox::First).isShown());
    env.icon(mailbox::First).doubleClick();
    QTRY_VERIFY(QFile::exists(marker));
    QVERIFY(!env.icon(mailbox::First).isShown());
}

void MailFrameTest::hideIcons() {
    MailFrame env;
    settings::Use2Pop3Servers.write(env.profile, settings::kOn);
    settings::Pop3Server2.write(env.profile, "nobody@127.0.0.1:1");
    env.frame->startBackgroundWork();
    QVERIFY(env.checksEnded(1));
    QVERIFY(env.icon(mailbox::First).isShown());
    QVERIFY(env.icon(mailbox::ErrorIcon).isShown());
    QCOMPARE(env.icon(mailbox::First).menu(), env.mail().menu());
    QCOMPARE(env.icon(mailbox::ErrorIcon).menu(), env.mail().menu());

    QAction* hide = env.menuItem(command::MailHideIcons);
    QCOMPARE(hide->text(), QStringLiteral("&Hide mail icon(s)"));
    hide->trigger();
    QVERIFY(!env.icon(mailbox::First).isShown());
    QVERIFY(!env.icon(mailbox::ErrorIcon).isShown());
    // Checking goes on.
    QVERIFY(env.mail().isTimerRunning());
}

void MailFrameTest::dontCheckAnymoreAndStartChecking() {
    MailFrame env;
    env.frame->startBackgroundWork();
    QVERIFY(env.checksEnded(1));
    QAction* toggle = env.menuItem(command::MailDontCheck);
    QCOMPARE(toggle->text(), QStringLiteral("&Don't check anymore"));

    toggle->trigger();
    QVERIFY(!env.icon(mailbox::First).isShown());
    QCOMPARE(settings::EnableMailChecking.read(env.profile), settings::kOff);
    QVERIFY(!env.mail().isTimerRunning());
    QCOMPARE(env.menuItem(command::MailDontCheck)->text(), QStringLiteral("Start checking"));

    // Started again, a check runs at once and reports the waiting mail again.
    toggle->trigger();
    QCOMPARE(settings::EnableMailChecking.read(env.profile), settings::kOn);
    QVERIFY(env.mail().isTimerRunning());
    QVERIFY(env.checksEnded(2));
    QVERIFY(env.icon(mailbox::First).isShown());
    QCOMPARE(env.menuItem(command::MailDontCheck)->text(), QStringLiteral("&Don't check anymore"));

    // Without a mailbox to check there is nothing to start.
    toggle->trigger();
    settings::Pop3Server1.write(env.profile, "alice");
    QVERIFY(!env.menuItem(command::MailDontCheck)->isEnabled());
}

void MailFrameTest::settingsOpensTheEmailPage() {
    MailFrame env;
    offerPreferences(*env.frame, env.profile);
    int opened = 0;
    TestBoxes::setDialogInspector([&](QDialog& dialog) {
        auto* sheet = qobject_cast<CMyPropertySheet*>(&dialog);
        QVERIFY(sheet);
        ++opened;
        QCOMPARE(sheet->pageCount(), 4);
        QCOMPARE(sheet->activePage(), int(CMyPropertySheet::EMail));
        // Asked again while open, it stays one sheet and shows the page.
        sheet->setActivePage(CMyPropertySheet::General);
        env.menuItem(command::MailSettings)->trigger();
        QCOMPARE(sheet->activePage(), int(CMyPropertySheet::EMail));
    });
    QAction* settings = env.menuItem(command::MailSettings);
    QCOMPARE(settings->text(), QStringLiteral("&Settings"));
    settings->trigger();
    QCOMPARE(opened, 1);
    QVERIFY(!env.frame->inPreferences());

    // "&Preferences..." still opens on the first page.
    TestBoxes::setDialogInspector([&](QDialog& dialog) {
        ++opened;
        QCOMPARE(qobject_cast<CMyPropertySheet*>(&dialog)->activePage(), int(CMyPropertySheet::General));
    });
    env.frame->commandAction(command::Preferences)->trigger();
    QCOMPARE(opened, 2);
}

// While the sheet is open the checking command flips the page's box, which writes the
// setting; Cancel then keeps what the command chose.
void MailFrameTest::menuWhileTheSheetIsOpenWorksOnThePage() {
    MailFrame env;
    offerPreferences(*env.frame, env.profile);
    env.frame->startBackgroundWork();
    QVERIFY(env.checksEnded(1));
    TestBoxes::setDialogInspector([&](QDialog& dialog) {
        auto* sheet = qobject_cast<CMyPropertySheet*>(&dialog);
        sheet->show();
        sheet->setActivePage(CMyPropertySheet::EMail);
        auto* box = sheet->findChild<QCheckBox*>(QStringLiteral("mailCheckingCheck"));
        QVERIFY(box->isChecked());
        env.menuItem(command::MailDontCheck)->trigger();
        QVERIFY(!box->isChecked());
        QCOMPARE(settings::EnableMailChecking.read(env.profile), settings::kOff);
        QVERIFY(!env.mail().isTimerRunning());
        QVERIFY(!env.icon(mailbox::First).isShown());
        sheet->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    });
    env.frame->commandAction(command::Preferences)->trigger();
    QCOMPARE(settings::EnableMailChecking.read(env.profile), settings::kOff);
    QVERIFY(!env.mail().isTimerRunning());
}

// Closing the sheet restarts the timer with the period then set and checks at once; with
// checking turned off there it stops.
void MailFrameTest::timerFollowsTheSheet() {
    MailFrame env;
    offerPreferences(*env.frame, env.profile);
    env.frame->startBackgroundWork();
    QVERIFY(env.checksEnded(1));
    QCOMPARE(env.mail().timerPeriodMs(), 60000);

    const auto onEmailPage = [&](const std::function<void(CMyPropertySheet&)>& steps) {
        TestBoxes::setDialogInspector([&](QDialog& dialog) {
            auto* sheet = qobject_cast<CMyPropertySheet*>(&dialog);
            sheet->show();
            sheet->setActivePage(CMyPropertySheet::EMail);
            steps(*sheet);
        });
        env.frame->commandAction(command::Preferences)->trigger();
    };
    onEmailPage([](CMyPropertySheet& sheet) {
        sheet.findChild<QSpinBox*>(QStringLiteral("mailMinutesSpin"))->setValue(120);
        sheet.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        QVERIFY(!sheet.isVisible());
    });
    QCOMPARE(settings::MailCheckingTime.read(env.profile), 120);
    QVERIFY(env.mail().isTimerRunning());
    QCOMPARE(env.mail().timerPeriodMs(), 7200000);
    QVERIFY(env.checksEnded(2));

    onEmailPage([](CMyPropertySheet& sheet) {
        sheet.findChild<QCheckBox*>(QStringLiteral("mailCheckingCheck"))->click();
        sheet.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    QCOMPARE(settings::EnableMailChecking.read(env.profile), settings::kOff);
    QVERIFY(!env.mail().isTimerRunning());
}

void MailFrameTest::timerStopsInASuspendAndRestartsAfterResume() {
    MailFrame env;
    env.frame->startBackgroundWork();
    QVERIFY(env.checksEnded(1));
    env.frame->onSuspend();
    QVERIFY(!env.mail().isTimerRunning());

    settings::MailCheckingTime.write(env.profile, 5);
    env.frame->onResume();
    QVERIFY(env.mail().isTimerRunning());
    QCOMPARE(env.mail().timerPeriodMs(), 300000);
    QVERIFY(env.checksEnded(2));
    QCOMPARE(env.server.users().size(), 2);
}

void MailFrameTest::exitRemovesTheIconsAndStopsChecking() {
    MailFrame env;
    env.server.holdAt("STAT");
    env.frame->startBackgroundWork();
    QTRY_VERIFY(env.server.isHolding());
    env.frame->onExit();
    QVERIFY(!env.mail().isTimerRunning());
    env.server.release();
    QVERIFY(env.checksEnded(1));
    // The check that was running reports into a window that has gone.
    QVERIFY(!env.icon(mailbox::First).isShown());
}

QTEST_MAIN(MailFrameTest)
#include "mail_frame_test.moc"
