#pragma once
// Two network namespaces joined by a veth pair, made for one test run and removed with the
// object: two "hosts" with addresses of their own that exist only inside them, so that what
// the test sends never leaves them. Needs root; where the namespaces cannot be made,
// refusal() says why and the test skips.
#include <array>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

namespace quorvel::networknamespaces {

struct CommandRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool succeeded() const { return finished && exitCode == 0; }
};

// Runs program and waits for it, at most timeoutMs; a program still running then is killed.
inline CommandRun runCommand(const QString& program, const QStringList& arguments, int timeoutMs = 10000,
                             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    CommandRun run;
    if (!process.waitForStarted(timeoutMs)) {
        run.err = process.errorString().toUtf8();
        return run;
    }
    process.closeWriteChannel();
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(timeoutMs);
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

class NamespacePair {
public:
    static constexpr int kSides = 2;

    // Side 0 gets 10.211.0.1/24, side 1 10.211.0.2/24; the rest of the subnet has no host.
    NamespacePair() {
        const QString tag = QString::number(QCoreApplication::applicationPid());
        for (int side = 0; side < kSides; ++side) {
            m_names[side] = QStringLiteral("quorvel%1%2").arg(tag, QChar(u'a' + side));
            // Interface names hold at most 15 characters.
            m_links[side] = QStringLiteral("qv%1%2").arg(tag, QChar(u'a' + side));
        }
        if (::geteuid() != 0) {
            m_refusal = QStringLiteral("network namespaces need root");
            return;
        }
        for (int side = 0; side < kSides; ++side) {
            const CommandRun add = ip({QStringLiteral("netns"), QStringLiteral("add"), m_names[side]});
            if (!add.succeeded()) {
                m_refusal = QStringLiteral("ip netns add refused: ") + QString::fromLocal8Bit(add.err).trimmed();
                return;
            }
            m_made[side] = true;
        }
        // The pair is made inside the first namespace, its far end put straight into the
        // second: it never appears among the machine's own interfaces.
        if (!inSide(0, {QStringLiteral("link"), QStringLiteral("add"), m_links[0], QStringLiteral("type"),
                        QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), m_links[1],
                        QStringLiteral("netns"), m_names[1]}))
            return;
        for (int side = 0; side < kSides; ++side) {
            if (!inSide(side, {QStringLiteral("addr"), QStringLiteral("add"), address(side) + QStringLiteral("/24"),
                               QStringLiteral("dev"), m_links[side]}) ||
                !inSide(side,
                        {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}) ||
                !inSide(side, {QStringLiteral("link"), QStringLiteral("set"), m_links[side], QStringLiteral("up")}))
                return;
        }
        m_ready = waitForCarrier();
    }

    // Removing a namespace removes its end of the pair, and with it the other end.
    ~NamespacePair() {
        for (int side = 0; side < kSides; ++side)
            if (m_made[side])
                ip({QStringLiteral("netns"), QStringLiteral("delete"), m_names[side]});
    }

    NamespacePair(const NamespacePair&) = delete;
    NamespacePair& operator=(const NamespacePair&) = delete;

    bool ready() const { return m_ready; }
    QString refusal() const { return m_refusal; }
    QString name(int side) const { return m_names[side]; }
    static QString address(int side) { return QStringLiteral("10.211.0.%1").arg(side + 1); }
    // An address in the subnet where no host answers.
    static QString absentAddress() { return QStringLiteral("10.211.0.3"); }

    // Gives side's end of the pair one more address of the subnet (10.211.0.x), to play one
    // more host there.
    bool addAddress(int side, const QString& address) {
        return inSide(side, {QStringLiteral("addr"), QStringLiteral("add"), address + QStringLiteral("/24"),
                             QStringLiteral("dev"), m_links[side]});
    }

    // The arguments that run program with arguments inside side's namespace, through "ip".
    QStringList execArguments(int side, const QString& program, const QStringList& arguments = {}) const {
        return QStringList{QStringLiteral("netns"), QStringLiteral("exec"), m_names[side], program} + arguments;
    }

private:
    static CommandRun ip(const QStringList& arguments) { return runCommand(QStringLiteral("ip"), arguments); }

    // Both ends report a carrier, or the time-out passed.
    bool waitForCarrier() {
        QDeadlineTimer deadline(10000);
        for (int side = 0; side < kSides; ++side) {
            while (!ip({QStringLiteral("-n"), m_names[side], QStringLiteral("link"), QStringLiteral("show"),
                        QStringLiteral("dev"), m_links[side]})
                        .out.contains("LOWER_UP")) {
                if (deadline.hasExpired()) {
                    m_refusal = QStringLiteral("the veth pair has no carrier");
                    return false;
                }
                QThread::msleep(50);
            }
        }
        return true;
    }

    bool inSide(int side, const QStringList& arguments) {
        const CommandRun run = ip(QStringList{QStringLiteral("-n"), m_names[side]} + arguments);
        if (!run.succeeded())
            m_refusal = QStringLiteral("ip %1 refused: %2")
                            .arg(arguments.join(u' '), QString::fromLocal8Bit(run.err).trimmed());
        return run.succeeded();
    }

    std::array<QString, kSides> m_names;
    std::array<QString, kSides> m_links;
    std::array<bool, kSides> m_made{};
    bool m_ready = false;
    QString m_refusal;
};

}  // namespace quorvel::networknamespaces
