/*
 * Keeps the found copies in an unsorted vector keyed by address and port. seen() adds or refreshes
 * entries, gone() and expire() remove them, and the queries scan the vector linearly, with peers()
 * sorting a copy.
 */
#include "core/discovery/PeerTable.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>

#include "core/platform/AsciiCase.h"

namespace quorvel::discovery {
namespace {

std::optional<std::uint32_t> numeric(const std::string& address) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1)
        return std::nullopt;
    return ntohl(parsed.s_addr);
}

}  // namespace

bool addressLess(const std::string& left, const std::string& right) {
    const auto a = numeric(left);
    const auto b = numeric(right);
    if (a && b)
        return *a < *b;
    if (a || b)
        return a.has_value();
    return left < right;
}

bool PeerTable::seen(const std::string& address, int port, const std::string& systemName, const std::string& fullName,
                     std::int64_t nowMs, std::time_t wallNow) {
    // A refresh keeps seenSince; wallNow is used only when the copy is first added.
    for (Peer& peer : m_peers) {
        if (peer.address == address && peer.port == port) {
            peer.systemName = systemName;
            peer.fullName = fullName;
            peer.lastSeenMs = nowMs;
            return true;
        }
    }
    // A full table first drops expired entries and refuses the newcomer only when none could be
    // dropped.
    if (m_peers.size() >= kMaxPeers) {
        expire(nowMs);
        if (m_peers.size() >= kMaxPeers)
            return false;
    }
    m_peers.push_back(Peer{address, port, systemName, fullName, wallNow, nowMs});
    return true;
}

bool PeerTable::gone(const std::string& address, int port) {
    const auto removed =
        std::erase_if(m_peers, [&](const Peer& peer) { return peer.address == address && peer.port == port; });
    return removed > 0;
}

std::size_t PeerTable::expire(std::int64_t nowMs) {
    // With the default 60000 ms period the limit is 180000 ms: an entry last seen at 0 is kept at
    // 180000 and dropped at 180001.
    const std::int64_t limit = m_refreshMs * kMissedPeriods;
    return std::erase_if(m_peers, [&](const Peer& peer) { return nowMs - peer.lastSeenMs > limit; });
}

bool PeerTable::online(const std::string& host, std::int64_t nowMs, std::int64_t withinMs) const {
    const std::string bare = host.substr(0, host.rfind(':'));
    return std::any_of(m_peers.begin(), m_peers.end(), [&](const Peer& peer) {
        return nowMs - peer.lastSeenMs <= withinMs &&
               (peer.address == bare || (!peer.systemName.empty() && sameIgnoringAsciiCase(peer.systemName, bare)));
    });
}

std::vector<Peer> PeerTable::peers() const {
    std::vector<Peer> sorted = m_peers;
    std::sort(sorted.begin(), sorted.end(), [](const Peer& a, const Peer& b) {
        if (a.address != b.address)
            return addressLess(a.address, b.address);
        return a.port < b.port;
    });
    return sorted;
}

std::optional<int> PeerTable::portOf(const std::string& address) const {
    std::optional<int> port;
    for (const Peer& peer : m_peers) {
        if (peer.address != address)
            continue;
        // A second entry at the same address makes the port ambiguous, so none is returned.
        if (port)
            return std::nullopt;
        port = peer.port;
    }
    return port;
}

bool PeerTable::seenRecently(const std::string& address, std::int64_t nowMs, std::int64_t withinMs) const {
    return std::any_of(m_peers.begin(), m_peers.end(), [&](const Peer& peer) {
        return peer.address == address && nowMs - peer.lastSeenMs <= withinMs;
    });
}

}  // namespace quorvel::discovery
