#include "core/net/CReceiveThread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/net/FloodWatch.h"
#include "core/net/WireFormat.h"
#include "core/platform/FreeMemory.h"
#include "core/platform/Socket.h"
#include "core/settings/ProfileValues.h"

namespace quorvel {
namespace {

// Pause after a failed accept, so a lasting failure (no free descriptors) cannot spin.
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);
// Callers accepted in one round at most, so that reading goes on while many call.
constexpr int kCallersPerRound = 32;

constexpr const char* kBoxStart = "Critical Error during initializations!\r\n\r\n";
constexpr const char* kBoxEnd = "It's going to QuorvelMessenger not work!";

}  // namespace

std::string listenerStartFailureText(int error) {
    const char* reason = nullptr;
    switch (error) {
    case EAFNOSUPPORT:
        reason = "You possibly don't have TCP/IP protocol installed.\r\n";
        break;
    case EACCES:
    case EPERM:
        // No socket layer needs starting here; what comes closest is being refused the port
        // (a privileged port, or a security policy), which is what this box tells the user.
        reason = "QuorvelMessenger don't access to default port! Try to reinstall TCP/IP!\r\n";
        break;
    case ENETDOWN:
        reason = "A socket operation encountered a dead network.\r\n"
                 "This could indicate a serious failure of the network system\r\n"
                 "(i.e. the protocol stack that the Winsock DLL runs over),\r\n"
                 "the network interface, or the local network itself.\r\n";
        break;
    case EINPROGRESS:
        reason = "A blocking operation is currently executing.\r\n"
                 "Windows Sockets only allows a single\r\n"
                 "blocking operation to be outstanding per task\r\n";
        break;
    case EMFILE:
    case ENFILE:
        reason = "Too many open sockets.\r\n"
                 "Each implementation may have a maximum number\r\n"
                 "of socket handles available, either globally,\r\n"
                 "per process or per thread.r\n";
        break;
    case ENOBUFS:
    case ENOMEM:
        reason = "No buffer space available!\r\n";
        break;
    case EPROTONOSUPPORT:
        reason = "The requested protocol has not been configured into the system,\r\n"
                 "or no implementation for it exists\r\n";
        break;
    case EPROTOTYPE:
        reason = "Protocol wrong type for socket.\r\n";
        break;
    case ESOCKTNOSUPPORT:
        reason = "The support for the specified socket type does not exist in this address family.\r\n";
        break;
    default:
        return {};
    }
    return std::string(kBoxStart) + reason + kBoxEnd;
}

// ------------------------------------------------------------------------ ReceiveThreadControl

ReceiveThreadControl::ReceiveThreadControl() : m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ReceiveThreadControl::~ReceiveThreadControl() {
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void ReceiveThreadControl::requestStop() {
    m_bStop = true;
    const std::uint64_t one = 1;
    if (m_wakeFd >= 0)
        (void)!::write(m_wakeFd, &one, sizeof one);
}

bool ReceiveThreadControl::ended() const {
    std::lock_guard lock(m_mutex);
    return m_ended;
}

bool ReceiveThreadControl::waitForEnd(long long timeoutMs) const {
    std::unique_lock lock(m_mutex);
    const auto hasEnded = [this] { return m_ended; };
    if (timeoutMs < 0) {
        m_changed.wait(lock, hasEnded);
        return true;
    }
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), hasEnded);
}

int ReceiveThreadControl::port() const {
    std::lock_guard lock(m_mutex);
    return m_port;
}

void ReceiveThreadControl::setPort(int port) {
    std::lock_guard lock(m_mutex);
    m_port = port;
}

void ReceiveThreadControl::markEnded() {
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_port = 0;
    }
    m_changed.notify_all();
}

// ------------------------------------------------------------------------------ CReceiveThread

std::shared_ptr<ReceiveThreadControl> CReceiveThread::start(UiPort& ui, const Profile& profile, ReceiveLimits limits) {
    return start(ui, settings::TcpPort.read(profile), limits);
}

std::shared_ptr<ReceiveThreadControl> CReceiveThread::start(UiPort& ui, int port, ReceiveLimits limits) {
    auto* thread = new CReceiveThread(ui, port, limits);
    std::shared_ptr<ReceiveThreadControl> control = thread->m_control;
    thread->WorkerThread::start();
    return control;
}

CReceiveThread::CReceiveThread(UiPort& ui, int port, ReceiveLimits limits)
    : m_ui(ui),
      m_port(port),
      m_limits(limits),
      m_portText(std::to_string(port)),
      m_control(std::make_shared<ReceiveThreadControl>()) {}

// The connections served at once need descriptors; a desktop session often starts programs
// with a soft limit of 1024, below what the system allows.
static void raiseDescriptorLimit(int connections) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t wanted = static_cast<rlim_t>(connections) + 256;
    if (limit.rlim_cur >= wanted)
        return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

