// Finding copies on a network: three hosts in network namespaces joined by a bridge, two
// copies with "Find others on the network" on and one with it off. The two find each other
// and never the third; quorvel-send --peers from the third lists exactly the two; a copy
// that ends is dropped by the other.
#include <array>
#include <memory>

#include <QJsonArray>

#include "NamespaceBridge.h"
#include "core/discovery/PeerTable.h"
#include "messenger_process.h"
#include "support/SetupRefused.h"

using namespace quorvel;
using namespace messengerprocess;
using networknamespaces::CommandRun;
using networknamespaces::NamespaceBridge;

namespace {

constexpr int kWaitMs = 20000;
// How long quorvel-send --peers listens for answers: what answers later is not listed, so
// it is generous for a loaded machine.
constexpr int kProbeMs = 5000;
constexpr int kPort = 7777;
constexpr int kAnn = 0;
constexpr int kBob = 1;
constexpr int kCid = 2;  // discovery off
constexpr int kHosts = 3;

QJsonObject peersOf(const QString& channel) {
    return QJsonDocument::fromJson(remoteCommand(channel, "peers")).object();
}

// The peers a copy lists, each as "system name|full name|address:port".
QStringList peerList(const QString& channel) {
    QStringList list;
    for (const QJsonValue peer : peersOf(channel).value(QStringLiteral("peers")).toArray())
        list.append(peer[QStringLiteral("systemName")].toString() + QLatin1Char('|') +
                    peer[QStringLiteral("fullName")].toString() + QLatin1Char('|') +
                    peer[QStringLiteral("address")].toString() + QLatin1Char(':') +
                    QString::number(peer[QStringLiteral("port")].toInt()));
    return list;
}

QString entry(int host, const char* system, const char* full) {
    return QStringLiteral("%1|%2|%3:%4")
        .arg(QLatin1String(system), QLatin1String(full), NamespaceBridge::address(host))
        .arg(kPort);
}

}  // namespace

class DiscoveryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void theTwoFindEachOtherAndNotTheThird();
    void peersFromTheThirdListsTheTwo();
    void anEndedCopyIsDropped();

private:
    void startCopy(int host, const char* fullName, const char* systemName, bool discovery);

    std::unique_ptr<NamespaceBridge> m_net;
    std::array<std::unique_ptr<Host>, kHosts> m_hosts;
};

