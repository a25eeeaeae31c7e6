// The E-mail page of the Preferences sheet driven as a user would: the stored values
// shown, controls that follow the addresses, what OK stores and refuses, the checking box
// that takes effect at once and Cancel undoing it, "C&heck Now!" with what the fields hold,
// and choosing the e-mail program.
#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "core/mail/MailProfile.h"
#include "core/mail/PasswordScramble.h"
#include "core/platform/ProfileStore.h"
#include "core/platform/WorkerThread.h"
#include "core/settings/ProfileValues.h"
#include "gui/app/FrameMail.h"
#include "gui/app/QuorvelApplication.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/Resources.h"
#include "gui/desktop/TextConversion.h"
#include "gui/mail/MailCheckDialog.h"
#include "gui/mail/MailChecker.h"
#include "gui/preferences/CMyPropertySheet.h"
#include "gui/widgets/CommandIds.h"
#include "support/FrameFixture.h"
#include "support/PreferencesSheet.h"
#include "support/ScriptedPop3Server.h"
#include "support/SeamGuard.h"

using namespace quorvel;
using quorvel::test::openPreferencesSheet;
using quorvel::test::OpenSheet;
using quorvel::test::ScriptedPop3Server;
using quorvel::test::TestBoxes;

namespace {

// Upper bound in milliseconds for every wait on a mail check, used by the fixture's destructor and
// by the dialog inspectors, so that a stuck check ends the wait instead of hanging the run.
constexpr int kWaitMs = 10000;

// A settings store and a frame of their own, with the real sheet behind "&Preferences...".
struct PageFixture : quorvel::test::FrameFixture {
    // create() runs first because offerPreferences dereferences frame right after it; the fixture
    // then offers the real Preferences sheet for this frame and its profile.
    PageFixture() {
        create();
        offerPreferences(*frame, profile);
    }
    // Waits up to kWaitMs for every worker thread to finish before the fixture's members are torn
    // down; on timeout it only warns and does not fail the test.
    ~PageFixture() {
        if (!QTest::qWaitFor([] { return WorkerThread::running() == 0; }, kWaitMs))
            qWarning("a mail check is still running");
    }

    // Opens the sheet through the command and runs steps on the E-mail page. False when no
    // sheet was opened.
    bool openPage(const std::function<void(const OpenSheet&)>& steps) {
        // The E-mail page index makes the sheet open on that page; the result of
        // openPreferencesSheet is passed back unchanged.
        return openPreferencesSheet(*frame, steps, CMyPropertySheet::EMail);
    }

    // Looks in the raw store under the "Settings" section rather than reading a setting, so it
    // tells whether the key was written at all, not what value it holds.
    bool stored(const char* name) const { return profile.store().value(Profile::keyOf("Settings"), name).has_value(); }
};

// The controls whose enabled state follows the addresses and the checking box.
const char* const kFollowers[] = {"password1Edit",  "mailCheckingCheck", "address2Edit",   "password2Edit",
                                  "checkNowButton", "mailMinutesSpin",   "mailSoundCheck", "secondMailboxCheck"};

}  // namespace

// QTest runs each private slot as a test; init and cleanup wrap every one of them, and each _data
// slot supplies rows for the test of the same name.
class MailPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { initResources(); }
    // A fresh SeamGuard is made before each test and destroyed in cleanup, so whatever it sets up
    // lasts for exactly one test.
    void init() { m_seams.emplace(); }
    void cleanup() { m_seams.reset(); }

    void showsTheStoredValues();
    void invalidFirstAddressDisablesAndClears_data();
    void invalidFirstAddressDisablesAndClears();
    void secondAddressDecidesTheSecondMailbox();
    void okStoresThePage();
    void refusedValues_data();
    void refusedValues();
    void minutesStayWithinRange();
    void checkingBoxTakesEffectAtOnceAndCancelUndoesIt_data();
    void checkingBoxTakesEffectAtOnceAndCancelUndoesIt();
    void checkNowChecksWhatTheFieldsHold();
    void checkNowAsksBeforeSendingWhereEncryptionWasTakenBack();
    void browseChoosesTheProgram();

