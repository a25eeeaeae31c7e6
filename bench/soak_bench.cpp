// Soak of the listener over real loopback connections, with its default limits. The
// listener runs in a process of its own (ReceivingProcess.h), so that what is measured is
// what the receiving program keeps; this process plays every peer. Several senders send
// many messages (mostly normal records, some malformed ones that end without a terminator,
// some larger than a record may be) while silent and trickling peers and the two attacks
// of a few hosts run beside them: 10 addresses holding 8 nearly full records each, reopened
// when closed, and 150 addresses with 8 connections each writing a byte every 50 ms. A
// probe from its own address sends a normal record every 100 ms and times its
// acknowledgement. Reported: the rate, the probe's worst time to acknowledgement, and the
// receiving process's resident size, descriptors and threads before (the listener idle
// after a warm-up), at the peak and after (all peers gone, the listener idle again). Goals:
// worst acknowledgement under 2 s; resident size after within 10% of before; exactly the
// acknowledged messages of the senders and the probe held by the receiving side (what the
// attackers leave behind is counted apart).
//
// With --attack held or --attack trickle only that attack runs beside the probe, for
// --seconds (default 30), and the probe's worst wait is reported.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "bench/ReceivingProcess.h"
#include "core/net/WireFormat.h"
#include "core/platform/Socket.h"

using namespace quorvel;
using quorvel::bench::kMarker;
using quorvel::bench::ReceivedCounts;
using quorvel::bench::ReceivingProcess;
using quorvel::bench::Usage;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr long long kWorstGoalMs = 2000;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::atomic<long> g_acknowledged{0};  // the senders' and the probe's texts confirmed

// Sends data on a new connection from bindAddress and waits for the acknowledgement;
// counts it when it confirms a text. Returns the milliseconds it took, -1 without answer.
long long sendOnce(int port, const std::string& bindAddress, const std::string& data, bool closeWriting,
                   long long waitMs) {
    const auto start = Clock::now();
    const Socket s = Socket::connect("127.0.0.1", port, waitMs, nullptr, bindAddress);
    if (!s.valid())
        return -1;
    s.sendAll(data.data(), data.size(), waitMs);
    if (closeWriting)
        ::shutdown(s.fd(), SHUT_WR);
    char reply[wire::kAckReadSize];
    const long long n = s.receive(reply, sizeof reply, waitMs);
    if (n <= 0)
        return -1;
    if (std::string(reply, static_cast<std::size_t>(n)) != "0")
        g_acknowledged.fetch_add(1);
    return msSince(start);
}

// Connections held open from many addresses: each sends its opening bytes, then a byte
// every period when trickling; one the listener closed or answered is opened anew.
class HoldingPeers {
public:
    HoldingPeers(int port, const std::string& prefix, int addresses, int perAddress, std::string opening,
                 bool trickling, long long periodMs)
        : m_port(port), m_opening(std::move(opening)), m_trickling(trickling), m_periodMs(periodMs) {
        for (int i = 0; i < addresses * perAddress; ++i) {
            const int a = i / perAddress;
            m_peers.push_back({prefix + std::to_string(a / 250) + "." + std::to_string(1 + a % 250), Socket()});
        }
        m_thread = std::thread([this] { run(); });
    }
    ~HoldingPeers() { stop(); }
    void stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        m_peers.clear();
    }

