#pragma once
// One running copy per user and settings store. The running copy listens on a local
// socket named after its store, in a folder only the user can enter; a second start
// connects to it, asks it to come forward and exits. Either side talks only to a process
// of the same user. Other one-line commands may be handed to a handler that answers each
// with a line.
#include <functional>

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;

namespace quorvel {

class SingleCopyChannel : public QObject {
    Q_OBJECT
public:
    explicit SingleCopyChannel(QObject* parent = nullptr);

    // The channel name for the store file at storePath: per user and per store, whichever
    // way the path to the store is spelt.
    static QString nameFor(const QString& storePath);
    // The full path of that channel in the user's private channel folder; empty, with the
    // reason in refusal, when no folder is safe to hold it.
    static QString pathFor(const QString& storePath, QString* refusal = nullptr);
    // Asks the copy listening on name to restore its window. True when a copy of this
    // user's answered; a listener of another user is not asked.
    static bool askToRestore(const QString& name, int timeoutMs = 3000);

    // Listens on name. A leftover socket of a copy that is gone is replaced; when a live
    // copy holds the name, listening fails.
    bool listen(const QString& name);
    QString name() const;

    // Receives every request line other than the restore request, without its line end,
    // and returns the answer line (its line end is added). Without a handler such lines
    // are not answered. A connection from another user is closed unread.
    using CommandHandler = std::function<QByteArray(const QByteArray& line)>;
    void setCommandHandler(CommandHandler handler) { m_commands = std::move(handler); }

signals:
    void restoreRequested();

private:
    void serve();
    QLocalServer* m_server;
    CommandHandler m_commands;
};

}  // namespace quorvel
