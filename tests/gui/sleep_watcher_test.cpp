// The sleep watcher on a D-Bus daemon of the test's own: a stand-in logind announces
// suspend and resume with PrepareForSleep, and the main frame wired to the watcher as the
// application wires it stops its listener and starts a new one. Without a bus the
// watcher stays silent.
#include <optional>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "core/net/CReceiveThread.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/QuorvelApplication.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/SleepWatcher.h"
#include "support/FrameFixture.h"
#include "support/PrivateBus.h"
#include "support/SeamGuard.h"

using namespace quorvel;
using quorvel::test::BusConnection;
using quorvel::test::FrameFixture;
using quorvel::test::PrivateBus;

namespace {

// Only PrepareForSleep signals from the owner of this name count, as ignoresSignalsNotFromLogind
// shows.
const QString kLogindService = QStringLiteral("org.freedesktop.login1");

// true announces suspend and false announces resume. The result only says whether the connection
// accepted the message for sending.
bool sendPrepareForSleep(QDBusConnection& bus, bool sleeping) {
    QDBusMessage signal =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                   QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    return bus.send(signal);
}

// The name is taken now or not at all: with DontQueueService a taken name fails instead of waiting
// in line, so the test can never end up owning it later.
bool ownLogindName(QDBusConnection& bus) {
    return bus.interface()
               ->registerService(kLogindService, QDBusConnectionInterface::DontQueueService,
                                 QDBusConnectionInterface::DontAllowReplacement)
               .value() == QDBusConnectionInterface::ServiceRegistered;
}

// Returns once the watcher's connection has taken in everything `from` sent before:
// the daemon keeps one sender's messages in order, and the ping's answer comes last.
bool flushTo(QDBusConnection& from, QDBusConnection& watcherBus) {
    const QDBusMessage ping =
        QDBusMessage::createMethodCall(watcherBus.baseService(), QStringLiteral("/"),
                                       QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    // The ping is answered by the watcher's own connection. The reply therefore comes back only
    // after the watcher has read everything sent before it.
    const bool answered = from.call(ping, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    // Delivers to the watcher's slots any signal that has arrived but is still queued in the event
    // loop.
    QCoreApplication::processEvents();
    return answered;
}

}  // namespace

class SleepWatcherTest : public QObject {
    Q_OBJECT
private slots:
    // The path inside the empty temporary folder never exists, so connecting fails at once instead
    // of timing out.
    void initTestCase() {
        // The watcher's default is the system bus: make sure the tests never reach the real one.
        const QByteArray nowhere = QFile::encodeName(m_noBus.filePath(QStringLiteral("none")));
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", QByteArray("unix:path=") + nowhere);
    }
    void init() { m_seams.emplace(); }
    void cleanup() { m_seams.reset(); }

    void reportsSuspendAndResume_data();
    void reportsSuspendAndResume();
    void ignoresSignalsNotFromLogind();
    void frameStopsAndRestartsItsListener();
    void silentWithoutBus_data();
    void silentWithoutBus();

private:
    std::optional<test::SeamGuard> m_seams;
    QTemporaryDir m_noBus;
};

void SleepWatcherTest::reportsSuspendAndResume_data() {
    // The watcher must catch the logind name whether it is owned before the watcher exists or only
    // afterwards.
    QTest::addColumn<bool>("logindFirst");
    QTest::newRow("logind already on the bus") << true;
    QTest::newRow("logind comes after the watcher") << false;
}

void SleepWatcherTest::reportsSuspendAndResume() {
    QFETCH(bool, logindFirst);
    START_PRIVATE_BUS(daemon, address);
    BusConnection logind(address, QStringLiteral("logind"));
    BusConnection watcherBus(address, QStringLiteral("watcher"));
    QVERIFY(logind->isConnected() && watcherBus->isConnected());
    if (logindFirst)
        QVERIFY(ownLogindName(*logind));

    auto watcher = std::make_unique<SleepWatcher>(*watcherBus);
    QVERIFY(watcher->isWatching());
    QSignalSpy suspending(watcher.get(), &SleepWatcher::suspending);
    QSignalSpy resumed(watcher.get(), &SleepWatcher::resumed);
    if (!logindFirst)
        QVERIFY(ownLogindName(*logind));
    // Flushing before the first signal means it cannot overtake anything logind sent earlier.
    QVERIFY(flushTo(*logind, *watcherBus));

    QVERIFY(sendPrepareForSleep(*logind, true));
    QTRY_COMPARE_WITH_TIMEOUT(suspending.size(), 1, 5000);
    QCOMPARE(resumed.size(), 0);

    QVERIFY(sendPrepareForSleep(*logind, false));
    QTRY_COMPARE_WITH_TIMEOUT(resumed.size(), 1, 5000);
    QCOMPARE(suspending.size(), 1);

    // The bus going away leaves the watcher silent and in one piece.
    daemon.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!watcherBus->isConnected(), 5000);
    QCoreApplication::processEvents();
    QCOMPARE(suspending.size(), 1);
    QCOMPARE(resumed.size(), 1);
    // The watcher is destroyed while its bus is already gone, and before the BusConnection objects
    // it uses. Those were declared earlier, so they go out of scope later.
    watcher.reset();
}

void SleepWatcherTest::ignoresSignalsNotFromLogind() {
    START_PRIVATE_BUS(daemon, address);
    BusConnection logind(address, QStringLiteral("logind"));
    BusConnection impostor(address, QStringLiteral("impostor"));
    BusConnection watcherBus(address, QStringLiteral("watcher"));
    QVERIFY(ownLogindName(*logind));
    SleepWatcher watcher(*watcherBus);
    QSignalSpy suspending(&watcher, &SleepWatcher::suspending);

    // Any program on the bus can send the signal; only logind's counts.
    QVERIFY(sendPrepareForSleep(*impostor, true));
    // The flush proves the impostor's signal has been handled, so a count of 0 means it was
    // ignored and not just slow.
    QVERIFY(flushTo(*impostor, *watcherBus));
    QCOMPARE(suspending.size(), 0);

    QVERIFY(sendPrepareForSleep(*logind, true));
    QTRY_COMPARE_WITH_TIMEOUT(suspending.size(), 1, 5000);
}

void SleepWatcherTest::frameStopsAndRestartsItsListener() {
    START_PRIVATE_BUS(daemon, address);
    BusConnection logind(address, QStringLiteral("logind"));
    BusConnection watcherBus(address, QStringLiteral("watcher"));
    QVERIFY(ownLogindName(*logind));

    FrameFixture env;
    env.create();
    // The listener starts on port 0 and is later waited on until it reports a nonzero port.
    env.frame->setListenerStarter([&] { return CReceiveThread::start(env.ui, 0); });
    SleepWatcher watcher(*watcherBus);
    // Wires the watcher to the frame as the application does, before background work starts, so
    // the first listener exists before any sleep signal.
    followSystemSleep(watcher, *env.frame);
    env.frame->startBackgroundWork();
    const auto first = env.frame->listener();
    QVERIFY(first);
    QTRY_VERIFY(first->port() != 0);

    QVERIFY(sendPrepareForSleep(*logind, true));
    QTRY_VERIFY_WITH_TIMEOUT(!env.frame->listener(), 5000);
    // Suspend both drops the frame's listener and ends its thread.
    QVERIFY(first->waitForEnd(5000));

    QVERIFY(sendPrepareForSleep(*logind, false));
    QTRY_VERIFY_WITH_TIMEOUT(env.frame->listener(), 5000);
    const auto second = env.frame->listener();
    // Resume must start a new listener, not bring back the stopped one.
    QVERIFY(second != first);
    QTRY_VERIFY(second->port() != 0);
    QTRY_COMPARE(env.frame->paneText(0), QStringLiteral("Port %1 listening").arg(second->port()));

    // Exit must also stop the listener started after resume.
    env.frame->commandAction(command::Exit)->trigger();
    QVERIFY(second->waitForEnd(5000));
}

void SleepWatcherTest::silentWithoutBus_data() {
    QTest::addColumn<bool>("defaultBus");
    // The default constructor uses the system bus, which initTestCase points at a missing socket.
    // The other row hands in a connection that never connected.
    QTest::newRow("no system bus") << true;
    QTest::newRow("bus that cannot be reached") << false;
}

void SleepWatcherTest::silentWithoutBus() {
    QFETCH(bool, defaultBus);
    FrameFixture env;
    env.create();
    int started = 0;
    // Counts the starts and returns no listener, so nothing is actually bound.
    env.frame->setListenerStarter([&] {
        ++started;
        return std::shared_ptr<ReceiveThreadControl>();
    });
    BusConnection nowhere(QStringLiteral("unix:path=") + m_noBus.filePath(QStringLiteral("none")),
                          QStringLiteral("nowhere"));
    QVERIFY(!nowhere->isConnected());
    auto watcher = defaultBus ? std::make_unique<SleepWatcher>() : std::make_unique<SleepWatcher>(*nowhere);
    QVERIFY(!watcher->isWatching());
    QSignalSpy suspending(watcher.get(), &SleepWatcher::suspending);
    QSignalSpy resumed(watcher.get(), &SleepWatcher::resumed);
    followSystemSleep(*watcher, *env.frame);
    env.frame->startBackgroundWork();
    QCoreApplication::processEvents();

    QCOMPARE(suspending.size(), 0);
    QCOMPARE(resumed.size(), 0);
    // The listener is started exactly once, by startBackgroundWork; a silent watcher causes no
    // stop or restart.
    QCOMPARE(started, 1);
    watcher.reset();
}

QTEST_MAIN(SleepWatcherTest)
#include "sleep_watcher_test.moc"
