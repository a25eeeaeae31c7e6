#pragma once
// One connection to a listener on 127.0.0.1 as a sender makes it: connect (from a given
// local address, to play another machine), write the record in pieces, read the
// acknowledgement once.
#include <cstddef>
#include <optional>
#include <string>

#include "core/net/WireFormat.h"
#include "core/platform/Socket.h"

namespace quorvel::test {

class RecordSender {
public:
    static constexpr long long kWaitMs = 5000;

    explicit RecordSender(int port, const std::string& bindAddress = {}, long long connectMs = kWaitMs);

    bool connected() const { return m_socket.valid(); }
    int connectError() const { return m_connectError; }
    // Writes data in pieces of at most pieceSize bytes, one send call each; false when a
    // piece did not go out whole.
    [[nodiscard]] bool write(const std::string& data, std::size_t pieceSize = wire::kPieceSize);
    void closeWriting();
    // One read of at most 10 bytes; nothing when nothing came (closed, reset or time-out).
    std::optional<std::string> readAck(long long timeoutMs = kWaitMs);
    const Socket& socket() const { return m_socket; }

private:
    Socket m_socket;
    int m_connectError = 0;
};

// Sends one record the way a sender does and returns the acknowledgement.
std::optional<std::string> sendRecord(int port, const std::string& record, const std::string& bindAddress = {});

}  // namespace quorvel::test
