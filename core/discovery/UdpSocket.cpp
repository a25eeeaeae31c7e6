/*
 * Wraps a POSIX IPv4 datagram socket. open() sets the socket options and binds, sendTo() and
 * sendToNetwork() send without blocking, and receive() waits through pollStoppable before reading.
 * broadcastInterfaces() lists the interfaces that sendToNetwork() and the group join walk.
 */
#include "core/discovery/UdpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/discovery/Datagram.h"
#include "core/platform/LocalAddress.h"
#include "core/platform/StoppableWait.h"

namespace quorvel::discovery {
namespace {

std::optional<sockaddr_in> socketAddress(const std::string& address, int port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1)
        return std::nullopt;
    return to;
}

}  // namespace

UdpSocket::~UdpSocket() {
    if (m_fd >= 0)
        ::close(m_fd);
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }

// Closes the descriptor it holds before taking the other's; a self-move leaves it untouched.
UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

// error must point to an int: it is written on every path, and set to 0 on success.
UdpSocket UdpSocket::open(int port, int* error, const std::string& bindAddress, bool joinGroup) {
    UdpSocket s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!s.valid()) {
        *error = errno;
        return {};
    }
    const int on = 1;
    const int off = 0;
    ::setsockopt(s.m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(s.m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // Our own probes and announcements are not for us.
    ::setsockopt(s.m_fd, IPPROTO_IP, IP_MULTICAST_LOOP, &off, sizeof off);
    // A TTL of 1 keeps multicast datagrams on the local link.
    const int ttl = 1;
    ::setsockopt(s.m_fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    // A bindAddress that is not a dotted IPv4 address fails with EADDRNOTAVAIL before bind is
    // tried.
    const std::optional<sockaddr_in> local = socketAddress(bindAddress.empty() ? "0.0.0.0" : bindAddress, port);
    if (!local) {
        *error = EADDRNOTAVAIL;
        return {};
    }
    if (::bind(s.m_fd, reinterpret_cast<const sockaddr*>(&*local), sizeof *local) != 0) {
        *error = errno;
        return {};
    }
    if (joinGroup) {
        for (const NetworkInterface& interface : broadcastInterfaces()) {
            ip_mreq membership{};
            ::inet_pton(AF_INET, kMulticastGroup, &membership.imr_multiaddr);
            ::inet_pton(AF_INET, interface.address.c_str(), &membership.imr_interface);
            ::setsockopt(s.m_fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);
        }
    }
    *error = 0;
    return s;
}

// Returns the bound port, which after open with port 0 is the one the system chose; returns 0 when
// getsockname fails.
int UdpSocket::localPort() const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

bool UdpSocket::sendTo(const std::string& bytes, const Endpoint& to) const {
    const std::optional<sockaddr_in> address = socketAddress(to.address, to.port);
    if (!address || m_fd < 0)
        return false;
    // MSG_DONTWAIT never blocks and MSG_NOSIGNAL keeps a failed send from raising SIGPIPE; only a
    // send of the whole datagram counts as success.
    return ::sendto(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                    reinterpret_cast<const sockaddr*>(&*address),
                    sizeof *address) == static_cast<ssize_t>(bytes.size());
}

int UdpSocket::sendToNetwork(const std::string& bytes, int port) const {
    int sent = 0;
    for (const NetworkInterface& interface : broadcastInterfaces()) {
        // Each interface can add at most two successes: its broadcast send and its multicast send.
        sent += sendTo(bytes, {interface.broadcast, port}) ? 1 : 0;
        in_addr through{};
        ::inet_pton(AF_INET, interface.address.c_str(), &through);
        // IP_MULTICAST_IF picks the interface the group datagram leaves through, and it stays set
        // on the socket afterwards; when setting it fails, the multicast send for that interface
        // is skipped.
        if (::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_IF, &through, sizeof through) == 0)
            sent += sendTo(bytes, {kMulticastGroup, port}) ? 1 : 0;
    }
    return sent;
}

std::optional<Received> UdpSocket::receive(long long timeoutMs, std::size_t maxBytes) const {
    if (m_fd < 0 || pollStoppable(m_fd, POLLIN, timeoutMs) != 1)
        return std::nullopt;
    Received received;
    // One spare byte lets an oversized datagram show: with maxBytes 512, a 600-byte datagram is
    // cut to 513 bytes, which decode rejects for exceeding kMaxBytes.
    received.bytes.resize(maxBytes + 1);
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = ::recvfrom(m_fd, received.bytes.data(), received.bytes.size(), MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &length);
    // A datagram from a non-IPv4 sender is dropped as if none had come.
    if (n < 0 || from.sin_family != AF_INET)
        return std::nullopt;
    received.bytes.resize(static_cast<std::size_t>(n));
    // Kept in network byte order, as the callers pass it on.
    received.address = from.sin_addr.s_addr;
    received.port = ntohs(from.sin_port);
    return received;
}

std::vector<NetworkInterface> broadcastInterfaces() {
    std::vector<NetworkInterface> found;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return found;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const unsigned flags = entry->ifa_flags;
        // Skips interfaces that are down, loopback, unable to broadcast or without a broadcast
        // address; only the remaining ones get sendToNetwork traffic and the group join.
        if (!(flags & IFF_UP) || (flags & IFF_LOOPBACK) || !(flags & IFF_BROADCAST) || !entry->ifa_broadaddr)
            continue;
        const auto* own = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        const auto* broadcast = reinterpret_cast<const sockaddr_in*>(entry->ifa_broadaddr);
        found.push_back({dottedAddress(own->sin_addr.s_addr), dottedAddress(broadcast->sin_addr.s_addr)});
    }
    ::freeifaddrs(list);
    return found;
}

}  // namespace quorvel::discovery
