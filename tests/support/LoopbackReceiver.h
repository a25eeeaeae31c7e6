#pragma once
// Plays another copy of the program on 127.0.0.1: it reads each record up to its
// terminator and answers with the byte count, as a receiver does, or as told otherwise
// (later, wrongly, not at all, not even reading). Serves many connections at once from a
// thread of its own, so it needs no event loop of the test's.
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/Socket.h"

namespace quorvel::test {

struct ReceiverBehaviour {
    std::chrono::milliseconds answerDelay{0};
    std::optional<std::string> reply;  // instead of the byte count; "" closes without answer
    bool hold = false;                 // answers only after release()
    bool neverRead = false;            // accepts, then reads nothing, with a small receive buffer
    int unansweredFirst = 0;           // the first this many records read are never answered

    static ReceiverBehaviour answeringAfter(std::chrono::milliseconds delay);
    static ReceiverBehaviour replying(std::optional<std::string> reply);
    static ReceiverBehaviour replyingAfter(std::chrono::milliseconds delay, std::string reply);
    static ReceiverBehaviour holding();
    static ReceiverBehaviour notReading();
    static ReceiverBehaviour answeringFrom(int record);  // 1 for the first
};

class LoopbackReceiver {
public:
    explicit LoopbackReceiver(ReceiverBehaviour behaviour = {});
    ~LoopbackReceiver();
    LoopbackReceiver(const LoopbackReceiver&) = delete;
    LoopbackReceiver& operator=(const LoopbackReceiver&) = delete;

    int port() const { return m_listener.localPort(); }
    // The receiver as an address with its port, e.g. "127.0.0.1:40123".
    std::string address() const { return "127.0.0.1:" + std::to_string(port()); }
    // Held answers go out now.
    void release() { m_released = true; }
    // Every record read to its end (or to the sender's close), in the order they came.
    std::vector<std::string> records() const;
    // How many answers went out (a closing without one counts too).
    int answers() const { return m_answers.load(); }

private:
    struct Connection;
    void serve();
    void read(Connection& connection);
    void answerDue(std::vector<Connection>& connections);

    const ReceiverBehaviour m_behaviour;
    Socket m_listener;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_released{false};
    std::atomic<int> m_answers{0};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_records;
};

// A port on 127.0.0.1 that nobody listens on: connections to it are refused at once.
int closedPort();

}  // namespace quorvel::test
