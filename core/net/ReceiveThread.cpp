/*
 * Runs the listener thread and the handle its owner uses to stop it. CReceiveThread::start creates
 * a self-deleting thread object and hands back its shared ReceiveThreadControl. run opens the
 * listening socket and registers it with the control. It then accepts connections one at a time,
 * and serve reads each text within ReceiveLimits, passes it to the UI port and writes the
 * acknowledgement. requestStop, called from any thread, sets the stop flag and shuts down whatever
 * socket is registered under the mutex, or connects to the port to wake accept. pause and
 * waitForEnd block on the shared condition variable.
 */
#include "net/ReceiveThread.h"

#include "net/WireFormat.h"
#include "platform/ProfileValues.h"
#include "platform/Socket.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace quorvel {
namespace {

constexpr const char* kWakeUpAddress = "127.0.0.1";
// How long a stop request waits for its wake-up connection before it shuts the listening
// socket down instead (a full backlog drops the connection attempt).
constexpr long long kWakeUpConnectMs = 500;
// Pause after a failed accept, so a lasting failure (no free descriptors) cannot spin.
constexpr long long kAcceptRetryMs = 100;

constexpr const char* kBoxStart = "Critical Error during initializations!\r\n\r\n";
constexpr const char* kBoxEnd = "It's going to QuorvelMessenger not work!";

}  // namespace

// Only the errors listed get a box; every other value, EADDRINUSE included, returns an empty
// string, and the caller then shows nothing.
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
    // The box is the fixed opening, one reason and the fixed closing line.
    return std::string(kBoxStart) + reason + kBoxEnd;
}

// ------------------------------------------------------------------------ ReceiveThreadControl

void ReceiveThreadControl::requestStop() {
    // The flag is set before the lock is taken. Either the listener registered first, so its port
    // is read below and it gets woken, or registerListener runs later, sees the flag and returns
    // false.
    m_bStop = true;
    int port = 0;
    {
        std::lock_guard lock(m_mutex);
        // Once ended, the sockets are closed, so there is nothing to shut down or wake.
        if (m_bEnded)
            return;
        // Shutting down the connection being served makes its pending receive return at once, so
        // readText ends and the text is dropped unanswered.
        if (m_connectionFd >= 0)
            ::shutdown(m_connectionFd, SHUT_RDWR);
        port = m_nPort;
    }
    // Wakes a pause() after a failed accept and any waitForEnd caller.
    m_changed.notify_all();
    if (port <= 0)
        return;  // still starting: the listener sees the flag before it accepts

    int error = 0;
    // The loopback connection makes the blocking accept return; run sees the flag, shuts that
    // connection down and leaves its loop.
    Socket wakeUp = Socket::connect(kWakeUpAddress, port, kWakeUpConnectMs, &error);
    if (wakeUp.valid()) {
        wakeUp.shutdownBoth();
        return;
    }
    // The wake-up connection failed, for example within kWakeUpConnectMs on a full backlog, so the
    // listening socket is shut down instead and accept fails. The lock makes sure the descriptor
    // is still the registered one.
    std::lock_guard lock(m_mutex);
    if (m_listenerFd >= 0)
        ::shutdown(m_listenerFd, SHUT_RDWR);
}

bool ReceiveThreadControl::ended() const {
    std::lock_guard lock(m_mutex);
    return m_bEnded;
}

bool ReceiveThreadControl::waitForEnd(long long timeoutMs) const {
    std::unique_lock lock(m_mutex);
    const auto hasEnded = [this] { return m_bEnded; };
    if (timeoutMs < 0) {
        m_changed.wait(lock, hasEnded);
        return true;
    }
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), hasEnded);
}

int ReceiveThreadControl::port() const {
    std::lock_guard lock(m_mutex);
    return m_nPort;
}

// A false result stops the Listening report, and the accept loop is never entered.
bool ReceiveThreadControl::registerListener(int fd, int port) {
    std::lock_guard lock(m_mutex);
    m_listenerFd = fd;
    m_nPort = port;
    return !m_bStop;
}

bool ReceiveThreadControl::registerConnection(int fd) {
    std::lock_guard lock(m_mutex);
    m_connectionFd = fd;
    return !m_bStop;
}

void ReceiveThreadControl::unregisterConnection() {
    std::lock_guard lock(m_mutex);
    m_connectionFd = -1;
}

void ReceiveThreadControl::unregisterListener() {
    std::lock_guard lock(m_mutex);
    m_listenerFd = -1;
    m_nPort = 0;
}

void ReceiveThreadControl::markEnded() {
    {
        std::lock_guard lock(m_mutex);
        m_bEnded = true;
    }
    m_changed.notify_all();
}

// Returns early once a stop is requested, so a failing accept does not delay the end by a full
// pause.
void ReceiveThreadControl::pause(long long timeoutMs) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_bStop.load(); });
}

// ------------------------------------------------------------------------------ CReceiveThread

std::shared_ptr<ReceiveThreadControl> CReceiveThread::start(UiPort& ui, const Profile& profile,
                                                            ReceiveLimits limits) {
    // Values outside 1..65535, 0 included, fall back to the default; only the int overload can ask
    // for any free port.
    int port = settings::TcpPort.read(profile);
    if (port < 1 || port > 65535)
        port = settings::TcpPort.defaultValue;
    return start(ui, port, limits);
}

