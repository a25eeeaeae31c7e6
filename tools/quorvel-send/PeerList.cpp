/*
 * Formats the peers a network probe finds as tab-separated lines and runs the --peers probe,
 * turning its outcome into an exit status.
 */
#include "tools/quorvel-send/PeerList.h"

#include <cstdio>
#include <cstring>

#include "core/discovery/DiscoveryService.h"

namespace quorvel {

std::string peerLines(const std::vector<discovery::Peer>& peers) {
    std::string lines;
    for (const discovery::Peer& peer : peers)
        lines += peer.systemName + '\t' + peer.fullName + '\t' + peer.address + ':' + std::to_string(peer.port) + '\n';
    return lines;
}

int listPeers(int port, int budgetMs) {
    int error = 0;
    const std::vector<discovery::Peer> peers = discovery::probeNetwork(port, budgetMs, {}, &error);
    // error is filled with an errno value, so a failed probe prints nothing on standard output.
    if (error != 0) {
        std::fprintf(stderr, "quorvel-send: cannot send a probe: %s\n", std::strerror(error));
        return 2;
    }
    std::fputs(peerLines(peers).c_str(), stdout);
    // When no peer answered, the empty string is printed and the status is 1.
    return peers.empty() ? 1 : 0;
}

}  // namespace quorvel
