#pragma once
// Network namespaces for a test run, joined by a bridge in a namespace of its own: a small
// switched network of hosts with addresses (10.212.0.0/24) that exist only inside them, so
// that broadcasts and multicasts the test makes never reach the machine's own interfaces.
// Removed with the object. Needs root; where it cannot be made, refusal() says why and the
// test skips.
#include <vector>

#include "NamespacePair.h"

namespace quorvel::networknamespaces {

class NamespaceBridge {
public:
    explicit NamespaceBridge(int hosts) {
        const QString tag = QString::number(QCoreApplication::applicationPid());
        m_switch = QStringLiteral("qvsw%1").arg(tag);
        for (int host = 0; host < hosts; ++host)
            m_names.append(QStringLiteral("qvbr%1%2").arg(tag, QChar(u'a' + host)));
        if (::geteuid() != 0) {
            m_refusal = QStringLiteral("network namespaces need root");
            return;
        }
        if (!add(m_switch))
            return;
        for (const QString& name : m_names)
            if (!add(name))
                return;
        if (!in(m_switch, {QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("br0"), QStringLiteral("type"),
                           QStringLiteral("bridge")}) ||
            !in(m_switch, {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("br0"), QStringLiteral("up")}))
            return;
        for (int host = 0; host < hosts; ++host) {
            // Made inside the switch's namespace, the far end put straight into the host's.
            const QString port = QStringLiteral("p%1").arg(host);
            const QString link = QStringLiteral("eth0");
            if (!in(m_switch, {QStringLiteral("link"), QStringLiteral("add"), port, QStringLiteral("type"),
                               QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), link,
                               QStringLiteral("netns"), m_names[host]}) ||
                !in(m_switch, {QStringLiteral("link"), QStringLiteral("set"), port, QStringLiteral("master"),
                               QStringLiteral("br0")}) ||
                !in(m_switch, {QStringLiteral("link"), QStringLiteral("set"), port, QStringLiteral("up")}) ||
                !in(m_names[host],
                    {QStringLiteral("addr"), QStringLiteral("add"), address(host) + QStringLiteral("/24"),
                     QStringLiteral("brd"), QStringLiteral("+"), QStringLiteral("dev"), link}) ||
                !in(m_names[host],
                    {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}) ||
                !in(m_names[host], {QStringLiteral("link"), QStringLiteral("set"), link, QStringLiteral("up")}))
                return;
        }
        m_ready = waitForCarrier();
    }

    ~NamespaceBridge() {
        for (const QString& name : m_made)
            runCommand(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("delete"), name});
    }

    NamespaceBridge(const NamespaceBridge&) = delete;
    NamespaceBridge& operator=(const NamespaceBridge&) = delete;

    bool ready() const { return m_ready; }
    QString refusal() const { return m_refusal; }
    QStringList names() const { return m_made; }
    static QString address(int host) { return QStringLiteral("10.212.0.%1").arg(host + 1); }

    // The arguments that run program with arguments inside host's namespace, through "ip".
    QStringList execArguments(int host, const QString& program, const QStringList& arguments = {}) const {
        return QStringList{QStringLiteral("netns"), QStringLiteral("exec"), m_names[host], program} + arguments;
    }

private:
    bool add(const QString& name) {
        const CommandRun run = runCommand(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("add"), name});
        if (!run.succeeded()) {
            m_refusal = QStringLiteral("ip netns add refused: ") + QString::fromLocal8Bit(run.err).trimmed();
            return false;
        }
        m_made.append(name);
        return true;
    }

    bool in(const QString& name, const QStringList& arguments) {
        const CommandRun run = runCommand(QStringLiteral("ip"), QStringList{QStringLiteral("-n"), name} + arguments);
        if (!run.succeeded())
            m_refusal = QStringLiteral("ip %1 refused: %2")
                            .arg(arguments.join(u' '), QString::fromLocal8Bit(run.err).trimmed());
        return run.succeeded();
    }

    // Every host's end reports a carrier, or the time-out passed.
    bool waitForCarrier() {
        QDeadlineTimer deadline(10000);
        for (const QString& name : m_names) {
            while (!runCommand(QStringLiteral("ip"),
                               {QStringLiteral("-n"), name, QStringLiteral("link"), QStringLiteral("show"),
                                QStringLiteral("dev"), QStringLiteral("eth0")})
                        .out.contains("LOWER_UP")) {
                if (deadline.hasExpired()) {
                    m_refusal = QStringLiteral("the bridge's links have no carrier");
                    return false;
                }
                QThread::msleep(50);
            }
        }
        return true;
    }

    QString m_switch;
    QStringList m_names;
    QStringList m_made;
    bool m_ready = false;
    QString m_refusal;
};

}  // namespace quorvel::networknamespaces
