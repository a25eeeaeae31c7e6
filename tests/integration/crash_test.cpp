// The program killed (SIGKILL) at random moments while four senders send to it with
// messages kept: every record it acknowledged is in a store file afterwards and comes back
// at the next start, no store file is cut short, and the settings store opens. Rounds:
// QUORVEL_CRASH_ROUNDS (default 30).
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QtTest>

#include "core/net/WireFormat.h"
#include "core/platform/Socket.h"
#include "messenger_process.h"

using namespace quorvel;
using namespace quorvel::messengerprocess;

namespace {

constexpr int kSenders = 4;

// Sends one record from 127.0.0.2 and tells whether the receiver acknowledged it.
bool sendOne(int port, const std::string& record) {
    const Socket socket = Socket::connect("127.0.0.1", port, 1000, nullptr, "127.0.0.2");
    if (!socket.valid())
        return false;
    if (socket.sendAll(record.data(), record.size(), 1000, nullptr) != record.size())
        return false;
    char reply[wire::kAckReadSize];
    const long long got = socket.receive(reply, sizeof reply, 2000);
    return got > 0 && wire::isAcknowledged(std::string_view(reply, std::size_t(got)), record.size());
}

}  // namespace

class CrashTest : public QObject {
    Q_OBJECT

private slots:
    void acknowledgedMessagesSurviveAKill();

private:
    QString messagesFolder() const {
        return m_home.dir.path() + QStringLiteral("/data/Quorvel/QuorvelMessenger/messages");
    }
    // The bodies of the store files now in the folder; fails on a file that is not whole.
    std::set<std::string> storedBodies();

    Home m_home;
};

std::set<std::string> CrashTest::storedBodies() {
    std::set<std::string> bodies;
    const QDir folder(messagesFolder());
    for (const QString& name : folder.entryList({QStringLiteral("*.qrk")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("cannot read %s", qPrintable(name));
            continue;
        }
        const std::string bytes = file.readAll().toStdString();
        // Sender key, date line, body: a body always ends in " end", so a cut file shows.
        const std::size_t first = bytes.find("\r\n");
        const std::size_t second = first == std::string::npos ? first : bytes.find("\r\n", first + 2);
        if (second == std::string::npos || !bytes.ends_with(" end")) {
            QTest::qFail(qPrintable(QStringLiteral("a store file is not whole: ") + name), __FILE__, __LINE__);
            return bodies;
        }
        bodies.insert(bytes.substr(second + 2));
    }
    return bodies;
}

void CrashTest::acknowledgedMessagesSurviveAKill() {
    const int rounds =
        qEnvironmentVariableIsSet("QUORVEL_CRASH_ROUNDS") ? qEnvironmentVariableIntValue("QUORVEL_CRASH_ROUNDS") : 30;
    const int port = preparePort(m_home);
    QVERIFY(port > 0);
    {
        auto store = m_home.openStore();
        QVERIFY(store);
        Profile profile(*store);
        settings::StoreAndLoad.write(profile, 1);
        settings::DontDuplicate.write(profile, 0);
    }

    QString channel;
    std::size_t acknowledgedInAll = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::set<std::string> before = storedBodies();
        QProcess messenger;
        startMessenger(messenger, m_home, {}, true);
        QVERIFY(messenger.waitForStarted(5000));
        // The channel keeps its name from start to start; the killed copy's no longer answers.
        waitForChannel(m_home, QString(), channel);
        QVERIFY(!channel.isEmpty());

        // What the folder held is loaded, up to what the list holds.
        const QJsonArray loaded = remoteState(channel).value(QStringLiteral("messages")).toArray();
        QCOMPARE(std::size_t(loaded.size()), std::min<std::size_t>(before.size(), 105));

        std::mutex mutex;
        std::vector<std::string> acknowledged;
        std::atomic<bool> stop{false};
        std::vector<std::thread> senders;
        for (int t = 0; t < kSenders; ++t) {
            senders.emplace_back([&, t] {
                for (int n = 0; !stop && n < 1000; ++n) {
                    const std::string body = "round " + std::to_string(round) + " sender " + std::to_string(t) +
                                             " message " + std::to_string(n) + " end";
                    if (sendOne(port, wire::encode("Crash", body, "pc" + std::to_string(t), ""))) {
                        std::lock_guard lock(mutex);
                        acknowledged.push_back(body);
                    }
                }
            });
        }
        QTest::qWait(20 + int(QRandomGenerator::global()->bounded(200)));
        messenger.kill();
        QVERIFY(messenger.waitForFinished(5000));
        stop = true;
        for (std::thread& sender : senders)
            sender.join();

        const std::set<std::string> stored = storedBodies();
        for (const std::string& body : acknowledged)
            QVERIFY2(stored.count(body) == 1,
                     qPrintable(QStringLiteral("acknowledged, not stored: ") + QString::fromStdString(body)));
        acknowledgedInAll += acknowledged.size();
        QVERIFY2(m_home.openStore() != nullptr, "the settings store does not open after the kill");

        // Room for the next round: the program is not running, so the folder is ours.
        if (stored.size() > 60) {
            for (const QString& name : QDir(messagesFolder()).entryList({QStringLiteral("*.qrk")}, QDir::Files))
                QFile::remove(messagesFolder() + QLatin1Char('/') + name);
        }
    }
    qInfo("%d kills, %zu acknowledged messages, all stored", rounds, acknowledgedInAll);
    QVERIFY(acknowledgedInAll > 0);
}

QTEST_GUILESS_MAIN(CrashTest)
#include "crash_test.moc"