void DiscoveryTest::startCopy(int side, const char* fullName, const char* systemName, bool discovery) {
    Host& host = *m_hosts[side];
    QVERIFY(host.home.dir.isValid());
    {
        auto store = host.home.openStore();
        QVERIFY(store);
        Profile profile(*store);
        settings::TcpPort.write(profile, kPort);
        settings::FullName.write(profile, fullName);
        settings::SystemName.write(profile, systemName);
        settings::Discovery.write(profile, discovery ? settings::kOn : settings::kOff);
    }
    host.copy.setProcessEnvironment(host.home.environment());
    host.copy.start(QStringLiteral("ip"), m_net->execArguments(side, QStringLiteral(QUORVEL_MESSENGER_TEST_BIN)));
    QVERIFY2(host.copy.waitForStarted(10000), qPrintable(host.copy.errorString()));
    waitForChannel(host.home, {}, host.channel);
    QVERIFY(!host.channel.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(QJsonDocument::fromJson(remoteCommand(host.channel, "state"))
                                 .object()
                                 .value(QStringLiteral("status"))
                                 .toString()
                                 .endsWith(QStringLiteral("Port %1 listening").arg(kPort)),
                             kWaitMs);
}

void DiscoveryTest::initTestCase() {
    m_net = std::make_unique<NamespaceBridge>(kHosts);
    if (!m_net->ready()) {
        const QString refusal = m_net->refusal();
        m_net.reset();
        SETUP_REFUSED_QTEST(
            qPrintable(QStringLiteral("discovery needs network namespaces joined by a bridge: ") + refusal));
    }
    for (auto& host : m_hosts)
        host = std::make_unique<Host>();
    startCopy(kCid, "Cid Example", "cidpc", false);
    startCopy(kAnn, "Ann Example", "annpc", true);
}

void DiscoveryTest::cleanupTestCase() {
    const QStringList names = m_net ? m_net->names() : QStringList{};
    for (auto& host : m_hosts)
        if (host) {
            stop(host->copy);
            QCOMPARE(host->copy.exitStatus(), QProcess::NormalExit);
            host.reset();
        }
    m_net.reset();
    const CommandRun list = networknamespaces::runCommand(QStringLiteral("ip"), {QStringLiteral("netns")});
    QVERIFY(list.succeeded());
    for (const QString& line : QString::fromLocal8Bit(list.out).split(u'\n', Qt::SkipEmptyParts))
        QVERIFY2(!names.contains(line.section(u' ', 0, 0)), qPrintable(line + QStringLiteral(" is still there")));
}

void DiscoveryTest::theTwoFindEachOtherAndNotTheThird() {
    startCopy(kBob, "Bob Example", "bobpc", true);
    // Bob's copy announced itself and asked who is there as it began to listen: the two find
    // each other long before either probes the network again.
    static_assert(kWaitMs < discovery::PeerTable::kDefaultRefreshMs / 2);
    const QStringList ann{entry(kAnn, "annpc", "Ann Example")};
    const QStringList bob{entry(kBob, "bobpc", "Bob Example")};
    QTRY_COMPARE_WITH_TIMEOUT(peerList(m_hosts[kAnn]->channel), bob, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(peerList(m_hosts[kBob]->channel), ann, kWaitMs);
    QVERIFY(peersOf(m_hosts[kAnn]->channel).value(QStringLiteral("answering")).toBool());
    QVERIFY(!peersOf(m_hosts[kCid]->channel).value(QStringLiteral("answering")).toBool());
    // Cid's copy, off, never announced itself, and holds no UDP socket at all: it behaves as
    // a copy before discovery did.
    const CommandRun sockets = networknamespaces::runCommand(
        QStringLiteral("ip"), m_net->execArguments(kCid, QStringLiteral("ss"), {QStringLiteral("-Huan")}));
    QVERIFY2(sockets.succeeded(), sockets.err.constData());
    QVERIFY2(sockets.out.trimmed().isEmpty(), sockets.out.constData());
    QTest::qWait(500);
    QCOMPARE(peerList(m_hosts[kAnn]->channel), bob);
    QCOMPARE(peerList(m_hosts[kBob]->channel), ann);
    // Asked from its window, Cid's copy finds the two.
    remoteCommand(m_hosts[kCid]->channel, "peers probe");
    QTRY_COMPARE_WITH_TIMEOUT(peerList(m_hosts[kCid]->channel), ann + bob, kWaitMs);
    QCOMPARE(peerList(m_hosts[kAnn]->channel), bob);
}

void DiscoveryTest::peersFromTheThirdListsTheTwo() {
    const CommandRun run = networknamespaces::runCommand(
        QStringLiteral("ip"),
        m_net->execArguments(kCid, QStringLiteral(QUORVEL_SEND_BIN),
                             {QStringLiteral("--peers"), QStringLiteral("-d"), QString::number(kProbeMs)}),
        kWaitMs, m_hosts[kCid]->home.environment());
    QVERIFY2(run.finished, run.err.constData());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromUtf8(run.out), QStringLiteral("annpc\tAnn Example\t%1:%3\nbobpc\tBob Example\t%2:%3\n")
                                             .arg(NamespaceBridge::address(kAnn), NamespaceBridge::address(kBob))
                                             .arg(kPort));
}

void DiscoveryTest::anEndedCopyIsDropped() {
    stop(m_hosts[kBob]->copy);
    QCOMPARE(m_hosts[kBob]->copy.exitStatus(), QProcess::NormalExit);
    QTRY_COMPARE_WITH_TIMEOUT(peerList(m_hosts[kAnn]->channel), QStringList{}, kWaitMs);
    m_hosts[kBob].reset();
    // With no copy answering but Ann's, the probe from the third lists her alone.
    const CommandRun run = networknamespaces::runCommand(
        QStringLiteral("ip"),
        m_net->execArguments(kCid, QStringLiteral(QUORVEL_SEND_BIN),
                             {QStringLiteral("--peers"), QStringLiteral("-d"), QString::number(kProbeMs)}),
        kWaitMs, m_hosts[kCid]->home.environment());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromUtf8(run.out).count(QLatin1Char('\n')), 1);
}

QTEST_MAIN(DiscoveryTest)
#include "discovery_test.moc"
