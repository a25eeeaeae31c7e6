#pragma once
// The listener: one worker thread that makes this copy reachable. It listens on all local
// addresses and serves many connections at once: each reads one record, has it decided
// (UiPort::incomingMessage), writes the acknowledgement when the record was taken, and closes. No peer can block the others:
// see ServedConnections for the limits. It reports through the UI port whether listening
// started.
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
//   statusText(text)                         the thread could not be started at all
//   incomingMessage(message, remote)         a record arrived; remote is true when the
//                                            connection's local and peer addresses differ.
//                                            Records go over in the order they end, one at
//                                            a time; one not taken is not acknowledged.
// The UiPort must outlive the listener (wait with waitForEnd or WorkerThread::waitForAll).
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "core/net/ServedConnections.h"
#include "core/platform/UiPort.h"
#include "core/platform/WorkerThread.h"

namespace quorvel {

class Profile;

// The owner's handle on one listener. Every call is thread-safe.
class ReceiveThreadControl {
public:
    ReceiveThreadControl();
    ~ReceiveThreadControl();
    ReceiveThreadControl(const ReceiveThreadControl&) = delete;
    ReceiveThreadControl& operator=(const ReceiveThreadControl&) = delete;

    // Ends the listener: connections being served are closed unanswered and the listening
    // socket is closed. Returns at once without touching the network; harmless when the
    // listener has already ended.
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

    bool stopRequested() const { return m_bStop.load(); }
    int wakeFd() const { return m_wakeFd; }  // readable once a stop is requested
    void setPort(int port);
    void markEnded();

    std::atomic<bool> m_bStop{false};
    const int m_wakeFd;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_ended = false;  // under m_mutex
    int m_port = 0;        // under m_mutex
};

class CReceiveThread final : public WorkerThread {
public:
    // Starts a listener on the profile's "TCP Port" (the default port when the value is not
    // a valid port number). The profile is read before this returns.
    static std::shared_ptr<ReceiveThreadControl> start(UiPort& ui, const Profile& profile, ReceiveLimits limits = {});
    // Starts a listener on port (0: any free port, see ReceiveThreadControl::port()).
    static std::shared_ptr<ReceiveThreadControl> start(UiPort& ui, int port, ReceiveLimits limits = {});

private:
    CReceiveThread(UiPort& ui, int port, ReceiveLimits limits);
    void run(std::stop_token stop) override;
    // No thread could be created: the status bar says so and the listener counts as ended.
    void notStarted() override;
    void reportStartFailure(int error) const;
    void serve(Socket& listener);
    // Accepts what the backlog holds, as long as there is room.
    void acceptWaiting(const Socket& listener, ServedConnections& connections);
    // Hands an ended connection's text over and acknowledges it.
    void answer(EndedConnection& ended);

    UiPort& m_ui;
    const int m_port;
    const ReceiveLimits m_limits;
    std::string m_portText;
    const std::shared_ptr<ReceiveThreadControl> m_control;
    ServedConnections::Clock::time_point m_acceptPausedUntil{};
};

// The status text when the system refused the listener its thread.
std::string listenerNotStartedText(int port);

// The message box for a failure (errno) to open the listening socket; empty when the failure
// shows no box (a busy port is reported as report::PortBusy instead).
std::string listenerStartFailureText(int error);

}  // namespace quorvel
