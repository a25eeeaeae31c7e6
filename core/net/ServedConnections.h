#pragma once
// The connections the listener is serving at one time, each reading one record by the
// record's read rule (pieces of at most 256 bytes, a NUL ending what is taken from its
// piece, until "/$7" or "/$4\n" ends the text, the peer closes or a read fails). No peer
// can hold the others up: every connection has its own idle and total time-outs, one
// peer address has only a few read at once, the bytes held for records still being read
// are bounded per address and in total, and when a bound is reached the address holding
// the most gives way.
//
// Used by the listener thread only; not thread-safe.
#include <chrono>
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/net/WireFormat.h"
#include "core/platform/OwnAddresses.h"
#include "core/platform/Socket.h"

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
    // Connections from one peer address read at once; further ones wait their turn unread
    // (a host sending many messages at once), each taken up as one of the others ends.
    int maxConnectionsPerPeer = 8;
    // Connections held at once in all, waiting ones too. When all are taken, a new caller
    // replaces one that has been served at least evictAfterMs (a sender writes its record
    // right after connecting): from the address holding the most connections, the one
    // silent longest. One that sent nothing is answered "0"; a record begun is dropped
    // unanswered, not handed over in pieces. Otherwise callers wait in the system's backlog.
    int maxConnections = 1024;
    long long evictAfterMs = 100;
    // Bytes held for records still being read, in all and for one peer address. Past either
    // bound the largest unfinished record of the address holding the most is dropped
    // unanswered (oldest first among equals), so reading never stops for everyone.
    std::size_t maxHeldBytes = std::size_t{64} << 20;
    std::size_t maxHeldBytesPerPeer = std::size_t{8} << 20;
    // A record holding more than paceFreeBytes must have arrived at minBytesPerSecond on
    // average since its connection was taken, or it is dropped unanswered: a large record
    // cannot be held long by a peer that sends it slowly.
    std::size_t paceFreeBytes = std::size_t{64} << 10;
    std::size_t minBytesPerSecond = std::size_t{32} << 10;
    // A caller is taken once its first bytes are here, or after this many seconds of
    // silence (0: at once). A sender writes its record right after connecting, so the
    // listener wakes once for a message instead of once for the caller and again for its
    // bytes; a silent caller holds no slot meanwhile, and is served as one afterwards.
    int deferAcceptSeconds = 1;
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

    // Takes an accepted connection. When its peer address already has its share being read,
    // it waits its turn unread; otherwise what it has sent already is read.
    void add(Socket socket, const std::string& peerAddress, Clock::time_point now);
    bool full() const { return static_cast<int>(m_connections.size()) >= m_limits.maxConnections; }
    // Ends one connection to make room for a new caller (see ReceiveLimits::maxConnections).
    // Nothing when none has been served long enough.
    std::optional<EndedConnection> giveWay(Clock::time_point now);
    // Milliseconds until a connection may give way (0: now, -1: no connection at all).
    long long msUntilGiveWay(Clock::time_point now) const;
    std::size_t size() const { return m_connections.size(); }
    // Connections waiting unread because their address has its share being read.
    std::size_t waiting() const;
    std::size_t heldBytes() const { return m_heldBytes; }

    // Appends one pollfd per connection being read (none for waiting ones).
    void addPollFds(std::vector<pollfd>& fds) const;
    // Reads what the polled connections have ready (fds from the index where addPollFds
    // began), then ends the connections that completed, timed out or were dropped, in the
    // order they ended. Returns them; their sockets are still open for the acknowledgement.
    std::vector<EndedConnection> service(const std::vector<pollfd>& fds, std::size_t first, Clock::time_point now);
    // Milliseconds until the next time-out (-1: none pending).
    long long msUntilNextTimeOut(Clock::time_point now) const;

private:
    struct Connection {
        Socket socket;
        std::string peerAddress;
        bool remote = false;
        std::string text;
        std::size_t received = 0;    // every byte read, NULs too, so the size limit holds for any input
        Clock::time_point accepted;  // for a waiting connection: when it was taken up
        Clock::time_point lastRead;
        bool waiting = false;
        bool ended = false;
        bool cutOff = false;
    };
    using Iterator = std::list<Connection>::iterator;
    // What one peer address holds.
    struct Share {
        int read = 0;  // connections being read
        int waiting = 0;
        std::size_t heldBytes = 0;
    };

    // Reads what is ready without waiting; marks the connection ended when its text is.
    void read(Connection& c, Clock::time_point now);
    // Drops the largest record of the address holding the most bytes (of peer only, when
    // given), oldest first among equals; its bytes are set free at once. False when no
    // record holds anything.
    bool dropLargest(const std::string* peer);
    Clock::time_point deadlineOf(const Connection& c) const;
    // When a record large enough to be paced must have arrived whole at the least pace.
    std::optional<Clock::time_point> paceDeadlineOf(const Connection& c) const;
    // Removes a connection and takes up the next one waiting from its address.
    EndedConnection end(Iterator it, Clock::time_point now);

    const ReceiveLimits m_limits;
    std::list<Connection> m_connections;  // in accept order; stable while polled
    std::unordered_map<int, Iterator> m_byFd;
    std::unordered_map<std::string, Share> m_shares;
    std::size_t m_heldBytes = 0;
    OwnAddresses m_ownAddresses;
};

}  // namespace quorvel