private:
    std::optional<test::SeamGuard> m_seams;
};

// Every value is written before the page opens, the passwords through writeMailPassword, so each
// control is checked against what the profile holds and the passwords come back as typed.
void MailPageTest::showsTheStoredValues() {
    PageFixture env;
    settings::Pop3Server1.write(env.profile, "alice@pop.example.org");
    writeMailPassword(env.profile, settings::Password1, "s3cret");
    settings::Use2Pop3Servers.write(env.profile, settings::kOn);
    settings::Pop3Server2.write(env.profile, "bob@pop.example.org:995");
    writeMailPassword(env.profile, settings::Password2, "hidden");
    settings::EnableMailChecking.write(env.profile, settings::kOn);
    // 15 lies inside the spin box's range of 1 to 120, which is checked below.
    settings::MailCheckingTime.write(env.profile, 15);
    settings::PlayMailSound.write(env.profile, settings::kOn);
    settings::EMailProgram.write(env.profile, "/usr/bin/mail-reader");
    QVERIFY(env.openPage([](const OpenSheet& page) {
        QCOMPARE(page.control<QTabWidget>("preferencesTabs")->tabText(CMyPropertySheet::EMail),
                 QStringLiteral("E-mail"));
        QCOMPARE(page.edit("address1Edit")->text(), QStringLiteral("alice@pop.example.org"));
        QCOMPARE(page.edit("password1Edit")->text(), QStringLiteral("s3cret"));
        QCOMPARE(page.edit("password1Edit")->echoMode(), QLineEdit::Password);
        QVERIFY(page.box("secondMailboxCheck")->isChecked());
        QCOMPARE(page.edit("address2Edit")->text(), QStringLiteral("bob@pop.example.org:995"));
        QCOMPARE(page.edit("password2Edit")->text(), QStringLiteral("hidden"));
        QCOMPARE(page.edit("password2Edit")->echoMode(), QLineEdit::Password);
        QVERIFY(page.box("mailCheckingCheck")->isChecked());
        QCOMPARE(page.control<QSpinBox>("mailMinutesSpin")->value(), 15);
        QCOMPARE(page.control<QSpinBox>("mailMinutesSpin")->minimum(), 1);
        QCOMPARE(page.control<QSpinBox>("mailMinutesSpin")->maximum(), 120);
        QVERIFY(page.box("mailSoundCheck")->isChecked());
        QCOMPARE(page.edit("mailProgramEdit")->text(), QStringLiteral("/usr/bin/mail-reader"));
        // With a valid first address, the second mailbox on and checking on, all eight followers
        // are enabled; the control's name is the failure message.
        for (const char* name : kFollowers)
            QVERIFY2(page.enabled(name), name);

        // Texts are compared exactly, mnemonic ampersands included; button() serves check boxes
        // and push buttons alike.
        const QList<QPair<const char*, const char*>> texts = {
            {"mailCheckingCheck", "&Check for new mail every"},
            {"mailSoundCheck", "&Play sound when new messages arrives"},
            {"secondMailboxCheck", "&Secondary E-mail Address:"},
            {"mailProgramBrowseButton", "&Browse..."},
            {"checkNowButton", "C&heck Now!"},
        };
        for (const auto& [name, text] : texts)
            QCOMPARE(page.button(name)->text(), QLatin1String(text));
        // Labels are matched by text rather than by name: the text of every QLabel anywhere under
        // the sheet is collected and then searched.
        QStringList labels;
        for (const QLabel* label : page.sheet.findChildren<QLabel*>())
            labels.append(label->text());
        for (const char* text : {"&First E-mail Address:", "Password:", "minute(s)"})
            QVERIFY2(labels.contains(QLatin1String(text)), text);
    }));
}

