#pragma once
// One message in the history: received from a peer, or sent to a destination.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

enum class HistoryDirection { Received = 0, Sent = 1 };

struct HistoryEntry {
    std::int64_t timeMs = 0;  // UTC, milliseconds since the epoch
    HistoryDirection direction = HistoryDirection::Received;
    // Whom the conversation is with: a received message's sender key (system name and
    // address, as the message list keys senders); a send's destination text.
    std::string peerKey;
    std::string peerName;  // as the user sees the peer named
    std::string text;
    // A send's result: the addresses that did not confirm it; empty when all did. Always
    // empty for a received message.
    std::vector<std::string> unconfirmed;

    bool confirmed() const { return unconfirmed.empty(); }
    bool operator==(const HistoryEntry&) const = default;
};

// The port a peer key without one stands for, until the store is told the user's "TCP Port".
inline constexpr int kHistoryDefaultPort = 7777;

// What the entries of one conversation share: the host and the port a peer key reaches.
// A sender key ("pc-bob/10.81.0.2") and what was sent to him ("pc-bob/10.81.0.2:7777", or
// "Bob/10.81.0.2;") are one conversation when the port written is defaultPort, the one a
// key without a port reaches; host names are compared in any case. A key naming several
// addresses, a group or anything that is not a host is its own conversation, as written.
std::string conversationKey(std::string_view peerKey, int defaultPort);

// A conversation: every entry whose peer key has one conversation key.
struct HistoryConversation {
    std::string peerKey;   // its latest entry's
    std::string peerName;  // the name its latest entry gives
    std::int64_t count = 0;
    std::int64_t lastTimeMs = 0;

    bool operator==(const HistoryConversation&) const = default;
};

// The conversations that entries (newest first, as a search gives them) belong to, in the
// order of their newest entry: each with the number of its entries among them, the time of
// its newest one and the key and name that one gives.
std::vector<HistoryConversation> conversationsOf(const std::vector<HistoryEntry>& newestFirst, int defaultPort);

}  // namespace quorvel
