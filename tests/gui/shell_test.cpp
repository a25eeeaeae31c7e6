// Opening addresses with the desktop's programs, played by scripts made for each test: the
// opener's exit status read as a launch result, the default web-page handler taking over
// when the opener fails, and an opener that keeps running.
#include "gui/desktop/Shell.h"

#include <optional>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/platform/ShellLaunch.h"
#include "support/SeamGuard.h"

using namespace quorvel;

namespace {

// Creates the parent folders first, so a test can write straight into config or data paths that do
// not exist yet. Truncate lets a second call replace the file, as handler(false) followed by
// handler(true) does. A failed open records the failure and leaves only this helper. Only the
// owner's execute bit is added, which is enough for the shell to run the script.
void writeFile(const QString& path, const QByteArray& text, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// A log that was never written reads as an empty list, so "never ran" and "ran with no arguments"
// look the same. SkipEmptyParts drops the empty piece after the last newline, so
// "--new-window\nADDR\n" gives two entries.
QStringList lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Shell::open reports through its callback rather than a return value, so this keeps serving
// events for up to 10 s until the callback has run. On timeout it returns nullopt, and the
// caller's QCOMPARE against a launch code then fails instead of hanging.
std::optional<int> openAndWait(const QString& address) {
    std::optional<int> result;
    Shell::open(address, nullptr, [&result](int launch) { result = launch; });
    return QTest::qWaitFor([&result] { return result.has_value(); }, 10000) ? result : std::nullopt;
}

// The space and the double quotes check that the address stays a single argument through the
// opener script and through the handler's quoted Exec line.
const QString kAddress = QStringLiteral("http://www.quorvel.example/a page?x=\"1\"");

}  // namespace

// Each test function, and each data row, gets its own folder holding bin, config, data and the
// logs, so no test sees another test's scripts or logs.
class ShellTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // PATH is saved here and put back in cleanup, because init narrows it for every test.
        m_path = qgetenv("PATH");
        // No folder of this machine may offer a handler of its own.
        qputenv("XDG_CONFIG_DIRS", m_dir.filePath(QStringLiteral("none")).toUtf8());
        // Both system folder lists point at a path that is never created, so only the per-test
        // XDG_*_HOME folders set in init can supply an association.
        qputenv("XDG_DATA_DIRS", m_dir.filePath(QStringLiteral("none")).toUtf8());
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
    void init() {
        // For example, the row "no such file" of failure gives ".../failure-no_such_file". Tests
        // without data have an empty tag, which leaves a trailing dash.
        m_case =
            m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-') +
                           QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        QDir().mkpath(m_case + QStringLiteral("/bin"));
        // Only the test's own bin is searched. A missing xdg-open therefore really means no
        // opener, and a script that needs outside programs has to set its own PATH.
        qputenv("PATH", (m_case + QStringLiteral("/bin")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_case + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (m_case + QStringLiteral("/data")).toUtf8());
        m_seams.emplace();
    }
    void cleanup() {
        qputenv("PATH", m_path);
        m_seams.reset();
    }

    void openerThatSucceedsOpensTheAddress();
    void failedOpenerHandsOverToTheDefaultHandler();
    void failure_data();
    void failure();
    void openerStillRunningCountsAsLaunched();
    void canOpenNeedsAnOpenerOrAHandler();

private:
    std::optional<test::SeamGuard> m_seams;
    // Appends each argument, one per line, to opener.log and then exits with the given status. The
    // status text is pasted unchecked into "exit".
    void opener(const QByteArray& exitStatus) {
        writeFile(m_case + QStringLiteral("/bin/xdg-open"),
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log("opener").toUtf8() + "'\nexit " + exitStatus + "\n",
                  true);
    }
    // A default web-page handler whose program, if present, writes its arguments one a line.
    void handler(bool programPresent = true) {
        // The space in "my browser" makes the Exec line's quotes matter: without them the program
        // path would split into two words.
        const QString program = m_case + QStringLiteral("/my browser");
        if (programPresent)
            writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log("handler").toUtf8() + "'\n", true);
        // mimeapps.list names the text/html default. With programPresent false, the association
        // and desktop entry still exist but point at a missing program.
        writeFile(m_case + QStringLiteral("/config/mimeapps.list"),
                  "[Default Applications]\ntext/html=test-browser.desktop\n");
        writeFile(m_case + QStringLiteral("/data/applications/test-browser.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Test Browser\nExec=\"" + program.toUtf8() +
                      "\" --new-window \"%u\" --ignored\n");
    }
    // For example, "opener" gives "<case folder>/opener.log".
    QString log(const char* name) const {
        return m_case + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".log");
    }

    QTemporaryDir m_dir;
    QByteArray m_path;
    QString m_case;
};

