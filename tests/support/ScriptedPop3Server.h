#pragma once
// A POP3 server on 127.0.0.1 for the GUI tests, served by the test's own event loop: it
// holds mailboxes whose message counts and passwords the test sets and changes between
// checks, answers USER, PASS, STAT and QUIT as a real server does, and can hold back its
// reply to one command until the test releases it. Its port is one that a mailbox
// address can name (up to 32768).
#include <memory>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QRandomGenerator>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace quorvel::test {

class ScriptedPop3Server {
public:
    ScriptedPop3Server() {
        constexpr int kLowest = 10000;
        constexpr int kCount = 22768;
        const int start = static_cast<int>(QRandomGenerator::global()->bounded(kCount));
        for (int i = 0; i < 200 && !m_server.isListening(); ++i)
            m_server.listen(QHostAddress::LocalHost, static_cast<quint16>(kLowest + (start + i) % kCount));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* peer = m_server.nextPendingConnection())
                serve(peer);
        });
    }

    bool isListening() const { return m_server.isListening(); }
    int port() const { return m_server.serverPort(); }
    QString address(const QString& user) const {
        return user + QStringLiteral("@127.0.0.1:") + QString::number(port());
    }

    void setMailbox(const QByteArray& user, const QByteArray& password, int count) {
        m_mailboxes.insert(user, {password, count});
    }
    void setCount(const QByteArray& user, int count) { m_mailboxes[user].count = count; }
    // The greeting of later connections ("+OK ..." or a refusal).
    void setGreeting(const QByteArray& greeting) { m_greeting = greeting; }
    // The capabilities CAPA lists, one a line; without them CAPA is an unknown command, as
    // on an old server.
    void setCapabilities(const QList<QByteArray>& capabilities) { m_capabilities = capabilities; }
    // The commands received, in the order they came (a password's argument left out).
    const QList<QByteArray>& commands() const { return m_commands; }

    // From now on the reply to the command word (say "PASS") waits for release().
    void holdAt(const QByteArray& word) { m_holdWord = word; }
    bool isHolding() const { return static_cast<bool>(m_held); }
    void release() {
        m_holdWord.clear();
        if (!m_held)
            return;
        const auto held = std::move(m_held);
        if (!held->peer)
            return;
        answer(held->peer, held->line);
        drain(held->peer);
    }

    // The users named by USER, in the order they came.
    const QList<QByteArray>& users() const { return m_users; }
    // Connections that ended with QUIT.
    int loggedOut() const { return m_loggedOut; }

private:
    struct Mailbox {
        QByteArray password;
        int count = 0;
    };
    struct Held {
        QPointer<QTcpSocket> peer;
        QByteArray line;
    };

    void serve(QTcpSocket* peer) {
        QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer] { drain(peer); });
        peer->write(m_greeting);
    }

    // Answers every whole line received, up to one whose reply is held back.
    void drain(QTcpSocket* peer) {
        while (peer->canReadLine() && !m_held) {
            const QByteArray line = peer->readLine().trimmed();
            if (!m_holdWord.isEmpty() && line.startsWith(m_holdWord)) {
                m_held = std::make_unique<Held>(Held{peer, line});
                return;
            }
            answer(peer, line);
        }
    }

    void answer(QTcpSocket* peer, const QByteArray& line) {
        const qsizetype blank = line.indexOf(' ');
        const QByteArray word = blank < 0 ? line : line.left(blank);
        const QByteArray argument = blank < 0 ? QByteArray() : line.mid(blank + 1);
        m_commands.append(word == "PASS" ? word : line);
        if (word == "CAPA" && m_capabilities) {
            QByteArray list = "+OK Capability list follows\r\n";
            for (const QByteArray& capability : *m_capabilities)
                list += capability + "\r\n";
            peer->write(list + ".\r\n");
        } else if (word == "USER") {
            m_users.append(argument);
            peer->setProperty("pop3User", argument);
            peer->write("+OK\r\n");
        } else if (word == "PASS") {
            const QByteArray user = peer->property("pop3User").toByteArray();
            const bool known = m_mailboxes.contains(user) && m_mailboxes.value(user).password == argument;
            peer->write(known ? "+OK logged in\r\n" : "-ERR [AUTH] Authentication failed.\r\n");
        } else if (word == "STAT") {
            const int count = m_mailboxes.value(peer->property("pop3User").toByteArray()).count;
            peer->write("+OK " + QByteArray::number(count) + ' ' + QByteArray::number(count * 1500) + "\r\n");
        } else if (word == "QUIT") {
            ++m_loggedOut;
            peer->write("+OK bye\r\n");
            peer->disconnectFromHost();
        } else {
            peer->write("-ERR unknown command\r\n");
        }
    }

    QTcpServer m_server;
    QHash<QByteArray, Mailbox> m_mailboxes;
    QByteArray m_greeting = "+OK test server ready\r\n";
    QByteArray m_holdWord;
    std::unique_ptr<Held> m_held;
    QList<QByteArray> m_users;
    QList<QByteArray> m_commands;
    std::optional<QList<QByteArray>> m_capabilities;
    int m_loggedOut = 0;
};

}  // namespace quorvel::test
