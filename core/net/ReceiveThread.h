#pragma once
// The listener: one worker thread that makes this copy reachable. It listens on all local
// addresses, serves one connection at a time (read one record, hand it to the user
// interface, write the acknowledgement, close) and reports through the UI port whether
// listening started.
//
// Use:
//   auto listener = CReceiveThread::start(ui, profile);   // port from "TCP Port"
//   ...
//   listener->requestStop();                             // any thread, any time, repeatable
//   listener->waitForEnd(1000);                          // optional: before re-using the port
//
// The thread object deletes itself when it ends; its owner keeps only the shared
// ReceiveThreadControl, which stays valid for as long as anyone holds it.
//
// Reports through UiPort, all called on the listener thread:
//   netReport(report::Listening, port text)  listening started (text: the port in decimal)
//   netReport(report::PortBusy, port text)   the port is taken by another listener
//   messageBox(text)                         other start failures with a known meaning
//   incomingMessage(message, remote)         a record arrived; remote is true when the
//                                            connection's local and peer addresses differ
// The UiPort must outlive the listener (wait with waitForEnd or WorkerThread::waitForAll),
// and incomingMessage must not wait for a thread that may itself wait for the listener.
#include "platform/UiPort.h"
#include "platform/WorkerThread.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace quorvel {

class Profile;
class Socket;

struct ReceiveLimits {
    // An accepted connection that sends nothing for this long is closed; what arrived until
    // then is handled like a text whose peer closed early. Keeps one idle peer from
    // blocking everyone else.
    long long idleTimeoutMs = 10'000;
    // A connection that delivers this many bytes without a terminator is closed without
    // handing anything over and without acknowledgement. Keeps memory bounded.
    std::size_t maxTextBytes = 1 << 20;
    // A connection is served this long at most, so a peer that trickles a byte now and then
    // cannot hold the listener either; what arrived by then is handled as after an idle
    // time-out. A record of the largest size crosses even a slow LAN far sooner.
    long long connectionTimeoutMs = 60'000;
};

// The owner's handle on one listener. Every call is thread-safe.
class ReceiveThreadControl {
public:
    // Ends the listener: sets the stop flag, wakes the waiting accept by a connection to
    // 127.0.0.1 at the listening port and shuts down a connection being served, so a silent
    // peer cannot hold it. Returns at once; harmless when the listener has already ended.
    void requestStop();
    // Whether the listener has ended (after a stop or a start failure). Once true, its
    // listening socket is closed and the port is free.
    bool ended() const;
    // Waits at most timeoutMs (negative: no limit) for the end. True when it has ended.
    bool waitForEnd(long long timeoutMs) const;
    // The port being listened on; 0 while starting and after the end.
    int port() const;

private:
    friend class CReceiveThread;

    // Called by the listener thread.
    bool registerListener(int fd, int port);  // false when a stop was already requested
    bool registerConnection(int fd);          // false when a stop was already requested
    void unregisterConnection();
    void unregisterListener();
    void markEnded();
    // Waits at most timeoutMs unless a stop is requested meanwhile.
    void pause(long long timeoutMs);

    std::atomic<bool> m_bStop{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    // Under m_mutex: the sockets requestStop may shut down are registered here and
    // unregistered before they are closed, so it never touches a descriptor that was reused.
    bool m_bEnded = false;
    int m_nPort = 0;
    int m_listenerFd = -1;
    int m_connectionFd = -1;
};

class CReceiveThread final : public WorkerThread {
public:
    // Starts a listener on the profile's "TCP Port" (the default port when the value is not
    // a valid port number). The profile is read before this returns.
    static std::shared_ptr<ReceiveThreadControl> start(UiPort& ui, const Profile& profile,
                                                       ReceiveLimits limits = {});
    // Starts a listener on port (0: any free port, see ReceiveThreadControl::port()).
    static std::shared_ptr<ReceiveThreadControl> start(UiPort& ui, int port, ReceiveLimits limits = {});

private:
    CReceiveThread(UiPort& ui, int port, ReceiveLimits limits);
    void run() override;
    void reportStartFailure(int error) const;
    void serve(Socket& connection, std::string peerAddress);
    // Reads one text by the record's read rule; false when it was cut off by the size limit.
    bool readText(const Socket& connection, std::string& text) const;

    UiPort& m_ui;
    const int m_nPort;
    const ReceiveLimits m_limits;
    std::string m_strPortText;
    const std::shared_ptr<ReceiveThreadControl> m_control;
};

// The message box for a failure (errno) to open the listening socket; empty when the failure
// shows no box (a busy port is reported as report::PortBusy instead).
std::string listenerStartFailureText(int error);

}  // namespace quorvel
