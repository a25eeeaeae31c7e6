// quorvel-send --search: the history's messages holding every word, newest first, one tab
// separated line each; exit 1 when none match, 2 when there is no history to search. It only
// reads: beside a program writing the history it finds what was written, and a lock that
// keeps it from reading, or something other than a file in the history's place, is named.
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

#include "SendToolRun.h"
#include "core/history/HistoryStore.h"

namespace {

using Run = quorvel::test::SendToolRun;

// 2026-06-01 12:00:00 UTC, and a minute later for each step.
constexpr std::int64_t kNoonMs = 1'780'315'200'000;
// One minute between entries, so the four entries have distinct times and a newest-first order to
// check.
constexpr std::int64_t kMinuteMs = 60'000;

}  // namespace

// Runs quorvel-send --search against a history written beforehand through HistoryStore at the path
// the tool reads under the test home. It compares the exact standard output, exit status and error
// text.
class QuorvelSendSearchTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void listsMatchesNewestFirst_data();
    void listsMatchesNewestFirst();
    void noMatchExitsWithOne();
    void noHistoryIsAnErrorAndCreatesNone();
    void searchesBesideAnotherConnection_data();
    void searchesBesideAnotherConnection();
    void whatIsNoFileIsNamed_data();
    void whatIsNoFileIsNamed();
    void usageErrors_data();
    void usageErrors();

private:
    QString historyPath() const;
    void fillHistory();
    Run run(const QStringList& arguments);

    std::unique_ptr<QTemporaryDir> m_home;
};

void QuorvelSendSearchTest::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
}

// The tool must find the history here, under the .local/share of the home passed to runSendTool.
QString QuorvelSendSearchTest::historyPath() const {
    return m_home->filePath(QStringLiteral(".local/share/Quorvel/QuorvelMessenger/history.db"));
}

// Writes four entries one minute apart, oldest first. Matching runs over the whole text ("kitchen"
// is on the first entry's second line), but the expected lines in listsMatchesNewestFirst_data
// show only the text's first line. In that line a tab becomes a space and control bytes are shown
// in caret form.
void QuorvelSendSearchTest::fillHistory() {
    quorvel::HistoryOpening opening = quorvel::HistoryStore::open(historyPath().toStdString());
    // The store is opened for writing here, which creates the file.
    // noHistoryIsAnErrorAndCreatesNone skips this step so that no file exists.
    QVERIFY2(opening.store, opening.error.c_str());
    using quorvel::HistoryDirection;
    const std::string error = opening.store->insert({
        {kNoonMs, HistoryDirection::Received, "BOB/127.0.0.2", "BOB", "Lunch is ready\r\nin the kitchen", {}},
        {kNoonMs + kMinuteMs, HistoryDirection::Received, "ANN/127.0.0.3", "ANN", "Meeting moved", {}},
        {kNoonMs + 2 * kMinuteMs, HistoryDirection::Sent, "Bob/pc12;Ann", "Bob/pc12;Ann", "lunch\tplans?", {"pc12"}},
        // Terminal commands from a peer: a window title, a bell, clearing the screen.
        {kNoonMs + 3 * kMinuteMs,
         HistoryDirection::Received,
         "EVE\x1b]0;x\x07/127.0.0.4",
         "EVE",
         "\x1b]0;owned\x07"
         "Dessert \x1b[2Jnow\r\nserved",
         {}},
    });
    QVERIFY2(error.empty(), error.c_str());
}

// TZ=UTC makes the tool print the stored times as the UTC clock times in the expected lines, on
// any machine.
Run QuorvelSendSearchTest::run(const QStringList& arguments) {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    return quorvel::test::runSendTool(m_home->path(), arguments, {}, environment);
}

void QuorvelSendSearchTest::listsMatchesNewestFirst_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");
    // One word, "LUNCH", matches both of these whatever the case: first the sent entry at 12:02,
    // then the received one at 12:00, so newest comes first. In the sent entry the stored tab in
    // "lunch\tplans?" is printed as a space, so the line keeps exactly four tab-separated fields.
    const QByteArray sent = "2026-06-01 12:02:00\tsent\tBob/pc12;Ann\tlunch plans?\n";
    const QByteArray received = "2026-06-01 12:00:00\treceived\tBOB/127.0.0.2\tLunch is ready\n";
    QTest::newRow("any case") << QStringList{QStringLiteral("--search"), QStringLiteral("LUNCH")} << sent + received;
    // One argument holding two words is split into two words. Only the 12:00 entry holds both
    // "lunch" and "ready".
    QTest::newRow("every word") << QStringList{QStringLiteral("--search=lunch ready")} << received;
    QTest::newRow("more words") << QStringList{QStringLiteral("-s"), QStringLiteral("lunch"), QStringLiteral("plans")}
                                << sent;
    QTest::newRow("word beginning") << QStringList{QStringLiteral("--search"), QStringLiteral("meet")}
                                    << QByteArray("2026-06-01 12:01:00\treceived\tANN/127.0.0.3\tMeeting moved\n");
    // After --search every argument is a word, even one that looks like an option.
    QTest::newRow("words with dashes") << QStringList{QStringLiteral("-s"), QStringLiteral("lunch"),
                                                      QStringLiteral("-ready"), QStringLiteral("--kitchen")}
                                       << received;
    QTest::newRow("dashed first word") << QStringList{QStringLiteral("--search"), QStringLiteral("-ready"),
                                                      QStringLiteral("-in")}
                                       << received;
    // The terminal commands stored by fillHistory come out as ^[ and ^G in both the address and
    // the text. Output ends at the "\r\n" before "served".
    QTest::newRow("controls shown") << QStringList{QStringLiteral("--search"), QStringLiteral("dessert")}
                                    << QByteArray("2026-06-01 12:03:00\treceived\tEVE^[]0;x^G/127.0.0.4\t"
                                                  "^[]0;owned^GDessert ^[[2Jnow\n");
}

