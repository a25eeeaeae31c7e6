#pragma once
// What a copy does with one discovery datagram: answers a probe (when it answers at all,
// within the answer limit, never to one of its own addresses, never larger than
// kAnswerFactor times the probe), and keeps every other copy's "here" and "bye" in its
// peer table. No socket: the caller sends the answer it returns.
//
// Used by one thread at a time; not thread-safe.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "core/discovery/AnswerLimit.h"
#include "core/discovery/Datagram.h"
#include "core/discovery/PeerTable.h"

namespace quorvel::discovery {

struct Identity {
    int port = 0;  // the TCP port this copy listens on
    std::string systemName;
    std::string fullName;
};

class Responder {
public:
    // isOwn tells whether an address (network byte order) may be one of this machine's.
    Responder(Identity identity, bool answering, std::function<bool(std::uint32_t)> isOwn,
              std::int64_t refreshMs = PeerTable::kDefaultRefreshMs);

    // The answer to send back to the datagram's sender, or empty for none.
    std::string handle(std::string_view bytes, std::uint32_t address, int port, std::int64_t nowMs,
                       std::time_t wallNow);

    // The datagram that says this copy is here (or is ending).
    std::string announcement(Kind kind) const;

    const Identity& identity() const { return m_identity; }
    PeerTable& table() { return m_table; }
    const PeerTable& table() const { return m_table; }

private:
    Identity m_identity;
    bool m_answering;
    std::function<bool(std::uint32_t)> m_isOwn;
    AnswerLimit m_limit;
    PeerTable m_table;
};

}  // namespace quorvel::discovery
