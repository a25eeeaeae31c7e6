// quorvel-send --retry: the addresses that did not confirm are tried again, each try with a
// budget of its own, and only those that confirmed none of the tries are printed.
#include <memory>

#include <QByteArray>
#include <QTemporaryDir>
#include <QtTest>

#include "SendToolRun.h"
#include "support/LoopbackReceiver.h"

namespace {

using quorvel::test::LoopbackReceiver;
using quorvel::test::ReceiverBehaviour;
using Run = quorvel::test::SendToolRun;

// Each try is given this budget through -d, so a holding receiver costs about 300 ms per try; the
// rows below make at most three tries.
constexpr int kBudgetMs = 300;

}  // namespace

// Runs the real quorvel-send against loopback receivers that answer only from a given record on,
// or never. It checks the exit status, the addresses printed on standard output, and how many
// records each receiver read.
class QuorvelSendRetryTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void tries_data();
    void tries();
    void resendsOnlyToTheSilentReceiver();
    void badRetryCountIsAUsageError_data();
    void badRetryCountIsAUsageError();

private:
    // Every run carries the -d budget and the text "Hi", so the rows only add the retry option and
    // the addresses.
    Run send(int port, const QStringList& extra);

    std::unique_ptr<QTemporaryDir> m_home;
};

// A fresh home for each test function and each data row, so no settings from an earlier run reach
// the tool.
void QuorvelSendRetryTest::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
}

Run QuorvelSendRetryTest::send(int port, const QStringList& extra) {
    return quorvel::test::runSendTool(
        m_home->path(), QStringList{QStringLiteral("-p"), QString::number(port), QStringLiteral("-d"),
                                    QString::number(kBudgetMs), QStringLiteral("-m"), QStringLiteral("Hi")} +
                            extra);
}

// Records count every try: with --retry N an address that never confirms is sent N + 1 records.
// For example, "never answers" with 2 gives 3 records and one printed line. "answers only after
// the tries" allows 2 tries, but the receiver answers only the third record, so Bob is still
// printed.
void QuorvelSendRetryTest::tries_data() {
    QTest::addColumn<int>("answersFrom");  // the first record the receiver answers; 0: none
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<int>("records");  // what the receiver read in all
    const QString bob = QStringLiteral("Bob/127.0.0.1");
    const QString retry = QStringLiteral("--retry");

    QTest::newRow("answers from the second try")
        << 2 << QStringList{retry, QStringLiteral("2"), bob} << 0 << QByteArray() << 2;
    QTest::newRow("answers from the third try")
        << 3 << QStringList{QStringLiteral("-r"), QStringLiteral("2"), bob} << 0 << QByteArray() << 3;
    QTest::newRow("answers only after the tries")
        << 3 << QStringList{retry, QStringLiteral("1"), bob} << 1 << QByteArray("Bob/127.0.0.1\n") << 2;
    QTest::newRow("never answers: printed once")
        << 0 << QStringList{retry, QStringLiteral("2"), bob} << 1 << QByteArray("Bob/127.0.0.1\n") << 3;
    // The same address named twice gets two records in the first round. The retry sends it only
    // one more (3 in all) and prints it once. With --retry 0 in the next row, both names are tried
    // once and both are printed.
    QTest::newRow("named twice: tried once more")
        << 0 << QStringList{retry, QStringLiteral("1"), bob, bob} << 1 << QByteArray("Bob/127.0.0.1\n") << 3;
    QTest::newRow("no retry: as without the option") << 0 << QStringList{retry, QStringLiteral("0"), bob, bob} << 1
                                                     << QByteArray("Bob/127.0.0.1\nBob/127.0.0.1\n") << 2;
    QTest::newRow("answers at once: no second try")
        << 1 << QStringList{retry, QStringLiteral("3"), bob} << 0 << QByteArray() << 1;
}

void QuorvelSendRetryTest::tries() {
    QFETCH(int, answersFrom);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(int, records);
    // answersFrom 0 means a receiver that takes records but never confirms any of them.
    LoopbackReceiver receiver(answersFrom == 0 ? ReceiverBehaviour::holding()
                                               : ReceiverBehaviour::answeringFrom(answersFrom));
    const Run result = send(receiver.port(), arguments);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.out, out);
    QCOMPARE(int(receiver.records().size()), records);
    // Every try sends the same record.
    for (const std::string& record : receiver.records())
        QCOMPARE(record, receiver.records().front());
}

// Only the address that did not confirm is tried again.
void QuorvelSendRetryTest::resendsOnlyToTheSilentReceiver() {
    LoopbackReceiver answering;
    LoopbackReceiver silent(ReceiverBehaviour::holding());
    const QString silentAddress = QString::fromStdString(silent.address());
    const Run result = send(
        answering.port(), {QStringLiteral("--retry"), QStringLiteral("2"), QStringLiteral("127.0.0.1"), silentAddress});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, silentAddress.toUtf8() + '\n');
    QVERIFY2(result.err.contains("1 host(s) not found!"), result.err.constData());
    QCOMPARE(int(answering.records().size()), 1);
    // One first try plus two retries. The answering receiver, which confirmed at once, is never
    // tried again.
    QCOMPARE(int(silent.records().size()), 3);
}

// Each row must be refused before any connection is made. "101" is one past the largest count the
// tool accepts.
void QuorvelSendRetryTest::badRetryCountIsAUsageError_data() {
    QTest::addColumn<QString>("count");
    QTest::newRow("negative") << QStringLiteral("-1");
    QTest::newRow("not a number") << QStringLiteral("twice");
    QTest::newRow("too many") << QStringLiteral("101");
    QTest::newRow("empty") << QString();
}

void QuorvelSendRetryTest::badRetryCountIsAUsageError() {
    QFETCH(QString, count);
    LoopbackReceiver receiver;
    const Run result = send(receiver.port(), {QStringLiteral("--retry"), count, QStringLiteral("127.0.0.1")});
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains("quorvel-send: invalid retry count"), result.err.constData());
    QCOMPARE(result.out, QByteArray());
    QVERIFY(receiver.records().empty());
}

QTEST_MAIN(QuorvelSendRetryTest)
#include "quorvel_send_retry_test.moc"