// Each row is a first address the page treats as invalid: no '@', '@' as the first character, '@'
// as the last, or empty.
void MailPageTest::invalidFirstAddressDisablesAndClears_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("no @") << QStringLiteral("alice.pop.example.org");
    QTest::newRow("@ first") << QStringLiteral("@pop.example.org");
    QTest::newRow("@ last") << QStringLiteral("alice@");
    QTest::newRow("empty") << QString();
}

void MailPageTest::invalidFirstAddressDisablesAndClears() {
    QFETCH(QString, address);
    PageFixture env;
    settings::Pop3Server1.write(env.profile, "alice@pop.example.org");
    settings::Use2Pop3Servers.write(env.profile, settings::kOn);
    settings::Pop3Server2.write(env.profile, "bob@pop.example.org");
    settings::EnableMailChecking.write(env.profile, settings::kOn);
    // Both boxes start checked and both addresses valid, so the test can watch them being cleared.
    QVERIFY(env.openPage([&](const OpenSheet& page) {
        // One invalid address disables all eight followers and unchecks both boxes.
        page.type("address1Edit", address);
        for (const char* name : kFollowers)
            QVERIFY2(!page.enabled(name), name);
        QVERIFY(!page.box("mailCheckingCheck")->isChecked());
        QVERIFY(!page.box("secondMailboxCheck")->isChecked());
        // A valid address makes them usable again; the boxes stay as they were left.
        page.type("address1Edit", QStringLiteral("carol@pop.example.org"));
        // A valid address brings back six of the eight; minutes and sound stay disabled because
        // they also follow the checking box, which stays unchecked.
        for (const char* name : {"password1Edit", "mailCheckingCheck", "address2Edit", "password2Edit",
                                 "checkNowButton", "secondMailboxCheck"})
            QVERIFY2(page.enabled(name), name);
        QVERIFY(!page.box("mailCheckingCheck")->isChecked());
        QVERIFY(!page.enabled("mailMinutesSpin"));
        QVERIFY(!page.enabled("mailSoundCheck"));
        // The address is made invalid again before OK, so what is stored comes from that state:
        // both flags off.
        page.type("address1Edit", address);
        page.ok();
    }));
    QCOMPARE(settings::EnableMailChecking.read(env.profile), settings::kOff);
    QCOMPARE(settings::Use2Pop3Servers.read(env.profile), settings::kOff);
}

void MailPageTest::secondAddressDecidesTheSecondMailbox() {
    PageFixture env;
    settings::Pop3Server1.write(env.profile, "alice@pop.example.org");
    // Only the first address is stored, so the second mailbox box starts disabled and waits for a
    // valid second address.
    QVERIFY(env.openPage([](const OpenSheet& page) {
        QVERIFY(!page.enabled("secondMailboxCheck"));
        page.type("address2Edit", QStringLiteral("bob@pop.example.org"));
        QVERIFY(page.enabled("secondMailboxCheck"));
        page.box("secondMailboxCheck")->click();
        QVERIFY(page.box("secondMailboxCheck")->isChecked());
        // "bob@" has '@' last, so the box is disabled and unchecked at once.
        page.type("address2Edit", QStringLiteral("bob@"));
        QVERIFY(!page.enabled("secondMailboxCheck"));
        QVERIFY(!page.box("secondMailboxCheck")->isChecked());
        // Checking needs no second mailbox.
        QVERIFY(page.enabled("mailCheckingCheck"));
    }));
}

