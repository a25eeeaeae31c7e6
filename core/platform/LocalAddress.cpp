#include "core/platform/LocalAddress.h"

#include "core/platform/HostLookup.h"
#include "core/platform/UserIdentity.h"

#include <cstring>

namespace quorvel {

std::string dottedAddress(std::uint32_t networkOrder) {
    unsigned char bytes[4];
    std::memcpy(bytes, &networkOrder, sizeof bytes);
    return std::to_string(bytes[0]) + '.' + std::to_string(bytes[1]) + '.' + std::to_string(bytes[2]) + '.' +
           std::to_string(bytes[3]);
}

std::string localAddress(long long timeoutMs) {
    const std::string host = hostName();
    if (host.empty())
        return {};
    const auto address = lookUpHost(host, timeoutMs);
    return address ? dottedAddress(*address) : std::string();
}

}  // namespace quorvel
