/*
 * Answers whether a peer address may be this machine's. It reads the interface list again only
 * when an address is not found and the last read is older than kRefresh.
 */
#include "core/platform/OwnAddresses.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>

#include "core/platform/LocalAddress.h"

namespace quorvel {

bool OwnAddresses::mayBeOwn(const std::string& address, Clock::time_point now) {
    in_addr parsed{};
    // Text that is no dotted IPv4 address gets true, so it is never taken for another machine.
    if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1)
        return true;
    if ((ntohl(parsed.s_addr) >> 24) == 127)
        return true;
    const auto known = [&] { return std::find(m_addresses.begin(), m_addresses.end(), address) != m_addresses.end(); };
    if (known())
        return true;
    // Example: after a read at 0 ms, a question at 400 ms gets false without reading; at 1500 ms,
    // or with a now earlier than the last read, the list is read again.
    if (m_readAt && now - *m_readAt < kRefresh && now >= *m_readAt)
        return false;
    refresh(now);
    return known();
}

void OwnAddresses::refresh(Clock::time_point now) {
    // Every IPv4 entry is kept, whether or not its interface is up.
    m_readAt = now;
    m_addresses.clear();
    for (InterfaceAddress& entry : interfaceAddresses())
        if (!entry.ipv6)
            m_addresses.push_back(std::move(entry.address));
}

}  // namespace quorvel
