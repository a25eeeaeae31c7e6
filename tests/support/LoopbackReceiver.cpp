/*
 * Runs the fake receiver. The constructor opens a loopback listener and starts serve() on a thread
 * of its own; serve() polls the listener and every open connection, waiting at most 5 ms per
 * round. read() gathers each connection's bytes until the terminator or the sender's close, then
 * stores the text under the mutex so records() can copy it from the test's thread. answerDue()
 * answers each finished connection once its delay, hold and unanswered rules allow, then erases
 * it. The destructor sets the stop flag and joins, which the thread notices after at most one more
 * round.
 */
#include "support/LoopbackReceiver.h"

#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>
#include <utility>

#include "core/net/WireFormat.h"
#include "support/FreePort.h"

namespace quorvel::test {

ReceiverBehaviour ReceiverBehaviour::answeringAfter(std::chrono::milliseconds delay) {
    ReceiverBehaviour b;
    b.answerDelay = delay;
    return b;
}

ReceiverBehaviour ReceiverBehaviour::replying(std::optional<std::string> reply) {
    ReceiverBehaviour b;
    b.reply = std::move(reply);
    return b;
}

ReceiverBehaviour ReceiverBehaviour::replyingAfter(std::chrono::milliseconds delay, std::string reply) {
    ReceiverBehaviour b;
    b.answerDelay = delay;
    b.reply = std::move(reply);
    return b;
}

ReceiverBehaviour ReceiverBehaviour::holding() {
    ReceiverBehaviour b;
    b.hold = true;
    return b;
}

ReceiverBehaviour ReceiverBehaviour::notReading() {
    ReceiverBehaviour b;
    b.neverRead = true;
    return b;
}

// Record 3 gives unansweredFirst 2: the first two records read stay unanswered, and the third is
// the first answered.
ReceiverBehaviour ReceiverBehaviour::answeringFrom(int record) {
    ReceiverBehaviour b;
    b.unansweredFirst = record - 1;
    return b;
}

struct LoopbackReceiver::Connection {
    explicit Connection(Socket s) : socket(std::move(s)) {}
    Socket socket;
    std::string text;
    bool complete = false;
    bool unanswered = false;  // read, and left without an answer until the sender closes
    std::chrono::steady_clock::time_point answerAt;
};

LoopbackReceiver::LoopbackReceiver(ReceiverBehaviour behaviour) : m_behaviour(std::move(behaviour)) {
    int error = 0;
    // Port 0 lets the system choose. The backlog of 1024 lets many senders wait to be accepted at
    // once.
    m_listener = Socket::listen(0, 1024, &error, "127.0.0.1");
    if (!m_listener.valid()) {
        std::fprintf(stderr, "LoopbackReceiver: cannot listen on 127.0.0.1, errno %d\n", error);
        std::abort();
    }
    if (m_behaviour.neverRead) {
        // It is set on the listener so that accepted connections take it over, and a sender's
        // unread bytes fill the connection after little data.
        const int smallest = 1;  // the system rounds it up to its minimum
        ::setsockopt(m_listener.fd(), SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
    }
    m_thread = std::thread([this] { serve(); });
}

LoopbackReceiver::~LoopbackReceiver() {
    m_stop = true;
    m_thread.join();
}

std::vector<std::string> LoopbackReceiver::records() const {
    std::lock_guard lock(m_mutex);
    return m_records;
}

void LoopbackReceiver::serve() {
    std::vector<Connection> connections;
    while (!m_stop) {
        // The listener is always entry 0, and the connections follow in their order, so fds[i]
        // belongs to connections[i - 1].
        std::vector<pollfd> fds{{m_listener.fd(), POLLIN, 0}};
        for (const auto& c : connections)
            fds.push_back({c.socket.fd(), static_cast<short>(c.complete || m_behaviour.neverRead ? 0 : POLLIN), 0});
        ::poll(fds.data(), fds.size(), 5);
        for (std::size_t i = 1; i < fds.size(); ++i)
            if (fds[i].revents != 0)
                read(connections[i - 1]);
        if (fds[0].revents & POLLIN)
            for (Socket s = m_listener.accept(0); s.valid(); s = m_listener.accept(0))
                connections.emplace_back(std::move(s));
        // This runs every round, not only on events, so a delayed answer goes out within about one
        // poll wait of its due time.
        answerDue(connections);
    }
}

void LoopbackReceiver::read(Connection& c) {
    char piece[wire::kPieceSize];
    // One receive with no wait per event, so no single connection can stall the thread.
    const long long n = c.socket.receive(piece, sizeof piece, 0);
    if (n > 0)
        c.text.append(piece, static_cast<std::size_t>(n));
    // A close or an error also ends the record: whatever came so far is stored.
    if (n <= 0 || wire::hasTerminator(c.text)) {
        c.complete = true;
        c.answerAt = std::chrono::steady_clock::now() + m_behaviour.answerDelay;
        std::lock_guard lock(m_mutex);
        m_records.push_back(c.text);
        // After the push, the size is this record's place counted from 1 across all connections.
        // With unansweredFirst 2, records 1 and 2 stay unanswered; the default 0 leaves none
        // unanswered.
        c.unanswered = std::cmp_less_equal(m_records.size(), m_behaviour.unansweredFirst);
    }
}

void LoopbackReceiver::answerDue(std::vector<Connection>& connections) {
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(connections, [&](Connection& c) {
        if (!c.complete || (m_behaviour.hold && !m_released) || now < c.answerAt || c.unanswered)
            return false;
        // The default answer is the acknowledgement for the byte count read. An empty reply sends
        // nothing, yet it still counts as an answer and the connection is erased.
        const std::string reply = m_behaviour.reply.value_or(wire::acknowledgement(c.text.size()));
        c.socket.send(reply.data(), reply.size());
        ++m_answers;
        return true;
    });
}

// The port was free when probed, and the probe listener was not kept, so nothing listens there
// unless another process takes it.
int closedPort() { return testsupport::freeListeningPort(); }

}  // namespace quorvel::test
