#include "gui/desktop/SingleCopyChannel.h"

#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include "core/platform/PrivateFolder.h"

namespace quorvel {
namespace {
const QByteArray kRestoreRequest = QByteArrayLiteral("restore\n");
const QByteArray kRestoreAnswer = QByteArrayLiteral("ok\n");
// The longest request line taken; a longer one closes the connection unanswered.
constexpr qint64 kMaxRequestBytes = 1 << 20;

// Whether the process at the other end of the connected socket is this user's.
bool peerIsOurs(const QLocalSocket& socket) {
    return peerUid(static_cast<int>(socket.socketDescriptor())) == ::getuid();
}
}  // namespace

SingleCopyChannel::SingleCopyChannel(QObject* parent) : QObject(parent), m_server(new QLocalServer(this)) {
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleCopyChannel::serve);
}

QString SingleCopyChannel::nameFor(const QString& storePath) {
    // Every spelling of the same store (a doubled or trailing slash in the configuration
    // folder, a symbolic link on the way) gives the same channel.
    const QFileInfo store(storePath);
    QString canonical = store.canonicalFilePath();
    if (canonical.isEmpty()) {
        const QString folder = QFileInfo(store.absolutePath()).canonicalFilePath();
        canonical = folder.isEmpty() ? QDir::cleanPath(store.absoluteFilePath()) : folder + u'/' + store.fileName();
    }
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("quorvel-messenger-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

QString SingleCopyChannel::pathFor(const QString& storePath, QString* refusal) {
    const std::string name = QFile::encodeName(nameFor(storePath)).toStdString();
    // A local socket's path has room for so many bytes only; a folder too deep for it is
    // passed over as unsafe ones are.
    std::vector<FolderCandidate> candidates;
    std::string tooLong;
    for (const FolderCandidate& candidate : channelFolderCandidates()) {
        if (candidate.path.size() + 1 + name.size() < sizeof(sockaddr_un::sun_path))
            candidates.push_back(candidate);
        else
            tooLong += candidate.path + ": too long a path for a local socket; ";
    }
    const FolderChoice folder = choosePrivateFolder(candidates, ::getuid());
    if (folder.path.empty()) {
        if (refusal)
            *refusal = QString::fromStdString(tooLong + folder.refusal);
        return {};
    }
    return QFile::decodeName(QByteArray::fromStdString(folder.path + '/' + name));
}

bool SingleCopyChannel::askToRestore(const QString& name, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Whoever else listens there is told nothing and brings nothing forward.
    if (!peerIsOurs(socket)) {
        socket.abort();
        return false;
    }
    socket.write(kRestoreRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // A copy that accepted but is stuck still counts as running: never start a second one.
    while (socket.bytesAvailable() < kRestoreAnswer.size() && socket.waitForReadyRead(timeoutMs)) {
    }
    return true;
}

bool SingleCopyChannel::listen(const QString& name) {
    // Listening would replace the socket of a live copy, so look for one first.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(1000))
        return false;
    if (m_server->listen(name))
        return true;
    if (m_server->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

QString SingleCopyChannel::name() const { return m_server->serverName(); }

void SingleCopyChannel::serve() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!peerIsOurs(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxRequestBytes)
                    socket->disconnectFromServer();
                return;
            }
            const QByteArray line = socket->readLine(kMaxRequestBytes + 1);
            if (line == kRestoreRequest) {
                emit restoreRequested();
                socket->write(kRestoreAnswer);
            } else if (m_commands && line.endsWith('\n')) {
                socket->write(m_commands(line.chopped(1)) + '\n');
            }
            socket->disconnectFromServer();
        });
    }
}

}  // namespace quorvel
