#pragma once
// The copies found on the network, each by its address and TCP port, with what it said of
// itself and since when it is seen. An entry is refreshed by every "here" from it, removed by
// its "bye", and dropped once not seen for kMissedPeriods refresh periods. The table holds at
// most kMaxPeers entries; a new copy beyond that is not listed.
//
// Used by one thread; not thread-safe (the socket side keeps it under its own lock).
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::discovery {

struct Peer {
    std::string address;  // dotted IPv4
    int port = 0;
    std::string systemName;
    std::string fullName;
    std::time_t seenSince = 0;    // wall clock, when first seen
    std::int64_t lastSeenMs = 0;  // monotonic
    bool operator==(const Peer&) const = default;
};

class PeerTable {
public:
    static constexpr std::size_t kMaxPeers = 1024;
    static constexpr int kMissedPeriods = 3;
    static constexpr std::int64_t kDefaultRefreshMs = 60000;

    explicit PeerTable(std::int64_t refreshMs = kDefaultRefreshMs) : m_refreshMs(refreshMs) {}

    std::int64_t refreshMs() const { return m_refreshMs; }

    // A "here" from address: adds the copy or refreshes it (names may have changed). False
    // when the table is full and it is new.
    bool seen(const std::string& address, int port, const std::string& systemName, const std::string& fullName,
              std::int64_t nowMs, std::time_t wallNow);
    // A "bye" from address: removes that copy. True if it was listed.
    bool gone(const std::string& address, int port);
    // Drops every entry not seen for kMissedPeriods periods; returns how many.
    std::size_t expire(std::int64_t nowMs);

    // The entries, sorted by address (numerically) and port.
    std::vector<Peer> peers() const;
    // The TCP port of the copy at address, when exactly one copy there is listed.
    std::optional<int> portOf(const std::string& address) const;
    // Whether a copy at address was seen within withinMs before nowMs.
    bool seenRecently(const std::string& address, std::int64_t nowMs, std::int64_t withinMs) const;
    // Whether the host of an address book entry (a dotted address or a system name, any
    // letter case, with or without ":port") is a copy seen within withinMs before nowMs.
    bool online(const std::string& host, std::int64_t nowMs, std::int64_t withinMs) const;
    std::size_t size() const { return m_peers.size(); }

private:
    std::int64_t m_refreshMs;
    std::vector<Peer> m_peers;
};

// Orders dotted IPv4 addresses by their numeric value (text that is none sorts last, by text).
bool addressLess(const std::string& left, const std::string& right);

}  // namespace quorvel::discovery
