#pragma once
// How often the "list full" reply goes to one peer: at most once a minute. Two copies
// whose lists are both full would otherwise answer each other's replies for ever.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace quorvel {

class ReplyLimit {
public:
    static constexpr std::int64_t kIntervalMs = 60'000;
    // Peers remembered at once; a flood of senders cannot grow the table beyond this.
    static constexpr std::size_t kMaxPeers = 256;

    // Whether peer may be answered at tick nowMs (monotonic milliseconds); a yes counts as
    // the reply sent.
    bool allow(const std::string& peer, std::int64_t nowMs);

private:
    void makeRoom(std::int64_t nowMs);

    std::unordered_map<std::string, std::int64_t> m_lastReply;  // peer -> tick of its last reply
};

}  // namespace quorvel
