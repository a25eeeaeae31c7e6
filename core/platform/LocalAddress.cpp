/*
 * Lists this machine's interface addresses through getifaddrs, turns each IPv4 or IPv6 socket
 * address into text, and picks from them the ones worth showing a user. interfaceAddresses() reads
 * the system's list. shownAddresses() filters that list through collect() in two passes: first it
 * drops loopback and IPv6 link-local entries, and only if that leaves nothing does it take the
 * loopback ones instead. localAddresses() chains the two and joins the result. The filters work on
 * the text forms alone, so shownAddresses() can be fed any list, not only the system's.
 */
#include "core/platform/LocalAddress.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace quorvel {
namespace {

bool isLoopbackAddress(const InterfaceAddress& entry) {
    // Compares text: any IPv4 address starting with "127." counts, while IPv6 counts only as the
    // exact text "::1", which is how inet_ntop writes that address.
    return entry.ipv6 ? entry.address == "::1" : entry.address.rfind("127.", 0) == 0;
}

bool isLinkLocal(const InterfaceAddress& entry) {
    if (!entry.ipv6)
        return false;
    in6_addr address{};
    // The text is parsed back to bytes because the link-local test works on the address itself,
    // not on its spelling.
    return ::inet_pton(AF_INET6, entry.address.c_str(), &address) == 1 && IN6_IS_ADDR_LINKLOCAL(&address);
}

// The addresses of the entries that pass, IPv4 first, each once.
template <typename Pass>
std::vector<std::string> collect(const std::vector<InterfaceAddress>& interfaces, Pass pass) {
    std::vector<std::string> shown;
    for (const bool ipv6 : {false, true}) {
        for (const InterfaceAddress& entry : interfaces) {
            // Entries that are down never pass. The duplicate check compares address text, so an
            // address listed under two interfaces appears once, at its first place.
            if (entry.ipv6 == ipv6 && entry.up && pass(entry) &&
                std::find(shown.begin(), shown.end(), entry.address) == shown.end())
                shown.push_back(entry.address);
        }
    }
    return shown;
}

}  // namespace

std::string dottedAddress(std::uint32_t networkOrder) {
    // Written by hand: the listener names every caller this way, and the system's
    // inet_ntop goes through sprintf. At most 15 characters, so the text allocates nothing.
    unsigned char bytes[4];
    std::memcpy(bytes, &networkOrder, sizeof bytes);
    char text[16];
    char* end = text;
    for (const unsigned char byte : bytes) {
        if (end != text)
            *end++ = '.';
        // Leading zeros are dropped: 205 writes '2', then 205 / 10 % 10 gives '0', then '5'; 7
        // writes only '7'.
        if (byte >= 100)
            *end++ = static_cast<char>('0' + byte / 100);
        if (byte >= 10)
            *end++ = static_cast<char>('0' + byte / 10 % 10);
        *end++ = static_cast<char>('0' + byte % 10);
    }
    return std::string(text, end);
}

std::vector<InterfaceAddress> interfaceAddresses() {
    std::vector<InterfaceAddress> result;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return result;
    for (const ifaddrs* item = list; item; item = item->ifa_next) {
        // Entries without an address, and those of other families, are skipped.
        if (!item->ifa_addr || (item->ifa_addr->sa_family != AF_INET && item->ifa_addr->sa_family != AF_INET6))
            continue;
        InterfaceAddress entry;
        entry.interface = item->ifa_name ? item->ifa_name : "";
        entry.up = (item->ifa_flags & IFF_UP) != 0;
        entry.loopback = (item->ifa_flags & IFF_LOOPBACK) != 0;
        char text[INET6_ADDRSTRLEN] = {};
        if (item->ifa_addr->sa_family == AF_INET) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(item->ifa_addr);
            entry.address = dottedAddress(address->sin_addr.s_addr);
        } else {
            const auto* address = reinterpret_cast<const sockaddr_in6*>(item->ifa_addr);
            // An IPv6 address that cannot be written as text is left out rather than listed with
            // an empty address.
            if (!::inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text))
                continue;
            entry.ipv6 = true;
            entry.address = text;
        }
        result.push_back(std::move(entry));
    }
    ::freeifaddrs(list);
    return result;
}

std::vector<std::string> shownAddresses(const std::vector<InterfaceAddress>& interfaces) {
    const auto loopback = [](const InterfaceAddress& entry) { return entry.loopback || isLoopbackAddress(entry); };
    std::vector<std::string> shown =
        collect(interfaces, [&](const InterfaceAddress& entry) { return !loopback(entry) && !isLinkLocal(entry); });
    if (shown.empty())
        shown = collect(interfaces, loopback);
    return shown;
}

std::string localAddresses() {
    std::string joined;
    for (const std::string& address : shownAddresses(interfaceAddresses()))
        joined += (joined.empty() ? "" : ", ") + address;
    return joined;
}

}  // namespace quorvel
