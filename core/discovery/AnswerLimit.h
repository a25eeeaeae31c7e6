#pragma once
// Which probes a copy answers: at most one answer per asker (address and port) per second, and at
// most kMaxPerSecond in all, so that a flood of probes (forged senders included) costs
// little and makes the copy send little. The table of recent askers is bounded: it keeps only
// askers answered within the last second, so it holds at most kMaxPerSecond fresh ones, and
// where it is full all the same a new asker is not answered.
//
// Used by one thread; not thread-safe.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace quorvel::discovery {

class AnswerLimit {
public:
    static constexpr std::int64_t kPeriodMs = 1000;
    static constexpr std::size_t kMaxAskers = 1024;
    static constexpr int kMaxPerSecond = 256;

    // Whether to answer a probe from address (IPv4, any byte order, as long as it is always
    // the same) and port at nowMs (a monotonic clock); counts the answer when it says yes.
    // The same probe sent by broadcast and by multicast comes from one port and is answered
    // once; two tools asking from one machine each get their answer.
    bool allow(std::uint32_t address, int port, std::int64_t nowMs);

    std::size_t askers() const { return m_lastAnswer.size(); }

private:
    // Drops the askers answered a period or more ago; notes when the next one will be.
    void sweep(std::int64_t nowMs);

    std::unordered_map<std::uint64_t, std::int64_t> m_lastAnswer;
    std::int64_t m_nextSweepMs = 0;
    std::int64_t m_windowStartMs = 0;
    int m_inWindow = 0;
};

}  // namespace quorvel::discovery
