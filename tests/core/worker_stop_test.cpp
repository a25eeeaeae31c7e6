// Workers asked to stop leave the network at once and are joined; what they report to may
// go away before they end.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/net/CSendThread.h"
#include "core/net/WireFormat.h"
#include "core/platform/UiPort.h"
#include "core/platform/WorkerThread.h"
#include "support/LoopbackReceiver.h"
#include "support/RecordingUiPort.h"

using namespace quorvel;
using namespace std::chrono_literals;
using test::LoopbackReceiver;
using test::RecordingUiPort;
using Behaviour = test::ReceiverBehaviour;

namespace {

// Far longer than any test may take: a worker that ends must have been stopped.
constexpr int kLongBudgetMs = 300000;
// The limit given to stopAll and waitForAll here. It is far below kLongBudgetMs, so workers that
// end within it were stopped and did not just run out of time.
constexpr long long kStopLimitMs = 20000;

// Polls every 5 ms, up to 2000 times (about 10 s). It returns a final check, so a status that
// arrives during the last sleep still counts.
bool waitForStatus(const RecordingUiPort& ui, const std::string& text) {
    for (int i = 0; i < 2000 && !ui.sawStatusText(text); ++i)
        std::this_thread::sleep_for(5ms);
    return ui.sawStatusText(text);
}

struct BlockedSend {
    const char* name;
    Behaviour receiver;
    // 100 bytes reach a holding receiver and leave the worker waiting for its answer. 900000 bytes
    // to a receiver that does not read keep the worker writing.
    std::size_t recordBytes;
    const char* statusWhenBlocked;  // set just before the worker blocks
};

void PrintTo(const BlockedSend& row, std::ostream* out) { *out << row.name; }

class StopBlockedSend : public testing::TestWithParam<BlockedSend> {
protected:
    // Checked after every row, including one ended early by a failed ASSERT, so no worker is left
    // running into the next test.
    void TearDown() override { EXPECT_TRUE(WorkerThread::waitForAll(kStopLimitMs)); }
};

TEST_P(StopBlockedSend, EndsItUnconfirmedLongBeforeItsBudget) {
    const BlockedSend& row = GetParam();
    LoopbackReceiver receiver(row.receiver);
    RecordingUiPort ui;
    const std::string record = wire::encode("Ann", std::string(row.recordBytes, 'x'), "ann-pc", "");
    // Created with new and never deleted in this test, so the test holds no pointer to it for its
    // cleanup.
    auto* send =
        new CSendThread(ui, CSendThread::Mode::Reporting, "Bob/127.0.0.1", record, receiver.port(), kLongBudgetMs);
    // Read before start, so the expected report can name the request without touching send
    // afterwards.
    const SendRequestId id = send->requestId();
    ASSERT_TRUE(send->start());
    // The worker sets this status just before it blocks, so seeing it means the stop below finds
    // the worker in its blocked step.
    ASSERT_TRUE(waitForStatus(ui, std::string(row.statusWhenBlocked) + "Bob/127.0.0.1 ..."));

    // stopAll returns true only when every worker has ended within the limit.
    EXPECT_TRUE(WorkerThread::stopAll(kStopLimitMs)) << "a stopped worker went on waiting";
    EXPECT_EQ(WorkerThread::running(), 0);
    // Cut short, the delivery is not confirmed, and the receiver is not blamed for it.
    EXPECT_EQ(ui.sendReports(),
              (std::vector<SendReport>{{SendReport::Kind::NotConfirmed, id, {"Bob/127.0.0.1"}, false}}));
    // Released only after the checks, so the receiver keeps holding (or not reading) the whole
    // time the worker is being stopped.
    receiver.release();
}

INSTANTIATE_TEST_SUITE_P(
    Workers, StopBlockedSend,
    testing::Values(BlockedSend{"awaiting_acknowledgement", Behaviour::holding(), 100, "Verifying data from "},
                    BlockedSend{"writing_to_full_receiver", Behaviour::notReading(), 900000, "Sending data to "}),
    [](const testing::TestParamInfo<BlockedSend>& row) { return std::string(row.param.name); });

TEST(StopAll, StopsAddressesNotYetTried) {
    LoopbackReceiver receiver(Behaviour::holding());
    RecordingUiPort ui;
    std::string list;
    // 300 name/address pairs separated by semicolons. The holding receiver blocks the first, so
    // the other 299 are never tried.
    for (int i = 0; i < 300; ++i)
        list += "p" + std::to_string(i) + "/127.0.0.1;";
    auto* send = new CSendThread(ui, CSendThread::Mode::Reporting, list, wire::encode("Ann", "hi", "ann-pc", ""),
                                 receiver.port(), kLongBudgetMs);
    ASSERT_TRUE(send->start());
    ASSERT_TRUE(waitForStatus(ui, "Verifying data from p0/127.0.0.1 ..."));

    EXPECT_TRUE(WorkerThread::stopAll(kStopLimitMs));
    const auto reports = ui.sendReports();
    // A stopped send still reports exactly once for its whole list.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.front().unconfirmed.size(), 300u) << "every address counts as unconfirmed";
    receiver.release();
}

// Waits until it is asked to stop, then starts a silent send, as an automatic reply
// queued behind one that was stopped starts: the send starts already asked to stop,
// before its worker could be started.
class StartsSilentSendWhenStopped final : public WorkerThread {
public:
    // Keeps the port's worker relay rather than a reference to the port itself.
    StartsSilentSendWhenStopped(UiPort& ui, int port) : m_ui(ui.forWorkers()), m_port(port) {}

protected:
    // A local mutex and a predicate that is never true mean the wait ends only when stop is
    // requested. The send is therefore created after stopAll has begun.
    void run(std::stop_token stop) override {
        std::mutex mutex;
        std::condition_variable_any stopped;
        std::unique_lock lock(mutex);
        stopped.wait(lock, stop, [] { return false; });
        (new CSendThread(m_ui, CSendThread::Mode::Silent, "Bob/127.0.0.1", wire::encode("Ann", "hi", "ann-pc", ""),
                         m_port, kLongBudgetMs))
            ->start();
    }

private:
    const std::shared_ptr<UiPort> m_ui;
    const int m_port;
};

// stopAll must still end the send started during it, and the held receiver must get no record.
TEST(StopAll, EndsASilentSendStartedWhileStopping) {
    LoopbackReceiver receiver(Behaviour::holding());
    RecordingUiPort ui;
    ASSERT_TRUE((new StartsSilentSendWhenStopped(ui, receiver.port()))->start());
    EXPECT_TRUE(WorkerThread::stopAll(kStopLimitMs)) << "the send waits for a worker that was never started";
    EXPECT_EQ(WorkerThread::running(), 0);
    EXPECT_TRUE(receiver.records().empty());
    receiver.release();
}

TEST(LateReport, SendOutlivingItsPortTouchesNothing) {
    LoopbackReceiver receiver(Behaviour::holding());
    // Held in a unique_ptr, so the port can be destroyed while the send is still running.
    auto ui = std::make_unique<RecordingUiPort>();
    // A 300 ms budget, so the send ends by itself soon after the port is gone and must then report
    // into the relay, not the port.
    ASSERT_TRUE((new CSendThread(*ui, CSendThread::Mode::Reporting, "Bob/127.0.0.1",
                                 wire::encode("Ann", "hi", "ann-pc", ""), receiver.port(), 300))
                    ->start());
    // The window goes while the send waits for its answer; the report comes later.
    ui.reset();
    // The test passes if the late report reaches nothing and every worker ends within the limit.
    EXPECT_TRUE(WorkerThread::waitForAll(kStopLimitMs));
    receiver.release();
}

TEST(WorkerRelay, PassesCallsOnUntilThePortGoes) {
    auto ui = std::make_unique<RecordingUiPort>();
    const std::shared_ptr<UiPort> relay = ui->forWorkers();
    // forWorkers hands out the same relay each time for one port.
    EXPECT_EQ(ui->forWorkers(), relay) << "one relay per port";
    relay->statusText("before");
    EXPECT_TRUE(relay->incomingMessage({"text", "127.0.0.1", ""}, false));
    // Calls made while the port exists reach it.
    EXPECT_EQ(ui->statusTexts(), std::vector<std::string>{"before"});

    // After the port goes, every call on the relay is dropped, and incomingMessage answers false.
    ui.reset();
    relay->statusText("after");
    relay->sendReport({});
    relay->messageBox("after");
    EXPECT_FALSE(relay->incomingMessage({"text", "127.0.0.1", ""}, false)) << "nobody took it";
}

// A port whose status call blocks until the test lets it return.
struct Gate {
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
    // Set by GatedPort's destructor after detachWorkers returns.
    std::atomic<bool> portGone{false};
};

class GatedPort final : public UiPort {
public:
    explicit GatedPort(Gate& gate) : m_gate(gate) {}
    ~GatedPort() override {
        // Runs before portGone is set, so a statusText still under way sees portGone false only if
        // detachWorkers waits for it.
        detachWorkers();
        m_gate.portGone = true;
    }
    bool incomingMessage(const IncomingMessage&, bool) override { return false; }
    void netReport(int, const std::string&) override {}
    void sendReport(const SendReport&) override {}
    void statusText(const std::string&) override {
        m_gate.entered = true;
        // Blocks up to 4000 × 5 ms (20 s) until the test opens the gate.
        for (int i = 0; i < 4000 && !m_gate.open; ++i)
            std::this_thread::sleep_for(5ms);
        EXPECT_FALSE(m_gate.portGone) << "the port went during a call";
    }
    void messageBox(const std::string&) override {}

private:
    Gate& m_gate;
};

// The port is destroyed on another thread while a relayed call is inside it. Its destruction must
// wait for that call to return.
TEST(WorkerRelay, PortGoesOnlyAfterTheCallUnderWay) {
    Gate gate;
    auto port = std::make_unique<GatedPort>(gate);
    const std::shared_ptr<UiPort> relay = port->forWorkers();
    std::thread worker([&] { relay->statusText("slow"); });
    for (int i = 0; i < 2000 && !gate.entered; ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(gate.entered);
    // On its own thread, because the reset is expected to block until the gate opens.
    std::thread owner([&] { port.reset(); });
    std::this_thread::sleep_for(100ms);
    // After 100 ms, the destructor must still be waiting on the call in progress.
    EXPECT_FALSE(gate.portGone);
    // Opening the gate lets statusText return, and then the reset can finish.
    gate.open = true;
    owner.join();
    worker.join();
    EXPECT_TRUE(gate.portGone);
}

}  // namespace
