#pragma once
// quorvel-send --peers: who is on the network.
#include <string>
#include <vector>

#include "core/discovery/PeerTable.h"

namespace quorvel {

// The lines that list peers: system name, full name and address:port separated by tabs,
// each ended by a line feed, in the order given.
std::string peerLines(const std::vector<discovery::Peer>& peers);

// Probes the network on port, waits budgetMs, prints the copies that answered sorted by
// address and returns the exit status: 0 when one answered at least, 1 when none did, 2
// when no probe could be sent.
int listPeers(int port, int budgetMs);

}  // namespace quorvel
