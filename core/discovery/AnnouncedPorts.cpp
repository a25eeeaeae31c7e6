/*
 * Adds discovery's port to addresses that name none, one address at a time or across a ";"-ended
 * list; a missing lookup leaves everything as it is.
 */
#include "core/discovery/AnnouncedPorts.h"

#include "core/net/AddressList.h"

namespace quorvel::discovery {

std::string withAnnouncedPort(const std::string& address, const PortLookup& portOf) {
    if (!portOf)
        return address;
    const std::string_view host = hostPartOf(address);
    // Port 0 stands for "none given" (a port outside the range counts as none, too).
    const Endpoint endpoint = parseEndpoint(host, 0);
    if (endpoint.port != 0)
        return address;
    // A host with a ':' but no usable port is looked up by the host parseEndpoint found, so the
    // old ':' is replaced rather than written twice.
    const std::string bare = host.find(':') == std::string_view::npos ? std::string(host) : endpoint.host;
    const std::optional<int> port = portOf(bare);
    if (!port)
        return address;
    return address.substr(0, address.size() - host.size()) + bare + ':' + std::to_string(*port);
}

std::string withAnnouncedPorts(std::string_view addresses, const PortLookup& portOf) {
    if (!portOf)
        return std::string(addresses);
    std::string result;
    for (const std::string& address : splitAddressList(addresses)) {
        result += withAnnouncedPort(address, portOf);
        result += ';';
    }
    return result;
}

}  // namespace quorvel::discovery
