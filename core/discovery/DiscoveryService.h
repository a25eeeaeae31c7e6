#pragma once
// Finding other copies on the network, for the program's lifetime. While on, a worker keeps
// a UDP socket on the TCP port's number: it announces this copy when it starts and says
// "bye" when it ends, answers probes, probes the network once every refresh period and
// keeps the table of copies that answered or announced themselves. While off, nothing
// answers and nothing is announced; probe() still asks the network, from a free port, and
// lists what answers within a few seconds.
//
// Use: start() and stop() from one thread (the GUI's); peers(), portOf(), seenRecently()
// and probe() from any thread. Results are copies taken under the table's lock.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/discovery/PeerTable.h"
#include "core/discovery/Responder.h"
#include "core/discovery/UdpSocket.h"

namespace quorvel::discovery {

struct DiscoveryState;

struct ServiceOptions {
    Identity identity;
    std::int64_t refreshMs = PeerTable::kDefaultRefreshMs;
    // Where probes and announcements go; empty: every interface's broadcast address and the
    // multicast group, on identity.port.
    std::vector<Endpoint> targets;
    std::string bindAddress;         // empty: all local addresses
    bool ignoreOwnAddresses = true;  // off only where copies on one machine must see each other
};

class DiscoveryService {
public:
    // How long a probe asked for while off waits for answers.
    static constexpr std::int64_t kProbeListenMs = 3000;

    DiscoveryService();
    ~DiscoveryService();
    DiscoveryService(const DiscoveryService&) = delete;
    DiscoveryService& operator=(const DiscoveryService&) = delete;

    // Turns finding on (answering and announcing). False, with errno in *error, when the
    // socket cannot be opened or the worker cannot start. Stops a running one first.
    bool start(const ServiceOptions& options, int* error);
    // Says "bye" and waits at most timeoutMs for the worker to end. Keeps the table.
    void stop(long long timeoutMs = 2000);
    bool running() const;
    // While off, what probe() uses: the identity's port is where others listen.
    void setProbeOptions(const ServiceOptions& options);

    // Asks the network who is there now.
    void probe();

    std::vector<Peer> peers() const;
    std::optional<int> portOf(const std::string& address) const;
    bool seenRecently(const std::string& address, std::int64_t withinMs) const;
    // How long after its last answer a copy still counts as online.
    static constexpr std::int64_t kOnlineMs = std::int64_t{5} * 60 * 1000;
    // Whether an address book host (address or system name) answered within kOnlineMs.
    bool online(const std::string& host) const;

private:
    std::shared_ptr<DiscoveryState> m_state;
    ServiceOptions m_probeOptions;
};

// Sends one probe to targets (empty: the network, on port) from a free port of bindAddress
// (empty: any) and collects the copies that answer within budgetMs, sorted by address.
// Blocks the caller.
std::vector<Peer> probeNetwork(int port, long long budgetMs, const std::vector<Endpoint>& targets = {},
                               int* error = nullptr, const std::string& bindAddress = {});

}  // namespace quorvel::discovery
