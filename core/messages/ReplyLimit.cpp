#include "core/messages/ReplyLimit.h"

#include <algorithm>

namespace quorvel {

bool ReplyLimit::allow(const std::string& peer, std::int64_t nowMs) {
    const auto found = m_lastReply.find(peer);
    if (found != m_lastReply.end()) {
        if (nowMs - found->second < kIntervalMs)
            return false;
        found->second = nowMs;
        return true;
    }
    makeRoom(nowMs);
    m_lastReply.emplace(peer, nowMs);
    return true;
}

// Forgets the peers whose minute is over; when that leaves the table full, forgets the one
// answered longest ago (so it may be answered early, never a peer answered just now).
void ReplyLimit::makeRoom(std::int64_t nowMs) {
    if (m_lastReply.size() < kMaxPeers)
        return;
    std::erase_if(m_lastReply, [nowMs](const auto& entry) { return nowMs - entry.second >= kIntervalMs; });
    if (m_lastReply.size() < kMaxPeers)
        return;
    const auto oldest = std::min_element(m_lastReply.begin(), m_lastReply.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
    m_lastReply.erase(oldest);
}

}  // namespace quorvel
