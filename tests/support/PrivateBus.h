#pragma once
// A D-Bus daemon of the test's own, for the parts of the program that talk to desktop
// services (logind, the notification service): the test plays the service on it.
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/SetupRefused.h"

namespace quorvel::test {

// A dbus-daemon listening in a temporary folder, killed when the object goes.
class PrivateBus {
public:
    ~PrivateBus() { stop(); }

    static QString daemonPath() { return QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")); }

    // The daemon's address, or an empty text when it did not start. With serviceDir, the
    // daemon starts on demand the services that folder's .service files describe.
    QString start(const QString& serviceDir = {}) {
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        if (!m_dir.isValid() || !config.open(QIODevice::WriteOnly))
            return {};
        config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC\n"
                                    " \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                    "<busconfig>\n"
                                    "  <listen>unix:dir=%1</listen>\n"
                                    "  <auth>EXTERNAL</auth>\n%2"
                                    "  <policy context=\"default\">\n"
                                    "    <allow send_destination=\"*\"/>\n"
                                    "    <allow receive_sender=\"*\"/>\n"
                                    "    <allow own=\"*\"/>\n"
                                    "  </policy>\n"
                                    "</busconfig>\n")
                         .arg(m_dir.path(), serviceDir.isEmpty()
                                                ? QString()
                                                : QStringLiteral("  <servicedir>%1</servicedir>\n").arg(serviceDir))
                         .toUtf8());
        config.close();
        m_daemon.start(daemonPath(), {QStringLiteral("--config-file=") + config.fileName(),
                                      QStringLiteral("--print-address=1"), QStringLiteral("--nofork")});
        if (!m_daemon.waitForStarted(5000))
            return {};
        const QDeadlineTimer deadline(10000);
        while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running && !deadline.hasExpired())
            m_daemon.waitForReadyRead(100);
        return QString::fromUtf8(m_daemon.readLine()).trimmed();
    }

    void stop() {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
};

// A named connection to a bus, closed when the object goes.
class BusConnection {
public:
    BusConnection(const QString& address, const QString& name)
        : m_name(name), m_connection(QDBusConnection::connectToBus(address, name)) {}
    ~BusConnection() { QDBusConnection::disconnectFromBus(m_name); }
    QDBusConnection& operator*() { return m_connection; }
    QDBusConnection* operator->() { return &m_connection; }

private:
    QString m_name;
    QDBusConnection m_connection;
};

}  // namespace quorvel::test

// Starts the private bus or ends the test: skipped without dbus-daemon (failed under CI, see
// SetupRefused.h), failed when an installed daemon does not start.
#define START_PRIVATE_BUS(bus, address)                      \
    PrivateBus bus;                                          \
    if (PrivateBus::daemonPath().isEmpty())                  \
        SETUP_REFUSED_QTEST("dbus-daemon is not installed"); \
    const QString address = bus.start();                     \
    QVERIFY2(!address.isEmpty(), "dbus-daemon did not start")
