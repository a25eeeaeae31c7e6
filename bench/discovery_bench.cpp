// What a flood of probes costs a copy that answers them, and that it never answers more than
// its limit allows. Two parts:
//  1. The responder's decision code called directly (no socket): 100,000 probes from 100,000
//     source addresses arriving within one second, with the real own-address check. CPU time
//     of the calling thread; the share of one core is that time over the flood's second.
//  2. The real socket side on loopback: a discovery service bound to 127.0.0.1 and 200
//     sockets on 200 addresses of 127.0.0.0/8 sending 100,000 probes at 10,000 a second.
//     The process's CPU time less the sending thread's, over the flood's duration. (Sending
//     from so many addresses is possible on loopback only; nothing leaves the machine.)
// Each part counts the answers: at most one per asker a second, at most the overall limit a
// second. Goals: at most a tenth of one core; never more answers than the limit allows.
//
//   discovery_bench [probes, default 100000]
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "bench/BenchArguments.h"
#include "core/discovery/Datagram.h"
#include "core/discovery/DiscoveryService.h"
#include "core/discovery/Responder.h"
#include "core/discovery/UdpSocket.h"
#include "core/platform/LocalAddress.h"
#include "core/platform/OwnAddresses.h"
#include "core/platform/WorkerThread.h"

using namespace quorvel;
using namespace quorvel::discovery;
using Steady = std::chrono::steady_clock;

namespace {

constexpr double kGoalShare = 0.10;
constexpr int kSenders = 200;
constexpr int kPacedPerSecond = 10000;

double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double cpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The most answers the limit allows over a span of seconds.
long long allowedAnswers(double seconds) { return static_cast<long long>((seconds + 1) * AnswerLimit::kMaxPerSecond); }

bool decisionPart(long long probes) {
    OwnAddresses own;
    Responder responder({7777, "benchpc", "Bench Example"}, true,
                        [&own](std::uint32_t address) { return own.mayBeOwn(dottedAddress(address)); });
    const std::string probe = encode({Kind::Probe, 0, "", ""});
    long long answers = 0;
    std::size_t largest = 0;
    const double start = threadCpuSeconds();
    for (long long i = 0; i < probes; ++i) {
        const auto address = htonl(0x0A000000u + static_cast<std::uint32_t>(i % 0xFFFFFF) + 1);
        // All within one second: the flood's arrival times spread over it.
        const std::int64_t now = 1000000 + i * 1000 / probes;
        const std::string answer = responder.handle(probe, address, 40000 + int(i % 1000), now, 0);
        if (!answer.empty()) {
            ++answers;
            largest = std::max(largest, answer.size());
        }
    }
    const double cpu = threadCpuSeconds() - start;
    const double share = cpu / 1.0;
    const bool withinLimit = answers <= allowedAnswers(1.0) && largest <= probe.size() * kAnswerFactor;
    std::printf("decision code: %lld probes from %lld addresses within 1 s: %.3f s CPU (%.2f us a probe), "
                "%.1f%% of a core; %lld answered (limit %lld), largest answer %zu bytes for a %zu-byte probe\n",
                probes, std::min<long long>(probes, 0xFFFFFF), cpu, cpu * 1e6 / double(probes), share * 100, answers,
                allowedAnswers(1.0), largest, probe.size());
    std::printf("  at most a tenth of a core: %s; no more answers than the limit: %s\n",
                share <= kGoalShare ? "met" : "MISSED", withinLimit ? "met" : "MISSED");
    return share <= kGoalShare && withinLimit;
}

bool socketPart(long long probes) {
    int error = 0;
    const int port = UdpSocket::open(0, &error, "127.0.0.1", false).localPort();
    ServiceOptions options;
    options.identity = {port, "benchpc", "Bench Example"};
    options.bindAddress = "127.0.0.1";
    options.targets = {{"127.0.0.1", 9}};  // its announcements go nowhere
    options.ignoreOwnAddresses = false;    // every sender is on loopback
    DiscoveryService service;
    if (port == 0 || !service.start(options, &error)) {
        std::fprintf(stderr, "cannot start the service on loopback: errno %d\n", error);
        return false;
    }
    std::vector<UdpSocket> senders;
    for (int i = 0; i < kSenders; ++i) {
        const std::string address = "127.3." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        senders.push_back(UdpSocket::open(0, &error, address, false));
        if (!senders.back().valid()) {
            std::fprintf(stderr, "cannot open a sender on %s: errno %d\n", address.c_str(), error);
            return false;
        }
    }
    const std::string probe = encode({Kind::Probe, 0, "", ""});
    const Endpoint to{"127.0.0.1", port};
    const double processBefore = cpuSeconds(RUSAGE_SELF);
    const double senderBefore = cpuSeconds(RUSAGE_THREAD);
    const auto start = Steady::now();
    for (long long i = 0; i < probes; ++i) {
        const auto due = start + std::chrono::microseconds(i * 1000000 / kPacedPerSecond);
        if (Steady::now() < due)
            std::this_thread::sleep_until(due);
        senders[std::size_t(i % kSenders)].sendTo(probe, to);
    }
    // The last probes are served within a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
    const double serviceCpu = (cpuSeconds(RUSAGE_SELF) - processBefore) - (cpuSeconds(RUSAGE_THREAD) - senderBefore);
    service.stop();
    long long answers = 0;
    for (const UdpSocket& sender : senders)
        while (sender.receive(0, kMaxBytes))
            ++answers;
    const double share = serviceCpu / seconds;
    // Each sender is one asker: at most one answer a second each, and the overall limit.
    const long long allowed =
        std::min<long long>(allowedAnswers(seconds), kSenders * static_cast<long long>(seconds + 1));
    const bool withinLimit = answers <= allowed;
    std::printf("socket side:   %lld probes from %d loopback addresses at %d/s over %.1f s: %.3f s CPU, "
                "%.1f%% of a core; %lld answered (allowed at most %lld)\n",
                probes, kSenders, kPacedPerSecond, seconds, serviceCpu, share * 100, answers, allowed);
    std::printf("  at most a tenth of a core: %s; no more answers than the limit: %s\n",
                share <= kGoalShare ? "met" : "MISSED", withinLimit ? "met" : "MISSED");
    return share <= kGoalShare && withinLimit;
}

}  // namespace

int main(int argc, char** argv) {
    const long long probes = bench::numberArgument(argc, argv, "[probes, default 100000]", 100000, 1000);
    bool met = decisionPart(probes);
    met = socketPart(probes) && met;
    WorkerThread::stopAll(2000);
    return met ? 0 : 1;
}
