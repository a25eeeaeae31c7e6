// The listener over real loopback connections: what it reads, hands over and answers, and
// how it starts, stops and defends itself against silent and endless peers.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/net/CReceiveThread.h"
#include "core/net/WireFormat.h"
#include "core/platform/ProfileStore.h"
#include "core/platform/Socket.h"
#include "core/settings/ProfileValues.h"
#include "support/FreePort.h"
#include "support/RecordSender.h"
#include "support/RecordingUiPort.h"
#include "support/StartLimit.h"
#include "support/TcpTable.h"

using namespace std::chrono_literals;
using namespace std::string_literals;
using quorvel::CReceiveThread;
using quorvel::IncomingMessage;
using quorvel::ReceiveLimits;
using quorvel::ReceiveThreadControl;
using quorvel::Socket;
using quorvel::test::backlogOf;
using quorvel::test::connectionsTo;
using quorvel::test::RecordingUiPort;
using quorvel::test::RecordSender;
using quorvel::test::sendRecord;
using quorvel::test::tableShows;
namespace report = quorvel::report;
namespace wire = quorvel::wire;

namespace {

using Clock = std::chrono::steady_clock;
constexpr long long kWaitMs = 5000;  // upper bound for anything that should happen at once
// A time-out no test here waits out: what happens first happens for another reason.
constexpr long long kNeverMs = 3'600'000;
// How long a trickling peer keeps sending before the test gives up on its cut-off.
constexpr long long kTrickleForMs = 60'000;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Whether the listener has neither answered nor closed this connection yet.
bool unanswered(const RecordSender& peer) {
    pollfd p{peer.socket().fd(), POLLIN, 0};
    return peer.connected() && ::poll(&p, 1, 0) == 0;
}

// Segments the system had to send again on this connection, its connection attempt too. On
// loopback nothing is lost unless the listener's side dropped it.
unsigned resentSegments(const Socket& socket) {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(socket.fd(), IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
        return ~0u;
    return info.tcpi_total_retrans;
}

const std::string kRecord =
    wire::encode("Alice", "Message from Alice to Bob.\r\n\r\nHello", "pc1", "alice@example.org");

class Listener : public testing::Test {
protected:
    void TearDown() override {
        for (const auto& control : m_controls)
            control->requestStop();
        EXPECT_TRUE(quorvel::WorkerThread::waitForAll(kWaitMs)) << "a listener did not end";
    }

    // Starts a listener and waits until it reports code 2; returns its handle.
    std::shared_ptr<ReceiveThreadControl> startListening(int port = 0, ReceiveLimits limits = {}) {
        auto control = CReceiveThread::start(m_ui, port, limits);
        m_controls.push_back(control);
        EXPECT_TRUE(m_ui.waitForListenerReport(report::Listening).has_value());
        EXPECT_GT(control->port(), 0);
        return control;
    }

    RecordingUiPort m_ui;
    std::vector<std::shared_ptr<ReceiveThreadControl>> m_controls;
};

// ------------------------------------------------------------------------------ reading

TEST_F(Listener, HandsOverANormalRecordThenAcknowledgesItsLength) {
    const int port = startListening()->port();
    EXPECT_EQ(sendRecord(port, kRecord), std::to_string(kRecord.size()));

    const auto arrivals = m_ui.arrivals();
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(arrivals[0].message.text, kRecord);
    EXPECT_EQ(arrivals[0].message.peerAddress, "127.0.0.1");
    EXPECT_EQ(arrivals[0].message.extra, "");
    EXPECT_FALSE(arrivals[0].remote);
    EXPECT_EQ(m_ui.waitForListenerReport(report::Listening)->text, std::to_string(port));
}

TEST_F(Listener, ReadsARecordSentInOneBytePieces) {
    const int port = startListening()->port();
    RecordSender peer(port);
    EXPECT_TRUE(peer.write(kRecord, 1));
    EXPECT_EQ(peer.readAck(), std::to_string(kRecord.size()));
    ASSERT_EQ(m_ui.arrivals().size(), 1u);
    EXPECT_EQ(m_ui.arrivals()[0].message.text, kRecord);
}

TEST_F(Listener, ReadsALongRecordInManyPieces) {
    const std::string record = wire::encode("Alice", std::string(100'000, 'b'), "pc1", "");
    const int port = startListening()->port();
    EXPECT_EQ(sendRecord(port, record), std::to_string(record.size()));
    ASSERT_EQ(m_ui.arrivals().size(), 1u);
    EXPECT_EQ(m_ui.arrivals()[0].message.text, record);
}

// A text is complete only with a whole terminator at its end; the listener goes on reading
// until then, across reads.
struct SplitCase {
    const char* name;
    std::string first;   // written first; the listener must wait for more after it
    std::string second;  // completes the text
};

std::ostream& operator<<(std::ostream& out, const SplitCase& c) { return out << c.name; }

class ListenerSplit : public Listener, public testing::WithParamInterface<SplitCase> {};

TEST_P(ListenerSplit, WaitsForTheWholeTerminator) {
    const SplitCase& c = GetParam();
    const int port = startListening()->port();
    RecordSender peer(port);
    EXPECT_TRUE(peer.write(c.first));
    EXPECT_EQ(peer.readAck(300), std::nullopt) << "answered an incomplete text";
    EXPECT_TRUE(peer.write(c.second));
    const std::string text = c.first + c.second;
    EXPECT_EQ(peer.readAck(), std::to_string(text.size()));
    ASSERT_EQ(m_ui.arrivals().size(), 1u);
    EXPECT_EQ(m_ui.arrivals()[0].message.text, text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListenerSplit,
    testing::Values(SplitCase{"Marker7SplitAfterTwoBytes", kRecord.substr(0, kRecord.size() - 1), "7"},
                    SplitCase{"Marker7SplitAfterOneByte", kRecord.substr(0, kRecord.size() - 2), "$7"},
                    SplitCase{"Marker4ThenLineFeed", "A/$0hi/$1pc/$2Test QuorvelMessenger now!/$30/$4", "\n"},
                    SplitCase{"Marker7AfterMarker4", "A/$0hi/$1pc/$2Test QuorvelMessenger now!/$30/$4", "m/$7"}),
    [](const testing::TestParamInfo<SplitCase>& row) { return std::string(row.param.name); });

// A peer that closes early (or a text without terminator) still has what it sent handed over
// and acknowledged; nothing at all gives no hand-over and "0".
struct EarlyCloseCase {
    const char* name;
    std::string sent;
    std::string handedOver;  // empty: nothing handed over
};

std::ostream& operator<<(std::ostream& out, const EarlyCloseCase& c) { return out << c.name; }

class ListenerEarlyClose : public Listener, public testing::WithParamInterface<EarlyCloseCase> {};

TEST_P(ListenerEarlyClose, AcknowledgesWhatArrived) {
    const EarlyCloseCase& c = GetParam();
    const int port = startListening()->port();
    RecordSender peer(port);
    EXPECT_TRUE(peer.write(c.sent));
    peer.closeWriting();
    EXPECT_EQ(peer.readAck(), std::to_string(c.handedOver.size()));
    // The listener serves one connection at a time: once the next record is answered, the
    // first connection has been dealt with completely.
    EXPECT_EQ(sendRecord(port, kRecord), std::to_string(kRecord.size()));
    const auto arrivals = m_ui.arrivals();
    ASSERT_EQ(arrivals.size(), c.handedOver.empty() ? 1u : 2u);
    if (!c.handedOver.empty()) {
        EXPECT_EQ(arrivals[0].message.text, c.handedOver);
    }
    EXPECT_EQ(arrivals.back().message.text, kRecord);
}

INSTANTIATE_TEST_SUITE_P(Table, ListenerEarlyClose,
                         testing::Values(EarlyCloseCase{"ConnectAndClose", "", ""},
                                         EarlyCloseCase{"Marker4WithoutLineFeed",
                                                        "A/$0hi/$1pc/$2Test QuorvelMessenger now!/$30/$4",
                                                        "A/$0hi/$1pc/$2Test QuorvelMessenger now!/$30/$4"},
                                         EarlyCloseCase{"CutOffRecord", kRecord.substr(0, 20), kRecord.substr(0, 20)},
                                         EarlyCloseCase{"NulEndsWhatIsTakenFromThePiece", "A/$0hi\0junk/$7"s, "A/$0hi"},
                                         EarlyCloseCase{"OnlyNul", "\0"s, ""}),
                         [](const testing::TestParamInfo<EarlyCloseCase>& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------- remote flag

struct RemoteCase {
    const char* name;
    std::string bindAddress;  // the sender's local address
    bool remote;
};

std::ostream& operator<<(std::ostream& out, const RemoteCase& c) { return out << c.name; }

class ListenerRemoteFlag : public Listener, public testing::WithParamInterface<RemoteCase> {};

TEST_P(ListenerRemoteFlag, TellsOtherMachinesFromThisOne) {
    const RemoteCase& c = GetParam();
    const int port = startListening()->port();
    EXPECT_EQ(sendRecord(port, kRecord, c.bindAddress), std::to_string(kRecord.size()));
    const auto arrivals = m_ui.arrivals();
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(arrivals[0].remote, c.remote);
    EXPECT_EQ(arrivals[0].message.peerAddress, c.bindAddress.empty() ? "127.0.0.1" : c.bindAddress);
}

INSTANTIATE_TEST_SUITE_P(Table, ListenerRemoteFlag,
                         testing::Values(RemoteCase{"SameMachine", "", false},
                                         RemoteCase{"LoopbackAddress", "127.0.0.1", false},
                                         RemoteCase{"OtherMachine", "127.0.0.2", true}),
                         [](const testing::TestParamInfo<RemoteCase>& row) { return std::string(row.param.name); });

// ------------------------------------------------------------------------ start and stop

TEST_F(Listener, TakesItsPortFromTheProfile) {
    char folder[] = "/tmp/listener_test.XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    auto store = quorvel::ProfileStore::open(std::string(folder) + "/registry.db");
    ASSERT_TRUE(store);
    quorvel::Profile profile(*store);
    const int port = quorvel::testsupport::freeListeningPort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(quorvel::settings::TcpPort.write(profile, port));

    auto control = CReceiveThread::start(m_ui, profile);
    m_controls.push_back(control);
    const auto listening = m_ui.waitForListenerReport(report::Listening);
    ASSERT_TRUE(listening.has_value());
    EXPECT_EQ(listening->text, std::to_string(port));
    EXPECT_EQ(control->port(), port);
    EXPECT_EQ(sendRecord(port, kRecord), std::to_string(kRecord.size()));
    store.reset();
    std::filesystem::remove_all(folder);
}

TEST_F(Listener, ReportsABusyPortWhileTheFirstListenerKeepsWorking) {
    const int port = startListening()->port();
    RecordingUiPort secondUi;
    auto second = CReceiveThread::start(secondUi, port);
    m_controls.push_back(second);

    const auto busy = secondUi.waitForListenerReport(report::PortBusy);
    ASSERT_TRUE(busy.has_value());
    EXPECT_EQ(busy->text, std::to_string(port));
    EXPECT_TRUE(second->waitForEnd(kWaitMs));
    EXPECT_EQ(second->port(), 0);
    EXPECT_TRUE(secondUi.boxes().empty());
    EXPECT_EQ(secondUi.listenerReports().size(), 1u);
    second->requestStop();  // harmless once it has ended

    EXPECT_EQ(sendRecord(port, kRecord), std::to_string(kRecord.size()));
    EXPECT_EQ(m_ui.arrivals().size(), 1u);
}

TEST_F(Listener, StopFreesThePortForANewListener) {
    auto first = startListening();
    const int port = first->port();
    first->requestStop();
    ASSERT_TRUE(first->waitForEnd(kWaitMs));
    EXPECT_TRUE(first->ended());
    EXPECT_EQ(first->port(), 0);
    first->requestStop();  // a second request on an ended listener changes nothing

    RecordingUiPort secondUi;
    auto second = CReceiveThread::start(secondUi, port);
    m_controls.push_back(second);
    const auto listening = secondUi.waitForListenerReport(report::Listening);
    ASSERT_TRUE(listening.has_value());
    EXPECT_EQ(listening->text, std::to_string(port));
    EXPECT_EQ(sendRecord(port, kRecord), std::to_string(kRecord.size()));
    EXPECT_EQ(secondUi.arrivals().size(), 1u);
}

TEST_F(Listener, ThreadTheSystemRefusesIsToldInTheStatusBar) {
    auto control = [this] {
        const quorvel::test::StartLimit refuseAll([] { return true; });
        return CReceiveThread::start(m_ui, 7777);  // never bound: the thread never ran
    }();
    EXPECT_TRUE(control->ended());
    EXPECT_EQ(control->port(), 0);
    EXPECT_EQ(m_ui.statusTexts(),
              std::vector<std::string>{"Port 7777 is not listening: the system refused a thread for it. "
                                       "Receiving is not possible!"});
    control->requestStop();  // harmless on a listener that never ran
}

TEST_F(Listener, StopRightAfterStartEndsIt) {
    auto control = CReceiveThread::start(m_ui, 0);
    m_controls.push_back(control);
    control->requestStop();
    EXPECT_TRUE(control->waitForEnd(kWaitMs));
}

// The peer's idle time-out is far beyond any wait here: the listener ends at the stop, not
// at the time-out.
TEST_F(Listener, StopEndsItWhileItServesASilentPeer) {
    auto control = startListening(0, ReceiveLimits{kNeverMs, 1 << 20});
    const int port = control->port();
    RecordSender silent(port);
    EXPECT_TRUE(silent.write("A/$0half a rec"));
    ASSERT_TRUE(tableShows([port] { return backlogOf(port) == 0 && connectionsTo(port, "127.0.0.1", true) == 1; }))
        << "the listener did not take the peer's bytes";

    control->requestStop();
    EXPECT_TRUE(control->waitForEnd(kWaitMs));
    EXPECT_TRUE(m_ui.arrivals().empty()) << "a text cut off by the stop was handed over";
}

// A silent peer does not hold up the next sender: it is served while the silent one still
// waits for its idle time-out.
TEST_F(Listener, SilentPeerDoesNotKeepTheNextSenderWaiting) {
    ReceiveLimits limits{kNeverMs, 1 << 20, kNeverMs};
    limits.deferAcceptSeconds = 0;  // the silent caller is taken at once
    const int port = startListening(0, limits)->port();
    RecordSender silent(port, "127.0.0.3");
    ASSERT_TRUE(tableShows([port] { return backlogOf(port) == 0 && connectionsTo(port, "127.0.0.3", true) == 1; }));

    EXPECT_EQ(sendRecord(port, kRecord), std::to_string(kRecord.size()));
    EXPECT_TRUE(unanswered(silent));
    ASSERT_EQ(m_ui.arrivals().size(), 1u);
    EXPECT_EQ(m_ui.arrivals()[0].message.text, kRecord);
}

// A caller is taken once its bytes come; one that sends nothing is taken after a second
// and then answered at its idle time-out like any silent peer, never left hanging.
TEST_F(Listener, SilentCallerIsTakenAfterItsGraceAndAnsweredAtTheIdleTimeOut) {
    constexpr long long kIdleMs = 300;
    const int port = startListening(0, ReceiveLimits{kIdleMs, 1 << 20})->port();
    const auto start = Clock::now();
    RecordSender silent(port);
    ASSERT_TRUE(silent.connected());
    EXPECT_EQ(silent.readAck(kWaitMs), "0");
    EXPECT_GE(msSince(start), kIdleMs);
    EXPECT_TRUE(m_ui.arrivals().empty());
}

TEST_F(Listener, PeerFallingSilentHasWhatItSentHandedOver) {
    constexpr long long kIdleMs = 300;
    const int port = startListening(0, ReceiveLimits{kIdleMs, 1 << 20})->port();
    RecordSender peer(port);
    EXPECT_TRUE(peer.write("A/$0hi"));
    EXPECT_EQ(peer.readAck(), "6");
    ASSERT_EQ(m_ui.arrivals().size(), 1u);
    EXPECT_EQ(m_ui.arrivals()[0].message.text, "A/$0hi");
}

// A peer that sends a byte now and then never falls silent long enough for the idle
// time-out (here beyond any wait); the connection's overall limit ends it, not before it is
// over, and the next sender is served.
TEST_F(Listener, TricklingPeerIsCutOffAtTheConnectionTimeOut) {
    constexpr long long kConnectionMs = 800;
    const int port = startListening(0, ReceiveLimits{kNeverMs, 1 << 20, kConnectionMs})->port();
    RecordSender trickler(port);
    const auto start = Clock::now();
    std::optional<std::string> ack;
    std::size_t sent = 0;
    while (!ack && msSince(start) < kTrickleForMs) {
        if (trickler.socket().send("x", 1) == 1)
            ++sent;
        ack = trickler.readAck(100);
    }
    ASSERT_TRUE(ack.has_value()) << "the trickling peer was never cut off";
    EXPECT_GE(msSince(start), kConnectionMs);
    // Every byte read by the end is acknowledged; one sent at that very moment may be unread.
    const std::size_t acknowledged = std::stoul(*ack);
    EXPECT_TRUE(acknowledged == sent || acknowledged + 1 == sent) << *ack << " of " << sent;
    EXPECT_EQ(sendRecord(port, kRecord), std::to_string(kRecord.size()));
}

// ------------------------------------------------------------------------------- load

// Twenty senders on as many machines connect at once while a silent peer holds a
// connection open. The backlog must hold all of them: a dropped connection attempt is only
// retried by the system after a second, so no sender's connection may have had to resend
// anything. Then every sender is answered. (listener_bench measures the pace with
// concurrent senders.)
TEST_F(Listener, AcknowledgesTwentyConcurrentSenders) {
    constexpr int kSenders = 20;
    const int port = startListening()->port();
    auto blocker = std::make_unique<RecordSender>(port);

    struct Outcome {
        bool connected = false;
        std::optional<std::string> ack;
        unsigned resent = 0;  // segments the system sent again, the connection attempt too
    };
    std::vector<Outcome> outcomes(kSenders);
    std::vector<std::string> records(kSenders);
    std::mutex mutex;
    std::condition_variable changed;
    int ready = 0;      // threads waiting for the start
    int connected = 0;  // threads whose connect returned
    bool go = false;
    std::vector<std::thread> senders;
    for (int i = 0; i < kSenders; ++i) {
        records[i] = wire::encode("Sender", "Message number " + std::to_string(i), "pc" + std::to_string(i), "");
        senders.emplace_back([&, i] {
            {
                std::unique_lock lock(mutex);
                ++ready;
                changed.notify_all();
                changed.wait(lock, [&] { return go; });
            }
            RecordSender peer(port, "127.0.0." + std::to_string(10 + i));
            {
                std::lock_guard lock(mutex);
                ++connected;
                changed.notify_all();
            }
            outcomes[i].connected = peer.connected();
            if (peer.connected()) {
                EXPECT_TRUE(peer.write(records[i]));
                outcomes[i].ack = peer.readAck(kWaitMs);
                outcomes[i].resent = resentSegments(peer.socket());
            }
        });
    }
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return ready == kSenders; });
        go = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return connected == kSenders; });
    }
    for (auto& t : senders)
        t.join();

    for (int i = 0; i < kSenders; ++i) {
        EXPECT_TRUE(outcomes[i].connected) << "sender " << i;
        EXPECT_EQ(outcomes[i].ack, std::to_string(records[i].size())) << "sender " << i;
        EXPECT_EQ(outcomes[i].resent, 0u) << "sender " << i << " had its connection attempt dropped";
    }
    EXPECT_EQ(m_ui.arrivals().size(), static_cast<std::size_t>(kSenders));
}

// Peak resident size of this process in KiB since the last reset.
long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

class ListenerFlood : public Listener, public testing::WithParamInterface<char> {};

TEST_P(ListenerFlood, EndlessTextIsDroppedUnansweredAndMemoryStaysBounded) {
    constexpr std::size_t kFlood = 64u << 20;
    const int port = startListening()->port();
    const std::string chunk(64 * 1024, GetParam());

    resetPeakResident();
    const long before = peakResidentKiB();
    ASSERT_GT(before, 0);
    RecordSender flooder(port);
    const timeval sendLimit{5, 0};  // never hang on a listener that stopped reading
    ::setsockopt(flooder.socket().fd(), SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    std::size_t sent = 0;
    while (sent < kFlood) {
        const long long n = flooder.socket().send(chunk.data(), chunk.size());
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    EXPECT_LT(sent, kFlood) << "the listener kept reading an endless text";
    EXPECT_EQ(flooder.readAck(), std::nullopt) << "an endless text was acknowledged";

    EXPECT_EQ(sendRecord(port, kRecord), std::to_string(kRecord.size()));
    const long growthKiB = peakResidentKiB() - before;
    EXPECT_LT(growthKiB, 16 * 1024) << "peak resident size grew by " << growthKiB << " KiB";
    const auto arrivals = m_ui.arrivals();
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(arrivals[0].message.text, kRecord);
}

INSTANTIATE_TEST_SUITE_P(Bytes, ListenerFlood, testing::Values('x', '\0'), [](const testing::TestParamInfo<char>& row) {
    return std::string(row.param ? "Text" : "NulBytes");
});

TEST_F(Listener, RecordOfExactlyTheLimitIsServed) {
    constexpr std::size_t kLimit = 4096;
    const int port = startListening(0, ReceiveLimits{10'000, kLimit})->port();
    const std::string atLimit = wire::encode("", std::string(kLimit - 45, 'b'), "", "");
    ASSERT_EQ(atLimit.size(), kLimit);
    EXPECT_EQ(sendRecord(port, atLimit), std::to_string(kLimit));

    const std::string overLimit = wire::encode("", std::string(kLimit - 44, 'b'), "", "");
    RecordSender peer(port);
    ASSERT_EQ(peer.socket().send(overLimit.data(), overLimit.size()), static_cast<long long>(overLimit.size()));
    EXPECT_EQ(peer.readAck(), std::nullopt);
    EXPECT_EQ(m_ui.arrivals().size(), 1u);
}

// ------------------------------------------------------------------------ hostile peers

// Connections that hold a slot without finishing a record: idle ones spread over many
// addresses (each address may hold only a few), and trickling ones that send a byte now
// and then so that they never fall idle.
class HostilePeers {
public:
    HostilePeers(int port, int idle, int trickling) {
        for (int i = 0; i < idle; ++i)
            m_idle.push_back(std::make_unique<RecordSender>(port, "127.0.1." + std::to_string(1 + i / 8)));
        for (int i = 0; i < trickling; ++i)
            m_trickling.push_back(std::make_unique<RecordSender>(port, "127.0.2." + std::to_string(1 + i)));
        m_thread = std::thread([this] {
            std::unique_lock lock(m_mutex);
            while (!m_stop) {
                for (auto& peer : m_trickling)
                    peer->socket().send("x", 1);
                m_changed.wait_for(lock, 200ms, [this] { return m_stop; });
            }
        });
    }
    ~HostilePeers() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    int count() const { return static_cast<int>(m_idle.size() + m_trickling.size()); }
    // Whether every hostile connection is still open and unanswered.
    bool allHeld() const {
        for (const auto* peers : {&m_idle, &m_trickling})
            for (const auto& peer : *peers)
                if (!unanswered(*peer))
                    return false;
        return true;
    }

private:
    std::vector<std::unique_ptr<RecordSender>> m_idle, m_trickling;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stop = false;
    std::thread m_thread;
};

// The hostile peers' time-outs lie beyond any wait here, so the sender is answered while
// they all still hold their connections, not once they have been cut off. (listener_bench
// measures how much longer the sender waits than without them.)
TEST_F(Listener, AnswersANormalSenderWhileHostilePeersHoldConnections) {
    ReceiveLimits limits;
    limits.idleTimeoutMs = kNeverMs;
    limits.connectionTimeoutMs = kNeverMs;
    limits.deferAcceptSeconds = 0;  // silent callers are taken at once and hold their slots
    const int port = startListening(0, limits)->port();
    HostilePeers hostile(port, 100, 10);
    ASSERT_TRUE(tableShows([&] {
        return backlogOf(port) == 0 &&
               connectionsTo(port, "127.0.1.", false) + connectionsTo(port, "127.0.2.", false) == hostile.count();
    })) << "the listener did not take the hostile connections";

    EXPECT_EQ(sendRecord(port, kRecord, "127.0.0.2"), std::to_string(kRecord.size()));
    EXPECT_TRUE(hostile.allHeld()) << "the sender was answered only once hostile peers were cut off";
    ASSERT_EQ(m_ui.arrivals().size(), 1u);
    EXPECT_EQ(m_ui.arrivals()[0].message.text, kRecord);
}

// Callers from many addresses take every slot and stay silent: the one silent longest gives
// way to a new caller.
TEST_F(Listener, SilentConnectionsGiveWayWhenAllSlotsAreTaken) {
    ReceiveLimits limits;
    limits.maxConnections = 4;
    limits.evictAfterMs = 200;
    limits.deferAcceptSeconds = 0;  // silent callers are taken at once and hold the slots
    const int port = startListening(0, limits)->port();
    std::vector<std::unique_ptr<RecordSender>> silent;
    for (int i = 0; i < 4; ++i)
        silent.push_back(std::make_unique<RecordSender>(port, "127.0.3." + std::to_string(1 + i)));

    EXPECT_EQ(sendRecord(port, kRecord, "127.0.0.2"), std::to_string(kRecord.size()));
    EXPECT_EQ(silent[0]->readAck(), "0") << "the longest silent caller was not the one to give way";
}

// A host sending many messages at once: connections beyond its address's share wait
// their turn instead of being closed unanswered. All are open before any writes.
TEST_F(Listener, ServesTwentySendersFromOneAddressAtOnce) {
    constexpr int kSenders = 20;
    const int port = startListening()->port();
    std::vector<std::optional<std::string>> acks(kSenders);
    std::vector<std::string> records(kSenders);
    std::mutex mutex;
    std::condition_variable changed;
    int connected = 0;
    bool write = false;
    std::vector<std::thread> senders;
    for (int i = 0; i < kSenders; ++i) {
        records[i] = wire::encode("Sender", "Message number " + std::to_string(i), "pc3", "");
        senders.emplace_back([&, i] {
            RecordSender peer(port, "127.0.0.3");
            {
                std::unique_lock lock(mutex);
                ++connected;
                changed.notify_all();
                changed.wait(lock, [&] { return write; });
            }
            if (peer.connected() && peer.write(records[i]))
                acks[i] = peer.readAck();
        });
    }
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return connected == kSenders; });
    }
    // The listener has taken every connection before the records come.
    EXPECT_TRUE(
        tableShows([&] { return backlogOf(port) == 0 && connectionsTo(port, "127.0.0.3", false) == kSenders; }));
    {
        std::lock_guard lock(mutex);
        write = true;
    }
    changed.notify_all();
    for (auto& t : senders)
        t.join();
    for (int i = 0; i < kSenders; ++i)
        EXPECT_EQ(acks[i], std::to_string(records[i].size())) << "sender " << i;
    EXPECT_EQ(m_ui.arrivals().size(), static_cast<std::size_t>(kSenders));
}

TEST_F(Listener, HandsRecordsOverInTheOrderTheyEnd) {
    const int port = startListening()->port();
    RecordSender first(port, "127.0.0.5");
    EXPECT_TRUE(first.write("First/$0begun"));
    EXPECT_EQ(sendRecord(port, kRecord, "127.0.0.6"), std::to_string(kRecord.size()));
    EXPECT_TRUE(first.write("/$1a/$2/$4\n"));
    EXPECT_TRUE(first.readAck().has_value());
    const auto arrivals = m_ui.arrivals();
    ASSERT_EQ(arrivals.size(), 2u);
    EXPECT_EQ(arrivals[0].message.text, kRecord);
    EXPECT_EQ(arrivals[1].message.text, "First/$0begun/$1a/$2/$4\n");
}

TEST_F(Listener, RecordTheProgramNoLongerTakesIsNotAcknowledged) {
    const int port = startListening()->port();
    m_ui.refuseMessages();
    RecordSender peer(port);
    EXPECT_TRUE(peer.write(kRecord));
    EXPECT_EQ(peer.readAck(), std::nullopt);
}

// ---------------------------------------------------------------------- start failures

struct FailureCase {
    const char* name;
    int error;
    const char* text;  // the box, or "" for none
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.name; }

class ListenerStartFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ListenerStartFailure, ShowsTheBoxForTheFailure) {
    EXPECT_EQ(quorvel::listenerStartFailureText(GetParam().error), GetParam().text);
}

#define BOX(reason) "Critical Error during initializations!\r\n\r\n" reason "It's going to QuorvelMessenger not work!"

INSTANTIATE_TEST_SUITE_P(
    Table, ListenerStartFailure,
    testing::Values(
        FailureCase{"NoAddressFamily", EAFNOSUPPORT, BOX("You possibly don't have TCP/IP protocol installed.\r\n")},
        FailureCase{"NetworkDown", ENETDOWN,
                    BOX("A socket operation encountered a dead network.\r\nThis could indicate a serious failure of "
                        "the network system\r\n(i.e. the protocol stack that the Winsock DLL runs over),\r\nthe "
                        "network interface, or the local network itself.\r\n")},
        FailureCase{"InProgress", EINPROGRESS,
                    BOX("A blocking operation is currently executing.\r\nWindows Sockets only allows a single\r\n"
                        "blocking operation to be outstanding per task\r\n")},
        FailureCase{"ProcessOutOfDescriptors", EMFILE,
                    BOX("Too many open sockets.\r\nEach implementation may have a maximum number\r\nof socket handles "
                        "available, either globally,\r\nper process or per thread.r\n")},
        FailureCase{"SystemOutOfDescriptors", ENFILE,
                    BOX("Too many open sockets.\r\nEach implementation may have a maximum number\r\nof socket handles "
                        "available, either globally,\r\nper process or per thread.r\n")},
        FailureCase{"NoBuffers", ENOBUFS, BOX("No buffer space available!\r\n")},
        FailureCase{"NoMemory", ENOMEM, BOX("No buffer space available!\r\n")},
        FailureCase{"NoProtocol", EPROTONOSUPPORT,
                    BOX("The requested protocol has not been configured into the system,\r\nor no implementation for "
                        "it exists\r\n")},
        FailureCase{"WrongProtocolType", EPROTOTYPE, BOX("Protocol wrong type for socket.\r\n")},
        FailureCase{"NoSocketType", ESOCKTNOSUPPORT,
                    BOX("The support for the specified socket type does not exist in this address family.\r\n")},
        FailureCase{"PortRefused", EACCES,
                    BOX("QuorvelMessenger don't access to default port! Try to reinstall TCP/IP!\r\n")},
        FailureCase{"PortNotPermitted", EPERM,
                    BOX("QuorvelMessenger don't access to default port! Try to reinstall TCP/IP!\r\n")},
        FailureCase{"PortBusyHasNoBox", EADDRINUSE, ""}, FailureCase{"AddressNotAvailableHasNoBox", EADDRNOTAVAIL, ""}),
    [](const testing::TestParamInfo<FailureCase>& row) { return std::string(row.param.name); });

#undef BOX

}  // namespace
