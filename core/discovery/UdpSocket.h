#pragma once
// A UDP socket for the discovery datagrams: bound to a port on all local addresses (or one),
// allowed to broadcast, and a member of the discovery multicast group on every interface that
// is up. A move-only handle that closes itself; errors are returned as values. One thread
// uses it at a time. On a worker's thread a wait also ends once the worker is asked to stop.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::discovery {

struct Endpoint {
    std::string address;  // dotted IPv4
    int port = 0;
    bool operator==(const Endpoint&) const = default;
};

struct Received {
    std::string bytes;
    std::uint32_t address = 0;  // network byte order
    int port = 0;
};

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // A socket on port (0: any free one) of bindAddress (empty: all local addresses). It
    // shares the port with other sockets that set SO_REUSEADDR, so two copies on one machine
    // both hear broadcasts. joinGroup: join the multicast group on every IPv4 interface.
    static UdpSocket open(int port, int* error, const std::string& bindAddress = {}, bool joinGroup = true);

    bool valid() const { return m_fd >= 0; }
    int localPort() const;

    // Sends bytes to one address; false on error.
    bool sendTo(const std::string& bytes, const Endpoint& to) const;
    // Sends bytes to the broadcast address of every IPv4 interface that is up and not
    // loopback and to the multicast group through each; returns how many sends succeeded.
    int sendToNetwork(const std::string& bytes, int port) const;
    // Waits at most timeoutMs for one datagram; one larger than maxBytes is read and
    // returned cut to maxBytes + 1 bytes, so the reader can tell and drop it.
    std::optional<Received> receive(long long timeoutMs, std::size_t maxBytes) const;

private:
    explicit UdpSocket(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

// The broadcast address of every IPv4 interface that is up, not loopback and can broadcast,
// each with the interface's own address.
struct NetworkInterface {
    std::string address;
    std::string broadcast;
};
std::vector<NetworkInterface> broadcastInterfaces();

}  // namespace quorvel::discovery