void MailPageTest::okStoresThePage() {
    PageFixture env;
    settings::Pop3Server1.write(env.profile, "alice@pop.example.org");
    settings::Use2Pop3Servers.write(env.profile, settings::kOn);
    settings::Pop3Server2.write(env.profile, "bob@pop.example.org");
    // Neither the checking box nor the sound box is stored beforehand; each click toggles its box,
    // and both read on after OK.
    QVERIFY(env.openPage([](const OpenSheet& page) {
        page.type("password1Edit", QStringLiteral("Zebra-12"));
        // The second address emptied takes the second mailbox off.
        page.type("address2Edit", QString());
        // The password is typed into a slot whose address was just emptied; the profile must keep
        // nothing of it.
        page.type("password2Edit", QStringLiteral("other"));
        page.box("mailCheckingCheck")->click();
        // 120 is the spin box's maximum, which gives the timer period checked at the end: 120 × 60
        // × 1000 = 7,200,000 ms.
        page.control<QSpinBox>("mailMinutesSpin")->setValue(120);
        page.box("mailSoundCheck")->click();
        // The leading spaces are trimmed when stored, while the argument after the path is kept.
        page.type("mailProgramEdit", QStringLiteral("  /opt/mail/reader -compose"));
        page.ok();
        // A sheet closed by OK shows that nothing was refused.
        QVERIFY(!page.sheet.isVisible());
    }));
    QCOMPARE(settings::Pop3Server1.read(env.profile), std::string("alice@pop.example.org"));
    QCOMPARE(settings::Pop3Server2.read(env.profile), std::string());
    QCOMPARE(settings::Use2Pop3Servers.read(env.profile), settings::kOff);
    // The off value is checked as written to the store, not merely read back.
    QVERIFY(env.stored("Use2POP3Servers"));
    QCOMPARE(settings::EnableMailChecking.read(env.profile), settings::kOn);
    QCOMPARE(settings::MailCheckingTime.read(env.profile), 120);
    QCOMPARE(settings::PlayMailSound.read(env.profile), settings::kOn);
    QCOMPARE(settings::EMailProgram.read(env.profile), std::string("/opt/mail/reader -compose"));
    // Passwords are kept scrambled and come back as typed.
    QCOMPARE(settings::Password1.read(env.profile), PasswordScramble("Zebra-12"));
    // A scramble that returned its input would let the previous comparison pass with the password
    // held in plain text.
    QVERIFY(settings::Password1.read(env.profile) != "Zebra-12");
    QCOMPARE(readMailPassword(env.profile, settings::Password1), std::string("Zebra-12"));
    // A slot without an address keeps no password, whatever its field holds.
    QCOMPARE(settings::Password2.read(env.profile), std::string());
    // The timer follows at once.
    QVERIFY(env.frame->mail().isTimerRunning());
    QCOMPARE(env.frame->mail().timerPeriodMs(), 7200000);
}

// Each row names the field, the text typed and the exact message expected: the section's label,
// then "\r\n", then the reason.
void MailPageTest::refusedValues_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");
    // 37 characters, one more than the limit of 36 that the message states.
    QTest::newRow("long first password") << "password1Edit" << QString(37, QLatin1Char('p'))
                                         << QStringLiteral(
                                                "First E-mail Address:\r\nThe password has at most 36 characters.");
    QTest::newRow("long second password")
        << "password2Edit" << QString(37, QLatin1Char('p'))
        << QStringLiteral("Secondary E-mail Address:\r\nThe password has at most 36 characters.");
}

void MailPageTest::refusedValues() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    PageFixture env;
    settings::Pop3Server1.write(env.profile, "alice@pop.example.org");
    settings::EnableMailChecking.write(env.profile, settings::kOn);
    // The QByteArray outlives the lambda's calls, so constData() stays valid; a temporary from
    // toLatin1() would be destroyed at the end of its statement.
    const QByteArray name = field.toLatin1();
    QVERIFY(env.openPage([&](const OpenSheet& page) {
        // A valid second address is typed so that both rows run with a named second mailbox.
        page.type("address2Edit", QStringLiteral("bob@pop.example.org"));
        page.type(name.constData(), text);
        // Another page is made active before OK, so the test also sees the refusal switch back to
        // the E-mail page and focus the field.
        page.sheet.setActivePage(CMyPropertySheet::General);
        page.ok();
        // Exactly two boxes have been shown by then; the refusal is the last of them.
        QCOMPARE(TestBoxes::shown().size(), 2);
        QCOMPARE(TestBoxes::shown().last().text, refusal);
        QVERIFY(page.sheet.isVisible());
        QCOMPARE(page.sheet.activePage(), int(CMyPropertySheet::EMail));
        // QTRY waits because the focus may arrive through the event loop after ok() has returned.
        QTRY_VERIFY(page.control<QWidget>(name.constData())->hasFocus());
        page.cancel();
    }));
    // Neither key was written: a refused OK stores nothing from the page, and the Cancel that
    // follows stores nothing either.
    QVERIFY(!env.stored("POP3Server2"));
    QVERIFY(!env.stored("P31"));
}

