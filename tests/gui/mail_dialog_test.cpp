// The progress window of a check the user started, against a scripted POP3 server on
// loopback: the status lines, the bar and the button at each stage and outcome, and a
// window closed during the first mailbox that keeps the second from being checked.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/platform/WorkerThread.h"
#include "gui/desktop/QtUiPort.h"
#include "gui/desktop/Resources.h"
#include "gui/desktop/TextConversion.h"
#include "gui/mail/MailCheckDialog.h"
#include "gui/mail/MailChecker.h"
#include "support/FreePort.h"
#include "support/ScriptedPop3Server.h"

using namespace quorvel;
using quorvel::test::ScriptedPop3Server;

namespace {

// Upper bound in milliseconds on every wait for a check to end or for worker threads to stop.
constexpr int kWaitMs = 10000;

// A server with alice (3 messages) and bob (none), and a window about to check them.
struct DialogEnv {
    ScriptedPop3Server server;
    QtUiPort ui;
    // Members are built in declaration order: checker is built from ui, so ui must be declared
    // before it. The spy on ui exists before any dialog opens, so no end is missed.
    MailChecker checker{ui};
    QSignalSpy ended{&ui, &QtUiPort::mailCheckEndedArrived};
    std::unique_ptr<MailCheckDialog> dialog;

    DialogEnv() {
        server.setMailbox("alice", "secret", 3);
        server.setMailbox("bob", "hidden", 0);
    }
    ~DialogEnv() {
        // The dialog goes first and the held server is then released, so running checks can
        // finish. Waiting for the workers inside the body keeps the server alive until they stop,
        // since the members are destroyed only after the body.
        dialog.reset();
        server.release();
        // The checks end once the server has answered; their reports are then dropped.
        if (!QTest::qWaitFor([] { return WorkerThread::running() == 0; }, kWaitMs))
            qWarning("a mail check is still running");
    }

    // The first mailbox is alice's with the given password. The second, bob's, is filled in only
    // when second is set.
    MailCheckRequest request(bool second, const char* password1 = "secret") const {
        MailCheckRequest request;
        request.first = {toBytes(server.address(QStringLiteral("alice"))), password1};
        if (second)
            request.second = {toBytes(server.address(QStringLiteral("bob"))), "hidden"};
        return request;
    }
    void open(const MailCheckRequest& request) {
        // Replaces any dialog opened earlier in the same environment.
        dialog = std::make_unique<MailCheckDialog>(checker, request);
        dialog->show();
    }

    // These lookups depend on the object names the dialog gives its labels, bar and button.
    QString status() const { return dialog->findChild<QLabel*>(QStringLiteral("statusLine"))->text(); }
    QString earlier() const { return dialog->findChild<QLabel*>(QStringLiteral("earlierStatusLine"))->text(); }
    int bar() const { return dialog->findChild<QProgressBar*>(QStringLiteral("mailProgressBar"))->value(); }
    QPushButton* button() const { return dialog->findChild<QPushButton*>(QStringLiteral("closeButton")); }
    bool waitForEnd() {
        // Waits until at least one check has ended.
        return QTest::qWaitFor([this] { return ended.count() >= 1; }, kWaitMs);
    }
};

}  // namespace

class MailDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { initResources(); }

    void twoMailboxesKeepTheFirstOutcomeInView();
    void stagesMoveTheBarAndTheButtonSaysCancel();
    void outcomes_data();
    void outcomes();
    void closedDuringTheFirstMailboxSkipsTheSecond();
    void resultOfAnotherCheckOfTheSameMailboxIsNotTaken();
};

void MailDialogTest::twoMailboxesKeepTheFirstOutcomeInView() {
    DialogEnv env;
    QVERIFY(env.server.isListening());
    // With both mailboxes, the status line ends on bob's result while alice's moves to the earlier
    // line. The bar is full at 600, and the server has seen both users log in and out.
    env.open(env.request(true));
    QCOMPARE(env.dialog->windowTitle(), QStringLiteral("Cheking for new mail"));
    QVERIFY(env.waitForEnd());
    QTRY_COMPARE(env.status(),
                 QStringLiteral("Mail server has 0 new message(s) for ") + env.server.address(QStringLiteral("bob")));
    QCOMPARE(env.earlier(),
             QStringLiteral("Mail server has 3 new message(s) for ") + env.server.address(QStringLiteral("alice")));
    QCOMPARE(env.bar(), 600);
    QCOMPARE(env.button()->text(), QStringLiteral("OK"));
    QVERIFY(!env.dialog->isChecking());
    QCOMPARE(env.server.users(), (QList<QByteArray>{"alice", "bob"}));
    QCOMPARE(env.server.loggedOut(), 2);

    // Once the check is over, the button reads OK and clicking it hides the dialog.
    env.button()->click();
    QVERIFY(!env.dialog->isVisible());
}

