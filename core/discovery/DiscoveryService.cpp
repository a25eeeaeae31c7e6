/*
 * Runs discovery on background workers that share one DiscoveryState with the service. The
 * responder, its peer table and the running flag are touched only under the state's mutex, while
 * the stop and probe requests are atomics that the worker polls. start() installs an answering
 * responder that keeps the old entries, sets running and launches an AnsweringWorker. stop()
 * raises stopRequested and waits on the condition until the worker clears running. While off,
 * probe() launches a ProbeWorker on a free port that only records answers, and probeNetwork() does
 * the same on the caller's thread with a table of its own.
 */
#include "core/discovery/DiscoveryService.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "core/platform/Clock.h"
#include "core/platform/LocalAddress.h"
#include "core/platform/OwnAddresses.h"
#include "core/platform/WorkerThread.h"

namespace quorvel::discovery {

struct DiscoveryState {
    mutable std::mutex mutex;
    // Until start() or setProbeOptions() replaces this responder, it answers nothing, and it
    // records no "here" because its check calls every address its own.
    Responder responder{{}, false, [](std::uint32_t) { return true; }};
    // The answering worker: whether one runs, and the request that it end.
    bool running = false;
    std::condition_variable ended;
    std::atomic<bool> stopRequested{false};
    // Set by probe() while the worker runs; the worker clears it with exchange, so one request
    // yields one extra probe.
    std::atomic<bool> probeRequested{false};
};

namespace {

// The longest a worker blocks in one receive, so it notices a stop request or a due probe within
// about 100 ms.
constexpr long long kReceiveSliceMs = 100;
constexpr std::size_t kWorkerStack = std::size_t{256} * 1024;

std::int64_t nowMs() { return SystemClock::instance().tickMs(); }

// With ignoreOwn off no address counts as own, so copies on one machine see each other; otherwise
// every copy of the returned function shares one OwnAddresses.
std::function<bool(std::uint32_t)> ownCheck(bool ignoreOwn) {
    if (!ignoreOwn)
        return [](std::uint32_t) { return false; };
    auto own = std::make_shared<OwnAddresses>();
    return [own](std::uint32_t address) { return own->mayBeOwn(dottedAddress(address)); };
}

// With no targets it broadcasts and multicasts on every interface to the identity's port;
// otherwise it unicasts to the listed endpoints only.
void sendOut(const UdpSocket& socket, const std::string& bytes, const ServiceOptions& options) {
    if (options.targets.empty()) {
        socket.sendToNetwork(bytes, options.identity.port);
        return;
    }
    for (const Endpoint& target : options.targets)
        socket.sendTo(bytes, target);
}

// Hands one datagram to the responder and sends its answer back to the asker.
void serve(DiscoveryState& state, const UdpSocket& socket, const Received& received) {
    std::string answer;
    {
        // Only the handling runs under the lock; the answer is sent after the lock is released, so
        // a send does not hold up peers() or stop().
        std::lock_guard lock(state.mutex);
        answer = state.responder.handle(received.bytes, received.address, received.port, nowMs(),
                                        SystemClock::instance().now());
    }
    // The answer goes to the datagram's source address and port, which for a probe sent from a
    // free port is that free port.
    if (!answer.empty())
        socket.sendTo(answer, {dottedAddress(received.address), received.port});
}

// The answering copy's worker: announces, answers, probes each period, says goodbye.
class AnsweringWorker final : public WorkerThread {
public:
    AnsweringWorker(std::shared_ptr<DiscoveryState> state, UdpSocket socket, ServiceOptions options)
        : m_state(std::move(state)), m_socket(std::move(socket)), m_options(std::move(options)) {}

protected:
    void run(std::stop_token stop) override {
        std::string here;
        std::string bye;
        {
            std::lock_guard lock(m_state->mutex);
            here = m_state->responder.announcement(Kind::Here);
            bye = m_state->responder.announcement(Kind::Bye);
        }
        const std::string probe = encode({Kind::Probe, 0, "", ""});
        sendOut(m_socket, here, m_options);
        sendOut(m_socket, probe, m_options);
        std::int64_t nextProbe = nowMs() + m_options.refreshMs;
        while (!stop.stop_requested() && !m_state->stopRequested.load()) {
            // Waits until the next probe is due but never longer than one slice: with the probe 40
            // ms away it waits 40 ms, and when the probe is overdue it waits 0.
            const long long wait = std::clamp<long long>(nextProbe - nowMs(), 0, kReceiveSliceMs);
            if (const std::optional<Received> received = m_socket.receive(wait, kMaxBytes))
                serve(*m_state, m_socket, *received);
            const std::int64_t now = nowMs();
            // When the period is already due, the flag is not consumed here, so a pending request
            // gives one more probe on the next pass.
            if (now >= nextProbe || m_state->probeRequested.exchange(false)) {
                sendOut(m_socket, probe, m_options);
                nextProbe = now + m_options.refreshMs;
            }
            // Expiry runs on every pass, so stale entries disappear even when nothing arrives.
            std::lock_guard lock(m_state->mutex);
            m_state->responder.table().expire(now);
        }
        sendOut(m_socket, bye, m_options);
        ended();
    }
    // Clears running just as the end of run() does, so a stop() that waits for this worker
    // returns.
    void notStarted() override { ended(); }
    std::size_t stackBytes() const override { return kWorkerStack; }

private:
    void ended() {
        std::lock_guard lock(m_state->mutex);
        m_state->running = false;
        m_state->ended.notify_all();
    }

