// The listener against hosts that try to stop all reception: many connections from a few
// addresses that fill the bytes held with unfinished records, or that take every slot and
// trickle a byte now and then. Each reopens a connection the listener closes. A normal
// sender from another address must still be served, round after round, long before the
// time-outs the attacks could be waited out by.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/net/CReceiveThread.h"
#include "core/net/WireFormat.h"
#include "core/platform/Socket.h"
#include "support/RecordSender.h"
#include "support/RecordingUiPort.h"
#include "support/TcpTable.h"

using namespace std::chrono_literals;
using quorvel::CReceiveThread;
using quorvel::ReceiveLimits;
using quorvel::Socket;
using quorvel::test::backlogOf;
using quorvel::test::connectionsTo;
using quorvel::test::RecordingUiPort;
using quorvel::test::sendRecord;
using quorvel::test::tableShows;
namespace report = quorvel::report;
namespace wire = quorvel::wire;

namespace {

constexpr long long kWaitMs = 5000;
constexpr int kRounds = 3;
// A time-out no test here waits out.
constexpr long long kNeverMs = 3'600'000;

// Connections from addresses 127.0.4.1, 127.0.4.2, ... (perAddress each). Each first sends
// its opening bytes; then, every 50 ms, one more byte when trickling; a connection the
// listener has closed is opened again and sends its opening bytes anew.
class Attackers {
public:
    Attackers(int port, int addresses, int perAddress, std::string opening, bool trickling)
        : m_port(port), m_opening(std::move(opening)), m_trickling(trickling) {
        for (int i = 0; i < addresses * perAddress; ++i)
            m_peers.push_back(Peer{"127.0.4." + std::to_string(1 + i / perAddress), Socket()});
        for (Peer& peer : m_peers)
            open(peer);
        m_thread = std::thread([this] { run(); });
    }
    ~Attackers() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

private:
    struct Peer {
        std::string address;
        Socket socket;
    };

    void open(Peer& peer) {
        peer.socket = Socket::connect("127.0.0.1", m_port, 200, nullptr, peer.address);
        if (peer.socket.valid() && !m_opening.empty())
            ::send(peer.socket.fd(), m_opening.data(), m_opening.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }

    void run() {
        std::unique_lock lock(m_mutex);
        while (!m_changed.wait_for(lock, 50ms, [this] { return m_stop; })) {
            for (Peer& peer : m_peers) {
                pollfd p{peer.socket.fd(), POLLIN, 0};
                if (!peer.socket.valid() || ::poll(&p, 1, 0) > 0) {
                    open(peer);  // closed or answered by the listener
                    continue;
                }
                if (m_trickling)
                    ::send(peer.socket.fd(), "x", 1, MSG_DONTWAIT | MSG_NOSIGNAL);
            }
        }
    }

    const int m_port;
    const std::string m_opening;
    const bool m_trickling;
    std::vector<Peer> m_peers;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stop = false;
    std::thread m_thread;
};

class ListenerUnderAttack : public testing::Test {
protected:
    void TearDown() override {
        if (m_control)
            m_control->requestStop();
        EXPECT_TRUE(quorvel::WorkerThread::waitForAll(kWaitMs)) << "the listener did not end";
    }

    int startListening(const ReceiveLimits& limits) {
        m_control = CReceiveThread::start(m_ui, 0, limits);
        EXPECT_TRUE(m_ui.waitForListenerReport(report::Listening).has_value());
        return m_control->port();
    }

    // A normal sender from another address, several rounds while the attack goes on. The
    // attack's own time-outs lie beyond any wait here: whatever is served is served while
    // it holds on.
    void expectNormalSenderServed(int port) {
        for (int round = 0; round < kRounds; ++round) {
            const std::string record = wire::encode("Bob", "Round " + std::to_string(round), "pc2", "");
            EXPECT_EQ(sendRecord(port, record, "127.0.0.2"), std::to_string(record.size())) << "round " << round;
        }
        EXPECT_EQ(m_ui.arrivals().size(), static_cast<std::size_t>(kRounds));
    }

    RecordingUiPort m_ui;
    std::shared_ptr<quorvel::ReceiveThreadControl> m_control;
};

// Limits scaled down: each address may fill its share with nearly full records, and the
// addresses together hold more than the total.
ReceiveLimits smallLimits() {
    ReceiveLimits limits;
    limits.maxTextBytes = 64 << 10;
    limits.maxConnectionsPerPeer = 4;
    limits.maxHeldBytesPerPeer = 256 << 10;
    limits.maxHeldBytes = 1 << 20;
    limits.idleTimeoutMs = kNeverMs;
    limits.connectionTimeoutMs = kNeverMs;
    return limits;
}

TEST_F(ListenerUnderAttack, NormalSenderIsServedWhileFewAddressesFillTheHeldBytes) {
    const ReceiveLimits limits = smallLimits();
    const int port = startListening(limits);
    // 6 addresses, 4 connections each, every one a record 4 KiB short of the limit.
    const std::size_t record = limits.maxTextBytes - 4096;
    Attackers attackers(port, 6, 4, std::string(record, 'a'), false);
    // In place: the listener has read all but one of the records the bytes it holds allow
    // (it drops one to take up another).
    const int fill = static_cast<int>(limits.maxHeldBytes / record) - 1;
    ASSERT_TRUE(tableShows([&] { return connectionsTo(port, "127.0.4.", true) >= fill; }))
        << "the listener did not take the attack's records";
    expectNormalSenderServed(port);
}

TEST_F(ListenerUnderAttack, NormalSenderIsServedWhileTricklingAddressesTakeEverySlot) {
    ReceiveLimits limits = smallLimits();
    limits.maxConnections = 48;
    limits.maxConnectionsPerPeer = 8;
    // Well above the pause between two bytes of a trickling connection, even on a busy
    // machine: none of them ever looks silent.
    limits.evictAfterMs = 500;
    // 8 addresses, 8 connections each: more than all slots, every one sending a byte
    // every 50 ms and never finishing.
    const int port = startListening(limits);
    Attackers attackers(port, 8, 8, "x", true);
    // In place: every slot is taken, the other callers wait in the backlog.
    ASSERT_TRUE(tableShows([&] {
        return connectionsTo(port, "127.0.4.", false) - static_cast<int>(backlogOf(port)) >= limits.maxConnections;
    })) << "the attack did not take every slot";
    expectNormalSenderServed(port);
}

}  // namespace