void MailDialogTest::stagesMoveTheBarAndTheButtonSaysCancel() {
    DialogEnv env;
    // Holding at PASS freezes the check in its authentication stage, so the mid-check state can be
    // read.
    env.server.holdAt("PASS");
    env.open(env.request(false));
    QTRY_VERIFY(env.server.isHolding());
    QTRY_COMPARE(env.status(), QStringLiteral("Authentification for user alice"));
    // 240 once greeted, 60 for each of the three stages since; the step timer adds one
    // every half second.
    QVERIFY2(env.bar() >= 420 && env.bar() < 440, qPrintable(QString::number(env.bar())));
    QCOMPARE(env.button()->text(), QStringLiteral("Cancel"));
    QVERIFY(env.earlier().isEmpty());

    env.server.release();
    QVERIFY(env.waitForEnd());
    QTRY_COMPARE(env.status(),
                 QStringLiteral("Mail server has 3 new message(s) for ") + env.server.address(QStringLiteral("alice")));
    QCOMPARE(env.bar(), 600);
    QCOMPARE(env.button()->text(), QStringLiteral("OK"));
}

void MailDialogTest::outcomes_data() {
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("serverThere");
    // The placeholders are filled in only once the address is known, because the "no server" row
    // picks its port at run time.
    QTest::addColumn<QString>("status");  // ADDRESS: the address, SERVER: the text after its "@"

    QTest::newRow("wrong password") << QByteArray("+OK ready\r\n") << QByteArray("wrong") << true
                                    << QStringLiteral("Authentification error for user alice");
    QTest::newRow("refusing greeting") << QByteArray("-ERR too busy\r\n") << QByteArray("secret") << true
                                       << QStringLiteral("Invalid mailserver for ADDRESS!");
    QTest::newRow("no server") << QByteArray("+OK ready\r\n") << QByteArray("secret") << false
                               << QStringLiteral("Unable to connect with mail server SERVER");
}

void MailDialogTest::outcomes() {
    QFETCH(QByteArray, greeting);
    QFETCH(QByteArray, password);
    QFETCH(bool, serverThere);
    QFETCH(QString, status);
    DialogEnv env;
    env.server.setGreeting(greeting);
    MailCheckRequest request = env.request(false, password.constData());
    if (!serverThere) {
        // A port on which nothing listens.
        request.first.address = "alice@127.0.0.1:" + std::to_string(testsupport::freeListeningPort());
    }
    const QString address = toText(request.first.address);
    env.open(request);
    QVERIFY(env.waitForEnd());
    status.replace(QLatin1String("ADDRESS"), address);
    status.replace(QLatin1String("SERVER"), address.mid(address.indexOf(QLatin1Char('@')) + 1));
    QTRY_COMPARE(env.status(), status);
    QCOMPARE(env.button()->text(), QStringLiteral("OK"));
    QVERIFY(!env.dialog->isChecking());
}

void MailDialogTest::closedDuringTheFirstMailboxSkipsTheSecond() {
    DialogEnv env;
    // The check is held at STAT, inside the first mailbox, while the window is closed with Cancel.
    env.server.holdAt("STAT");
    env.open(env.request(true));
    QTRY_VERIFY(env.server.isHolding());
    QCOMPARE(env.button()->text(), QStringLiteral("Cancel"));
    env.button()->click();
    QVERIFY(!env.dialog->isVisible());

    env.server.release();
    QVERIFY(env.waitForEnd());
    // The first mailbox was finished and logged out of; the second never asked.
    QCOMPARE(env.server.users(), QList<QByteArray>{"alice"});
    // QUIT can reach the server after the end report, hence the QTRY for the logout count.
    QTRY_COMPARE(env.server.loggedOut(), 1);
}

void MailDialogTest::resultOfAnotherCheckOfTheSameMailboxIsNotTaken() {
    DialogEnv env;
    env.server.holdAt("PASS");
    const MailCheckRequest request = env.request(false);
    env.open(request);
    QTRY_VERIFY(env.server.isHolding());
    const QString authenticating = QStringLiteral("Authentification for user alice");
    QTRY_COMPARE(env.status(), authenticating);

    // The timer's check of the same mailbox meets a refusing greeting meanwhile.
    QSignalSpy handed(&env.ui, &QtUiPort::mailResultArrived);
    // The id is one past the dialog's own, so this is another check's result for the same address.
    // The dialog must leave its status line and its Cancel button unchanged.
    env.ui.mailResult({mailresult::BadGreeting, request.first.address, {}, false, env.dialog->checkId() + 1});
    // Only the dialog and this spy listen here, and the spy connected after the dialog did.
    QTRY_COMPARE(handed.count(), 1);  // the dialog, connected first, has had it too
    QCOMPARE(env.status(), authenticating);
    QCOMPARE(env.button()->text(), QStringLiteral("Cancel"));

    env.server.release();
    QVERIFY(env.waitForEnd());
    // The dialog's own check, once released, still reports alice's three messages.
    QTRY_COMPARE(env.status(),
                 QStringLiteral("Mail server has 3 new message(s) for ") + env.server.address(QStringLiteral("alice")));
}

QTEST_MAIN(MailDialogTest)
#include "mail_dialog_test.moc"
