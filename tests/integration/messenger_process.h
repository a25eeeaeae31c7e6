#pragma once
// The real program run as a separate process on a home of its own: its settings store,
// the single-copy channel it publishes, and a listening port chosen for it.
#include <memory>
#include <string>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "core/platform/ProfileStore.h"
#include "core/platform/Socket.h"
#include "core/settings/ProfileValues.h"
#include "support/FreePort.h"

namespace quorvel::messengerprocess {

using namespace quorvel;

struct Home {
    QTemporaryDir dir;
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    std::string storePath() const {
        return (dir.path() + QStringLiteral("/config/QuorvelMessenger/registry.db")).toStdString();
    }
    std::unique_ptr<ProfileStore> openStore() const { return ProfileStore::open(storePath()); }
};

// remoteControl: runs the test build of the program, which takes "send" and "state" on
// its single-copy channel (see remoteCommand below); else the program as installed.
inline void startMessenger(QProcess& process, const Home& home, const QStringList& arguments = {},
                           bool remoteControl = false) {
    process.setProcessEnvironment(home.environment());
    process.setProgram(remoteControl ? QStringLiteral(QUORVEL_MESSENGER_TEST_BIN)
                                     : QStringLiteral(QUORVEL_MESSENGER_BIN));
    process.setArguments(arguments);
    process.start();
}

// Waits until the running copy has published a channel other than `previous` and serves it.
inline void waitForChannel(const Home& home, const QString& previous, QString& name) {
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 auto store = home.openStore();
                                 if (!store)
                                     return false;
                                 Profile profile(*store);
                                 name = QString::fromStdString(initialization::ClassName.read(profile));
                                 if (name == QLatin1String("None") || name == previous)
                                     return false;
                                 QLocalSocket probe;
                                 probe.connectToServer(name);
                                 return probe.waitForConnected(200);
                             }()),
                             15000);
}

// Sends one command line to the copy serving channel and returns its answer line without
// the line end; empty when nothing answered within the time-out.
inline QByteArray remoteCommand(const QString& channel, const QByteArray& line, int timeoutMs = 5000) {
    QLocalSocket socket;
    socket.connectToServer(channel);
    if (!socket.waitForConnected(timeoutMs))
        return {};
    socket.write(line + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return {};
    QDeadlineTimer deadline(timeoutMs);
    while (!socket.canReadLine() && !deadline.hasExpired() && socket.state() == QLocalSocket::ConnectedState)
        socket.waitForReadyRead(int(deadline.remainingTime()));
    return socket.canReadLine() ? socket.readLine().chopped(1) : QByteArray();
}

// What the copy's window shows (see tests/remote/RemoteControl.h); empty when it did not answer.
inline QJsonObject remoteState(const QString& channel) {
    return QJsonDocument::fromJson(remoteCommand(channel, "state")).object();
}

// Types destination and text into the copy's window and presses Send.
inline QByteArray remoteSend(const QString& channel, const QString& destination, const QString& text) {
    const QJsonObject request{{QStringLiteral("destination"), destination}, {QStringLiteral("text"), text}};
    return remoteCommand(channel, "send " + QJsonDocument(request).toJson(QJsonDocument::Compact));
}

inline void stop(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
}

inline int preparePort(const Home& home) {
    auto store = home.openStore();
    if (!store)
        return 0;
    Profile profile(*store);
    const int port = testsupport::freeListeningPort();
    settings::TcpPort.write(profile, port);
    return port;
}

// One copy of the program with its home (on a host of a network namespace, say); a copy
// still running when it goes is stopped.
struct Host {
    Home home;
    QProcess copy;
    QString channel;  // its remote-control channel, once it is up
    ~Host() {
        if (copy.state() != QProcess::NotRunning)
            stop(copy);
    }
};

}  // namespace quorvel::messengerprocess
