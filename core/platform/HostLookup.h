#pragma once
// Host name look-ups within a time limit. The system's resolver may wait many seconds for
// a name server that never answers; a caller with a budget gives up when its time is over
// and goes on, while the abandoned look-up ends by itself in the background.
#include <cstdint>
#include <optional>
#include <string>

namespace quorvel {

// The IPv4 address of host (a dotted address or a host name) in network byte order,
// waiting at most timeoutMs (negative: no limit). Nothing when the name is unknown or the
// look-up did not end in time. Thread-safe.
std::optional<std::uint32_t> lookUpHost(const std::string& host, long long timeoutMs);

}  // namespace quorvel
