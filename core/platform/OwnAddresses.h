#pragma once
// The IPv4 addresses of this machine, to tell at once that a peer is another machine: the
// local end of a connection is always an address of this machine, so a peer address that is
// none of them differs from it without asking the socket. The interface addresses are read
// again at most once a refreshMs, and only when a peer is not found among them.
//
// Used by one thread; not thread-safe.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

class OwnAddresses {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kRefresh{1000};

    // Whether address (dotted IPv4) may be one of this machine's: any address in
    // 127.0.0.0/8, or one of its interfaces'. Text that is no dotted address may be.
    bool mayBeOwn(const std::string& address, Clock::time_point now = Clock::now());

private:
    void refresh(Clock::time_point now);

    std::vector<std::string> m_addresses;
    std::optional<Clock::time_point> m_readAt;
};

}  // namespace quorvel
