#pragma once
// This machine's addresses as its users know them: those of its network interfaces that
// are up, not the loopback one that its own host name often resolves to (a Debian
// /etc/hosts names the host 127.0.1.1).
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

// The dotted form of an IPv4 address given in network byte order.
std::string dottedAddress(std::uint32_t networkOrder);

// One address of one network interface, as the system lists them.
struct InterfaceAddress {
    std::string interface;  // "eth0"
    bool ipv6 = false;
    std::string address;  // dotted IPv4 or textual IPv6
    bool up = false;
    bool loopback = false;  // the interface is the loopback one
};

// This machine's interface addresses (getifaddrs), IPv4 and IPv6, in the system's order.
std::vector<InterfaceAddress> interfaceAddresses();

// The addresses to show, each once: those of every interface that is up and not loopback,
// IPv4 before IPv6, otherwise in the given order. IPv6 link-local addresses are left out:
// they mean something only together with an interface name. Loopback addresses only when
// there is nothing else.
std::vector<std::string> shownAddresses(const std::vector<InterfaceAddress>& interfaces);

// shownAddresses() of this machine, joined by ", ".
std::string localAddresses();

}  // namespace quorvel
