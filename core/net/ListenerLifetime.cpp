#include "core/net/ListenerLifetime.h"

#include <utility>

namespace quorvel {

ListenerLifetime::ListenerLifetime(Starter starter) : m_starter(std::move(starter)) {}

ListenerLifetime::~ListenerLifetime() { stopListener(); }

void ListenerLifetime::start() {
    if (m_ended)
        return;
    replaceListener();
    m_running = true;
}

void ListenerLifetime::stopListener() {
    if (m_listener)
        m_listener->requestStop();
    m_listener.reset();
}

void ListenerLifetime::suspend() {
    stopListener();
    m_running = false;
}

void ListenerLifetime::resume() { start(); }

void ListenerLifetime::end() {
    m_ended = true;
    suspend();
}

void ListenerLifetime::portChanged(int before, int now) {
    if (m_running && before != now)
        replaceListener();
}

bool ListenerLifetime::dropEnded() {
    if (!m_listener || !m_listener->ended())
        return false;
    m_listener.reset();
    return true;
}

// The old listener is asked to stop first: it frees its port on its own thread while the new
// one starts.
void ListenerLifetime::replaceListener() {
    stopListener();
    if (m_starter)
        m_listener = m_starter();
}

}  // namespace quorvel
