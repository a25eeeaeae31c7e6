/*
 * Wraps IPv4 TCP sockets so that every wait goes through pollStoppable with a time-out, and every
 * failure comes back as an errno value through an optional pointer. connect resolves the host,
 * takes the look-up's time from the budget, then connects non-blocking and switches back to
 * blocking once connected, so later receive and sendAll calls rely on poll for their limits. The
 * descriptor's ownership moves with the Socket, and close or release leaves it at -1.
 */
#include "core/platform/Socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/platform/HostLookup.h"
#include "core/platform/LocalAddress.h"
#include "core/platform/StoppableWait.h"

namespace quorvel {
namespace {

// The error pointer may be null, for callers that do not want the code.
void setError(int* error, int value) {
    if (error)
        *error = value;
}

std::string dotted(const sockaddr_in& address) { return dottedAddress(address.sin_addr.s_addr); }

}  // namespace

// The old descriptor is closed before the other one is taken over, so assigning to an open Socket
// does not leak it; self-assignment does nothing.
Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = other.release();
    }
    return *this;
}

// Hands the descriptor over without closing it; the Socket then reads as invalid, and its
// destructor does nothing.
int Socket::release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void Socket::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

Socket Socket::listen(int port, int backlog, int* error, const std::string& bindAddress) {
    // SOCK_CLOEXEC keeps the descriptor from passing to programs this process starts.
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.valid()) {
        setError(error, errno);
        return {};
    }
    // Lets a restarted listener take its port back while old connections linger in
    // TIME_WAIT; a port that another program listens on still fails with EADDRINUSE.
    const int on = 1;
    ::setsockopt(s.m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // An empty bindAddress keeps INADDR_ANY. Text that is not a dotted IPv4 address fails with
    // EADDRNOTAVAIL rather than binding to every address.
    if (!bindAddress.empty() && ::inet_pton(AF_INET, bindAddress.c_str(), &address.sin_addr) != 1) {
        setError(error, EADDRNOTAVAIL);
        return {};
    }
    if (::bind(s.m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s.m_fd, backlog) != 0) {
        setError(error, errno);
        return {};
    }
    // Success clears *error, so a caller can test it alone.
    setError(error, 0);
    return s;
}

Socket Socket::connect(const std::string& host, int port, long long timeoutMs, int* error,
                       const std::string& bindAddress) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // The look-up gets the whole budget, and whatever it spends is taken from the connect wait
    // below. For example, timeoutMs 1000 and a 300 ms look-up leave 700 ms; a look-up longer than
    // the budget leaves 0.
    const std::optional<std::uint32_t> found = lookUpHost(host, timeoutMs);
    if (!found) {
        setError(error, EHOSTUNREACH);
        return {};
    }
    address.sin_addr.s_addr = *found;
    // A negative timeout means no limit and is passed on unchanged.
    if (timeoutMs >= 0) {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        timeoutMs = std::max(0LL, timeoutMs - spent);
    }
    // Non-blocking, so that connect returns EINPROGRESS at once and the wait can be bounded by
    // poll.
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s.valid()) {
        setError(error, errno);
        return {};
    }
    if (!bindAddress.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (::inet_pton(AF_INET, bindAddress.c_str(), &local.sin_addr) != 1 ||
            ::bind(s.m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            // When errno is 0, EADDRNOTAVAIL is reported instead, so the caller never sees success
            // on this path.
            setError(error, errno ? errno : EADDRNOTAVAIL);
            return {};
        }
    }
    if (::connect(s.m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS) {
            setError(error, errno);
            return {};
        }
        // Writability marks the end of the connection attempt, whether it worked or not; SO_ERROR
        // then tells which.
        const int ready = pollStoppable(s.m_fd, POLLOUT, timeoutMs);
        int soError = 0;
        socklen_t length = sizeof soError;
        if (ready <= 0) {
            // A result of 0 means the time ran out; a negative result reports errno.
            setError(error, ready == 0 ? ETIMEDOUT : errno);
            return {};
        }
        ::getsockopt(s.m_fd, SOL_SOCKET, SO_ERROR, &soError, &length);
        if (soError != 0) {
            setError(error, soError);
            return {};
        }
    }
    // Back to blocking: reads and writes wait through poll with their own time-outs.
    ::fcntl(s.m_fd, F_SETFL, ::fcntl(s.m_fd, F_GETFL) & ~O_NONBLOCK);
    setError(error, 0);
    return s;
}

Socket Socket::accept(long long timeoutMs, int* error, std::string* peerAddress) const {
    // Without a time limit the accept call itself waits, one system call per connection less.
    if (timeoutMs >= 0) {
        // A time-out gives ETIMEDOUT and an invalid Socket, without calling accept.
        const int ready = pollStoppable(m_fd, POLLIN, timeoutMs);
        if (ready <= 0) {
            setError(error, ready == 0 ? ETIMEDOUT : errno);
            return {};
        }
    }
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    int fd = -1;
    // accept4 is retried when a signal interrupts it, and sets SOCK_CLOEXEC on the new descriptor
    // in the same call.
    do
        fd = ::accept4(m_fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    setError(error, fd < 0 ? errno : 0);
    if (fd >= 0 && peerAddress)
        *peerAddress = dotted(peer);
    // On failure fd is -1, so the returned Socket is invalid.
    return Socket(fd);
}

long long Socket::receive(char* buffer, std::size_t size, long long timeoutMs, bool* timedOut) const {
    if (timedOut)
        *timedOut = false;
    // A result of 0 is a time-out and a negative one is an error; both return -1, but only the
    // time-out sets *timedOut.
    const int ready = pollStoppable(m_fd, POLLIN, timeoutMs);
    if (ready == 0 && timedOut)
        *timedOut = true;
    if (ready <= 0)
        return -1;
    for (;;) {
        // recv returns 0 when the peer closed, and that 0 is passed on as is.
        const ssize_t n = ::recv(m_fd, buffer, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

long long Socket::send(const char* data, std::size_t size) const {
    for (;;) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE.
        const ssize_t n = ::send(m_fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

std::size_t Socket::sendAll(const char* data, std::size_t size, long long timeoutMs, bool* timedOut) const {
    using Clock = std::chrono::steady_clock;
    // One deadline covers all the partial writes. With a negative timeoutMs it is computed but
    // unused, since the wait stays -1 below.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0LL, timeoutMs));
    if (timedOut)
        *timedOut = false;
    std::size_t written = 0;
    while (written < size) {
        // MSG_DONTWAIT never blocks, so a full send buffer gives EAGAIN and the wait happens in
        // the poll below with the time left.
        const ssize_t n = ::send(m_fd, data + written, size - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Any other error, or a zero-byte send, ends the loop with the count so far, which the
        // caller compares with size.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return written;
        // The time left is recomputed before each wait and is 0 once the deadline has passed.
        long long wait = -1;
        if (timeoutMs >= 0)
            wait = std::max(
                0LL, static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
        const int ready = pollStoppable(m_fd, POLLOUT, wait);
        if (ready == 0 && timedOut)
            *timedOut = true;
        if (ready <= 0)
            return written;
    }
    return written;
}

void Socket::shutdownBoth() const {
    // Guarded so that a closed Socket makes no call. Shutting down both directions wakes a thread
    // blocked on this socket elsewhere.
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

int Socket::localPort() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // Gives -1 when the descriptor has no local name, as with an invalid Socket.
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    return ntohs(address.sin_port);
}

std::string Socket::localAddress() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {};
    return dotted(address);
}

std::string Socket::peerAddress() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getpeername(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {};
    return dotted(address);
}

}  // namespace quorvel
