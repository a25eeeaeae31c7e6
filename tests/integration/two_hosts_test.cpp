// Two copies of the real program on two hosts: each in a network namespace of its own, the
// two joined by a veth pair, both listening on the same port. Messages, replies, a group send
// with one member down, auto-answer, the full list's notice and quorvel-send between them.
// The test functions run in order on the same two copies, each building on what came before.
#include <array>

#include <QJsonArray>

#include "NamespacePair.h"
#include "core/addressbook/AddressBookStore.h"
#include "messenger_process.h"
#include "support/SetupRefused.h"

using namespace quorvel;
using namespace messengerprocess;
using networknamespaces::CommandRun;
using networknamespaces::NamespacePair;

namespace {

constexpr int kWaitMs = 20000;
constexpr int kPort = 7777;
constexpr int kAnn = 0;
constexpr int kBob = 1;
const QString kSorry = QStringLiteral("Sorry, can't accept more than 100 messages.\n Try send your message later.");
const QString kSent = QStringLiteral("Message has been send succesfully!");

QJsonArray messagesOf(const QJsonObject& state) { return state.value(QStringLiteral("messages")).toArray(); }

// Sender and text of the newest held message, its line ends as the window shows them.
QString lastMessage(const QJsonObject& state) {
    const QJsonArray messages = messagesOf(state);
    if (messages.isEmpty())
        return {};
    const QJsonValue last = messages.last();
    return last[QStringLiteral("sender")].toString() + QLatin1Char('|') +
           last[QStringLiteral("text")].toString().remove(QLatin1Char('\r'));
}

QString textOf(const QJsonObject& state, const char* key) { return state.value(QLatin1String(key)).toString(); }

}  // namespace

class TwoHostsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void messageTravelsEachWay();
    void replyGoesBackToTheSender();
    void groupSendReportsTheHostThatIsDown();
    void autoAnswerRepliesToTheSender();
    void quorvelSendReachesTheOtherHost();
    void fullListAnswersSorryOnceAMinute();

private:
    // Writes the settings a copy starts with, under its own names.
    static void prepare(Host& host, const char* fullName, const char* systemName);
    // Has from send text to destination from its window; waits until to holds one message more.
    void sendFromWindow(int from, int to, const QString& destination, const QString& text, QJsonObject& received);
    int messageCount(int side) const { return int(messagesOf(remoteState(m_hosts[side]->channel)).size()); }
    CommandRun quorvelSend(int side, const QStringList& arguments) const;

    // Declared first, removed last: the copies end before their namespaces go.
    std::unique_ptr<NamespacePair> m_net;
    std::array<std::unique_ptr<Host>, NamespacePair::kSides> m_hosts;
};

void TwoHostsTest::prepare(Host& host, const char* fullName, const char* systemName) {
    QVERIFY(host.home.dir.isValid());
    auto store = host.home.openStore();
    QVERIFY(store);
    Profile profile(*store);
    settings::TcpPort.write(profile, kPort);
    settings::FullName.write(profile, fullName);
    settings::SystemName.write(profile, systemName);
    settings::Signature.write(profile, "");
    // A confirmed send shows only the status text, no box to close.
    settings::DisplaySendOK.write(profile, 1);
    // The list is filled with copies of one text.
    settings::DontDuplicate.write(profile, 0);
}

void TwoHostsTest::initTestCase() {
    m_net = std::make_unique<NamespacePair>();
    if (!m_net->ready()) {
        const QString refusal = m_net->refusal();
        m_net.reset();
        SETUP_REFUSED_QTEST(qPrintable(QStringLiteral("two hosts need two network namespaces: ") + refusal));
    }
    for (auto& host : m_hosts)
        host = std::make_unique<Host>();
    prepare(*m_hosts[kAnn], "Ann Example", "annpc");
    prepare(*m_hosts[kBob], "Bob Example", "bobpc");
    if (QTest::currentTestFailed())
        return;
    {
        auto store = m_hosts[kAnn]->home.openStore();
        QVERIFY(store);
        Profile profile(*store);
        AddressBookStore book(profile, m_hosts[kAnn]->home.dir.filePath(QStringLiteral("data")).toStdString());
        QVERIFY(book.WriteUser("Peers", "Bob", NamespacePair::address(kBob).toStdString(), true));
        QVERIFY(book.WriteUser("Peers", "Ghost", NamespacePair::absentAddress().toStdString(), true));
    }
    for (int side = 0; side < NamespacePair::kSides; ++side) {
        Host& host = *m_hosts[side];
        host.copy.setProcessEnvironment(host.home.environment());
        host.copy.start(QStringLiteral("ip"), m_net->execArguments(side, QStringLiteral(QUORVEL_MESSENGER_TEST_BIN)));
        QVERIFY2(host.copy.waitForStarted(10000), qPrintable(host.copy.errorString()));
    }
    for (auto& host : m_hosts) {
        waitForChannel(host->home, {}, host->channel);
        QVERIFY(!host->channel.isEmpty());
        // Listening inside its namespace, on the same port as the other.
        QTRY_VERIFY_WITH_TIMEOUT(
            textOf(remoteState(host->channel), "status").endsWith(QStringLiteral("Port %1 listening").arg(kPort)),
            kWaitMs);
    }
}

