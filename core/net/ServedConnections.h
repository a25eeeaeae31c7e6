#pragma once
// The connections the listener is serving at one time, each reading one record by the
// record's read rule (pieces of at most 256 bytes, a NUL ending what is taken from its
// piece, until "/$7" or "/$4\n" ends the text, the peer closes or a read fails). No peer
// can hold the others up: every connection has its own idle and total time-outs, one
// peer address holds only a few at once, and the bytes held for records still being read
// are bounded in total.
//
// Used by the listener thread only; not thread-safe.
#include "core/net/WireFormat.h"
#include "core/platform/OwnAddresses.h"
#include "core/platform/Socket.h"

#include <chrono>
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct pollfd;

namespace quorvel {

struct ReceiveLimits {
    // A connection that sends nothing for this long is ended; what arrived until then is
    // handled like a text whose peer closed early.
    long long idleTimeoutMs = 10'000;
    // A connection that delivers this many bytes without a terminator is closed without
    // handing anything over and without acknowledgement. Keeps memory bounded.
    std::size_t maxTextBytes = wire::kMaxRecordBytes;
    // A connection is served this long at most, so a peer that trickles a byte now and then
    // is ended too; what arrived by then is handled as after an idle time-out. A record of
    // the largest size crosses even a slow LAN far sooner.
    long long connectionTimeoutMs = 60'000;
    // Connections from one peer address served at once; further ones are closed at once.
    int maxConnectionsPerPeer = 8;
    // Connections served at once in all. When all are taken, a new caller replaces the one
    // that has been silent longest, if that one has been silent at least evictAfterMs (a
    // sender writes its record right after connecting); otherwise callers wait in the
    // system's backlog.
    int maxConnections = 1024;
    long long evictAfterMs = 100;
    // Bytes held for records still being read; past it nothing is read until records end.
    std::size_t maxHeldBytes = std::size_t{64} << 20;
};

// One connection whose record has ended: the text to hand over and acknowledge, or
// nothing at all when it was cut off by the size limit.
struct EndedConnection {
    Socket socket;
    std::string peerAddress;
    bool remote = false;
    std::string text;
    bool cutOff = false;
};

class ServedConnections {
public:
    using Clock = std::chrono::steady_clock;

    explicit ServedConnections(const ReceiveLimits& limits) : m_limits(limits) {}

    // Takes an accepted connection and reads what it has sent already; false (and the
    // connection closed) when its peer address already holds its share.
    bool add(Socket socket, const std::string& peerAddress, Clock::time_point now);
    bool full() const { return static_cast<int>(m_connections.size()) >= m_limits.maxConnections; }
    // Ends the connection silent longest, when it has been silent long enough to give way
    // to a new caller; it is handled like one that fell idle.
    std::optional<EndedConnection> evictLongestSilent(Clock::time_point now);
    // Milliseconds until a connection may be evicted (0: now, -1: no connection at all).
    long long msUntilEvictable(Clock::time_point now) const;
    // Whether reading is paused because the held bytes reached their bound.
    bool paused() const { return m_pausedSince.has_value(); }
    std::size_t size() const { return m_connections.size(); }
    std::size_t heldBytes() const { return m_heldBytes; }

    // Appends one pollfd per connection to poll for reading (none while paused).
    void addPollFds(std::vector<pollfd>& fds) const;
    // Reads what the polled connections have ready (fds from the index where addPollFds
    // began), then ends the connections that completed or timed out, in the order they
    // ended. Returns them; their sockets are still open for the acknowledgement.
    std::vector<EndedConnection> service(const std::vector<pollfd>& fds, std::size_t first, Clock::time_point now);
    // Milliseconds until the next time-out (-1: none pending).
    long long msUntilNextTimeOut(Clock::time_point now) const;

private:
    struct Connection {
        Socket socket;
        std::string peerAddress;
        bool remote = false;
        std::string text;
        std::size_t received = 0;  // every byte read, NULs too, so the size limit holds for any input
        Clock::time_point accepted;
        Clock::time_point lastRead;
        bool ended = false;
        bool cutOff = false;
    };

    // Reads what is ready without waiting; marks the connection ended when its text is.
    void read(Connection& c, Clock::time_point now);
    Clock::time_point deadlineOf(const Connection& c) const;
    EndedConnection end(std::list<Connection>::iterator it);
    void updatePause(Clock::time_point now);

    const ReceiveLimits m_limits;
    std::list<Connection> m_connections;  // in accept order; stable while polled
    std::unordered_map<std::string, int> m_perPeer;
    std::size_t m_heldBytes = 0;
    std::optional<Clock::time_point> m_pausedSince;
    OwnAddresses m_ownAddresses;
};

}  // namespace quorvel
