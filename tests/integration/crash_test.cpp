// The program killed (SIGKILL) at random moments while four senders send to it, with the
// history kept, and in every other round messages kept in store files too: every record it
// acknowledged is in a store file afterwards (when they are kept) and comes back at the next
// start, it is in the history once the program has started again, no store file is cut
// short, and the settings store opens. Rounds: QUORVEL_CRASH_ROUNDS (default 30).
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
#include <sqlite3.h>

#include "core/net/WireFormat.h"
#include "core/platform/Socket.h"
#include "messenger_process.h"

using namespace quorvel;
using namespace quorvel::messengerprocess;

namespace {

constexpr int kSenders = 4;

// Sends one record from source and tells whether the receiver acknowledged it.
bool sendOne(int port, const std::string& record, const char* source) {
    const Socket socket = Socket::connect("127.0.0.1", port, 1000, nullptr, source);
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
    // The texts of the received messages in the history, read beside the running program.
    std::multiset<std::string> historyBodies() const;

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

std::multiset<std::string> CrashTest::historyBodies() const {
    std::multiset<std::string> bodies;
    const QString path = m_home.dir.path() + QStringLiteral("/data/Quorvel/QuorvelMessenger/history.db");
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT body FROM entries WHERE direction = 0", -1, &query, nullptr) == SQLITE_OK) {
            while (sqlite3_step(query) == SQLITE_ROW)
                bodies.insert(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
        }
        sqlite3_finalize(query);
    }
    sqlite3_close_v2(db);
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
        settings::DontDuplicate.write(profile, 0);
        settings::KeepHistory.write(profile, 1);
    }

    QString channel;
    std::size_t acknowledgedInAll = 0;
    std::size_t storedInAll = 0;
    std::size_t inHistoryInAll = 0;
    std::vector<std::string> lastRound;  // acknowledged in the round before, to be in the history
    // Every round starts the program, and one more start finds the last round's messages.
    for (int round = 0; round <= rounds; ++round) {
        const bool storing = round % 2 == 0;
        {
            auto store = m_home.openStore();
            QVERIFY(store);
            Profile profile(*store);
            settings::StoreAndLoad.write(profile, storing ? 1 : 0);
        }
        const std::set<std::string> before = storedBodies();
        QProcess messenger;
        startMessenger(messenger, m_home, {}, true);
        QVERIFY(messenger.waitForStarted(5000));
        // The channel keeps its name from start to start; the killed copy's no longer answers.
        waitForChannel(m_home, QString(), channel);
        QVERIFY(!channel.isEmpty());

        // What the folder held is loaded, up to what the list holds.
        const QJsonArray loaded = remoteState(channel).value(QStringLiteral("messages")).toArray();
        QCOMPARE(std::size_t(loaded.size()), storing ? std::min<std::size_t>(before.size(), 105) : 0);

        // What the killed copy acknowledged reaches the history, once, soon after the start.
        const auto missing = [&] {
            const std::multiset<std::string> history = historyBodies();
            std::size_t count = 0;
            for (const std::string& body : lastRound)
                count += history.count(body) == 1 ? 0 : 1;
            return count;
        };
        QTRY_COMPARE_WITH_TIMEOUT(missing(), std::size_t(0), 20000);
        inHistoryInAll += lastRound.size();
        lastRound.clear();
        if (round == rounds) {
            stop(messenger);
            break;
        }

        std::mutex mutex;
        std::vector<std::string> acknowledged;
        std::atomic<bool> stop{false};
        std::vector<std::thread> senders;
        for (int t = 0; t < kSenders; ++t) {
            senders.emplace_back([&, t] {
                for (int n = 0; !stop && n < 1000; ++n) {
                    const std::string body = "round " + std::to_string(round) + " sender " + std::to_string(t) +
                                             " message " + std::to_string(n) + " end";
                    const std::string source = "127.0.0." + std::to_string(2 + t);
                    if (sendOne(port, wire::encode("Crash", body, "pc" + std::to_string(t), ""), source.c_str())) {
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
        if (storing) {
            for (const std::string& body : acknowledged)
                QVERIFY2(stored.count(body) == 1,
                         qPrintable(QStringLiteral("acknowledged, not stored: ") + QString::fromStdString(body)));
            storedInAll += acknowledged.size();
        }
        acknowledgedInAll += acknowledged.size();
        lastRound = acknowledged;
        QVERIFY2(m_home.openStore() != nullptr, "the settings store does not open after the kill");

        // Room for the next round: the program is not running, so the folder is ours.
        if (stored.size() > 60) {
            for (const QString& name : QDir(messagesFolder()).entryList({QStringLiteral("*.qrk")}, QDir::Files))
                QFile::remove(messagesFolder() + QLatin1Char('/') + name);
        }
    }
    qInfo("%d kills, %zu acknowledged messages: %zu of them kept in store files, all stored; %zu in the history",
          rounds, acknowledgedInAll, storedInAll, inHistoryInAll);
    QVERIFY(acknowledgedInAll > 0);
}

QTEST_GUILESS_MAIN(CrashTest)
#include "crash_test.moc"