void TwoHostsTest::cleanupTestCase() {
    const QStringList names = m_net ? QStringList{m_net->name(kAnn), m_net->name(kBob)} : QStringList{};
    QList<QProcess::ExitStatus> ends;
    for (auto& host : m_hosts)
        if (host) {
            stop(host->copy);
            ends.append(host->copy.exitStatus());
            host.reset();
        }
    m_net.reset();
    for (const QProcess::ExitStatus end : ends)
        QCOMPARE(end, QProcess::NormalExit);
    const CommandRun list = networknamespaces::runCommand(QStringLiteral("ip"), {QStringLiteral("netns")});
    QVERIFY(list.succeeded());
    for (const QString& line : QString::fromLocal8Bit(list.out).split(u'\n', Qt::SkipEmptyParts))
        QVERIFY2(!names.contains(line.section(u' ', 0, 0)), qPrintable(line + QStringLiteral(" is still there")));
}

void TwoHostsTest::sendFromWindow(int from, int to, const QString& destination, const QString& text,
                                  QJsonObject& received) {
    const int before = messageCount(to);
    QCOMPARE(remoteSend(m_hosts[from]->channel, destination, text), QByteArray("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(int(messagesOf(received = remoteState(m_hosts[to]->channel)).size()), before + 1,
                              kWaitMs);
}

CommandRun TwoHostsTest::quorvelSend(int side, const QStringList& arguments) const {
    return networknamespaces::runCommand(QStringLiteral("ip"),
                                         m_net->execArguments(side, QStringLiteral(QUORVEL_SEND_BIN), arguments),
                                         kWaitMs, m_hosts[side]->home.environment());
}

void TwoHostsTest::messageTravelsEachWay() {
    const QString annAt = NamespacePair::address(kAnn), bobAt = NamespacePair::address(kBob);
    QJsonObject state;
    sendFromWindow(kAnn, kBob, bobAt, QStringLiteral("Hello Bob"), state);
    QVERIFY2(lastMessage(state).startsWith(QStringLiteral("annpc/") + annAt + QLatin1Char('|')),
             qPrintable(lastMessage(state)));
    QVERIFY2(lastMessage(state).endsWith(QStringLiteral("\nMessage from Ann Example to %1.\n\nHello Bob").arg(bobAt)),
             qPrintable(lastMessage(state)));
    QTRY_COMPARE_WITH_TIMEOUT(textOf(remoteState(m_hosts[kAnn]->channel), "status"), kSent, kWaitMs);

    sendFromWindow(kBob, kAnn, annAt, QStringLiteral("Hello Ann"), state);
    QVERIFY2(lastMessage(state).startsWith(QStringLiteral("bobpc/") + bobAt + QLatin1Char('|')),
             qPrintable(lastMessage(state)));
    QVERIFY2(lastMessage(state).endsWith(QStringLiteral("\nMessage from Bob Example to %1.\n\nHello Ann").arg(annAt)),
             qPrintable(lastMessage(state)));
    QTRY_COMPARE_WITH_TIMEOUT(textOf(remoteState(m_hosts[kBob]->channel), "status"), kSent, kWaitMs);
}

void TwoHostsTest::replyGoesBackToTheSender() {
    // Ann's window has the reply to Bob's message ready (once the arrival is shown): to his
    // name at his address.
    const QString bobKey = QStringLiteral("bobpc/") + NamespacePair::address(kBob);
    QJsonObject ann;
    QTRY_COMPARE_WITH_TIMEOUT(textOf(ann = remoteState(m_hosts[kAnn]->channel), "destination"), bobKey, kWaitMs);
    QCOMPARE(textOf(ann, "compose"), QStringLiteral(">Hello Ann\n>\n"));
    QJsonObject state;
    sendFromWindow(kAnn, kBob, textOf(ann, "destination"), textOf(ann, "compose") + QStringLiteral("Fine, thanks"),
                   state);
    QVERIFY2(lastMessage(state).startsWith(QStringLiteral("annpc/") + NamespacePair::address(kAnn)),
             qPrintable(lastMessage(state)));
    QVERIFY2(lastMessage(state).endsWith(
                 QStringLiteral("\nMessage from Ann Example to %1.\n\n>Hello Ann\n>\nFine, thanks").arg(bobKey)),
             qPrintable(lastMessage(state)));
}

void TwoHostsTest::groupSendReportsTheHostThatIsDown() {
    QJsonObject state;
    sendFromWindow(kAnn, kBob, QStringLiteral("< Peers >"), QStringLiteral("To the group"), state);
    QVERIFY2(lastMessage(state).endsWith(QStringLiteral("Message from Ann Example to < Peers >.\n\nTo the group")),
             qPrintable(lastMessage(state)));
    // Ghost has no host: the report names it, with its address, and only it.
    QJsonArray boxes;
    QTRY_COMPARE_WITH_TIMEOUT(
        int((boxes = remoteState(m_hosts[kAnn]->channel).value(QStringLiteral("boxes")).toArray()).size()), 1, kWaitMs);
    QCOMPARE(boxes.at(0).toObject().value(QStringLiteral("title")).toString(), QStringLiteral("1 host(s) not found!"));
    QCOMPARE(boxes.at(0).toObject().value(QStringLiteral("text")).toString(),
             QStringLiteral("The following addresse(s) possibly invalid\nor host(s) not respond:\nGhost/") +
                 NamespacePair::absentAddress());
    QCOMPARE(textOf(remoteState(m_hosts[kAnn]->channel), "status"),
             QStringLiteral("Message has NOT been send to some host!"));
    QCOMPARE(remoteCommand(m_hosts[kAnn]->channel, "dismiss"), QByteArray("ok"));
    QTRY_VERIFY_WITH_TIMEOUT(remoteState(m_hosts[kAnn]->channel).value(QStringLiteral("boxes")).toArray().isEmpty(),
                             kWaitMs);
}

void TwoHostsTest::autoAnswerRepliesToTheSender() {
    const QString& bob = m_hosts[kBob]->channel;
    QCOMPARE(remoteCommand(bob, R"(compose {"destination":"nobody","text":"Gone fishing"})"), QByteArray("ok"));
    QCOMPARE(remoteCommand(bob, R"(autoanswer {"on":true})"), QByteArray("ok"));
    QCOMPARE(remoteState(bob).value(QStringLiteral("autoAnswer")).toBool(), true);
    QCOMPARE(textOf(remoteState(bob), "status"), QStringLiteral("AutoAnswer mode."));
    const int annBefore = messageCount(kAnn);

    QJsonObject state;
    sendFromWindow(kAnn, kBob, NamespacePair::address(kBob), QStringLiteral("Anyone there?"), state);
    // Bob's window shows whom it answered and keeps the answer text.
    const QString annKey = QStringLiteral("annpc/") + NamespacePair::address(kAnn);
    QTRY_COMPARE_WITH_TIMEOUT(textOf(remoteState(bob), "destination"), annKey, kWaitMs);
    QCOMPARE(textOf(remoteState(bob), "compose"), QStringLiteral("Gone fishing"));
    QTRY_COMPARE_WITH_TIMEOUT(messageCount(kAnn), annBefore + 1, kWaitMs);
    state = remoteState(m_hosts[kAnn]->channel);
    QVERIFY2(lastMessage(state).startsWith(QStringLiteral("bobpc/") + NamespacePair::address(kBob) + QLatin1Char('|')),
             qPrintable(lastMessage(state)));
    QVERIFY2(lastMessage(state).endsWith(QStringLiteral("\nAutoanswer from Bob Example.\n\nGone fishing")),
             qPrintable(lastMessage(state)));

    QCOMPARE(remoteCommand(bob, R"(autoanswer {"on":false})"), QByteArray("ok"));
    QCOMPARE(remoteState(bob).value(QStringLiteral("autoAnswer")).toBool(), false);
}

void TwoHostsTest::quorvelSendReachesTheOtherHost() {
    if (QByteArray(QUORVEL_SEND_BIN).isEmpty())
        SETUP_REFUSED_QTEST("quorvel-send is not built");
    // Each side's sender takes its name and port from its own profile.
    for (const auto& [from, to] : {std::pair{kAnn, kBob}, std::pair{kBob, kAnn}}) {
        const int before = messageCount(to);
        const QString text = QStringLiteral("From the command line of %1").arg(from);
        const CommandRun run = quorvelSend(from, {QStringLiteral("-m"), text, NamespacePair::address(to)});
        QVERIFY2(run.succeeded(), run.err.constData());
        QVERIFY2(run.err.contains(kSent.toLatin1()), run.err.constData());
        QJsonObject state;
        QTRY_COMPARE_WITH_TIMEOUT(int(messagesOf(state = remoteState(m_hosts[to]->channel)).size()), before + 1,
                                  kWaitMs);
        QVERIFY2(lastMessage(state).startsWith(QString::fromLatin1(from == kAnn ? "annpc/" : "bobpc/") +
                                               NamespacePair::address(from) + QLatin1Char('|')),
                 qPrintable(lastMessage(state)));
        QVERIFY2(lastMessage(state).endsWith(QLatin1Char('\n') + text), qPrintable(lastMessage(state)));
    }
    // An address in the subnet without a host is listed as unconfirmed.
    const CommandRun run = quorvelSend(kAnn, {QStringLiteral("-d"), QStringLiteral("1000"), QStringLiteral("-m"),
                                              QStringLiteral("Nobody"), NamespacePair::absentAddress()});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, NamespacePair::absentAddress().toLatin1() + '\n');
    QVERIFY2(run.err.contains("1 host(s) not found!"), run.err.constData());
}