// The minutes field takes no number outside 1..120; an emptied field takes back its value
// as the user leaves it, and is refused where OK comes first.
void MailPageTest::minutesStayWithinRange() {
    PageFixture env;
    settings::Pop3Server1.write(env.profile, "alice@pop.example.org");
    settings::EnableMailChecking.write(env.profile, settings::kOn);
    settings::MailCheckingTime.write(env.profile, 15);
    QVERIFY(env.openPage([&](const OpenSheet& page) {
        auto* spin = page.control<QSpinBox>("mailMinutesSpin");
        // Selects and deletes the whole text, then types key by key as a user would, so the spin
        // box judges each keystroke on its own.
        const auto typeOver = [spin](const QString& text) {
            spin->setFocus();
            spin->selectAll();
            QTest::keyClick(spin, Qt::Key_Delete);
            QTest::keyClicks(spin, text);
        };
        // After "50" the last '0' would make 500, above the maximum of 120, so that key is
        // rejected and "50" remains.
        typeOver(QStringLiteral("500"));
        QCOMPARE(spin->text(), QStringLiteral("50"));
        // 0 is below the minimum of 1; once focus moves to another field, the box takes back its
        // last accepted value, 50.
        typeOver(QStringLiteral("0"));
        page.edit("address1Edit")->setFocus();
        QTRY_COMPARE(spin->text(), QStringLiteral("50"));
        // OK reached without leaving the emptied field (its mnemonic, say) is refused.
        typeOver(QString());
        page.ok();
        QVERIFY(page.sheet.isVisible());
        QCOMPARE(TestBoxes::shown().last().text,
                 QStringLiteral("Check for new mail every\r\nPlease enter a positive integer."));
        // The refusal sends focus back to the spin box, which the user must correct before OK can
        // succeed.
        QTRY_VERIFY(spin->hasFocus());
        typeOver(QStringLiteral("50"));
        page.ok();
        QVERIFY(!page.sheet.isVisible());
    }));
    QCOMPARE(settings::MailCheckingTime.read(env.profile), 50);
}

// The test expects 1 - stored to give the other value, so it relies on kOff and kOn being 0 and 1.
void MailPageTest::checkingBoxTakesEffectAtOnceAndCancelUndoesIt_data() {
    QTest::addColumn<int>("stored");
    QTest::newRow("off") << settings::kOff;
    QTest::newRow("on") << settings::kOn;
}

void MailPageTest::checkingBoxTakesEffectAtOnceAndCancelUndoesIt() {
    QFETCH(int, stored);
    PageFixture env;
    settings::Pop3Server1.write(env.profile, "alice@pop.example.org");
    settings::EnableMailChecking.write(env.profile, stored);
    // A reference to the checker's own counts, so values set on the page are the ones the click
    // must clear.
    LastMailCounts& counts = env.frame->mail().checker().counts();
    QVERIFY(env.openPage([&](const OpenSheet& page) {
        // Counts are set after the page has opened, so only the click can reset them.
        counts.set(mailbox::First, "alice@pop.example.org", 5);
        counts.set(mailbox::Second, "bob@pop.example.org", 2);
        page.box("mailCheckingCheck")->click();
        // The click writes the profile at once, before any OK.
        QCOMPARE(settings::EnableMailChecking.read(env.profile), 1 - stored);
        // Minutes and sound become enabled only when the click turned checking on, that is, when
        // it started off.
        QCOMPARE(page.enabled("mailMinutesSpin"), stored == settings::kOff);
        QCOMPARE(page.enabled("mailSoundCheck"), stored == settings::kOff);
        // The next check reports all waiting mail again.
        QCOMPARE(counts.of(mailbox::First, "alice@pop.example.org"), 0);
        QCOMPARE(counts.of(mailbox::Second, "bob@pop.example.org"), 0);
        page.cancel();
    }));
    // Cancel puts back the value stored before the page opened.
    QCOMPARE(settings::EnableMailChecking.read(env.profile), stored);
}