void CReceiveThread::run(std::stop_token stop) {
    // A stop request for every worker (WorkerThread::stopAll) ends the listener as its owner's would.
    const std::stop_callback stopListening(stop, [control = m_control] { control->requestStop(); });
    raiseDescriptorLimit(m_limits.maxConnections);
    int error = 0;
    Socket listener = Socket::listen(m_port, SOMAXCONN, &error);
    if (!listener.valid()) {
        reportStartFailure(error);
        m_control->markEnded();
        return;
    }
    ::fcntl(listener.fd(), F_SETFL, ::fcntl(listener.fd(), F_GETFL) | O_NONBLOCK);
    if (m_limits.deferAcceptSeconds > 0)
        ::setsockopt(listener.fd(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &m_limits.deferAcceptSeconds,
                     sizeof m_limits.deferAcceptSeconds);
    // With port 0 the system chose the port; the reports name the one really used.
    const int port = listener.localPort();
    m_portText = std::to_string(port);
    m_control->setPort(port);
    if (!m_control->stopRequested()) {
        m_ui.netReport(report::Listening, m_portText);
        serve(listener);
    }
    listener.close();
    m_control->markEnded();
}

std::string listenerNotStartedText(int port) {
    return "Port " + std::to_string(port) +
           " is not listening: the system refused a thread for it. Receiving is not possible!";
}

void CReceiveThread::notStarted() {
    m_ui.statusText(listenerNotStartedText(m_port));
    m_control->markEnded();
}

void CReceiveThread::reportStartFailure(int error) const {
    if (error == EADDRINUSE) {
        m_ui.netReport(report::PortBusy, m_portText);
        return;
    }
    const std::string text = listenerStartFailureText(error);
    if (!text.empty())
        m_ui.messageBox(text);
}

void CReceiveThread::serve(Socket& listener) {
    using Clock = ServedConnections::Clock;
    ServedConnections connections(m_limits);
    FloodWatch flood;
    std::vector<pollfd> fds;
    while (!m_control->stopRequested()) {
        auto now = Clock::now();
        fds.clear();
        fds.push_back(pollfd{m_control->wakeFd(), POLLIN, 0});
        // New callers are taken while there is room, or once a connection can give way.
        long long untilAccept = 0;
        if (now < m_acceptPausedUntil)
            untilAccept = std::chrono::ceil<std::chrono::milliseconds>(m_acceptPausedUntil - now).count();
        else if (connections.full())
            untilAccept = connections.msUntilGiveWay(now);
        const bool accepting = untilAccept == 0;
        fds.push_back(pollfd{listener.fd(), static_cast<short>(accepting ? POLLIN : 0), 0});
        connections.addPollFds(fds);

        long long wait = connections.msUntilNextTimeOut(now);
        if (!accepting && untilAccept > 0)
            wait = wait < 0 ? untilAccept : std::min(wait, untilAccept);
        if (::poll(fds.data(), fds.size(), wait < 0 ? -1 : static_cast<int>(std::min<long long>(wait, 1 << 30))) < 0 &&
            errno != EINTR) {
            // Nothing to wait on can fail here but for lack of memory; do not spin.
            std::this_thread::sleep_for(kAcceptRetry);
            continue;
        }
        if (m_control->stopRequested())
            break;
        now = Clock::now();
        if (fds[1].revents & POLLIN)
            acceptWaiting(listener, connections);
        for (EndedConnection& ended : connections.service(fds, 2, now)) {
            if (m_control->stopRequested())
                break;  // records still in hand are dropped unanswered
            answer(ended);
        }
        // The records of a flood are gone: what they took goes back to the system.
        if (flood.over(connections.heldBytes()))
            giveFreeMemoryBack();
    }
}

void CReceiveThread::acceptWaiting(const Socket& listener, ServedConnections& connections) {
    // Several callers a round, so that callers queued behind a crowd are reached soon; more
    // waiting make the next poll return at once. The listening socket does not block.
    for (int taken = 0; taken < kCallersPerRound; ++taken) {
        if (connections.full()) {
            // Many peers holding connections: the address holding the most gives way.
            if (connections.msUntilGiveWay(ServedConnections::Clock::now()) != 0)
                return;
            std::optional<EndedConnection> evicted = connections.giveWay(ServedConnections::Clock::now());
            if (evicted)
                answer(*evicted);
        }
        int error = 0;
        std::string peerAddress;
        Socket connection = listener.accept(-1, &error, &peerAddress);
        if (!connection.valid()) {
            // Out of descriptors or memory: try again a little later instead of spinning.
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)
                m_acceptPausedUntil = ServedConnections::Clock::now() + kAcceptRetry;
            return;
        }
        connections.add(std::move(connection), peerAddress, ServedConnections::Clock::now());
    }
}

void CReceiveThread::answer(EndedConnection& ended) {
    // A text cut off by the size limit is dropped unanswered, so its sender counts it as
    // not confirmed; so is one the user interface no longer takes.
    if (ended.cutOff)
        return;
    const std::size_t length = ended.text.size();
    if (length > 0 &&
        !m_ui.incomingMessage(IncomingMessage{std::move(ended.text), std::move(ended.peerAddress), {}}, ended.remote))
        return;
    const std::string ack = wire::acknowledgement(length);
    ::send(ended.socket.fd(), ack.data(), ack.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

}  // namespace quorvel
