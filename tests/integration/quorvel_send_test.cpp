// The command-line sender against a receiver on 127.0.0.1: exit status, the exact record
// bytes, the list of unconfirmed addresses and the use of the user's settings.
#include <memory>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

#include "SendToolRun.h"
#include "core/platform/ProfileStore.h"
#include "core/settings/ProfileValues.h"
#include "support/LoopbackReceiver.h"

namespace {

using quorvel::test::LoopbackReceiver;
using quorvel::test::ReceiverBehaviour;

// The records a receiver has read, in order.
QList<QByteArray> recordsOf(const LoopbackReceiver& receiver) {
    // Turns the receiver's std::string records into QByteArray, so QCOMPARE can print both sides
    // of a list that differs.
    QList<QByteArray> records;
    for (const std::string& record : receiver.records())
        records.append(QByteArray::fromStdString(record));
    return records;
}

using Run = quorvel::test::SendToolRun;

}  // namespace

// Runs the real quorvel-send with its home on a temporary folder. It checks the bytes each
// loopback receiver read, standard output (the unconfirmed addresses), standard error and the exit
// status, where 0 means all confirmed, 1 means some did not, and 2 is a usage error.
class QuorvelSendTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void sendsTheRecordOfTheSendCommand();
    void readsTheTextFromStandardInput();
    void listsUnconfirmedAddressesSorted();
    void closingReceiverIsReported_data();
    void closingReceiverIsReported();
    void quietReceiverHoldsItNoLongerThanTheBudget_data();
    void quietReceiverHoldsItNoLongerThanTheBudget();
    void textNoReceiverTakesWholeIsRefused_data();
    void textNoReceiverTakesWholeIsRefused();
    void usageErrors_data();
    void usageErrors();
    void helpExplains();
    void takesTheSenderFromTheProfile();
    void readsTheProfileWhileAnotherCopyWritesIt();
    void worksWithoutAProfileAndCreatesNone();

private:
    Run run(const QStringList& arguments, const QByteArray& input = {});

    std::unique_ptr<QTemporaryDir> m_home;
};

// A fresh home for each test function and data row, so a profile written by one test is never read
// by another.
void QuorvelSendTest::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
}

Run QuorvelSendTest::run(const QStringList& arguments, const QByteArray& input) {
    return quorvel::test::runSendTool(m_home->path(), arguments, input);
}

void QuorvelSendTest::sendsTheRecordOfTheSendCommand() {
    LoopbackReceiver receiver;
    const QStringList arguments{QStringLiteral("--port"),
                                QString::number(receiver.port()),
                                QStringLiteral("--full-name"),
                                QStringLiteral("Ann Example"),
                                QStringLiteral("--system-name"),
                                QStringLiteral("ann-pc"),
                                QStringLiteral("--mail"),
                                QStringLiteral("ann@example.org"),
                                QStringLiteral("--signature"),
                                QStringLiteral("-- Ann"),
                                QStringLiteral("-m"),
                                QStringLiteral("Hello\nthere"),
                                QStringLiteral("127.0.0.1"),
                                QStringLiteral("Bob/127.0.0.1:x")};
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QByteArray());
    // On success standard output stays empty, and only the report goes to standard error.
    QVERIFY2(result.err.contains("Message has been send succesfully!"), result.err.constData());
    const QByteArray expected =
        "Ann Example/$0Message from Ann Example to 127.0.0.1;Bob/127.0.0.1:x.\r\n\r\nHello\r\nthere\r\n-- Ann"
        "/$1ann-pc/$2Test QuorvelMessenger now!/$30/$4ann@example.org/$7";
    QCOMPARE(recordsOf(receiver), (QList<QByteArray>{expected, expected}));
}

