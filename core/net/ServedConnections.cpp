#include "core/net/ServedConnections.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <utility>

#include "core/net/WireFormat.h"

namespace quorvel {
namespace {

// Pieces read from one connection per round, so a fast sender cannot starve the others.
constexpr int kPiecesPerRound = 64;

long long msBetween(ServedConnections::Clock::time_point from, ServedConnections::Clock::time_point to) {
    return std::chrono::ceil<std::chrono::milliseconds>(to - from).count();
}

}  // namespace

void ServedConnections::add(Socket socket, const std::string& peerAddress, Clock::time_point now) {
    Share& share = m_shares[peerAddress];
    Connection c;
    // Only a peer that may be this machine costs the socket's local address.
    c.remote = !m_ownAddresses.mayBeOwn(peerAddress, now) || socket.localAddress() != peerAddress;
    c.socket = std::move(socket);
    c.peerAddress = peerAddress;
    c.accepted = now;
    c.lastRead = now;
    c.waiting = share.read >= m_limits.maxConnectionsPerPeer;
    ++(c.waiting ? share.waiting : share.read);
    const int fd = c.socket.fd();
    m_connections.push_back(std::move(c));
    m_byFd[fd] = std::prev(m_connections.end());
    // A sender writes its record right after connecting: it is often here already.
    if (!m_connections.back().waiting)
        read(m_connections.back(), now);
}

std::size_t ServedConnections::waiting() const {
    std::size_t n = 0;
    for (const auto& [peer, share] : m_shares)
        n += static_cast<std::size_t>(share.waiting);
    return n;
}

void ServedConnections::addPollFds(std::vector<pollfd>& fds) const {
    for (const Connection& c : m_connections)
        if (!c.waiting && !c.ended)
            fds.push_back(pollfd{c.socket.fd(), POLLIN, 0});
}

void ServedConnections::read(Connection& c, Clock::time_point now) {
    // An ended text stays as it ended until it is handed over: nothing after its
    // terminator is read, and nothing counts against the size limit.
    if (c.ended)
        return;
    // Every connection's address has its share from add() until end(); the reference stays
    // valid while other addresses come and go.
    Share& share = m_shares[c.peerAddress];
    char piece[wire::kPieceSize];
    for (int round = 0; round < kPiecesPerRound && !c.ended; ++round) {
        const std::size_t room = std::min(wire::kPieceSize, m_limits.maxTextBytes - c.received);
        if (room == 0) {
            c.ended = c.cutOff = true;
            return;
        }
        const ssize_t n = ::recv(c.socket.fd(), piece, room, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            c.ended = true;  // closed or failed: what arrived is the text
            return;
        }
        c.lastRead = now;
        c.received += static_cast<std::size_t>(n);
        // A NUL byte ends what is taken from its piece.
        const std::size_t taken = ::strnlen(piece, static_cast<std::size_t>(n));
        // Room for the piece: past its share the address, past the total the address
        // holding the most, gives way; that may be this very record.
        while (share.heldBytes + taken > m_limits.maxHeldBytesPerPeer && dropLargest(&c.peerAddress))
            ;
        while (m_heldBytes + taken > m_limits.maxHeldBytes && dropLargest(nullptr))
            ;
        if (c.ended)
            return;
        c.text.append(piece, taken);
        m_heldBytes += taken;
        share.heldBytes += taken;
        if (wire::hasTerminator(c.text))
            c.ended = true;
    }
}

bool ServedConnections::dropLargest(const std::string* peer) {
    Connection* largest = nullptr;
    std::size_t largestShare = 0;
    for (Connection& c : m_connections) {
        if (c.ended || c.text.empty() || (peer && c.peerAddress != *peer))
            continue;
        const std::size_t share = m_shares[c.peerAddress].heldBytes;
        // The list is in accept order, so among equals the first found has held longest.
        if (!largest || std::pair(share, c.text.size()) > std::pair(largestShare, largest->text.size())) {
            largest = &c;
            largestShare = share;
        }
    }
    if (!largest)
        return false;  // nothing held: the bound is smaller than one piece
    m_heldBytes -= largest->text.size();
    m_shares[largest->peerAddress].heldBytes -= largest->text.size();
    largest->text = std::string();
    largest->ended = largest->cutOff = true;
    return true;
}

ServedConnections::Clock::time_point ServedConnections::deadlineOf(const Connection& c) const {
    return std::min(c.lastRead + std::chrono::milliseconds(m_limits.idleTimeoutMs),
                    c.accepted + std::chrono::milliseconds(m_limits.connectionTimeoutMs));
}

std::optional<ServedConnections::Clock::time_point> ServedConnections::paceDeadlineOf(const Connection& c) const {
    if (c.received <= m_limits.paceFreeBytes || m_limits.minBytesPerSecond == 0)
        return std::nullopt;
    const auto ms = static_cast<long long>(c.received * 1000 / m_limits.minBytesPerSecond);
    return c.accepted + std::chrono::milliseconds(ms);
}

std::vector<EndedConnection> ServedConnections::service(const std::vector<pollfd>& fds, std::size_t first,
                                                        Clock::time_point now) {
    for (std::size_t at = first; at < fds.size(); ++at) {
        if (!(fds[at].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        // Looked up by descriptor: the table may have changed since the poll began.
        const auto found = m_byFd.find(fds[at].fd);
        if (found != m_byFd.end() && !found->second->waiting)
            read(*found->second, now);
    }

    std::vector<EndedConnection> ended;
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        Connection& c = *it;
        if (!c.ended && !c.waiting) {
            const auto pace = paceDeadlineOf(c);
            if (pace && now >= *pace) {
                // Too slow for its size: dropped like an oversize record.
                m_heldBytes -= c.text.size();
                m_shares[c.peerAddress].heldBytes -= c.text.size();
                c.text = std::string();
                c.ended = c.cutOff = true;
            } else if (now >= deadlineOf(c)) {
                c.ended = true;
            }
        }
        if (!c.ended) {
            ++it;
            continue;
        }
        auto next = std::next(it);
        ended.push_back(end(it, now));
        it = next;
    }
    return ended;
}

EndedConnection ServedConnections::end(Iterator it, Clock::time_point now) {
    Connection& c = *it;
    m_heldBytes -= c.text.size();
    Share& share = m_shares[c.peerAddress];
    share.heldBytes -= c.text.size();
    --(c.waiting ? share.waiting : share.read);
    if (!c.waiting && share.waiting > 0) {
        // The next one from the same address takes the freed turn; its clocks start now.
        auto next = std::find_if(m_connections.begin(), m_connections.end(),
                                 [&](const Connection& w) { return w.waiting && w.peerAddress == c.peerAddress; });
        next->waiting = false;
        next->accepted = next->lastRead = now;
        --share.waiting;
        ++share.read;
    }
    if (share.read == 0 && share.waiting == 0)
        m_shares.erase(c.peerAddress);
    m_byFd.erase(c.socket.fd());
    EndedConnection ended{std::move(c.socket), std::move(c.peerAddress), c.remote,
                          c.cutOff ? std::string() : std::move(c.text), c.cutOff};
    m_connections.erase(it);
    return ended;
}

long long ServedConnections::msUntilGiveWay(Clock::time_point now) const {
    if (m_connections.empty())
        return -1;
    Clock::time_point earliest = m_connections.front().accepted;
    for (const Connection& c : m_connections)
        earliest = std::min(earliest, c.accepted);
    return std::max(0LL, msBetween(now, earliest + std::chrono::milliseconds(m_limits.evictAfterMs)));
}

std::optional<EndedConnection> ServedConnections::giveWay(Clock::time_point now) {
    // From the address holding the most connections, the one silent longest; only
    // connections served long enough to have sent a normal record take part.
    auto chosen = m_connections.end();
    int chosenHeld = 0;
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (now - it->accepted < std::chrono::milliseconds(m_limits.evictAfterMs))
            continue;
        const Share& share = m_shares.at(it->peerAddress);
        const int held = share.read + share.waiting;
        if (chosen == m_connections.end() || held > chosenHeld ||
            (held == chosenHeld && it->lastRead < chosen->lastRead)) {
            chosen = it;
            chosenHeld = held;
        }
    }
    if (chosen == m_connections.end())
        return std::nullopt;
    // A record begun is not handed over in pieces: its sender is left unanswered.
    chosen->ended = true;
    chosen->cutOff = !chosen->text.empty();
    return end(chosen, now);
}

long long ServedConnections::msUntilNextTimeOut(Clock::time_point now) const {
    long long next = -1;
    for (const Connection& c : m_connections) {
        if (c.waiting)
            continue;
        auto deadline = deadlineOf(c);
        if (const auto pace = paceDeadlineOf(c))
            deadline = std::min(deadline, *pace);
        const long long left = c.ended ? 0 : std::max(0LL, msBetween(now, deadline));
        if (next < 0 || left < next)
            next = left;
    }
    return next;
}

}  // namespace quorvel
