// Start-up pieces: the user's identity on a first start, the single-copy channel, the
// locale formats handed to the core.
#include <thread>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/platform/ProfileStore.h"
#include "core/settings/ProfileValues.h"
#include "core/settings/UserIdentity.h"
#include "gui/desktop/LocaleDateTimeFormatter.h"
#include "gui/desktop/SingleCopyChannel.h"

using namespace quorvel;

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartFillsOnlyEmptyValues_data();
    void firstStartFillsOnlyEmptyValues();
    void accountAndHostNames();
    void channelNamePerStore();
    void secondCopyAsksTheFirstToRestore();
    void staleChannelIsReplaced();
    void liveChannelIsNotTaken();
    void localeFormatsKeepSeconds();
};

void StartupTest::firstStartFillsOnlyEmptyValues_data() {
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("systemName");
    QTest::addColumn<QString>("expectedFullName");
    QTest::addColumn<QString>("expectedSystemName");
    // fillUserIdentity is given "Ann Owner" and "pc1"; each value is used only where the profile
    // holds none.
    QTest::newRow("both empty") << QString() << QString() << QStringLiteral("Ann Owner") << QStringLiteral("pc1");
    QTest::newRow("full name set") << QStringLiteral("Bob") << QString() << QStringLiteral("Bob")
                                   << QStringLiteral("pc1");
    QTest::newRow("system name set") << QString() << QStringLiteral("mybox") << QStringLiteral("Ann Owner")
                                     << QStringLiteral("mybox");
    QTest::newRow("both set") << QStringLiteral("Bob") << QStringLiteral("mybox") << QStringLiteral("Bob")
                              << QStringLiteral("mybox");
}

void StartupTest::firstStartFillsOnlyEmptyValues() {
    QFETCH(QString, fullName);
    QFETCH(QString, systemName);
    QFETCH(QString, expectedFullName);
    QFETCH(QString, expectedSystemName);
    QTemporaryDir dir;
    auto store = ProfileStore::open((dir.path() + QStringLiteral("/registry.db")).toStdString());
    QVERIFY(store);
    Profile profile(*store);
    if (!fullName.isEmpty())
        settings::FullName.write(profile, fullName.toStdString());
    if (!systemName.isEmpty())
        settings::SystemName.write(profile, systemName.toStdString());

    // The values stored before this call must survive; only empty ones are filled.
    fillUserIdentity(profile, "Ann Owner", "pc1");
    QCOMPARE(QString::fromStdString(settings::FullName.read(profile)), expectedFullName);
    QCOMPARE(QString::fromStdString(settings::SystemName.read(profile)), expectedSystemName);
    // A second start changes nothing, not even where the user has emptied the values since.
    fillUserIdentity(profile, "Other", "other");
    QCOMPARE(QString::fromStdString(settings::FullName.read(profile)), expectedFullName);
    settings::FullName.write(profile, "");
    settings::SystemName.write(profile, "");
    // Emptied values stay empty, so the profile itself must remember that the first start has
    // passed; empty values alone do not trigger a refill.
    fillUserIdentity(profile, "Other", "other");
    QCOMPARE(QString::fromStdString(settings::FullName.read(profile)), QString());
    QCOMPARE(QString::fromStdString(settings::SystemName.read(profile)), QString());
}

void StartupTest::accountAndHostNames() {
    const std::string name = accountFullName();
    QVERIFY(!name.empty());
    // The account name must not contain a comma.
    QVERIFY(name.find(',') == std::string::npos);
    QVERIFY(!hostName().empty());
}