std::shared_ptr<ReceiveThreadControl> CReceiveThread::start(UiPort& ui, int port, ReceiveLimits limits) {
    auto* thread = new CReceiveThread(ui, port, limits);
    // The control is copied before the thread starts, because a thread that ends quickly deletes
    // itself and thread->m_control could no longer be read.
    std::shared_ptr<ReceiveThreadControl> control = thread->m_control;
    thread->WorkerThread::start();
    return control;
}

CReceiveThread::CReceiveThread(UiPort& ui, int port, ReceiveLimits limits)
    : m_ui(ui),
      m_nPort(port),
      m_limits(limits),
      m_strPortText(std::to_string(port)),
      m_control(std::make_shared<ReceiveThreadControl>()) {}

void CReceiveThread::run() {
    int error = 0;
    Socket listener = Socket::listen(m_nPort, SOMAXCONN, &error);
    // On a start failure the port stays 0 and ended() becomes true, so waiters wake.
    if (!listener.valid()) {
        reportStartFailure(error);
        m_control->markEnded();
        return;
    }
    // With port 0 the system chose the port; the reports name the one really used.
    const int port = listener.localPort();
    m_strPortText = std::to_string(port);
    if (m_control->registerListener(listener.fd(), port))
        m_ui.netReport(report::Listening, m_strPortText);

    while (!m_control->m_bStop) {
        std::string peerAddress;
        Socket connection = listener.accept(-1, nullptr, &peerAddress);
        // A failed accept, including one caused by requestStop shutting the socket down, pauses
        // and then rechecks the flag.
        if (!connection.valid()) {
            m_control->pause(kAcceptRetryMs);
            continue;
        }
        // A connection accepted after a stop, such as the wake-up connection, is closed unserved.
        if (m_control->m_bStop) {
            connection.shutdownBoth();
            break;
        }
        serve(connection, std::move(peerAddress));
    }

    // Unregistered before closing, so requestStop cannot shut down a descriptor number the system
    // has already reused.
    m_control->unregisterListener();
    listener.close();
    m_control->markEnded();
}

void CReceiveThread::reportStartFailure(int error) const {
    if (error == EADDRINUSE) {
        m_ui.netReport(report::PortBusy, m_strPortText);
        return;
    }
    const std::string text = listenerStartFailureText(error);
    if (!text.empty())
        m_ui.messageBox(text);
}

void CReceiveThread::serve(Socket& connection, std::string peerAddress) {
    // The destructor clears the registration on every return path, before run's loop destroys the
    // connection socket.
    struct Registration {
        ReceiveThreadControl& control;
        ~Registration() { control.unregisterConnection(); }
    };
    const Registration registration{*m_control};
    if (!m_control->registerConnection(connection.fd()))
        return;

    IncomingMessage message;
    message.peerAddress = std::move(peerAddress);
    // A connection from one of this machine's own addresses to the same address, loopback for
    // example, counts as local.
    const bool remote = connection.localAddress() != message.peerAddress;
    // A text cut off by the size limit or by a stop request is dropped unanswered, so its
    // sender counts it as not confirmed.
    if (!readText(connection, message.text) || m_control->m_bStop)
        return;
    // An empty text is not handed over but is still acknowledged.
    if (!message.text.empty())
        m_ui.incomingMessage(message, remote);
    // The acknowledgement carries the length of the text kept, so bytes cut off after a NUL are
    // not counted in it.
    const std::string ack = wire::acknowledgement(message.text.size());
    connection.send(ack.data(), ack.size());
}

bool CReceiveThread::readText(const Socket& connection, std::string& text) const {
    char piece[wire::kPieceSize];
    std::size_t received = 0;  // counts every byte, NULs too, so the limit holds for any input
    // One deadline per connection: a peer sending a byte just before each idle time-out is still
    // cut off at connectionTimeoutMs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_limits.connectionTimeoutMs);
    for (;;) {
        // Room never exceeds what is left under the limit. For example, with maxTextBytes 1 MiB
        // and exactly 1 MiB received without a terminator, room is 0 and the text is rejected.
        const std::size_t room = std::min(wire::kPieceSize, m_limits.maxTextBytes - received);
        if (room == 0)
            return false;
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return true;  // served long enough: what arrived is the text
        // Waits the shorter of the idle time-out and the time left; with 10,000 ms idle but 3,000
        // ms left, it waits 3,000 ms.
        const long long n = connection.receive(piece, room, std::min(m_limits.idleTimeoutMs, left));
        if (n <= 0)
            return true;  // closed, failed or silent too long: what arrived is the text
        received += static_cast<std::size_t>(n);
        // A NUL byte ends what is taken from its piece.
        text.append(piece, ::strnlen(piece, static_cast<std::size_t>(n)));
        // Checked on the whole text so far, so a terminator split across two pieces is still
        // found.
        if (wire::hasTerminator(text))
            return true;
    }
}

}  // namespace quorvel
