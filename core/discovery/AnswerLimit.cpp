#include "core/discovery/AnswerLimit.h"

#include <algorithm>
#include <limits>

namespace quorvel::discovery {

bool AnswerLimit::allow(std::uint32_t address, int port, std::int64_t nowMs) {
    const std::uint64_t asker = (std::uint64_t{address} << 16) | static_cast<std::uint16_t>(port);
    if (nowMs - m_windowStartMs >= kPeriodMs || nowMs < m_windowStartMs) {
        m_windowStartMs = nowMs;
        m_inWindow = 0;
    }
    if (m_inWindow >= kMaxPerSecond)
        return false;
    const auto found = m_lastAnswer.find(asker);
    if (found != m_lastAnswer.end()) {
        // A clock that went back counts as a period passed, so no asker is silenced for long.
        if (nowMs - found->second < kPeriodMs && nowMs >= found->second)
            return false;
        found->second = nowMs;
    } else {
        if (m_lastAnswer.size() >= kMaxAskers) {
            if (nowMs < m_nextSweepMs)
                return false;
            sweep(nowMs);
            if (m_lastAnswer.size() >= kMaxAskers)
                return false;
        }
        m_lastAnswer.emplace(asker, nowMs);
    }
    ++m_inWindow;
    return true;
}

void AnswerLimit::sweep(std::int64_t nowMs) {
    std::int64_t oldestKept = std::numeric_limits<std::int64_t>::max();
    for (auto entry = m_lastAnswer.begin(); entry != m_lastAnswer.end();) {
        if (nowMs - entry->second >= kPeriodMs || nowMs < entry->second) {
            entry = m_lastAnswer.erase(entry);
        } else {
            oldestKept = std::min(oldestKept, entry->second);
            ++entry;
        }
    }
    // Until the oldest asker kept is a period old, a sweep would free nothing.
    m_nextSweepMs = oldestKept == std::numeric_limits<std::int64_t>::max() ? nowMs : oldestKept + kPeriodMs;
}

}  // namespace quorvel::discovery