    std::shared_ptr<DiscoveryState> m_state;
    UdpSocket m_socket;
    ServiceOptions m_options;
};

// One probe from a free port while this copy does not answer; its answers fill the table.
class ProbeWorker final : public WorkerThread {
public:
    ProbeWorker(std::shared_ptr<DiscoveryState> state, UdpSocket socket, ServiceOptions options)
        : m_state(std::move(state)), m_socket(std::move(socket)), m_options(std::move(options)) {}

protected:
    void run(std::stop_token stop) override {
        sendOut(m_socket, encode({Kind::Probe, 0, "", ""}), m_options);
        // Listens for kProbeListenMs (3000 ms) in slices of at most 100 ms; the responder in place
        // while off has answering false, so it only records "here"s.
        const std::int64_t deadline = nowMs() + DiscoveryService::kProbeListenMs;
        while (!stop.stop_requested()) {
            const long long left = deadline - nowMs();
            if (left <= 0)
                break;
            if (const std::optional<Received> received = m_socket.receive(std::min(left, kReceiveSliceMs), kMaxBytes))
                serve(*m_state, m_socket, *received);
        }
    }
    std::size_t stackBytes() const override { return kWorkerStack; }

private:
    std::shared_ptr<DiscoveryState> m_state;
    UdpSocket m_socket;
    ServiceOptions m_options;
};

}  // namespace

DiscoveryService::DiscoveryService() : m_state(std::make_shared<DiscoveryState>()) {}

DiscoveryService::~DiscoveryService() { stop(); }

bool DiscoveryService::start(const ServiceOptions& options, int* error) {
    stop();
    UdpSocket socket = UdpSocket::open(options.identity.port, error, options.bindAddress);
    if (!socket.valid())
        return false;
    {
        std::lock_guard lock(m_state->mutex);
        // Copied before the responder is replaced, so earlier entries and their first-seen times
        // survive a restart; the new table uses options.refreshMs.
        PeerTable kept = m_state->responder.table();
        m_state->responder = Responder(options.identity, true, ownCheck(options.ignoreOwnAddresses), options.refreshMs);
        for (const Peer& peer : kept.peers())
            m_state->responder.table().seen(peer.address, peer.port, peer.systemName, peer.fullName, peer.lastSeenMs,
                                            peer.seenSince);
        // Set before the worker starts so a stop() right after start() waits for it; stopRequested
        // is cleared so the new worker does not end at once.
        m_state->running = true;
        m_state->stopRequested = false;
    }
    m_probeOptions = options;
    if (!(new AnsweringWorker(m_state, std::move(socket), options))->start()) {
        *error = EAGAIN;
        return false;
    }
    return true;
}

void DiscoveryService::stop(long long timeoutMs) {
    std::unique_lock lock(m_state->mutex);
    if (!m_state->running)
        return;
    m_state->stopRequested = true;
    // Returns after timeoutMs even if the worker has not ended, and running then stays true.
    m_state->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_state->running; });
}

bool DiscoveryService::running() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->running;
}

void DiscoveryService::setProbeOptions(const ServiceOptions& options) {
    // The responder is replaced only while off, with answering false and an empty table; a running
    // worker keeps its own responder.
    m_probeOptions = options;
    std::lock_guard lock(m_state->mutex);
    if (!m_state->running)
        m_state->responder =
            Responder(options.identity, false, ownCheck(options.ignoreOwnAddresses), options.refreshMs);
}

void DiscoveryService::probe() {
    if (running()) {
        m_state->probeRequested = true;
        return;
    }
    int error = 0;
    // Port 0 without group membership means answers come back to this socket; if the socket fails
    // to open, nothing is sent and no error is reported.
    UdpSocket socket = UdpSocket::open(0, &error, m_probeOptions.bindAddress, false);
    if (socket.valid())
        (new ProbeWorker(m_state, std::move(socket), m_probeOptions))->start();
}

std::vector<Peer> DiscoveryService::peers() const {
    std::lock_guard lock(m_state->mutex);
    // Expired entries are dropped under the same lock before the copy is taken, even while no
    // worker runs.
    m_state->responder.table().expire(nowMs());
    return m_state->responder.table().peers();
}

std::optional<int> DiscoveryService::portOf(const std::string& address) const {
    std::lock_guard lock(m_state->mutex);
    return m_state->responder.table().portOf(address);
}

bool DiscoveryService::seenRecently(const std::string& address, std::int64_t withinMs) const {
    std::lock_guard lock(m_state->mutex);
    return m_state->responder.table().seenRecently(address, nowMs(), withinMs);
}

bool DiscoveryService::online(const std::string& host) const {
    std::lock_guard lock(m_state->mutex);
    return m_state->responder.table().online(host, nowMs(), kOnlineMs);
}

std::vector<Peer> probeNetwork(int port, long long budgetMs, const std::vector<Endpoint>& targets, int* error,
                               const std::string& bindAddress) {
    int openError = 0;
    const UdpSocket socket = UdpSocket::open(0, &openError, bindAddress, false);
    if (error)
        *error = openError;
    if (!socket.valid())
        return {};
    ServiceOptions options;
    options.identity.port = port;
    options.targets = targets;
    sendOut(socket, encode({Kind::Probe, 0, "", ""}), options);
    PeerTable table;
    const std::int64_t deadline = nowMs() + budgetMs;
    // Each receive waits for what is left of the budget; with a budgetMs of 0 or less, nothing is
    // received.
    for (long long left = budgetMs; left > 0; left = deadline - nowMs()) {
        const std::optional<Received> received = socket.receive(left, kMaxBytes);
        if (!received)
            continue;
        const std::optional<Datagram> answer = decode(received->bytes);
        // Only "here" answers are kept; no own-address check is made here.
        if (answer && answer->kind == Kind::Here)
            table.seen(dottedAddress(received->address), answer->port, answer->systemName, answer->fullName, nowMs(),
                       SystemClock::instance().now());
    }
    return table.peers();
}

}  // namespace quorvel::discovery
