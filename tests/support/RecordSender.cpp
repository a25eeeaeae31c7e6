/*
 * Drives one test connection as a sender: the constructor connects, write() sends the record piece
 * by piece, closeWriting() half-closes, and readAck() makes one bounded read; sendRecord() chains
 * these for the common case.
 */
#include "support/RecordSender.h"

#include <algorithm>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace quorvel::test {

RecordSender::RecordSender(int port, const std::string& bindAddress, long long connectMs) {
    m_socket = Socket::connect("127.0.0.1", port, connectMs, &m_connectError, bindAddress);
    // With no delay, small pieces go out at once instead of waiting to be merged.
    const int on = 1;
    if (m_socket.valid())
        ::setsockopt(m_socket.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool RecordSender::write(const std::string& data, std::size_t pieceSize) {
    // For example, 10 bytes with pieceSize 4 go out as 4, 4 and 2.
    for (std::size_t at = 0; at < data.size(); at += pieceSize) {
        const std::size_t size = std::min(pieceSize, data.size() - at);
        if (m_socket.send(data.data() + at, size) != static_cast<long long>(size))
            return false;
    }
    return true;
}

// The receiver sees the end of input, while the acknowledgement can still be read on this socket.
void RecordSender::closeWriting() { ::shutdown(m_socket.fd(), SHUT_WR); }

std::optional<std::string> RecordSender::readAck(long long timeoutMs) {
    char reply[wire::kAckReadSize];
    const long long n = m_socket.receive(reply, sizeof reply, timeoutMs);
    if (n <= 0)
        return std::nullopt;
    return std::string(reply, static_cast<std::size_t>(n));
}

std::optional<std::string> sendRecord(int port, const std::string& record, const std::string& bindAddress) {
    RecordSender sender(port, bindAddress);
    // No connection, or a failed write, gives nothing, the same as no answer.
    if (!sender.connected() || !sender.write(record))
        return std::nullopt;
    return sender.readAck();
}

}  // namespace quorvel::test