// With no -m, the text comes from standard input. "Hi\nall\n" becomes "Hi\r\nall": the last line
// end is dropped. The empty signature adds nothing after the text, and the empty mail leaves "/$4"
// straight before "/$7".
void QuorvelSendTest::readsTheTextFromStandardInput() {
    LoopbackReceiver receiver;
    const Run result = run(
        {QStringLiteral("-p"), QString::number(receiver.port()), QStringLiteral("--full-name"), QStringLiteral("Ann"),
         QStringLiteral("--system-name"), QStringLiteral("ann-pc"), QStringLiteral("--signature"), QString(),
         QStringLiteral("--mail"), QString(), QStringLiteral("Bob/127.0.0.1")},
        "Hi\nall\n");
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(recordsOf(receiver), (QList<QByteArray>{"Ann/$0Message from Ann to Bob/127.0.0.1.\r\n\r\nHi\r\nall"
                                                     "/$1ann-pc/$2Test QuorvelMessenger now!/$30/$4/$7"}));
}

void QuorvelSendTest::listsUnconfirmedAddressesSorted() {
    LoopbackReceiver receiver;  // on 127.0.0.1 only: the same port on 127.0.0.2 and .3 refuses
    const Run result =
        run({QStringLiteral("-p"), QString::number(receiver.port()), QStringLiteral("-m"), QStringLiteral("Hi"),
             QStringLiteral("zed/127.0.0.3"), QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QByteArray("127.0.0.2\nzed/127.0.0.3\n"));
    QVERIFY2(result.err.contains("2 host(s) not found!"), result.err.constData());
    QCOMPARE(recordsOf(receiver).size(), 1);
}

// The reply is what the receiver sends back after reading the record. "3" is a wrong
// acknowledgement, and the empty reply means the receiver closes without sending anything.
void QuorvelSendTest::closingReceiverIsReported_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("incompatible");
    QTest::newRow("wrong acknowledgement") << QStringLiteral("3") << true;
    QTest::newRow("closed without one (refused)") << QString() << false;
}

// A receiver that answers with a wrong number is told as one that may have taken the
// message with errors; one that closes without answering has refused it and is only not
// confirmed.
void QuorvelSendTest::closingReceiverIsReported() {
    QFETCH(QString, reply);
    QFETCH(bool, incompatible);
    LoopbackReceiver receiver(ReceiverBehaviour::replying(reply.toStdString()));
    const Run result = run({QStringLiteral("-p"), QString::number(receiver.port()), QStringLiteral("-m"),
                            QStringLiteral("Hi"), QStringLiteral("Eve/127.0.0.1")});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QByteArray("Eve/127.0.0.1\n"));
    QVERIFY2(result.err.contains("1 host(s) not found!"), result.err.constData());
    QVERIFY2(result.err.contains("Incompatible type of remote receive program!") == incompatible,
             result.err.constData());
    QVERIFY2(result.err.contains("accepted your message") == incompatible, result.err.constData());
}

// With "reads", the receiver takes the short record and never answers. Without it, the receiver
// never reads, and the 300 KiB text leaves the sender stuck writing rather than waiting for an
// answer.
void QuorvelSendTest::quietReceiverHoldsItNoLongerThanTheBudget_data() {
    QTest::addColumn<bool>("reads");
    QTest::addColumn<int>("textBytes");
    QTest::newRow("takes the record, never answers") << true << 100;
    QTest::newRow("never reads a long text") << false << 300 * 1024;
}

// A receiver that takes the connection and then keeps quiet (no answer, or not even
// reading) for good is reported when the budget is over, not before, and the sender exits
// then: without the budget it would wait for ever.
void QuorvelSendTest::quietReceiverHoldsItNoLongerThanTheBudget() {
    QFETCH(bool, reads);
    QFETCH(int, textBytes);
    LoopbackReceiver quiet(reads ? ReceiverBehaviour::holding() : ReceiverBehaviour::notReading());

    // The elapsed time covers the whole run, and it must be at least this budget. Giving up
    // earlier would report a receiver that was only slow.
    constexpr int kBudgetMs = 500;
    QElapsedTimer clock;
    clock.start();
    const Run result = run({QStringLiteral("-p"), QString::number(quiet.port()), QStringLiteral("-d"),
                            QString::number(kBudgetMs), QStringLiteral("Bob/127.0.0.1")},
                           QByteArray(textBytes, 'x'));
    const qint64 took = clock.elapsed();
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QByteArray("Bob/127.0.0.1\n"));
    // Silence must not be reported as an incompatible receiver, unlike the wrong acknowledgement
    // in closingReceiverIsReported.
    QVERIFY2(!result.err.contains("Incompatible"), result.err.constData());
    QVERIFY2(took >= kBudgetMs, qPrintable(QStringLiteral("gave up after %1 ms").arg(took)));
}

