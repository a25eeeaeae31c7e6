#pragma once
// Replies reach a copy on the port it announced: an address that names no port and whose
// host is a copy that discovery lists gets that copy's port, instead of the sender's own
// "TCP Port". Addresses with a port of their own, and hosts discovery does not know, stay
// as they are.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::discovery {

// The TCP port discovery knows for a dotted address, if any.
using PortLookup = std::function<std::optional<int>(const std::string& address)>;

// One address of an address list with its announced port added.
std::string withAnnouncedPort(const std::string& address, const PortLookup& portOf);
// addresses (each ended by ";", as delivery reads them) with the announced ports added.
std::string withAnnouncedPorts(std::string_view addresses, const PortLookup& portOf);

}  // namespace quorvel::discovery