void QuorvelSendSearchTest::listsMatchesNewestFirst() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);
    fillHistory();
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, expected);
    QCOMPARE(result.err, QByteArray());
}

void QuorvelSendSearchTest::noMatchExitsWithOne() {
    fillHistory();
    const Run result = run({QStringLiteral("--search"), QStringLiteral("dinner")});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QByteArray());
}

// No history was written, so the search must fail with 2. It also must not leave an empty history
// file behind.
void QuorvelSendSearchTest::noHistoryIsAnErrorAndCreatesNone() {
    const Run result = run({QStringLiteral("--search"), QStringLiteral("lunch")});
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.contains("no message history"), result.err.constData());
    QVERIFY(!QFileInfo::exists(historyPath()));
}

// The other connection runs its statements and stays open, uncommitted, while the tool runs. For
// "writer", the deletes are not yet committed, so the tool still finds the meeting entry. For
// "locked", the journal is switched away from WAL and an exclusive write transaction is taken, so
// the tool cannot read. The holder named is this test's own process.
void QuorvelSendSearchTest::searchesBesideAnotherConnection_data() {
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("told");
    // The program writing the history (WAL): what was committed is found.
    QTest::newRow("writer") << QByteArray("BEGIN IMMEDIATE; DELETE FROM entries_words; DELETE FROM entries;") << 0
                            << QByteArray();
    // A program that locked the file to itself: the lock and its holder are named.
    QTest::newRow("locked") << QByteArray("PRAGMA journal_mode = DELETE; BEGIN EXCLUSIVE; DELETE FROM entries;") << 2
                            << QByteArray(" is locked by another program (process ") +
                                   QByteArray::number(qint64(::getpid())) + " holds a ";
}

void QuorvelSendSearchTest::searchesBesideAnotherConnection() {
    QFETCH(QByteArray, sql);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, told);
    fillHistory();
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(historyPath().toUtf8().constData(), &other), SQLITE_OK);
    const int status = sqlite3_exec(other, sql.constData(), nullptr, nullptr, nullptr);
    // Read before the connection is closed below, since the message belongs to that handle.
    const QByteArray why = sqlite3_errmsg(other);
    // The tool runs while the other connection still holds its open transaction.
    const Run result = run({QStringLiteral("--search"), QStringLiteral("meeting")});
    // Closed before any check. A failing QVERIFY or QCOMPARE returns at once and would otherwise
    // leave the connection open.
    sqlite3_close(other);
    QVERIFY2(status == SQLITE_OK, why.constData());
    QCOMPARE(result.exitCode, exitCode);
    if (exitCode == 0) {
        QCOMPARE(result.out, QByteArray("2026-06-01 12:01:00\treceived\tANN/127.0.0.3\tMeeting moved\n"));
        QCOMPARE(result.err, QByteArray());
    } else {
        QCOMPARE(result.out, QByteArray());
        QVERIFY2(result.err.contains(told), result.err.constData());
        // A held lock must be reported as a lock, not as a broken history.
        QVERIFY2(!result.err.contains("damaged"), result.err.constData());
    }
}

// Either a named pipe or a folder takes the history's place. The tool must name what it found
// there, after the path, and exit with 2.
void QuorvelSendSearchTest::whatIsNoFileIsNamed_data() {
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<QByteArray>("told");
    QTest::newRow("named pipe") << true << QByteArray("is a named pipe (FIFO), not a message history");
    QTest::newRow("folder") << false << QByteArray("is a folder, not a message history");
}

// Never opened: reading a named pipe would wait for a writer that never comes.
void QuorvelSendSearchTest::whatIsNoFileIsNamed() {
    QFETCH(bool, fifo);
    QFETCH(QByteArray, told);
    // Only the parent folders are made. The history path itself then becomes the pipe or the
    // folder.
    QVERIFY(QDir().mkpath(QFileInfo(historyPath()).path()));
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(historyPath()).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkpath(historyPath()));
    const Run result = run({QStringLiteral("--search"), QStringLiteral("lunch")});
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.contains(QFile::encodeName(historyPath()) + ' ' + told), result.err.constData());
}

// fillHistory runs in usageErrors, so exit 2 here comes from the arguments and not from a missing
// history. "  " holds no word at all, and -m cannot be combined with -s.
void QuorvelSendSearchTest::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("told");
    QTest::newRow("no words") << QStringList{QStringLiteral("--search"), QStringLiteral("  ")}
                              << QByteArray("no words to search for");
    QTest::newRow("with a message") << QStringList{QStringLiteral("-m"), QStringLiteral("Hi"), QStringLiteral("-s"),
                                                   QStringLiteral("lunch")}
                                    << QByteArray("--message does not go with it");
}

void QuorvelSendSearchTest::usageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, told);
    fillHistory();
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.contains(told), result.err.constData());
}

QTEST_MAIN(QuorvelSendSearchTest)
#include "quorvel_send_search_test.moc"
