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
#include "support/SeamGuard.h"

using namespace quorvel;
using quorvel::test::FrameFixture;

namespace {

const QString kLogindService = QStringLiteral("org.freedesktop.login1");

// A dbus-daemon listening in a temporary folder, killed when the object goes.
class PrivateBus {
public:
    ~PrivateBus() { stop(); }

    static QString daemonPath() { return QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")); }

    // The daemon's address, or an empty text when it did not start.
    QString start() {
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        if (!m_dir.isValid() || !config.open(QIODevice::WriteOnly))
            return {};
        config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC\n"
                                    " \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                    "<busconfig>\n"
                                    "  <listen>unix:dir=%1</listen>\n"
                                    "  <auth>EXTERNAL</auth>\n"
                                    "  <policy context=\"default\">\n"
                                    "    <allow send_destination=\"*\"/>\n"
                                    "    <allow receive_sender=\"*\"/>\n"
                                    "    <allow own=\"*\"/>\n"
                                    "  </policy>\n"
                                    "</busconfig>\n")
                         .arg(m_dir.path())
                         .toUtf8());
        config.close();
        m_daemon.start(daemonPath(), {QStringLiteral("--config-file=") + config.fileName(),
                                      QStringLiteral("--print-address=1"), QStringLiteral("--nofork")});
        if (!m_daemon.waitForStarted(5000))
            return {};
        const QDeadlineTimer deadline(10000);
        while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running && !deadline.hasExpired())
            m_daemon.waitForReadyRead(100);
        return QString::fromUtf8(m_daemon.readLine()).trimmed();
    }

    void stop() {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
};

// A named connection to a bus, closed when the object goes.
class BusConnection {
public:
    BusConnection(const QString& address, const QString& name)
        : m_name(name), m_connection(QDBusConnection::connectToBus(address, name)) {}
    ~BusConnection() { QDBusConnection::disconnectFromBus(m_name); }
    QDBusConnection& operator*() { return m_connection; }
    QDBusConnection* operator->() { return &m_connection; }

private:
    QString m_name;
    QDBusConnection m_connection;
};

bool sendPrepareForSleep(QDBusConnection& bus, bool sleeping) {
    QDBusMessage signal =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                   QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    return bus.send(signal);
}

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
    const bool answered = from.call(ping, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    QCoreApplication::processEvents();
    return answered;
}

}  // namespace

class SleepWatcherTest : public QObject {
    Q_OBJECT
private slots:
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

// Starts the private bus or ends the test: skipped without dbus-daemon, failed when an
// installed daemon does not start.
#define START_PRIVATE_BUS(bus, address)        \
    PrivateBus bus;                            \
    if (PrivateBus::daemonPath().isEmpty())    \
        QSKIP("dbus-daemon is not installed"); \
    const QString address = bus.start();       \
    QVERIFY2(!address.isEmpty(), "dbus-daemon did not start")

void SleepWatcherTest::reportsSuspendAndResume_data() {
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
    env.frame->setListenerStarter([&] { return CReceiveThread::start(env.ui, 0); });
    SleepWatcher watcher(*watcherBus);
    followSystemSleep(watcher, *env.frame);
    env.frame->startBackgroundWork();
    const auto first = env.frame->listener();
    QVERIFY(first);
    QTRY_VERIFY(first->port() != 0);

    QVERIFY(sendPrepareForSleep(*logind, true));
    QTRY_VERIFY_WITH_TIMEOUT(!env.frame->listener(), 5000);
    QVERIFY(first->waitForEnd(5000));

    QVERIFY(sendPrepareForSleep(*logind, false));
    QTRY_VERIFY_WITH_TIMEOUT(env.frame->listener(), 5000);
    const auto second = env.frame->listener();
    QVERIFY(second != first);
    QTRY_VERIFY(second->port() != 0);
    QTRY_COMPARE(env.frame->paneText(0), QStringLiteral("Port %1 listening").arg(second->port()));

    env.frame->commandAction(command::Exit)->trigger();
    QVERIFY(second->waitForEnd(5000));
}

void SleepWatcherTest::silentWithoutBus_data() {
    QTest::addColumn<bool>("defaultBus");
    QTest::newRow("no system bus") << true;
    QTest::newRow("bus that cannot be reached") << false;
}

void SleepWatcherTest::silentWithoutBus() {
    QFETCH(bool, defaultBus);
    FrameFixture env;
    env.create();
    int started = 0;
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
    QCOMPARE(started, 1);
    watcher.reset();
}

QTEST_MAIN(SleepWatcherTest)
#include "sleep_watcher_test.moc"