// The check uses the fields as typed, before anything is stored.
void MailPageTest::checkNowChecksWhatTheFieldsHold() {
    PageFixture env;
    ScriptedPop3Server server;
    // The scripted server holds mailbox alice with password secret and 3 messages.
    server.setMailbox("alice", "secret", 3);
    QString finalStatus;
    QVERIFY(env.openPage([&](const OpenSheet& page) {
        // Disabled while the first address field is empty.
        QVERIFY(!page.enabled("checkNowButton"));
        page.type("address1Edit", server.address(QStringLiteral("alice")));
        page.type("password1Edit", QStringLiteral("secret"));
        // The inspector gets the dialog the button opens, shows it, waits up to kWaitMs for the
        // check to end, keeps the final status line and closes it.
        TestBoxes::setDialogInspector([&](QDialog& dialog) {
            auto* progress = qobject_cast<MailCheckDialog*>(&dialog);
            QVERIFY(progress);
            progress->show();
            QTRY_VERIFY_WITH_TIMEOUT(!progress->isChecking(), kWaitMs);
            finalStatus = progress->findChild<QLabel*>(QStringLiteral("statusLine"))->text();
            progress->findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
        });
        page.button("checkNowButton")->click();
        // Cancel stores nothing, so the check can only have used the fields' contents, as the
        // POP3Server1 check below confirms.
        page.cancel();
    }));
    QCOMPARE(finalStatus,
             QStringLiteral("Mail server has 3 new message(s) for ") + server.address(QStringLiteral("alice")));
    // Only alice logged in: the address typed into the field reached the server.
    QCOMPARE(server.users(), QList<QByteArray>{"alice"});
    QVERIFY(!env.stored("POP3Server1"));
    // Its result shows in the tray like a timer check's.
    QTRY_VERIFY(env.frame->mail().icon(mailbox::First).isShown());
}