void StartupTest::channelNamePerStore() {
    const QString a = SingleCopyChannel::nameFor(QStringLiteral("/home/a/.config/QuorvelMessenger/registry.db"));
    QCOMPARE(a, SingleCopyChannel::nameFor(QStringLiteral("/home/a/.config/QuorvelMessenger/registry.db")));
    QVERIFY(a != SingleCopyChannel::nameFor(QStringLiteral("/tmp/x/QuorvelMessenger/registry.db")));
    // Without a slash, QLocalServer takes the result as a name, not as a path of its own.
    QVERIFY(!a.contains(QLatin1Char('/')));

    // Other spellings of one store: a trailing slash in the configuration folder, and a
    // symbolic link to it, before and after the store file exists.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("config/QuorvelMessenger")));
    // The link points at the config folder, so a path through it names the same store.
    QVERIFY(QFile::link(dir.path() + QStringLiteral("/config"), dir.path() + QStringLiteral("/link")));
    const QString store = dir.path() + QStringLiteral("/config/QuorvelMessenger/registry.db");
    const QStringList spellings{dir.path() + QStringLiteral("/config//QuorvelMessenger/registry.db"),
                                dir.path() + QStringLiteral("/link/QuorvelMessenger/registry.db"),
                                dir.path() + QStringLiteral("/config/./QuorvelMessenger/registry.db")};
    // Runs once before the store file exists and once after it is created. Every spelling must
    // give the same name in both states.
    for (const bool exists : {false, true}) {
        if (exists) {
            QFile file(store);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        for (const QString& spelling : spellings)
            QCOMPARE(SingleCopyChannel::nameFor(spelling), SingleCopyChannel::nameFor(store));
    }
}

void StartupTest::secondCopyAsksTheFirstToRestore() {
    QTemporaryDir dir;
    const QString name = SingleCopyChannel::nameFor(dir.path());
    SingleCopyChannel first;
    QVERIFY(first.listen(name));
    QSignalSpy restore(&first, &SingleCopyChannel::restoreRequested);

    // The asking side blocks, as a starting copy does; the running copy serves its events.
    bool answered = false;
    // askToRestore blocks, so it runs on its own thread while QTRY keeps the main thread serving
    // the first channel's events. answered is read only after join.
    std::thread second([&] { answered = SingleCopyChannel::askToRestore(name, 5000); });
    QTRY_COMPARE(restore.size(), 1);
    second.join();
    QVERIFY(answered);

    // With no listener for that name the call must return false within its 500 ms limit.
    QVERIFY(!SingleCopyChannel::askToRestore(SingleCopyChannel::nameFor(dir.path() + QStringLiteral("/none")), 500));
}

void StartupTest::staleChannelIsReplaced() {
    QTemporaryDir dir;
    const QString name = SingleCopyChannel::nameFor(dir.path());
    {
        // A copy that died leaves its socket file behind.
        QLocalServer dead;
        dead.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(dead.listen(name));
        const QString path = dead.fullServerName();
        // Closing the server leaves the name free; a regular file is then written at the socket
        // path in its place.
        dead.close();
        QFile leftover(path);
        QVERIFY(leftover.open(QIODevice::WriteOnly));
    }
    SingleCopyChannel channel;
    // Listening must clear the leftover file and keep the requested name.
    QVERIFY(channel.listen(name));
    QCOMPARE(channel.name(), name);
}

void StartupTest::liveChannelIsNotTaken() {
    QTemporaryDir dir;
    const QString name = SingleCopyChannel::nameFor(dir.path());
    SingleCopyChannel first;
    QVERIFY(first.listen(name));
    SingleCopyChannel second;
    // A second listen on a live name must fail and leave the first channel serving.
    QVERIFY(!second.listen(name));
    QSignalSpy restore(&first, &SingleCopyChannel::restoreRequested);
    QLocalSocket probe;
    probe.connectToServer(name);
    QVERIFY(probe.waitForConnected(1000));
    // A raw "restore" line is all it takes for the first channel to emit restoreRequested.
    probe.write("restore\n");
    QTRY_COMPARE(restore.size(), 1);
}

void StartupTest::localeFormatsKeepSeconds() {
    LocaleDateTimeFormatter formatter;
    // 14:07:09 on 5 March 2024, built in local time.
    const std::time_t when = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)).toSecsSinceEpoch();
    const QString time = QString::fromStdString(formatter.timeWithSeconds(when));
    // Minutes and seconds must appear, either padded or not, so both 12- and 24-hour formats pass.
    QVERIFY2(time.contains(QStringLiteral("07:09")) || time.contains(QStringLiteral("7:09")), qPrintable(time));
    QVERIFY2(!time.contains(QStringLiteral("UTC")) && !time.endsWith(QLatin1Char(' ')), qPrintable(time));
    const QString date = QString::fromStdString(formatter.longDate(when));
    // The long date must carry the year and the day 5.
    QVERIFY2(date.contains(QStringLiteral("2024")) && date.contains(QStringLiteral("5")), qPrintable(date));
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
