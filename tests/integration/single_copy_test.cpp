// The real program started twice on one settings store: the second start brings the first
// forward and ends at once; a channel name left by a copy that is gone stops nothing; a copy
// started minimised listens all the same; a listener another user may have put in the
// shared temporary folder is never asked; without a runtime folder the channel lives in the
// user's own cache folder, and a start that cannot make or reach it says so.
#include <algorithm>
#include <iterator>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>

#include "core/net/WireFormat.h"
#include "gui/desktop/SingleCopyChannel.h"
#include "messenger_process.h"

using namespace quorvel;
using namespace messengerprocess;

namespace {

// Sends one record to port as another copy would; the acknowledgement, or empty.
std::string sendRecord(int port, const std::string& record) {
    Socket socket = Socket::connect("127.0.0.1", port, 1000, nullptr);
    if (!socket.valid() || socket.send(record.data(), record.size()) != static_cast<long long>(record.size()))
        return {};
    char reply[wire::kAckReadSize];
    const long long n = socket.receive(reply, sizeof reply, 5000);
    return n > 0 ? std::string(reply, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

class SingleCopyTest : public QObject {
    Q_OBJECT
private slots:
    void secondStartBringsTheFirstForward();
    void staleChannelNameDoesNotStopAStart();
    void startedMinimisedStillListens();
    void copiesStartedTogetherLeaveOne();
    void squatterInTheSharedFolderIsNeverAsked();
    void withoutRuntimeFolderTheChannelIsInTheUsersHome();
    void startsWithoutAChannelSaySo();
    void programTakesNoTestCommands();
};

void SingleCopyTest::secondStartBringsTheFirstForward() {
    Home home;
    QVERIFY(preparePort(home) > 0);
    QProcess first;
    startMessenger(first, home);
    QVERIFY(first.waitForStarted());
    QString channel;
    waitForChannel(home, {}, channel);
    QVERIFY(!channel.isEmpty());

    QProcess second;
    startMessenger(second, home);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    // The first copy answers a restore request: it got the second start's request too.
    QLocalSocket socket;
    socket.connectToServer(channel);
    QVERIFY(socket.waitForConnected(2000));
    socket.write("restore\n");
    QVERIFY(socket.waitForBytesWritten(2000));
    for (int i = 0; i < 50 && !socket.canReadLine(); ++i)
        socket.waitForReadyRead(100);
    QCOMPARE(socket.readLine(), QByteArray("ok\n"));

    // The data folder and its messages folder exist, with the arrival sound beside them; the
    // identity was filled.
    const QString dataFolder = home.dir.path() + QStringLiteral("/data/Quorvel/QuorvelMessenger/");
    QVERIFY(QFileInfo(dataFolder + QStringLiteral("messages")).isDir());
    QFile sound(dataFolder + QStringLiteral("receive.wav"));
    QVERIFY(sound.open(QIODevice::ReadOnly));
    QCOMPARE(sound.read(4), QByteArray("RIFF"));
    auto store = home.openStore();
    Profile profile(*store);
    QVERIFY(!settings::FullName.read(profile).empty());
    QVERIFY(!settings::SystemName.read(profile).empty());
    stop(first);
}

void SingleCopyTest::staleChannelNameDoesNotStopAStart() {
    Home home;
    QVERIFY(preparePort(home) > 0);
    {
        auto store = home.openStore();
        Profile profile(*store);
        initialization::ClassName.write(profile, "quorvel-messenger-gone-0000");
    }
    QProcess process;
    startMessenger(process, home);
    QVERIFY(process.waitForStarted());
    QString channel;
    waitForChannel(home, QStringLiteral("quorvel-messenger-gone-0000"), channel);
    QVERIFY(!channel.isEmpty());
    QCOMPARE(process.state(), QProcess::Running);
    stop(process);
}

// A copy started minimised (from an autostart entry, say) never shows its window, yet it
// must be reachable at once.
void SingleCopyTest::startedMinimisedStillListens() {
    Home home;
    const int port = preparePort(home);
    QVERIFY(port > 0);
    QProcess process;
    startMessenger(process, home, {QStringLiteral("-iconic")});
    QVERIFY(process.waitForStarted());
    const std::string record = wire::encode("Ann", "Message from Ann to you.\r\n\r\nHello", "annpc", "");
    std::string ack;
    QTRY_VERIFY_WITH_TIMEOUT((ack = sendRecord(port, record)) == std::to_string(record.size()), 15000);
    QCOMPARE(process.state(), QProcess::Running);
    stop(process);
}

// Copies started at the same moment: exactly one keeps running, the others end quietly.
void SingleCopyTest::copiesStartedTogetherLeaveOne() {
    Home home;
    preparePort(home);
    QProcess copies[3];
    for (QProcess& copy : copies)
        startMessenger(copy, home);
    QString channel;
    waitForChannel(home, {}, channel);
    const auto ended = [&copies] {
        return int(std::count_if(std::begin(copies), std::end(copies),
                                 [](const QProcess& copy) { return copy.state() == QProcess::NotRunning; }));
    };
    QTRY_COMPARE_WITH_TIMEOUT(ended(), 2, 15000);
    int running = 0;
    for (QProcess& copy : copies) {
        if (copy.state() == QProcess::NotRunning) {
            QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
            QCOMPARE(copy.exitCode(), 0);
        } else {
            ++running;
        }
    }
    QCOMPARE(running, 1);
    for (QProcess& copy : copies)
        stop(copy);
}

// Someone listening first on the store's channel name in the shared temporary folder takes
// neither the channel nor a second start's request: both copies meet in the user's runtime
// folder.
void SingleCopyTest::squatterInTheSharedFolderIsNeverAsked() {
    Home home;
    QVERIFY(preparePort(home) > 0);
    QLocalServer squatter;
    squatter.setSocketOptions(QLocalServer::WorldAccessOption);
    QVERIFY(squatter.listen(SingleCopyChannel::nameFor(QString::fromStdString(home.storePath()))));

    QProcess first;
    startMessenger(first, home);
    QVERIFY(first.waitForStarted());
    QString channel;
    waitForChannel(home, {}, channel);
    QVERIFY2(channel.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/'), qPrintable(channel));

    QProcess second;
    startMessenger(second, home);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    QTest::qWait(100);
    QVERIFY(!squatter.hasPendingConnections());
    stop(first);
}

// Without a runtime folder the channel is in the user's cache folder, which no other user
// can make first; a second start finds it there.
void SingleCopyTest::withoutRuntimeFolderTheChannelIsInTheUsersHome() {
    Home home;
    QVERIFY(preparePort(home) > 0);
    QProcessEnvironment environment = home.environment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.remove(QStringLiteral("XDG_CACHE_HOME"));
    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProgram(QStringLiteral(QUORVEL_MESSENGER_BIN));
    first.start();
    QVERIFY(first.waitForStarted());
    QString channel;
    waitForChannel(home, {}, channel);
    QCOMPARE(QFileInfo(channel).path(), home.dir.path() + QStringLiteral("/.cache/quorvel-messenger"));

    QProcess second;
    second.setProcessEnvironment(environment);
    second.setProgram(QStringLiteral(QUORVEL_MESSENGER_BIN));
    second.start();
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    stop(first);
}

// The channel's folder is not safe (others may enter it): the copy runs without a channel
// and says so, and a second start, which cannot bring it forward, says so too instead of
// ending in silence. Its box waits for the user; the test ends it.
void SingleCopyTest::startsWithoutAChannelSaySo() {
    Home home;
    QVERIFY(preparePort(home) > 0);
    const QString folder = home.dir.path() + QStringLiteral("/cache/quorvel-messenger");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    QProcessEnvironment environment = home.environment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.dir.path() + QStringLiteral("/cache"));
    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProgram(QStringLiteral(QUORVEL_MESSENGER_BIN));
    first.start();
    QVERIFY(first.waitForStarted());
    QByteArray told;
    QTRY_VERIFY_WITH_TIMEOUT((told += first.readAllStandardError())
                                 .contains("Starting QuorvelMessenger again will not bring this window forward"),
                             15000);
    QVERIFY2(told.contains(QFile::encodeName(folder) + ": has mode 0755"), told.constData());
    QCOMPARE(first.state(), QProcess::Running);

    QProcess second;
    second.setProcessEnvironment(environment);
    second.setProgram(QStringLiteral(QUORVEL_MESSENGER_BIN));
    second.start();
    QVERIFY(second.waitForStarted());
    told.clear();
    QTRY_VERIFY_WITH_TIMEOUT((told += second.readAllStandardError())
                                 .contains("QuorvelMessenger is already running, but its window cannot be brought "
                                           "forward: no private folder for its channel"),
                             15000);
    QVERIFY(second.state() == QProcess::Running || second.exitCode() != 0);
    stop(second);
    QCOMPARE(first.state(), QProcess::Running);
    stop(first);
}

// The commands the integration tests drive their own build by are no part of the program,
// whatever its environment says.
void SingleCopyTest::programTakesNoTestCommands() {
    Home home;
    QVERIFY(preparePort(home) > 0);
    QProcess process;
    QProcessEnvironment environment = home.environment();
    environment.insert(QStringLiteral("QUORVEL_REMOTE_CONTROL"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setProgram(QStringLiteral(QUORVEL_MESSENGER_BIN));
    process.start();
    QVERIFY(process.waitForStarted());
    QString channel;
    waitForChannel(home, {}, channel);
    QCOMPARE(remoteCommand(channel, "state", 2000), QByteArray());
    QCOMPARE(remoteCommand(channel, "send {}", 2000), QByteArray());
    QCOMPARE(process.state(), QProcess::Running);
    stop(process);
}

QTEST_MAIN(SingleCopyTest)
#include "single_copy_test.moc"
