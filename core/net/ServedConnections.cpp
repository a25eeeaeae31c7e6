#include "core/net/ServedConnections.h"

#include "core/net/WireFormat.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorvel {
namespace {

// Pieces read from one connection per round, so a fast sender cannot starve the others.
constexpr int kPiecesPerRound = 64;

long long msBetween(ServedConnections::Clock::time_point from, ServedConnections::Clock::time_point to) {
    return std::chrono::ceil<std::chrono::milliseconds>(to - from).count();
}

}  // namespace

bool ServedConnections::add(Socket socket, const std::string& peerAddress, Clock::time_point now) {
    int& fromPeer = m_perPeer[peerAddress];
    if (fromPeer >= m_limits.maxConnectionsPerPeer)
        return false;  // the socket closes here, unanswered
    ++fromPeer;
    Connection c;
    // Only a peer that may be this machine costs the socket's local address.
    c.remote = !m_ownAddresses.mayBeOwn(peerAddress, now) || socket.localAddress() != peerAddress;
    c.socket = std::move(socket);
    c.peerAddress = peerAddress;
    c.accepted = now;
    c.lastRead = now;
    m_connections.push_back(std::move(c));
    // A sender writes its record right after connecting: it is often here already.
    read(m_connections.back(), now);
    return true;
}

void ServedConnections::addPollFds(std::vector<pollfd>& fds) const {
    if (paused())
        return;
    for (const Connection& c : m_connections)
        fds.push_back(pollfd{c.socket.fd(), POLLIN, 0});
}

void ServedConnections::read(Connection& c, Clock::time_point now) {
    char piece[wire::kPieceSize];
    for (int round = 0; round < kPiecesPerRound; ++round) {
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
        c.text.append(piece, taken);
        m_heldBytes += taken;
        if (wire::hasTerminator(c.text)) {
            c.ended = true;
            return;
        }
    }
}

ServedConnections::Clock::time_point ServedConnections::deadlineOf(const Connection& c) const {
    return std::min(c.lastRead + std::chrono::milliseconds(m_limits.idleTimeoutMs),
                    c.accepted + std::chrono::milliseconds(m_limits.connectionTimeoutMs));
}

std::vector<EndedConnection> ServedConnections::service(const std::vector<pollfd>& fds, std::size_t first,
                                                        Clock::time_point now) {
    if (!paused()) {
        std::size_t at = first;
        for (Connection& c : m_connections) {
            if (at >= fds.size())
                break;
            const pollfd& p = fds[at++];
            if (p.fd == c.socket.fd() && (p.revents & (POLLIN | POLLHUP | POLLERR)))
                read(c, now);
        }
    }

    std::vector<EndedConnection> ended;
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        const Connection& c = *it;
        // While reading is paused the idle clocks stand still; the total time-out runs on.
        const bool timedOut = paused() ? now >= c.accepted + std::chrono::milliseconds(m_limits.connectionTimeoutMs)
                                       : now >= deadlineOf(c);
        if (!c.ended && !timedOut) {
            ++it;
            continue;
        }
        auto next = std::next(it);
        ended.push_back(end(it));
        it = next;
    }
    updatePause(now);
    return ended;
}

EndedConnection ServedConnections::end(std::list<Connection>::iterator it) {
    Connection& c = *it;
    m_heldBytes -= c.text.size();
    if (--m_perPeer[c.peerAddress] <= 0)
        m_perPeer.erase(c.peerAddress);
    EndedConnection ended{std::move(c.socket), std::move(c.peerAddress), c.remote,
                          c.cutOff ? std::string() : std::move(c.text), c.cutOff};
    m_connections.erase(it);
    return ended;
}

long long ServedConnections::msUntilEvictable(Clock::time_point now) const {
    auto silent = std::min_element(m_connections.begin(), m_connections.end(),
                                   [](const Connection& a, const Connection& b) { return a.lastRead < b.lastRead; });
    if (silent == m_connections.end())
        return -1;
    return std::max(0LL, msBetween(now, silent->lastRead + std::chrono::milliseconds(m_limits.evictAfterMs)));
}

std::optional<EndedConnection> ServedConnections::evictLongestSilent(Clock::time_point now) {
    auto silent = std::min_element(m_connections.begin(), m_connections.end(),
                                   [](const Connection& a, const Connection& b) { return a.lastRead < b.lastRead; });
    if (silent == m_connections.end() || now - silent->lastRead < std::chrono::milliseconds(m_limits.evictAfterMs))
        return std::nullopt;
    EndedConnection ended = end(silent);
    updatePause(now);
    return ended;
}

void ServedConnections::updatePause(Clock::time_point now) {
    if (!paused() && m_heldBytes >= m_limits.maxHeldBytes) {
        m_pausedSince = now;
    } else if (paused() && m_heldBytes < m_limits.maxHeldBytes) {
        // Silence from before the pause still counts; the time it stood does not.
        for (Connection& c : m_connections)
            c.lastRead += now - std::max(*m_pausedSince, c.lastRead);
        m_pausedSince.reset();
    }
}

long long ServedConnections::msUntilNextTimeOut(Clock::time_point now) const {
    long long next = -1;
    for (const Connection& c : m_connections) {
        const auto deadline =
            paused() ? c.accepted + std::chrono::milliseconds(m_limits.connectionTimeoutMs) : deadlineOf(c);
        const long long left = std::max(0LL, msBetween(now, deadline));
        if (next < 0 || left < next)
            next = left;
    }
    return next;
}

}  // namespace quorvel