// Texts that no receiver would get whole are refused as usage errors: nothing goes out.
void QuorvelSendTest::textNoReceiverTakesWholeIsRefused_data() {
    // The first row's 1100 KiB (1,126,400 bytes) is above the 1048576-byte limit the error names.
    // The other rows put "/$7" into the text, whether given by -m or read from input, or into the
    // signature. That is refused as well.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<QByteArray>>("told");
    QTest::newRow("larger than a receiver takes")
        << QStringList{} << QByteArray(1100 * 1024, 'x') << QList<QByteArray>{"too large", "1048576 bytes"};
    QTest::newRow("end marker in the text")
        << QStringList{QStringLiteral("-m"), QStringLiteral("price /$7 each")} << QByteArray()
        << QList<QByteArray>{"the text holds \"/$7\"", "end of a message"};
    QTest::newRow("end marker read from input")
        << QStringList{} << QByteArray("line one\n/$7\n") << QList<QByteArray>{"the text holds \"/$7\""};
    QTest::newRow("end marker in the signature") << QStringList{QStringLiteral("--signature"), QStringLiteral("-- /$7"),
                                                                QStringLiteral("-m"), QStringLiteral("Hi")}
                                                 << QByteArray() << QList<QByteArray>{"the signature holds \"/$7\""};
}

void QuorvelSendTest::textNoReceiverTakesWholeIsRefused() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(QList<QByteArray>, told);
    LoopbackReceiver receiver;
    const Run result =
        run(options + QStringList{QStringLiteral("-p"), QString::number(receiver.port()), QStringLiteral("127.0.0.1")},
            input);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.startsWith("quorvel-send: "), result.err.constData());
    for (const QByteArray& part : told)
        QVERIFY2(result.err.contains(part), result.err.constData());
    QCOMPARE(result.out, QByteArray());
    // The refusal comes before any connection, so the receiver read nothing.
    QVERIFY(recordsOf(receiver).isEmpty());
}

// Each row fails on exactly one point. The "unknown option" row gives input "Hi" so the text is
// not what fails. "empty input" is a single line end, which leaves no text once it is dropped.
// 70000 is above the 65535 that the help names. "missing value" ends with -m and nothing after it.
void QuorvelSendTest::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("no address") << QStringList{QStringLiteral("-m"), QStringLiteral("Hi")} << QByteArray();
    QTest::newRow("blank address") << QStringList{QStringLiteral("-m"), QStringLiteral("Hi"), QStringLiteral(" ")}
                                   << QByteArray();
    QTest::newRow("separators only") << QStringList{QStringLiteral("-m"), QStringLiteral("Hi"), QStringLiteral(";"),
                                                    QStringLiteral(" ; ;")}
                                     << QByteArray();
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--colour"), QStringLiteral("127.0.0.1")}
                                    << QByteArray("Hi");
    QTest::newRow("empty text") << QStringList{QStringLiteral("-m"), QString(), QStringLiteral("127.0.0.1")}
                                << QByteArray();
    QTest::newRow("empty input") << QStringList{QStringLiteral("127.0.0.1")} << QByteArray("\n");
    QTest::newRow("bad port") << QStringList{QStringLiteral("-p"), QStringLiteral("70000"), QStringLiteral("-m"),
                                             QStringLiteral("Hi"), QStringLiteral("127.0.0.1")}
                              << QByteArray();
    QTest::newRow("bad delay") << QStringList{QStringLiteral("--delay"), QStringLiteral("soon"), QStringLiteral("-m"),
                                              QStringLiteral("Hi"), QStringLiteral("127.0.0.1")}
                               << QByteArray();
    QTest::newRow("missing value") << QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("-m")} << QByteArray();
}

void QuorvelSendTest::usageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    const Run result = run(arguments, input);
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.err.contains("quorvel-send: "));
    QCOMPARE(result.out, QByteArray());
}

