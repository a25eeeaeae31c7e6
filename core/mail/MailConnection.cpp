/*
 * Opens POP3 connections and reads reply lines for both kinds of connection. connectMailServer
 * connects a socket and either hands it straight to startTls on the TLS port or wraps it in a
 * PlainConnection, which can later pass its socket to startTls after STLS. ReadReplyLine and
 * hasUnreadData share the base class's m_pending buffer, refilled through the virtual receiveSome,
 * so bytes read past one line feed serve the next call.
 */
#include "core/mail/MailConnection.h"

#include <algorithm>
#include <cerrno>

#include "core/mail/TlsConnection.h"
#include "core/platform/MailReport.h"
#include "core/platform/Socket.h"

namespace quorvel {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Milliseconds left until deadline, clamped at 0 so a passed deadline means a zero wait rather
// than a negative one.
long long msUntil(SteadyClock::time_point deadline) {
    return std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count());
}

class PlainConnection final : public MailConnection {
public:
    explicit PlainConnection(Socket socket) : m_socket(std::move(socket)) {}

    // True only when every byte went out; a shorter count from sendAll means failure or time-out.
    bool send(std::string_view text, std::chrono::milliseconds limit) override {
        return m_socket.sendAll(text.data(), text.size(), limit.count()) == text.size();
    }
    bool encrypted() const override { return false; }
    std::unique_ptr<MailConnection> startTls(const std::string& host, const Pop3Options& options, int* failureCode,
                                             std::string* refusal) override {
        return quorvel::startTls(std::move(m_socket), host, options, failureCode, refusal);
    }

protected:
    long long receiveSome(char* buffer, std::size_t size, long long timeoutMs, bool* timedOut) override {
        return m_socket.receive(buffer, size, timeoutMs, timedOut);
    }

private:
    Socket m_socket;
};

// Errors of the system running out of sockets or memory, not of the server.
bool isInternalError(int error) { return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM; }

}  // namespace

ReplyLine MailConnection::ReadReplyLine(std::chrono::milliseconds limit) {
    // One deadline covers the whole line rather than each receive, so a server trickling single
    // bytes still cannot hold the call past limit.
    const auto deadline = SteadyClock::now() + limit;
    ReplyLine reply;
    for (;;) {
        const auto lineFeed = m_pending.find('\n');
        // A line feed within the first kMaxReplyLine bytes ends a line; for example, pending
        // "+OK\r\n+OK 2 3\r\n" yields "+OK\r\n" and keeps "+OK 2 3\r\n" for the next call.
        if (lineFeed != std::string::npos && lineFeed < kMaxReplyLine) {
            reply.status = ReplyLine::Status::Line;
            reply.text = m_pending.substr(0, lineFeed + 1);
            m_pending.erase(0, lineFeed + 1);
            return reply;
        }
        // Also reached when the only line feed lies at or past kMaxReplyLine: the first
        // kMaxReplyLine bytes go back and the rest stays pending.
        if (m_pending.size() >= kMaxReplyLine) {
            reply.status = ReplyLine::Status::TooLong;
            reply.text = m_pending.substr(0, kMaxReplyLine);
            m_pending.erase(0, kMaxReplyLine);
            return reply;
        }
        char buffer[512];
        bool timedOut = false;
        // Never reads more than would fill m_pending up to kMaxReplyLine, so the buffer cannot
        // grow past the limit in this loop.
        const long long got = receiveSome(buffer, std::min(sizeof buffer, kMaxReplyLine - m_pending.size()),
                                          msUntil(deadline), &timedOut);
        // The partial text goes back and the buffer is emptied, since a closed or timed-out
        // connection yields no further line.
        if (got <= 0) {
            reply.status = timedOut ? ReplyLine::Status::TimedOut : ReplyLine::Status::Closed;
            reply.text = std::move(m_pending);
            m_pending.clear();
            return reply;
        }
        m_pending.append(buffer, static_cast<std::size_t>(got));
    }
}

bool MailConnection::hasUnreadData() {
    if (!m_pending.empty())
        return true;
    char buffer[512];
    bool timedOut = false;
    // A zero timeout only takes bytes that have already arrived; they are kept in m_pending, so
    // the next ReadReplyLine still sees them.
    const long long got = receiveSome(buffer, sizeof buffer, 0, &timedOut);
    if (got <= 0)
        return false;
    m_pending.append(buffer, static_cast<std::size_t>(got));
    return true;
}

std::unique_ptr<MailConnection> connectMailServer(const MailboxAddress& address, const Pop3Options& options,
                                                  int* failureCode, std::string* refusal) {
    *failureCode = mailresult::ConnectFailed;
    int error = 0;
    Socket socket = Socket::connect(address.server, address.port, options.timeout.count(), &error);
    if (!socket.valid()) {
        // Running out of descriptors or memory is reported as an internal error, not as the server
        // failing to answer.
        if (isInternalError(error))
            *failureCode = mailresult::InternalError;
        return nullptr;
    }
    // Compared with options.tlsPort rather than a fixed port, so tests can move the port that
    // speaks TLS from the first byte.
    if (address.port == options.tlsPort)
        return startTls(std::move(socket), address.server, options, failureCode, refusal);
    return std::make_unique<PlainConnection>(std::move(socket));
}

}  // namespace quorvel
