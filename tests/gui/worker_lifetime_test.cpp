// The window's UI port and mail checker go while a send or a mail check still runs: the
// worker reports later into nothing, and nothing it held is leaked or used after it is gone.
#include <memory>

#include <QTest>

#include "core/net/CSendThread.h"
#include "core/net/WireFormat.h"
#include "core/platform/WorkerThread.h"
#include "gui/desktop/QtUiPort.h"
#include "gui/desktop/TextConversion.h"
#include "gui/mail/MailChecker.h"
#include "support/LoopbackReceiver.h"
#include "support/ScriptedPop3Server.h"

using namespace quorvel;

namespace {

constexpr int kWaitMs = 20000;

}  // namespace

class WorkerLifetimeTest : public QObject {
    Q_OBJECT

private slots:
    void sendReportsAfterThePortIsGone();
    void mailCheckEndsAfterTheCheckerIsGone();
};

void WorkerLifetimeTest::sendReportsAfterThePortIsGone() {
    test::LoopbackReceiver receiver(test::ReceiverBehaviour::holding());
    auto ui = std::make_unique<QtUiPort>();
    QVERIFY((new CSendThread(*ui, CSendThread::Mode::Reporting, "Bob/127.0.0.1",
                             wire::encode("Ann", "hi", "ann-pc", ""), receiver.port(), 300))
                ->start());
    ui.reset();
    // The budget ends with no answer; the report goes to the port that is gone.
    QVERIFY(WorkerThread::waitForAll(kWaitMs));
    receiver.release();
}

void WorkerLifetimeTest::mailCheckEndsAfterTheCheckerIsGone() {
    test::ScriptedPop3Server server;
    QVERIFY(server.isListening());
    server.setMailbox("alice", "secret", 3);
    server.holdAt("STAT");
    auto ui = std::make_unique<QtUiPort>();
    auto checker = std::make_unique<MailChecker>(*ui);
    MailCheckRequest request;
    request.first = {toBytes(server.address(QStringLiteral("alice"))), "secret"};
    checker->start(request);
    QTRY_VERIFY_WITH_TIMEOUT(server.isHolding(), kWaitMs);

    // The window goes; the check still holds the counts it keeps its findings in.
    checker.reset();
    ui.reset();
    server.release();
    QVERIFY(QTest::qWaitFor([] { return WorkerThread::running() == 0; }, kWaitMs));
    QVERIFY(WorkerThread::waitForAll(kWaitMs));
}

QTEST_MAIN(WorkerLifetimeTest)
#include "worker_lifetime_test.moc"