// Help goes to standard output with exit 0, and it must mention each of these parts.
void QuorvelSendTest::helpExplains() {
    const Run result = run({QStringLiteral("--help")});
    QCOMPARE(result.exitCode, 0);
    for (const char* part :
         {"Usage: quorvel-send", "--message", "--port", "--delay", "--retry", "standard input", "Exit status", "65535"})
        QVERIFY2(result.out.contains(part), part);
}

// The profile is written at the path the tool reads under the test home. The inner scope closes
// the store before the tool runs. No -p is given, so the tool can reach the receiver only through
// the port stored in the profile. The Pop3Server1 value appears after "/$4" in the record.
void QuorvelSendTest::takesTheSenderFromTheProfile() {
    LoopbackReceiver receiver;
    {
        auto store = quorvel::ProfileStore::open(
            m_home->filePath(QStringLiteral(".config/QuorvelMessenger/registry.db")).toStdString());
        QVERIFY(store);
        quorvel::Profile profile(*store);
        quorvel::settings::FullName.write(profile, "Carol Example");
        quorvel::settings::SystemName.write(profile, "carol-pc");
        quorvel::settings::Signature.write(profile, "Carol");
        quorvel::settings::Pop3Server1.write(profile, "carol@example.org");
        quorvel::settings::TcpPort.write(profile, receiver.port());
    }
    const Run result = run({QStringLiteral("-m"), QStringLiteral("Hi"), QStringLiteral("127.0.0.1")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(recordsOf(receiver),
             (QList<QByteArray>{"Carol Example/$0Message from Carol Example to 127.0.0.1.\r\n\r\nHi\r\nCarol"
                                "/$1carol-pc/$2Test QuorvelMessenger now!/$30/$4carol@example.org/$7"}));
}

// The settings are only read: another copy of the program in the middle of a write (its
// write lock held) does not keep the sender from them.
void QuorvelSendTest::readsTheProfileWhileAnotherCopyWritesIt() {
    LoopbackReceiver receiver;
    const QString path = m_home->filePath(QStringLiteral(".config/QuorvelMessenger/registry.db"));
    {
        auto store = quorvel::ProfileStore::open(path.toStdString());
        QVERIFY(store);
        quorvel::Profile profile(*store);
        quorvel::settings::SystemName.write(profile, "carol-pc");
        quorvel::settings::TcpPort.write(profile, receiver.port());
    }
    // A second connection takes the write lock with BEGIN IMMEDIATE and deletes every setting
    // without committing. The tool must still see the stored name and port: without the port it
    // could not reach the receiver at all.
    sqlite3* writer = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &writer), SQLITE_OK);
    QCOMPARE(sqlite3_exec(writer, "BEGIN IMMEDIATE; DELETE FROM key_values;", nullptr, nullptr, nullptr), SQLITE_OK);
    const Run result = run({QStringLiteral("-m"), QStringLiteral("Hi"), QStringLiteral("127.0.0.1")});
    // Rolled back only after the run, so the lock is held for the whole run.
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(!result.err.contains("cannot read the settings"), result.err.constData());
    QCOMPARE(recordsOf(receiver).size(), 1);
    QVERIFY(recordsOf(receiver)[0].contains("/$1carol-pc/$2"));
}

// No profile exists, so every value comes from the arguments or a fallback. Reading the settings
// must not create the file.
void QuorvelSendTest::worksWithoutAProfileAndCreatesNone() {
    LoopbackReceiver receiver;
    const Run result = run({QStringLiteral("-p"), QString::number(receiver.port()), QStringLiteral("-m"),
                            QStringLiteral("Hi"), QStringLiteral("127.0.0.1")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(recordsOf(receiver).size(), 1);
    // The sender name falls back to this machine's name, never to nothing.
    QVERIFY(recordsOf(receiver)[0].contains("/$1" + QSysInfo::machineHostName().toUtf8() + "/$2"));
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral(".config/QuorvelMessenger/registry.db"))));
}

QTEST_MAIN(QuorvelSendTest)
#include "quorvel_send_test.moc"
