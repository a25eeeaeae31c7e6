#pragma once
// One message in the history: received from a peer, or sent to a destination.
#include <cstdint>
#include <string>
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

// A conversation: every entry with one peer key.
struct HistoryConversation {
    std::string peerKey;
    std::string peerName;  // the name its latest entry gives
    std::int64_t count = 0;
    std::int64_t lastTimeMs = 0;

    bool operator==(const HistoryConversation&) const = default;
};

// The conversations that entries (newest first, as a search gives them) belong to, in the
// order of their newest entry: each with the number of its entries among them, the time of
// its newest one and the name that one gives.
std::vector<HistoryConversation> conversationsOf(const std::vector<HistoryEntry>& newestFirst);

}  // namespace quorvel
