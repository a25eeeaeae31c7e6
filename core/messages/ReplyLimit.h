#pragma once
// How often one peer gets an automatic reply (the auto-answer text or the "list full"
// notice): at most once a minute. Two copies that answer automatically would otherwise
// answer each other's replies for ever. Every peer answered in the last minute is
// remembered, however many there are: the table is bounded by time, so a sender that rolls
// through many addresses cannot push a peer out and have it answered again early.
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>

namespace quorvel {

class ReplyLimit {
public:
    static constexpr std::int64_t kIntervalMs = 60'000;

    // Whether peer may be answered at tick nowMs (monotonic milliseconds); a yes counts as
    // the reply sent.
    bool allow(const std::string& peer, std::int64_t nowMs);
    // Peers remembered now (those answered within the last minute, until the next allow()).
    std::size_t remembered() const { return m_lastReply.size(); }

private:
    void forgetBefore(std::int64_t nowMs);

    std::unordered_map<std::string, std::int64_t> m_lastReply;  // peer -> tick of its last reply
    std::deque<std::pair<std::int64_t, std::string>> m_order;   // the same replies, oldest first
};

}  // namespace quorvel
