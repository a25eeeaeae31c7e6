// Throughput of the listener in messages per second over real loopback TCP connections: each
// message is one connection (connect, record in 256-byte pieces, acknowledgement, close).
// The same load runs against a minimal reference receiver (accept, read to the terminator,
// acknowledge, close); the goal is that the listener reaches at least 90% of it, both with
// one sender at a time and with 4 concurrent senders.
//
//   listener_bench [milliseconds per slice, default 50]
#include "net/ReceiveThread.h"
#include "net/WireFormat.h"
#include "platform/Socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace quorvel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kGoal = 0.90;
// The machine's load changes from moment to moment; short slices that alternate between
// the two receivers (each going first in every other pair) let both see the same load.
// The ratio of each pair compares two neighbouring slices; the median of those ratios
// decides, since a burst of foreign load spoils single pairs, not the median.
constexpr int kSlicePairs = 100;

class CountingUi : public UiPort {
public:
    bool incomingMessage(const IncomingMessage&, bool) override {
        m_received.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    void netReport(int, const std::string&) override {}
    void statusText(const std::string&) override {}
    void messageBox(const std::string&) override {}

private:
    std::atomic<long> m_received{0};
};

// The least a receiver must do, on plain blocking system calls.
class ReferenceReceiver {
public:
    ReferenceReceiver() : m_listener(Socket::listen(0, SOMAXCONN, nullptr)), m_thread([this] { serve(); }) {}
    ~ReferenceReceiver() {
        m_stop = true;
        Socket::connect("127.0.0.1", port(), 1000, nullptr);
        m_thread.join();
    }
    int port() const { return m_listener.localPort(); }

private:
    void serve() {
        std::string text;
        char piece[wire::kPieceSize];
        while (!m_stop) {
            const int fd = ::accept(m_listener.fd(), nullptr, nullptr);
            if (fd < 0)
                continue;
            text.clear();
            for (;;) {
                const ssize_t n = ::recv(fd, piece, sizeof piece, 0);
                if (n <= 0)
                    break;
                text.append(piece, static_cast<std::size_t>(n));
                if (wire::hasTerminator(text))
                    break;
            }
            const std::string ack = std::to_string(text.size());
            ::send(fd, ack.data(), ack.size(), MSG_NOSIGNAL);
            ::close(fd);
        }
    }

    Socket m_listener;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct Result {
    long confirmed = 0;
    long failed = 0;
    double seconds = 0;

    Result& operator+=(const Result& other) {
        confirmed += other.confirmed;
        failed += other.failed;
        seconds += other.seconds;
        return *this;
    }
    double perSecond() const { return seconds > 0 ? static_cast<double>(confirmed) / seconds : 0; }
};

// Runs `senders` threads that each send records back to back for durationMs.
Result measure(int port, int senders, const std::string& record, long long durationMs) {
    std::atomic<long> confirmed{0};
    std::atomic<long> failed{0};
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(durationMs);
    std::vector<std::thread> threads;
    for (int i = 0; i < senders; ++i) {
        threads.emplace_back([&] {
            char reply[wire::kAckReadSize];
            while (Clock::now() < deadline) {
                Socket s = Socket::connect("127.0.0.1", port, 3000, nullptr);
                bool ok = s.valid();
                for (std::size_t at = 0; ok && at < record.size(); at += wire::kPieceSize)
                    s.send(record.data() + at, std::min(wire::kPieceSize, record.size() - at));
                if (ok) {
                    const long long n = s.receive(reply, sizeof reply, 3000);
                    ok = n > 0 && wire::isAcknowledged(std::string_view(reply, static_cast<std::size_t>(n)),
                                                       record.size());
                }
                (ok ? confirmed : failed).fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    return {confirmed.load(), failed.load(), std::chrono::duration<double>(Clock::now() - start).count()};
}

}  // namespace

int main(int argc, char** argv) {
    const long long sliceMs = argc > 1 ? std::atoll(argv[1]) : 50;
    const std::string record = wire::encode(
        "Alice Smith",
        "Message from Alice Smith to Bob/pc12.\r\n\r\nThe build is green again; the listener benchmark runs "
        "next.\r\nSee you at the meeting at three.\r\n-- \r\nAlice",
        "alice-pc", "alice@example.org");

    CountingUi ui;
    auto listener = CReceiveThread::start(ui, 0);
    while (listener->port() == 0 && !listener->ended())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (listener->ended()) {
        std::fprintf(stderr, "the listener did not start\n");
        return 2;
    }
    ReferenceReceiver reference;
    const int listenerPort = listener->port();
    const int referencePort = reference.port();

    std::printf("record %zu bytes, %d slices of %lld ms per receiver and load\n", record.size(), kSlicePairs,
                sliceMs);
    bool goalMet = true;
    for (const int senders : {1, 4}) {
        Result ours, theirs;
        std::vector<double> ratios;
        for (int pair = 0; pair < kSlicePairs; ++pair) {
            Result listenerSlice, referenceSlice;
            if (pair % 2 == 0) {
                referenceSlice = measure(referencePort, senders, record, sliceMs);
                listenerSlice = measure(listenerPort, senders, record, sliceMs);
            } else {
                listenerSlice = measure(listenerPort, senders, record, sliceMs);
                referenceSlice = measure(referencePort, senders, record, sliceMs);
            }
            ours += listenerSlice;
            theirs += referenceSlice;
            ratios.push_back(listenerSlice.perSecond() / std::max(referenceSlice.perSecond(), 1.0));
        }
        std::sort(ratios.begin(), ratios.end());
        const double ratio = ratios[ratios.size() / 2];
        const bool met = ratio >= kGoal && ours.failed == 0;
        goalMet = goalMet && met;
        std::printf("%s: listener %.0f msg/s, reference %.0f msg/s (ratio of totals %.1f%%), median ratio of "
                    "pairs %.1f%%, unconfirmed %ld/%ld -> goal (>= %.0f%%) %s\n",
                    senders == 1 ? "sequential  " : "4 concurrent", ours.perSecond(), theirs.perSecond(),
                    100 * ours.perSecond() / theirs.perSecond(), 100 * ratio, ours.failed, theirs.failed,
                    100 * kGoal, met ? "met" : "NOT met");
    }

    listener->requestStop();
    listener->waitForEnd(5000);
    WorkerThread::waitForAll(5000);
    return goalMet ? 0 : 1;
}
