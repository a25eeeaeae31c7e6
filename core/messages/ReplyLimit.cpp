#include "core/messages/ReplyLimit.h"

namespace quorvel {

bool ReplyLimit::allow(const std::string& peer, std::int64_t nowMs) {
    forgetBefore(nowMs);
    const auto [entry, added] = m_lastReply.try_emplace(peer, nowMs);
    if (!added && nowMs - entry->second < kIntervalMs)
        return false;
    entry->second = nowMs;
    m_order.emplace_back(nowMs, peer);
    return true;
}

// Forgets the peers whose minute is over. A peer answered again has a newer entry further
// back in the order; only the entry that matches its last reply removes it.
void ReplyLimit::forgetBefore(std::int64_t nowMs) {
    while (!m_order.empty() && nowMs - m_order.front().first >= kIntervalMs) {
        const auto found = m_lastReply.find(m_order.front().second);
        if (found != m_lastReply.end() && found->second == m_order.front().first)
            m_lastReply.erase(found);
        m_order.pop_front();
    }
}

}  // namespace quorvel