void ShellTest::openerThatSucceedsOpensTheAddress() {
    // Status 0 must give kLaunched from the opener alone, with the handler never run.
    opener("0");
    handler();
    QCOMPARE(openAndWait(kAddress), shell::kLaunched);
    QCOMPARE(lines(log("opener")), QStringList{kAddress});
    QVERIFY(lines(log("handler")).isEmpty());
}

void ShellTest::failedOpenerHandsOverToTheDefaultHandler() {
    // A nonzero status with a working handler still counts as launched, because the handler took
    // over.
    opener("3");
    handler();
    QCOMPARE(openAndWait(kAddress), shell::kLaunched);
    QCOMPARE(lines(log("opener")), QStringList{kAddress});
    // The handler's line is cut at its quoted code; the address is one argument.
    QTRY_COMPARE(lines(log("handler")), (QStringList{QStringLiteral("--new-window"), kAddress}));

    // Without any opener the handler is used at once.
    QFile::remove(m_case + QStringLiteral("/bin/xdg-open"));
    // The text/html handler is also used for a mailto address. Its log grows from 2 to 4 lines.
    QCOMPARE(openAndWait(QStringLiteral("mailto:a@b.example")), shell::kLaunched);
    // QTRY is needed because the handler's output can arrive after the launch result.
    QTRY_COMPARE(lines(log("handler")).size(), 4);
    QCOMPARE(lines(log("handler")).last(), QStringLiteral("mailto:a@b.example"));
}

void ShellTest::failure_data() {
    QTest::addColumn<QByteArray>("exitStatus");  // empty: no opener at all
    QTest::addColumn<bool>("withHandler");
    QTest::addColumn<int>("result");
    // Statuses 2 and 1 both map to kFileNotFound; 3 maps to kNoAssociation; 4 maps to
    // kAssociationIncomplete.
    QTest::newRow("no such file") << QByteArray("2") << false << shell::kFileNotFound;
    QTest::newRow("malformed") << QByteArray("1") << false << shell::kFileNotFound;
    QTest::newRow("no program for it") << QByteArray("3") << false << shell::kNoAssociation;
    QTest::newRow("program failed") << QByteArray("4") << false << shell::kAssociationIncomplete;
    // A status with no mapping is passed through unchanged as the result.
    QTest::newRow("unknown status") << QByteArray("9") << false << 9;
    QTest::newRow("no opener") << QByteArray() << false << shell::kNoAssociation;
    // Status 3 hands over to the handler. Its program is missing, so the result becomes
    // kFileNotFound rather than kNoAssociation.
    QTest::newRow("handler program missing") << QByteArray("3") << true << shell::kFileNotFound;
}

void ShellTest::failure() {
    QFETCH(QByteArray, exitStatus);
    QFETCH(bool, withHandler);
    QFETCH(int, result);
    if (!exitStatus.isEmpty())
        opener(exitStatus);
    if (withHandler)
        handler(false);
    QCOMPARE(openAndWait(kAddress), result);
}

void ShellTest::openerStillRunningCountsAsLaunched() {
    // The script loops 200 times at 0.05 s, about 10 s at most, until the go file appears, then
    // exits 4. It sets PATH itself because sleep is not in the test's bin.
    const QString go = m_case + QStringLiteral("/go");
    writeFile(m_case + QStringLiteral("/bin/xdg-open"),
              "#!/bin/sh\nPATH=/usr/bin:/bin\necho started >> '" + log("opener").toUtf8() + "'\ni=0\nwhile [ ! -e '" +
                  go.toUtf8() + "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\necho ended >> '" +
                  log("opener").toUtf8() + "'\nexit 4\n",
              true);
    handler();
    // After 300 ms the still-running opener counts as launched. Its later exit 4 must neither
    // change the result nor bring in the handler.
    Shell::setGraceMs(300);
    QCOMPARE(openAndWait(kAddress), shell::kLaunched);
    QCOMPARE(lines(log("opener")), QStringList{QStringLiteral("started")});

    QVERIFY(lines(log("handler")).isEmpty());
    // The opener was left to run; it ends by itself.
    writeFile(go, "");
    QTRY_COMPARE(lines(log("opener")), (QStringList{QStringLiteral("started"), QStringLiteral("ended")}));
}

// canOpen needs a handler whose program exists, or any opener. An association with a missing
// program is not enough, and neither is a program without its desktop entry.
void ShellTest::canOpenNeedsAnOpenerOrAHandler() {
    QVERIFY(!Shell::canOpen());
    handler(false);
    QVERIFY(!Shell::canOpen());
    handler(true);
    QVERIFY(Shell::canOpen());
    QFile::remove(m_case + QStringLiteral("/data/applications/test-browser.desktop"));
    QVERIFY(!Shell::canOpen());
    opener("0");
    QVERIFY(Shell::canOpen());
}

QTEST_MAIN(ShellTest)
#include "shell_test.moc"
