#pragma once
// The listener's lifetime as the program runs: background work starts one listener, a
// suspend ends it, a resume starts a fresh one, a new port setting takes a new listener, and
// the end of the program ends it for good. Nothing here waits on the network: a stop is only
// requested (ReceiveThreadControl::requestStop), the listener ends on its own thread.
//
// Use:
//   ListenerLifetime lifetime([&] { return CReceiveThread::start(ui, profile); });
//   lifetime.start();            // the window is ready
//   lifetime.suspend();          // the system goes to sleep
//   lifetime.resume();           // and wakes up
//   lifetime.portChanged(7777, 7778);
//   lifetime.end();              // the program ends; start and resume do nothing from now on
#include <functional>
#include <memory>

#include "core/net/CReceiveThread.h"

namespace quorvel {

class ListenerLifetime {
public:
    // Starts a listener and hands back its control (null when none could be made).
    using Starter = std::function<std::shared_ptr<ReceiveThreadControl>()>;

    explicit ListenerLifetime(Starter starter);
    // Ends the current listener, without waiting for it.
    ~ListenerLifetime();
    ListenerLifetime(const ListenerLifetime&) = delete;
    ListenerLifetime& operator=(const ListenerLifetime&) = delete;

    // How the next listener is started.
    void setStarter(Starter starter) { m_starter = std::move(starter); }

    // Background work begins: a new listener replaces the current one.
    void start();
    // Ends the current listener, if any; the work counts as running still.
    void stopListener();
    // The system goes to sleep: the listener ends and the work pauses.
    void suspend();
    // The system woke up: like start(), unless the program has ended.
    void resume();
    // The program ends: the listener ends, and nothing starts one again.
    void end();
    // The port setting went from before to now: while the work runs, a listener on the new
    // port replaces the old one, also where the old one ended by itself (its port was busy).
    void portChanged(int before, int now);
    // A listener that ended by itself (its port was busy, no thread) is of no further use:
    // true when one was dropped.
    bool dropEnded();

    // Whether background work runs: started, and neither suspended nor ended.
    bool isRunning() const { return m_running; }
    bool hasEnded() const { return m_ended; }
    std::shared_ptr<ReceiveThreadControl> listener() const { return m_listener; }

private:
    void replaceListener();

    Starter m_starter;
    std::shared_ptr<ReceiveThreadControl> m_listener;
    bool m_running = false;
    bool m_ended = false;
};

}  // namespace quorvel
