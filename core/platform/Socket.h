#pragma once
// Blocking IPv4 TCP sockets with explicit time-outs. A Socket is a move-only handle that
// closes itself; errors are returned as values (errno codes), never thrown. One Socket is
// used by one thread at a time, except shutdownBoth(), which any thread may call to wake
// a thread blocked on the same socket. On a worker's thread every wait also ends, as a
// failure, once the worker is asked to stop (StoppableWait.h).
#include <cstddef>
#include <string>

namespace quorvel {

class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket() { close(); }
    Socket(Socket&& other) noexcept : m_fd(other.release()) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool valid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    int release();
    void close();

    // A listening socket on all local addresses (or on bindAddress) at port (0: any free
    // port). Fails with the errno of socket(), bind() or listen() in *error.
    static Socket listen(int port, int backlog, int* error, const std::string& bindAddress = {});
    // Connects to host (dotted address or host name) at port, waiting at most timeoutMs
    // (negative: no limit) for the name look-up and the connection together. bindAddress,
    // when given, is the local address to connect from.
    static Socket connect(const std::string& host, int port, long long timeoutMs, int* error,
                          const std::string& bindAddress = {});

    // Waits at most timeoutMs for a connection (negative: no limit). Invalid on time-out or error.
    // peerAddress, when given, receives the peer's dotted IPv4 address.
    Socket accept(long long timeoutMs, int* error = nullptr, std::string* peerAddress = nullptr) const;
    // Reads at most size bytes, waiting at most timeoutMs. Returns the count, 0 when the
    // peer closed, -1 on error or time-out (*timedOut tells which).
    long long receive(char* buffer, std::size_t size, long long timeoutMs, bool* timedOut = nullptr) const;
    // One send call; returns what the system returned (-1 on error). Never raises SIGPIPE.
    long long send(const char* data, std::size_t size) const;
    // Writes all of data, continuing partial writes, waiting at most timeoutMs in all for
    // the peer to take it. Returns the count written: size when complete, less after a
    // time-out (*timedOut set) or an error. Never raises SIGPIPE.
    std::size_t sendAll(const char* data, std::size_t size, long long timeoutMs, bool* timedOut = nullptr) const;
    void shutdownBoth() const;

    int localPort() const;
    std::string localAddress() const;  // dotted IPv4, empty on error
    std::string peerAddress() const;

private:
    int m_fd = -1;
};

}  // namespace quorvel
