#include "core/history/HistoryEntry.h"

#include <algorithm>

namespace quorvel {

std::vector<HistoryConversation> conversationsOf(const std::vector<HistoryEntry>& newestFirst) {
    std::vector<HistoryConversation> conversations;
    for (const HistoryEntry& entry : newestFirst) {
        const auto known = std::ranges::find(conversations, entry.peerKey, &HistoryConversation::peerKey);
        if (known != conversations.end())
            ++known->count;
        else
            conversations.push_back({entry.peerKey, entry.peerName, 1, entry.timeMs});
    }
    return conversations;
}

}  // namespace quorvel
