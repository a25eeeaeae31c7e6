#pragma once
// The real program run as a separate process on a home of its own: its settings store,
// the single-copy channel it publishes, and a listening port chosen for it.
#include "core/platform/ProfileStore.h"
#include "core/platform/Socket.h"
#include "core/settings/ProfileValues.h"

#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

namespace messengerprocess {

using namespace quorvel;

// A port that was free a moment ago, so the program's listener needs no fixed port.
inline int freePort() {
    int error = 0;
    Socket probe = Socket::listen(0, 1, &error, "127.0.0.1");
    return probe.localPort();
}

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

inline void startMessenger(QProcess& process, const Home& home, const QStringList& arguments = {}) {
    process.setProcessEnvironment(home.environment());
    process.setProgram(QStringLiteral(QUORVEL_MESSENGER_BIN));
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
    const int port = freePort();
    settings::TcpPort.write(profile, port);
    return port;
}

}  // namespace messengerprocess
