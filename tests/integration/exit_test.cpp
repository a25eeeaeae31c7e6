// The real program asked to end while its automatic replies wait on peers whose own
// listeners take the connection and never answer: its list is full, so every peer that
// sends to it is told so, four replies at a time, the rest queued behind them. Exit and
// SIGTERM end it all the same, and no queued reply goes out on the way.
//
// The program runs on one host of a pair of network namespaces and the peers on the other,
// each on an address of its own: a reply goes to the peer's address at the program's own
// port, which on one host the program itself would hold.
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QElapsedTimer>
#include <QtTest>

#include "NamespacePair.h"
#include "core/net/WireFormat.h"
#include "core/platform/Socket.h"
#include "messenger_process.h"
#include "support/SetupRefused.h"

using namespace quorvel;
using namespace quorvel::messengerprocess;
using networknamespaces::NamespacePair;

namespace {

constexpr int kProgram = 0;
constexpr int kPeers = 1;
constexpr int kPort = 7777;
constexpr int kWaitMs = 20000;
// Generous: the program is to end within a few seconds; this only keeps a hung one from
// holding the run.
constexpr int kEndWaitMs = 30000;
constexpr int kFullList = 100;
// Four replies in flight and four queued (the program's limits are four and 64).
constexpr int kSilentPeers = 8;
constexpr int kInFlight = 4;

QString peerAddress(int k) { return QStringLiteral("10.211.0.%1").arg(10 + k); }

// Runs work on a thread of its own inside the named network namespace: the sockets it makes
// belong there, also once handed out. False when the namespace could not be entered.
bool inNamespace(const QString& name, const std::function<void()>& work) {
    bool entered = false;
    std::thread([&] {
        const int fd = ::open(qPrintable(QStringLiteral("/run/netns/") + name), O_RDONLY | O_CLOEXEC);
        entered = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
        if (fd >= 0)
            ::close(fd);
        if (entered)
            work();
    }).join();
    return entered;
}

// Sends one record from `from` to the program; true when it was acknowledged.
bool sendRecord(const std::string& from, const std::string& text) {
    const std::string record = wire::encode("Peer", text, "peerpc", "");
    const Socket socket =
        Socket::connect(NamespacePair::address(kProgram).toStdString(), kPort, kWaitMs, nullptr, from);
    if (!socket.valid() || socket.sendAll(record.data(), record.size(), kWaitMs) != record.size())
        return false;
    char reply[wire::kAckReadSize];
    const long long got = socket.receive(reply, sizeof reply, kWaitMs);
    return got > 0 && wire::isAcknowledged(std::string_view(reply, std::size_t(got)), record.size());
}

// Whether a connection waits in listener's backlog, waiting at most timeoutMs.
bool reached(const Socket& listener, int timeoutMs) {
    pollfd p{listener.fd(), POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1;
}

}  // namespace

class ExitTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void endsWithRepliesWaitingOnSilentPeers_data();
    void endsWithRepliesWaitingOnSilentPeers();
    void cleanupTestCase();

private:
    std::unique_ptr<NamespacePair> m_net;
};

void ExitTest::initTestCase() {
    m_net = std::make_unique<NamespacePair>();
    QString refusal = m_net->ready() ? QString() : m_net->refusal();
    for (int k = 0; refusal.isEmpty() && k < kSilentPeers; ++k)
        if (!m_net->addAddress(kPeers, peerAddress(k)))
            refusal = m_net->refusal();
    if (refusal.isEmpty())
        return;
    m_net.reset();
    refusal = QStringLiteral("the silent peers need two network namespaces: ") + refusal;
    SETUP_REFUSED_QTEST(qPrintable(refusal));
}

void ExitTest::cleanupTestCase() { m_net.reset(); }

void ExitTest::endsWithRepliesWaitingOnSilentPeers_data() {
    QTest::addColumn<bool>("bySignal");
    QTest::newRow("SIGTERM") << true;
    QTest::newRow("Exit") << false;
}

void ExitTest::endsWithRepliesWaitingOnSilentPeers() {
    QFETCH(bool, bySignal);
    Home home;
    {
        auto store = home.openStore();
        QVERIFY(store);
        Profile profile(*store);
        settings::TcpPort.write(profile, kPort);
        // Each reply waits for its answer as long as a send may wait.
        settings::Delay.write(profile, settings::Delay.highest);
    }
    QProcess program;
    program.setProcessEnvironment(home.environment());
    program.start(QStringLiteral("ip"), m_net->execArguments(kProgram, QStringLiteral(QUORVEL_MESSENGER_TEST_BIN)));
    QVERIFY2(program.waitForStarted(kWaitMs), qPrintable(program.errorString()));
    const auto killLeft = qScopeGuard([&program] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(kWaitMs);
        }
    });
    QString channel;
    waitForChannel(home, {}, channel);
    QVERIFY(!channel.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(remoteState(channel)
                                 .value(QStringLiteral("status"))
                                 .toString()
                                 .endsWith(QStringLiteral("Port %1 listening").arg(kPort)),
                             kWaitMs);

    // Two peers fill the list (one address may hold only half of it); then each silent peer
    // sends a message, is refused, and is answered on its own listener, which never takes
    // the connection.
    int acknowledged = 0;
    std::vector<Socket> listeners;
    QVERIFY(inNamespace(m_net->name(kPeers), [&] {
        const std::string fillers[] = {NamespacePair::address(kPeers).toStdString(), peerAddress(0).toStdString()};
        for (int i = 0; i < kFullList; ++i)
            acknowledged += sendRecord(fillers[i % 2], "Filler " + std::to_string(i)) ? 1 : 0;
        for (int k = 0; k < kSilentPeers; ++k) {
            const std::string address = peerAddress(k).toStdString();
            listeners.push_back(Socket::listen(kPort, 8, nullptr, address));
            sendRecord(address, "One too many");
        }
    }));
    QCOMPARE(acknowledged, kFullList);
    QCOMPARE(int(listeners.size()), kSilentPeers);
    for (int k = 0; k < kInFlight; ++k)
        QVERIFY2(reached(listeners[std::size_t(k)], kWaitMs), qPrintable(peerAddress(k)));

    QElapsedTimer sinceAsked;
    sinceAsked.start();
    if (bySignal)
        QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
    else
        QCOMPARE(remoteCommand(channel, "exit"), QByteArray("ok"));
    QVERIFY2(program.waitForFinished(kEndWaitMs), "the program did not end");
    // The figure for the measurement (bench/exit_times.sh); never judged here.
    qInfo("ended %lld ms after it was asked to", sinceAsked.elapsed());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    for (int k = kInFlight; k < kSilentPeers; ++k)
        QVERIFY2(!reached(listeners[std::size_t(k)], 0),
                 qPrintable(QStringLiteral("a queued reply went out to ") + peerAddress(k)));
}

QTEST_MAIN(ExitTest)
#include "exit_test.moc"
