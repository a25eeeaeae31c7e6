// The single-copy channel talks only to the user's own processes: it lives in the user's
// private folder, a copy serves no other user's connection, and a starting copy asks no
// other user's listener to come forward. The other user is "nobody", played by a child
// process that drops root, so those cases need root.
#include <cstring>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "gui/desktop/SingleCopyChannel.h"
#include "support/SetupRefused.h"

using namespace quorvel;

namespace {

constexpr uid_t kNobody = 65534;

// In a forked child: become nobody, or stay who we are.
void becomeUser(bool other) {
    if (other && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
        ::_exit(100);
}

// In a forked child: a local socket with both time-outs set, so that nothing blocks for long.
int boundedSocket() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        ::_exit(101);
    timeval limit{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    return fd;
}

sockaddr_un addressOf(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

// Waits for the child while this thread's events are served; its exit code, or -1.
int waitServing(pid_t child) {
    int status = 0;
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        QTest::qWait(20);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
}

}  // namespace

class ChannelPeerTest : public QObject {
    Q_OBJECT
private slots:
    void channelLivesInThePrivateRuntimeFolder();
    void servesOnlyTheSameUser_data();
    void servesOnlyTheSameUser();
    void asksOnlyTheSameUser_data();
    void asksOnlyTheSameUser();
};

void ChannelPeerTest::channelLivesInThePrivateRuntimeFolder() {
    const QString store = QStringLiteral("/home/a/.config/QuorvelMessenger/registry.db");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QVERIFY2(!runtime.isEmpty(), "the tests run with a private runtime folder");
    QCOMPARE(SingleCopyChannel::pathFor(store), runtime + u'/' + SingleCopyChannel::nameFor(store));

    // A runtime folder others may enter is passed over.
    QTemporaryDir open;
    QVERIFY(QFile::setPermissions(
        open.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    // The next is in the user's own cache folder (one with a short path: a socket's path
    // has room for 107 bytes), never in one all users share.
    QTemporaryDir cache;
    const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", open.path().toUtf8());
    QString refusal;
    const QString path = SingleCopyChannel::pathFor(store, &refusal);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    qputenv("XDG_CACHE_HOME", cacheBefore);
    QVERIFY2(!path.startsWith(open.path()), qPrintable(path));
    QCOMPARE(path, cache.path() + QStringLiteral("/quorvel-messenger/") + SingleCopyChannel::nameFor(store));
    QVERIFY2(refusal.isEmpty(), qPrintable(refusal));

    // A cache folder too deep for a socket's path is passed over, and the reason given.
    const QString deep = cache.path() + u'/' + QString(100, u'x');
    qputenv("XDG_CACHE_HOME", deep.toUtf8());
    qputenv("XDG_RUNTIME_DIR", open.path().toUtf8());
    const QString none = SingleCopyChannel::pathFor(store, &refusal);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    qputenv("XDG_CACHE_HOME", cacheBefore);
    QCOMPARE(none, QString());
    QVERIFY2(refusal.contains(QStringLiteral("too long a path for a local socket")), qPrintable(refusal));
}

void ChannelPeerTest::servesOnlyTheSameUser_data() {
    QTest::addColumn<bool>("otherUser");
    QTest::newRow("same user") << false;
    QTest::newRow("another user") << true;
}

void ChannelPeerTest::servesOnlyTheSameUser() {
    QFETCH(bool, otherUser);
    if (::getuid() != 0)
        SETUP_REFUSED_QTEST("playing another user needs root");
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/channel");
    SingleCopyChannel channel;
    QVERIFY(channel.listen(path));
    QSignalSpy restore(&channel, &SingleCopyChannel::restoreRequested);
    // Folder and socket opened to everybody, so that only the channel's own check stands
    // between the other user and the window.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0777) == 0);

    const sockaddr_un address = addressOf(QFile::encodeName(path));
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        becomeUser(otherUser);
        const int fd = boundedSocket();
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(102);
        const char request[] = "restore\n";
        if (::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) != ssize_t(sizeof request - 1))
            ::_exit(103);
        char answer[8];
        ::_exit(::recv(fd, answer, sizeof answer, 0) > 0 ? 1 : 0);  // 1: answered
    }
    QCOMPARE(waitServing(child), otherUser ? 0 : 1);
    QCOMPARE(restore.size(), otherUser ? 0 : 1);
}

void ChannelPeerTest::asksOnlyTheSameUser_data() {
    QTest::addColumn<bool>("otherUser");
    QTest::newRow("same user") << false;
    QTest::newRow("another user") << true;
}

void ChannelPeerTest::asksOnlyTheSameUser() {
    QFETCH(bool, otherUser);
    if (::getuid() != 0)
        SETUP_REFUSED_QTEST("playing another user needs root");
    QTemporaryDir dir;
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    const QString path = dir.path() + QStringLiteral("/channel");
    const sockaddr_un address = addressOf(QFile::encodeName(path));
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // A listener that answers a restore request as a copy would.
        becomeUser(otherUser);
        const int server = boundedSocket();
        if (::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(server, 1) != 0)
            ::_exit(102);
        const int fd = ::accept(server, nullptr, nullptr);
        if (fd < 0)
            ::_exit(103);
        timeval limit{3, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char request[16];
        if (::recv(fd, request, sizeof request, 0) <= 0)
            ::_exit(0);  // told nothing
        ::send(fd, "ok\n", 3, MSG_NOSIGNAL);
        ::_exit(1);
    }
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 5000);
    QCOMPARE(SingleCopyChannel::askToRestore(path, 2000), !otherUser);
    QCOMPARE(waitServing(child), otherUser ? 0 : 1);
}

QTEST_MAIN(ChannelPeerTest)
#include "channel_peer_test.moc"