void TwoHostsTest::fullListAnswersSorryOnceAMinute() {
    if (QByteArray(QUORVEL_SEND_BIN).isEmpty())
        SETUP_REFUSED_QTEST("quorvel-send is not built");
    // Ann's list fills to 100, a batch of copies at a time: to half of it from Bob's sender,
    // the rest from Ann's own (one address may hold only half of the list).
    for (int count = messageCount(kAnn); count < 100;) {
        const int side = count < 50 ? kBob : kAnn;
        const int batch = std::min(20, (side == kBob ? 50 : 100) - count);
        const QString addresses = QString(NamespacePair::address(kAnn) + QLatin1Char(';')).repeated(batch);
        const CommandRun run = quorvelSend(side, {QStringLiteral("-d"), QStringLiteral("15000"), QStringLiteral("-m"),
                                                  QStringLiteral("Filler"), addresses});
        QVERIFY2(run.succeeded(), run.err.constData());
        QTRY_COMPARE_WITH_TIMEOUT(messageCount(kAnn), count + batch, kWaitMs);
        count += batch;
    }
    const QString& ann = m_hosts[kAnn]->channel;
    QTRY_COMPARE_WITH_TIMEOUT(textOf(remoteState(ann), "caption"), QStringLiteral("QuorvelMessenger [ 100 messages ]"),
                              kWaitMs);

    // One more from Bob's window is not taken; Ann's copy answers him with the notice.
    // Waits for the notice to arrive back at Bob.
    QJsonObject state;
    sendFromWindow(kBob, kBob, NamespacePair::address(kAnn), QStringLiteral("One too many"), state);
    QVERIFY2(lastMessage(state).startsWith(QStringLiteral("annpc/") + NamespacePair::address(kAnn) + QLatin1Char('|')),
             qPrintable(lastMessage(state)));
    QVERIFY2(lastMessage(state).endsWith(QStringLiteral("\nAutoanswer from Ann Example.\n\n") + kSorry),
             qPrintable(lastMessage(state)));
    QTRY_COMPARE_WITH_TIMEOUT(textOf(state = remoteState(ann), "compose"), kSorry, kWaitMs);
    QCOMPARE(int(messagesOf(state).size()), 100);
    QCOMPARE(textOf(state, "destination"), NamespacePair::address(kBob));

    // Within the minute a second message gets the notice into Ann's compose box again, but
    // no second notice goes out to Bob.
    // A blank compose box may be refilled, as after a send.
    QCOMPARE(remoteCommand(ann, R"(compose {"destination":"","text":""})"), QByteArray("ok"));
    const int bobCount = messageCount(kBob);
    QCOMPARE(remoteSend(m_hosts[kBob]->channel, NamespacePair::address(kAnn), QStringLiteral("Still too many")),
             QByteArray("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(textOf(remoteState(ann), "compose"), kSorry, kWaitMs);
    QCOMPARE(textOf(remoteState(ann), "destination"), NamespacePair::address(kBob));
    // The first notice took well under this to arrive.
    QTest::qWait(3000);
    QCOMPARE(messageCount(kBob), bobCount);
    QCOMPARE(messageCount(kAnn), 100);
}

QTEST_MAIN(TwoHostsTest)
#include "two_hosts_test.moc"
