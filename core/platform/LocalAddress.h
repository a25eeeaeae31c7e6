#pragma once
// This machine's address as its users know it: the first IPv4 address that its own host
// name resolves to.
#include <cstdint>
#include <string>

namespace quorvel {

// The dotted form of an IPv4 address given in network byte order.
std::string dottedAddress(std::uint32_t networkOrder);

// The first IPv4 address of this host's name, dotted; empty when the name cannot be read
// or resolved within timeoutMs.
std::string localAddress(long long timeoutMs);

}  // namespace quorvel
