// The command-line sender fed a text on standard input far larger than a receiver takes:
// it refuses after reading no more than it could ever send, without waiting for the rest.
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "support/LoopbackReceiver.h"

namespace {

constexpr qint64 kOffered = qint64{64} << 20;  // 64 MiB
constexpr qint64 kLimitMs = 20000;

struct Outcome {
    int status = -1;     // waitpid's status, -1 when the tool had to be killed
    qint64 written = 0;  // bytes the tool's standard input took before it closed
};

// Starts the tool with its standard input on a pipe, writes up to kOffered bytes of text
// into it until the tool closes its end, and waits for it; everything within kLimitMs.
Outcome feedTool(const QTemporaryDir& home, const std::vector<std::string>& arguments) {
    int input[2];
    if (::pipe(input) != 0)
        return {};
    const std::string errPath = home.filePath(QStringLiteral("stderr")).toStdString();
    const std::string homePath = home.path().toStdString();
    std::vector<char*> argv{const_cast<char*>(QUORVEL_SEND_BIN)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Built before the fork: the child only redirects and starts the tool.
    std::vector<std::string> settings{"HOME=" + homePath, "XDG_CONFIG_HOME=" + homePath + "/.config",
                                      "XDG_DATA_HOME=" + homePath + "/.local/share"};
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (!text.starts_with("HOME=") && !text.starts_with("XDG_CONFIG_HOME=") && !text.starts_with("XDG_DATA_HOME="))
            settings.push_back(text);
    }
    std::vector<char*> envp;
    for (std::string& entry : settings)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[0]);
        ::close(input[1]);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(input[0]);
    Outcome outcome;
    if (child < 0) {
        ::close(input[1]);
        return outcome;
    }
    // A closed reader must show as a failed write here, not end the test.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    ::fcntl(input[1], F_SETFL, O_NONBLOCK);
    const std::string chunk(64 * 1024, 'x');
    while (outcome.written < kOffered && timer.elapsed() < kLimitMs) {
        pollfd ready{input[1], POLLOUT, 0};
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        const ssize_t put = ::write(input[1], chunk.data(), chunk.size());
        if (put < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (put <= 0)
            break;  // EPIPE: the tool stopped reading and is gone
        outcome.written += put;
    }
    ::close(input[1]);
    ::sigaction(SIGPIPE, &previous, nullptr);
    while (timer.elapsed() < kLimitMs) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            outcome.status = status;
            return outcome;
        }
        ::usleep(20 * 1000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return outcome;
}

}  // namespace

class QuorvelSendInputTest : public QObject {
    Q_OBJECT

private slots:
    void hugeInputIsRefusedWithoutBeingReadToItsEnd();
};

void QuorvelSendInputTest::hugeInputIsRefusedWithoutBeingReadToItsEnd() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    quorvel::test::LoopbackReceiver receiver;
    const Outcome outcome = feedTool(home, {"-p", std::to_string(receiver.port()), "127.0.0.1"});

    QVERIFY2(outcome.status != -1, "the tool did not end in time");
    QVERIFY(WIFEXITED(outcome.status));
    QCOMPARE(WEXITSTATUS(outcome.status), 2);
    // It read one record's worth and a little; the pipe holds a little more.
    QVERIFY2(outcome.written < 8 * (qint64{1} << 20), QByteArray::number(outcome.written).constData());
    QFile err(home.filePath(QStringLiteral("stderr")));
    QVERIFY(err.open(QIODevice::ReadOnly));
    const QByteArray told = err.readAll();
    QVERIFY2(told.startsWith("quorvel-send: ") && told.contains("too large"), told.constData());
    QVERIFY(receiver.records().empty());
}

QTEST_MAIN(QuorvelSendInputTest)
#include "quorvel_send_input_test.moc"