// A server that offered STLS is remembered with the mailbox. Once it no longer offers it,
// "C&heck Now!" sends no password, says why and asks; only on Yes is the mailbox checked
// again with the password in the clear, and the window says so. A refused STLS is told
// with the server's words instead of leaving the window at the log-in.
void MailPageTest::checkNowAsksBeforeSendingWhereEncryptionWasTakenBack() {
    PageFixture env;
    ScriptedPop3Server server;
    server.setMailbox("alice", "secret", 3);
    // The server first advertises STLS, which makes the mailbox remembered as one that offered
    // encryption.
    server.setCapabilities({"USER", "STLS"});
    const QString address = server.address(QStringLiteral("alice"));
    settings::Pop3Server1.write(env.profile, toBytes(address));
    writeMailPassword(env.profile, settings::Password1, "secret");
    // One record per dialog shown, in the order the dialogs appeared.
    struct Seen {
        QString status;
        QString unencrypted;  // empty while the line is hidden
    };
    QList<Seen> seen;
    const auto inspect = [&](QDialog& dialog) {
        auto* progress = qobject_cast<MailCheckDialog*>(&dialog);
        QVERIFY(progress);
        progress->show();
        QTRY_VERIFY_WITH_TIMEOUT(!progress->isChecking(), kWaitMs);
        auto* unencrypted = progress->findChild<QLabel*>(QStringLiteral("unencryptedLine"));
        seen.append({progress->findChild<QLabel*>(QStringLiteral("statusLine"))->text(),
                     unencrypted->isVisibleTo(progress) ? unencrypted->text() : QString()});
        progress->findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
    };
    // The number of PASS commands the server has received so far.
    const auto passwordsSent = [&server] { return server.commands().count("PASS"); };
    QVERIFY(env.openPage([&](const OpenSheet& page) {
        TestBoxes::setDialogInspector(inspect);
        // First check: STLS is advertised, the status quotes the server's refusal, and the address
        // is remembered in TlsMailbox1.
        page.button("checkNowButton")->click();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].status, QStringLiteral("Mailserver refused encryption for ") + address +
                                     QStringLiteral("!\nThe server said: unknown command"));
        QCOMPARE(settings::TlsMailbox1.read(env.profile), toBytes(address));

        // STLS is withdrawn, and the question that follows is answered No.
        server.setCapabilities({"USER"});
        TestBoxes::setNextAnswer(AppMessageBox::Answer::No);
        page.button("checkNowButton")->click();
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[1].status, QStringLiteral("Mailserver no longer offers encryption for ") + address +
                                     QStringLiteral("!\nThe password was not sent."));
        // No user logged in: the check stopped before sending USER.
        QCOMPARE(server.users(), QList<QByteArray>{});
        const AppMessageBox::Shown question = TestBoxes::shown().last();
        QCOMPARE(question.buttons, AppMessageBox::Buttons::YesNo);
        QVERIFY2(question.text.contains(address), qPrintable(question.text));
        QVERIFY(question.text.endsWith(QStringLiteral("Send the password unencrypted?")));
        // Answering No leaves the mailbox remembered.
        QCOMPARE(settings::TlsMailbox1.read(env.profile), toBytes(address));

        // On Yes two dialogs follow: the check that stopped to ask, without the unencrypted line,
        // and the repeat that sends the password.
        TestBoxes::setNextAnswer(AppMessageBox::Answer::Yes);
        page.button("checkNowButton")->click();
        QCOMPARE(seen.size(), 4);
        QCOMPARE(seen[2].unencrypted, QString());
        QCOMPARE(seen[3].status, QStringLiteral("Mail server has 3 new message(s) for ") + address);
        QCOMPARE(seen[3].unencrypted, QStringLiteral("The password was sent unencrypted to ") + address);
        // One PASS across all the checks shows that neither of the earlier ones sent the password.
        QCOMPARE(passwordsSent(), 1);
        // After the password went out unencrypted, the mailbox is no longer remembered.
        QCOMPARE(settings::TlsMailbox1.read(env.profile), std::string());
        page.cancel();
    }));
}

void MailPageTest::browseChoosesTheProgram() {
    PageFixture env;
    QTemporaryDir dir;
    // An empty file is created so that the dialog has an existing file to select.
    const QString program = dir.filePath(QStringLiteral("reader"));
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QString proposed;
    QVERIFY(env.openPage([&](const OpenSheet& page) {
        TestBoxes::setDialogInspector([&](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            QVERIFY(files);
            proposed = files->directory().absolutePath();
            files->selectFile(program);
        });
        page.button("mailProgramBrowseButton")->click();
        // With the field empty, the dialog proposes /usr/bin.
        QCOMPARE(proposed, QStringLiteral("/usr/bin"));
        QCOMPARE(page.edit("mailProgramEdit")->text(), program);
        // The program in the field is proposed the next time.
        page.button("mailProgramBrowseButton")->click();
        // The second time, the folder of the program in the field is proposed.
        QCOMPARE(proposed, dir.path());
        page.ok();
    }));
    QCOMPARE(settings::EMailProgram.read(env.profile), toBytes(program));
}

// QTEST_MAIN creates the application and runs each private slot in order.
QTEST_MAIN(MailPageTest)
#include "mail_page_test.moc"