private:
    struct Peer {
        std::string address;
        Socket socket;
    };

    // Whether the connection has been answered or closed.
    static bool answered(const Peer& peer) {
        if (!peer.socket.valid())
            return true;
        char reply[wire::kAckReadSize];
        const ssize_t n = ::recv(peer.socket.fd(), reply, sizeof reply, MSG_DONTWAIT);
        return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }

    void run() {
        while (!m_stop) {
            const auto round = Clock::now();
            for (Peer& peer : m_peers) {
                if (m_stop)
                    break;
                if (answered(peer)) {
                    peer.socket = Socket::connect("127.0.0.1", m_port, 200, nullptr, peer.address);
                    if (peer.socket.valid())
                        ::send(peer.socket.fd(), m_opening.data(), m_opening.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
                } else if (m_trickling) {
                    ::send(peer.socket.fd(), "x", 1, MSG_DONTWAIT | MSG_NOSIGNAL);
                }
            }
            std::this_thread::sleep_until(round + std::chrono::milliseconds(m_periodMs));
        }
    }

    const int m_port;
    const std::string m_opening;
    const bool m_trickling;
    const long long m_periodMs;
    std::vector<Peer> m_peers;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A normal sender from 127.0.0.2: one record every 100 ms, each timed to its acknowledgement.
class Probe {
public:
    explicit Probe(int port) : m_port(port), m_thread([this] { run(); }) {}
    ~Probe() { stop(); }
    void stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    long long worstMs() const { return m_worstMs; }
    int unanswered() const { return m_unanswered; }
    int sent() const { return m_sent; }

private:
    void run() {
        const std::string record = wire::encode("Probe", std::string("Are you there? ") + kMarker, "probe", "");
        while (!m_stop) {
            const auto start = Clock::now();
            const long long ms = sendOnce(m_port, "127.0.0.2", record, false, 90'000);
            ++m_sent;
            if (ms < 0)
                ++m_unanswered;
            m_worstMs = std::max(m_worstMs.load(), ms < 0 ? msSince(start) : ms);
            std::this_thread::sleep_for(100ms);
        }
    }

    const int m_port;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_worstMs{0};
    std::atomic<int> m_unanswered{0}, m_sent{0};
    std::thread m_thread;
};

// Silent and trickling peers, and the two attacks of a few hosts scaled to loopback: the
// held-bytes attack reopens once a second, as the bandwidth of a real network would limit it.
std::vector<std::unique_ptr<HoldingPeers>> startBackground(int port, bool attacks) {
    std::vector<std::unique_ptr<HoldingPeers>> peers;
    peers.push_back(std::make_unique<HoldingPeers>(port, "127.3.", 20, 1, "", false, 200));  // silent
    peers.push_back(std::make_unique<HoldingPeers>(port, "127.4.", 10, 1, "x", true, 500));  // trickling
    if (attacks) {
        peers.push_back(std::make_unique<HoldingPeers>(port, "127.1.", 10, 8,
                                                       std::string(wire::kMaxRecordBytes - 4096, 'a'), false, 1000));
        peers.push_back(std::make_unique<HoldingPeers>(port, "127.2.", 150, 8, "x", true, 50));
    }
    std::this_thread::sleep_for(2s);
    return peers;
}

// Usage and counts of the receiving side once it has seen every peer gone and been idle a while.
std::pair<Usage, ReceivedCounts> settled(ReceivingProcess& receiver) {
    std::this_thread::sleep_for(2s);
    const Usage usage = receiver.usage();
    return {usage, receiver.counts()};
}

const char* met(bool ok) { return ok ? "met" : "NOT met"; }

void usage(FILE* to) {
    std::fprintf(
        to, "usage: soak_bench [--messages N] [--senders N] [--without-attacks] [--attack held|trickle] [--seconds S]\n"
            "  default: N=100000 messages from 4 senders, all peers and both attacks at once\n"
            "  --attack: only that attack beside the probe, for S seconds (default 30)\n");
}

int attackOnly(int port, const std::string& attack, int seconds) {
    HoldingPeers peers = attack == "held" ? HoldingPeers(port, "127.1.", 10, 8,
                                                         std::string(wire::kMaxRecordBytes - 4096, 'a'), false, 50)
                                          : HoldingPeers(port, "127.2.", 150, 8, "x", true, 50);
    std::this_thread::sleep_for(1s);
    Probe probe(port);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    probe.stop();
    std::printf("attack %s, %d s: probe sent %d records, %d unanswered, worst wait %lld ms (goal < %lld ms: %s)\n",
                attack.c_str(), seconds, probe.sent(), probe.unanswered(), probe.worstMs(), kWorstGoalMs,
                met(probe.worstMs() < kWorstGoalMs && probe.unanswered() == 0));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    long messages = 100'000;
    int senders = 4;
    int seconds = 30;
    std::string attack;
    bool attacks = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (arg == "--without-attacks") {
            attacks = false;
        } else if (arg == "--messages" && hasValue) {
            messages = std::max(1L, std::atol(argv[++i]));
        } else if (arg == "--senders" && hasValue) {
            senders = std::clamp(std::atoi(argv[++i]), 1, 64);
        } else if (arg == "--seconds" && hasValue) {
            seconds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--attack" && hasValue &&
                   (std::string(argv[i + 1]) == "held" || std::string(argv[i + 1]) == "trickle")) {
            attack = argv[++i];
        } else {
            std::fprintf(stderr, "soak_bench: unknown or incomplete argument '%s'\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    // Before any thread exists: the receiving side is forked from this process.
    ReceivingProcess receiver;
    if (!receiver.started()) {
        std::fprintf(stderr, "soak_bench: the listener did not start\n");
        return 1;
    }
    const int port = receiver.port();
    // A write to a receiving side that has ended fails instead of ending the benchmark.
    ::signal(SIGPIPE, SIG_IGN);
    // The peers' ends of every connection live in this process.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (!attack.empty())
        return attackOnly(port, attack, seconds);

    const std::string normal = wire::encode("Sender", std::string("A normal message. ") + kMarker, "pc", "");
    // Warm-up: every kind of peer for a moment, so that before, as after, the listener has
    // served each of them.
    startBackground(port, attacks);
    for (int i = 0; i < 200; ++i)
        sendOnce(port, "127.0.1.1", normal, false, 10'000);
    const auto [before, countsBefore] = settled(receiver);
    const long acknowledgedBefore = g_acknowledged.load();
    std::atomic<bool> sampling{true};
    Usage peak = before;
    std::thread sampler([&] {
        while (sampling) {
            const Usage u = receiver.usage();
            peak = {std::max(peak.residentKiB, u.residentKiB), std::max(peak.descriptors, u.descriptors),
                    std::max(peak.threads, u.threads)};
            std::this_thread::sleep_for(100ms);
        }
    });

    std::vector<std::unique_ptr<HoldingPeers>> background = startBackground(port, attacks);
    Probe probe(port);
    const auto start = Clock::now();

    std::atomic<long> next{0}, failedNormal{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < senders; ++t) {
        threads.emplace_back([&, t] {
            const std::string from = "127.0.1." + std::to_string(1 + t);
            const std::string malformed = std::string("no terminator, closed early ") + kMarker;
            const std::string oversize(wire::kMaxRecordBytes + 1, 'o');
            for (long i = next++; i < messages; i = next++) {
                if (i % 1000 == 999)
                    sendOnce(port, from, oversize, true, 10'000);
                else if (i % 100 == 99)
                    sendOnce(port, from, malformed, true, 10'000);
                else if (sendOnce(port, from, normal, false, 10'000) < 0)
                    ++failedNormal;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    const double elapsed = static_cast<double>(msSince(start)) / 1000.0;
    probe.stop();
    for (auto& peers : background)
        peers->stop();
    background.clear();
    sampling = false;
    sampler.join();
    const auto [after, countsAfter] = settled(receiver);
    const long held = countsAfter.held - countsBefore.held;
    const long acknowledged = g_acknowledged.load() - acknowledgedBefore;

    std::printf("%ld messages from %d senders in %.1f s: %.0f messages/s (%ld normal ones unanswered)\n", messages,
                senders, elapsed, static_cast<double>(messages) / elapsed, failedNormal.load());
    std::printf("probe: %d records, %d unanswered, worst acknowledgement %lld ms\n", probe.sent(), probe.unanswered(),
                probe.worstMs());
    std::printf("resident KiB  before %ld  peak %ld  after %ld\n", before.residentKiB, peak.residentKiB,
                after.residentKiB);
    std::printf("heap in use KiB  before %ld  after %ld (the rest of the growth is freed memory the allocator keeps)\n",
                countsBefore.heapInUseKiB, countsAfter.heapInUseKiB);
    std::printf("descriptors   before %ld  peak %ld  after %ld\n", before.descriptors, peak.descriptors,
                after.descriptors);
    std::printf("threads       before %ld  peak %ld  after %ld\n", before.threads, peak.threads, after.threads);
    std::printf("held %ld, acknowledged %ld; attackers' texts handed over %ld\n", held, acknowledged,
                countsAfter.other);
    const bool worstOk = probe.worstMs() < kWorstGoalMs && probe.unanswered() == 0;
    const bool residentOk = after.residentKiB <= before.residentKiB + before.residentKiB / 10;
    const bool heldOk = held == acknowledged;
    std::printf("goal: worst acknowledgement under %lld ms: %s\n", kWorstGoalMs, met(worstOk));
    std::printf("goal: resident size after within 10%% of before: %s\n", met(residentOk));
    std::printf("goal: exactly the acknowledged messages held: %s\n", met(heldOk));
    return 0;
}
