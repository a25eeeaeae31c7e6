// Delivery of one record to a list of addresses, against fake receivers on loopback.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/messages/MessageBody.h"
#include "core/messages/OutgoingMessage.h"
#include "core/net/CReceiveThread.h"
#include "core/net/CSendThread.h"
#include "core/net/WireFormat.h"
#include "core/platform/WorkerThread.h"
#include "support/LoopbackReceiver.h"
#include "support/RecordingUiPort.h"
#include "support/StartLimit.h"

using namespace quorvel;
using namespace std::chrono_literals;
using test::closedPort;
using test::LoopbackReceiver;
using test::RecordingUiPort;
using Behaviour = test::ReceiverBehaviour;

namespace {

// The budget starts with the coordinator's first reading and is used up after its
// readingsInBudget-th. Workers always see the start, so their own waits last the whole
// budget in real time.
class BudgetClock : public Clock {
public:
    BudgetClock(int readingsInBudget, std::int64_t budgetEnd)
        : m_readingsInBudget(readingsInBudget), m_budgetEnd(budgetEnd) {}
    std::int64_t tickMs() const override {
        std::lock_guard lock(m_mutex);
        if (m_coordinator == std::thread::id{})
            m_coordinator = std::this_thread::get_id();
        if (std::this_thread::get_id() != m_coordinator)
            return 0;
        ++m_readings;
        return m_readings > m_readingsInBudget ? m_budgetEnd + m_overshoot : 0;
    }
    std::time_t now() const override { return 0; }
    // Makes later readings land exactly on the end of the budget, not past it.
    void stopAtBudgetEnd() { m_overshoot = 0; }

private:
    mutable std::mutex m_mutex;
    mutable std::thread::id m_coordinator;
    mutable int m_readings = 0;
    const int m_readingsInBudget;
    const std::int64_t m_budgetEnd;
    std::int64_t m_overshoot = 1;
};

// Real time, except that the coordinator's pauseAt-th reading waits until every worker
// started so far has ended.
class PausingClock : public Clock {
public:
    explicit PausingClock(int pauseAt) : m_pauseAt(pauseAt) {}
    std::int64_t tickMs() const override {
        bool pause = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_coordinator == std::thread::id{})
                m_coordinator = std::this_thread::get_id();
            pause = std::this_thread::get_id() == m_coordinator && ++m_readings == m_pauseAt;
        }
        // Only the coordinator itself is left running then.
        for (int i = 0; pause && i < 10000 && WorkerThread::running() > 1; ++i)
            std::this_thread::sleep_for(1ms);
        return SystemClock::instance().tickMs();
    }
    std::time_t now() const override { return 0; }

private:
    mutable std::mutex m_mutex;
    mutable std::thread::id m_coordinator;
    mutable int m_readings = 0;
    const int m_pauseAt;
};

class DeliveryTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(WorkerThread::waitForAll(30000)); }

    void send(const std::string& list, int defaultPort, int delayMs,
              CSendThread::Mode mode = CSendThread::Mode::Reporting, const Clock& clock = SystemClock::instance()) {
        start(new CSendThread(ui, mode, list, record, defaultPort, delayMs, clock));
    }
    void start(CSendThread* thread) {
        m_requestId = thread->requestId();
        thread->start();
    }
    SendReport finalReport() {
        const auto found = ui.waitForSendReport(20s);
        EXPECT_TRUE(found.has_value()) << "no report";
        return found.value_or(SendReport{});
    }
    // What the last send started is to report.
    SendReport allConfirmed() const { return {SendReport::Kind::AllConfirmed, m_requestId, {}, false}; }
    SendReport notConfirmed(std::vector<std::string> addresses, bool incompatible = false) const {
        return {SendReport::Kind::NotConfirmed, m_requestId, std::move(addresses), incompatible};
    }

    RecordingUiPort ui;
    SendRequestId m_requestId = 0;
    // Longer than one 256-byte piece, so the record goes out in several writes.
    const std::string record =
        wire::encode("Ann Example", buildMessageBody("Ann Example", "Bob/pc2", std::string(600, 'x'), "Ann"), "ann-pc",
                     "ann@example.org");
};

TEST_F(DeliveryTest, AllConfirmedReportsZeroWithEmptyText) {
    LoopbackReceiver receiver;
    // A port of 0, a non-numeric one and one above 65535 all mean the default port.
    send("127.0.0.1; Bob/127.0.0.1:0;127.0.0.1:x;;127.0.0.1:65536", receiver.port(), 3000);
    EXPECT_EQ(finalReport(), allConfirmed());
    ASSERT_TRUE(WorkerThread::waitForAll(20000));
    EXPECT_EQ(receiver.records(), std::vector<std::string>(4, record));
    EXPECT_EQ(ui.sendReports().size(), 1u);
    for (const char* text : {"Contacting host Bob/127.0.0.1:0 ...", "Sending data to Bob/127.0.0.1:0 ...",
                             "Verifying data from Bob/127.0.0.1:0 ...", "Message has been send succesfully!"})
        EXPECT_TRUE(ui.sawStatusText(text)) << text;
    EXPECT_TRUE(ui.boxes().empty());
}

// The receiver listens where the system put it, above 32768 as a rule; the port written in
// the address is used, not the sender's own, where nobody listens.
TEST_F(DeliveryTest, PortWrittenInTheAddressIsUsed) {
    LoopbackReceiver receiver;
    send("Peer/" + receiver.address(), closedPort(), 3000);
    EXPECT_EQ(finalReport(), allConfirmed());
    ASSERT_TRUE(WorkerThread::waitForAll(20000));
    EXPECT_EQ(receiver.records(), std::vector<std::string>{record});
}

// Sends under way at the same time are told apart by their reports' request ids.
TEST_F(DeliveryTest, EachSendReportsItsOwnRequestId) {
    LoopbackReceiver receiver;
    auto* first = new CSendThread(ui, CSendThread::Mode::Reporting, "a/127.0.0.1", record, receiver.port(), 3000);
    auto* second = new CSendThread(ui, CSendThread::Mode::Reporting, "b/127.0.0.2", record, receiver.port(), 3000);
    const SendRequestId firstId = first->requestId(), secondId = second->requestId();
    EXPECT_NE(firstId, 0u);
    EXPECT_NE(firstId, secondId);
    first->start();
    second->start();
    auto reports = ui.waitForSendReports(2, 20s);
    ASSERT_EQ(reports.size(), 2u);
    std::sort(reports.begin(), reports.end(), [](const auto& a, const auto& b) { return a.kind < b.kind; });
    EXPECT_EQ(reports[0], (SendReport{SendReport::Kind::AllConfirmed, firstId, {}, false}));
    EXPECT_EQ(reports[1], (SendReport{SendReport::Kind::NotConfirmed, secondId, {"b/127.0.0.2"}, false}));
}

TEST_F(DeliveryTest, AcknowledgementAfterTheBudgetLeavesTheAddressUnconfirmed) {
    LoopbackReceiver receiver(Behaviour::answeringAfter(2000ms));
    send("late/127.0.0.1", receiver.port(), 500);
    EXPECT_EQ(finalReport(), notConfirmed({"late/127.0.0.1"}));
    ASSERT_TRUE(WorkerThread::waitForAll(20000));
    EXPECT_EQ(receiver.records().size(), 1u) << "the message itself arrived";
    EXPECT_EQ(ui.sendReports().size(), 1u);
}

// A receiver that closes the connection with a wrong acknowledgement is told once, in the
// send's closing report beside the list of unconfirmed addresses. One that reads the record
// and closes without any (its list is full, or it could not keep the message) has refused
// it: the address is only unconfirmed, never "accepted with some errors".
struct ClosingCase {
    const char* name;
    const char* reply;
    bool incompatible;
};
void PrintTo(const ClosingCase& row, std::ostream* out) { *out << row.name; }

class ClosingReceiverTest : public DeliveryTest, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(ClosingReceiverTest, IsToldInTheClosingReport) {
    LoopbackReceiver receiver(Behaviour::replying(std::string(GetParam().reply)));
    send("Eve/127.0.0.1", receiver.port(), 3000);
    EXPECT_EQ(finalReport(), notConfirmed({"Eve/127.0.0.1"}, GetParam().incompatible));
    ASSERT_TRUE(WorkerThread::waitForAll(20000));
    EXPECT_EQ(receiver.records(), std::vector<std::string>{record}) << "the whole record was read";
    EXPECT_EQ(ui.sendReports().size(), 1u) << "no report of its own";
    EXPECT_TRUE(ui.sawStatusText("Possible error during sent!"));
}

INSTANTIATE_TEST_SUITE_P(Replies, ClosingReceiverTest,
                         ::testing::Values(ClosingCase{"WrongCount", "12", true},
                                           ClosingCase{"WrongDigits", "99999", true},
                                           ClosingCase{"ClosedUnanswered", "", false}),
                         [](const auto& row) { return std::string(row.param.name); });

// Receivers that leave the budget without an answer. Nothing they do later reaches the
// user: no second report (least of all the incompatible one), no status text.
struct LateCase {
    const char* name;
    Behaviour behaviour;
};
void PrintTo(const LateCase& row, std::ostream* out) { *out << row.name; }

class LateReceiverTest : public DeliveryTest, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateReceiverTest, LeavesOneReportAndNothingAfterIt) {
    LoopbackReceiver receiver(GetParam().behaviour);
    constexpr int kBudgetMs = 300;
    send("late/127.0.0.1", receiver.port(), kBudgetMs);
    EXPECT_EQ(finalReport(), notConfirmed({"late/127.0.0.1"}));
    ASSERT_TRUE(WorkerThread::waitForAll(kBudgetMs + 5000)) << "a worker outlived the budget";
    receiver.release();
    EXPECT_EQ(ui.sendReports().size(), 1u);
    EXPECT_EQ(ui.statusTextsAfterSendReport(), std::vector<std::string>{});
    EXPECT_FALSE(ui.sawStatusText("Message has been send succesfully!"));
}

INSTANTIATE_TEST_SUITE_P(Receivers, LateReceiverTest,
                         ::testing::Values(LateCase{"NeverAnswers", Behaviour::holding()},
                                           LateCase{"AnswersWronglyAfterTheBudget",
                                                    Behaviour::replyingAfter(1000ms, "12")},
                                           LateCase{"ConfirmsAfterTheBudget", Behaviour::answeringAfter(1000ms)},
                                           LateCase{"NeverReads", Behaviour::notReading()}),
                         [](const auto& row) { return std::string(row.param.name); });

// A receiver that takes the connection and never reads holds the worker no longer than
// the budget, however large the record: the whole write shares the one deadline.
TEST_F(DeliveryTest, ReceiverThatNeverReadsHoldsALargeWriteNoLongerThanTheBudget) {
    LoopbackReceiver receiver(Behaviour::notReading());
    constexpr int kBudgetMs = 300;
    const std::string large = wire::encode("Ann", std::string(8u << 20, 'x'), "ann-pc", "");
    start(new CSendThread(ui, CSendThread::Mode::Reporting, "big/127.0.0.1", large, receiver.port(), kBudgetMs));
    EXPECT_EQ(finalReport(), notConfirmed({"big/127.0.0.1"}));
    EXPECT_TRUE(WorkerThread::waitForAll(kBudgetMs + 5000)) << "the write outlived the budget";
    EXPECT_EQ(ui.sendReports().size(), 1u);
}

TEST_F(DeliveryTest, FailuresAreSortedByteWiseAndJoinedByCrLf) {
    LoopbackReceiver receiver;  // listens on 127.0.0.1 only: the same port elsewhere refuses
    send("zed/127.0.0.2;ok/127.0.0.1;Amy/127.0.0.3;bob/127.0.0.4", receiver.port(), 3000);
    EXPECT_EQ(finalReport(), notConfirmed({"Amy/127.0.0.3", "bob/127.0.0.4", "zed/127.0.0.2"}));
    ASSERT_TRUE(WorkerThread::waitForAll(20000));
    EXPECT_EQ(receiver.records().size(), 1u);
    EXPECT_EQ(ui.sendReports().size(), 1u) << "a refused connection is not an incompatible receiver";
}

TEST_F(DeliveryTest, ConfirmationEmptiesItsOwnEntryAfterEarlierWorkersEnded) {
    LoopbackReceiver receiver;
    // The first worker fails and ends before the second starts, so the active count is
    // back to 0; the second worker's confirmation must still clear its own entry.
    PausingClock clock(11);
    send("127.0.0.2;ok/127.0.0.1", receiver.port(), 3000, CSendThread::Mode::Reporting, clock);
    EXPECT_EQ(finalReport(), notConfirmed({"127.0.0.2"}));
    ASSERT_TRUE(WorkerThread::waitForAll(20000));
    EXPECT_EQ(receiver.records().size(), 1u);
}

TEST_F(DeliveryTest, EmptyAddressIsTriedButNotReported) {
    LoopbackReceiver receiver;
    send(";127.0.0.1", receiver.port(), 3000);
    EXPECT_EQ(finalReport(), allConfirmed());
    ASSERT_TRUE(WorkerThread::waitForAll(20000));
    EXPECT_TRUE(ui.sawStatusText("Contacting host  ..."));
    EXPECT_EQ(receiver.records().size(), 1u);
}

TEST_F(DeliveryTest, EmptyListIsTriedButNotReported) {
    send("", closedPort(), 3000);
    EXPECT_EQ(finalReport(), allConfirmed());
    ASSERT_TRUE(WorkerThread::waitForAll(20000));
    EXPECT_EQ(ui.statusTexts(), std::vector<std::string>{"Contacting host  ..."});
}

struct SilentCase {
    const char* name;
    std::optional<std::string> reply;
    const char* lastStatus;
};
void PrintTo(const SilentCase& row, std::ostream* out) { *out << row.name; }

class SilentDeliveryTest : public DeliveryTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentDeliveryTest, ServesOnlyTheFirstAddressAndReportsNothing) {
    LoopbackReceiver receiver(Behaviour::replying(GetParam().reply));
    send("x/127.0.0.1;y/127.0.0.1", receiver.port(), 3000, CSendThread::Mode::Silent);
    ASSERT_TRUE(WorkerThread::waitForAll(20000));
    EXPECT_EQ(receiver.records(), std::vector<std::string>{record});
    EXPECT_TRUE(ui.sendReports().empty());
    const auto statuses = ui.statusTexts();
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), "Contacting host x/127.0.0.1 ...");
    EXPECT_EQ(statuses.back(), GetParam().lastStatus);
}

INSTANTIATE_TEST_SUITE_P(Replies, SilentDeliveryTest,
                         ::testing::Values(SilentCase{"Confirmed", std::nullopt, "Message has been send succesfully!"},
                                           SilentCase{"Wrong", std::string("7"), "Possible error during sent!"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(DeliveryTest, TheTwoHundredFiftySixthActiveWorkerWarnsOnce) {
    // Readings that stay exactly at the end of the budget let the coordinator start every
    // worker without pacing, as a coarse tick count does; the receiver holds all of them.
    LoopbackReceiver receiver(Behaviour::holding());
    BudgetClock clock(1, 3000);
    clock.stopAtBudgetEnd();
    const int addresses = 300;
    std::string list;
    for (int i = 0; i < addresses; ++i)
        list += "127.0.0.1;";
    send(list, receiver.port(), 3000, CSendThread::Mode::Reporting, clock);
    const SendReport closing = finalReport();
    receiver.release();
    ASSERT_TRUE(WorkerThread::waitForAll(20000));
    EXPECT_EQ(closing.unconfirmed.size(), std::size_t{addresses});
    const auto boxes = ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "It's not recommended to send more than 256 messages at once time");
    EXPECT_GE(boxes[0].runningWorkers, 256);
}

TEST_F(DeliveryTest, AddressesNotWalkedWhenTheBudgetEndsAreReported) {
    LoopbackReceiver receiver;
    // The budget runs out at the ";" after the first address: the other two are not tried.
    BudgetClock clock(11, 3000);
    send("127.0.0.1;b/127.0.0.1;a/127.0.0.1", receiver.port(), 3000, CSendThread::Mode::Reporting, clock);
    const SendReport closing = finalReport();
    ASSERT_TRUE(WorkerThread::waitForAll(20000));
    EXPECT_LE(receiver.records().size(), 1u);
    if (closing.unconfirmed.size() == 2)
        EXPECT_EQ(closing, notConfirmed({"a/127.0.0.1", "b/127.0.0.1"}));
    else
        EXPECT_EQ(closing, notConfirmed({"127.0.0.1", "a/127.0.0.1", "b/127.0.0.1"}));
}

// A thread that cannot be created (memory or task limits) aborts nothing: its addresses
// count as unconfirmed and the send is reported as usual. The first start is the
// coordinator's, then one per address.
struct StartFailureCase {
    const char* name;
    std::vector<int> failingStarts;
    std::vector<std::string> unconfirmed;
    std::size_t delivered;
};
void PrintTo(const StartFailureCase& row, std::ostream* out) { *out << row.name; }

class StartFailureTest : public DeliveryTest, public ::testing::WithParamInterface<StartFailureCase> {};

TEST_P(StartFailureTest, CountsTheAddressesUnconfirmed) {
    LoopbackReceiver receiver;
    std::atomic<int> starts{0};
    const std::vector<int> failing = GetParam().failingStarts;
    const test::StartLimit limit(
        [&starts, failing] { return std::find(failing.begin(), failing.end(), ++starts) != failing.end(); });
    start(new CSendThread(ui, CSendThread::Mode::Reporting, "b/127.0.0.1;a/127.0.0.1;c/127.0.0.1", record,
                          receiver.port(), 3000));
    EXPECT_EQ(finalReport(), notConfirmed(GetParam().unconfirmed));
    ASSERT_TRUE(WorkerThread::waitForAll(20000));
    EXPECT_EQ(ui.sendReports().size(), 1u);
    EXPECT_EQ(receiver.records().size(), GetParam().delivered);
}

const std::vector<std::string> kNoneConfirmed{"a/127.0.0.1", "b/127.0.0.1", "c/127.0.0.1"};

INSTANTIATE_TEST_SUITE_P(Starts, StartFailureTest,
                         ::testing::Values(StartFailureCase{"Coordinator", {1}, kNoneConfirmed, 0},
                                           StartFailureCase{"EveryWorker", {2, 3, 4}, kNoneConfirmed, 0},
                                           StartFailureCase{"OneWorker", {3}, {"a/127.0.0.1"}, 2}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(DeliveryTest, SilentRequestWhoseWorkerCannotStartEndsQuietly) {
    std::atomic<int> starts{0};
    test::StartLimit limit([&starts] { return ++starts == 2; });
    send("x/127.0.0.1", closedPort(), 3000, CSendThread::Mode::Silent);
    const bool ended = WorkerThread::waitForAll(20000);
    limit.lift();
    EXPECT_TRUE(ended) << "the coordinator waits for a worker that never ran";
    EXPECT_TRUE(ui.sendReports().empty());
}

TEST_F(DeliveryTest, SilentRequestWhoseBudgetEndsBeforeItsAddressEndsQuietly) {
    // The budget is over at the coordinator's first look at the clock after its start,
    // before the walk reached the end of the address: no worker is started.
    BudgetClock clock(1, 3000);
    send("x/127.0.0.1", closedPort(), 3000, CSendThread::Mode::Silent, clock);
    EXPECT_TRUE(WorkerThread::waitForAll(20000)) << "the coordinator waits for a worker that was never started";
    EXPECT_TRUE(ui.sendReports().empty());
}

// The largest record the sending side lets through is one the listener takes; one byte
// more is refused before sending, with its size and the limit.
TEST_F(DeliveryTest, ListenerConfirmsTheLargestRecordThatMayBeSent) {
    RecordingUiPort listenerUi;
    const auto listener = CReceiveThread::start(listenerUi, 0);
    ASSERT_TRUE(listenerUi.waitForListenerReport(report::Listening, 10s));
    ASSERT_NE(listener->port(), 0);
    const std::size_t frame = wire::encode("", "", "", "").size();
    const std::string largest = wire::encode("", std::string(wire::kMaxRecordBytes - frame, 'x'), "", "");
    ASSERT_EQ(largest.size(), 1048576u);
    start(new CSendThread(ui, CSendThread::Mode::Reporting, "127.0.0.1", largest, listener->port(), 10000));
    EXPECT_EQ(finalReport(), allConfirmed());
    listener->requestStop();
    EXPECT_TRUE(listener->waitForEnd(5000));
}

TEST(SendRefusalTest, TakesRecordsUpToTheReceiversLimit) {
    EXPECT_EQ(sendRefusal(45), "");
    EXPECT_EQ(sendRefusal(wire::kMaxRecordBytes), "");
    const std::string refusal = sendRefusal(wire::kMaxRecordBytes + 1);
    EXPECT_NE(refusal.find("1048577 bytes"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("1048576 bytes"), std::string::npos) << refusal;
}

// ---- address lists and addresses ----

struct SplitCase {
    const char* name;
    const char* list;
    std::vector<std::string> addresses;
};
void PrintTo(const SplitCase& row, std::ostream* out) { *out << row.name; }

class AddressListTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(AddressListTest, Splits) { EXPECT_EQ(splitAddressList(GetParam().list), GetParam().addresses); }

INSTANTIATE_TEST_SUITE_P(
    Lists, AddressListTest,
    ::testing::Values(SplitCase{"BlanksAndDoubleSeparators", "alpha; beta;;gamma", {"alpha", "beta", "gamma"}},
                      SplitCase{"BlankBeforeSeparatorStays", "alpha ;beta", {"alpha ", "beta"}},
                      SplitCase{"Empty", "", {""}}, SplitCase{"LeadingSeparator", ";x", {"", "x"}},
                      SplitCase{"TrailingSeparator", "x;", {"x"}}, SplitCase{"SeparatorRun", "a;;; ;\tb; ", {"a", "b"}},
                      SplitCase{"LeadingBlankStays", " pc1", {" pc1"}},
                      SplitCase{"NamedAddress", "Bob/pc12:9000", {"Bob/pc12:9000"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(AddressListNamesTest, SeparatorsAndBlanksAloneNameNobody) {
    for (const char* nobody : {"", ";", " ; ;", ";;\t;"})
        EXPECT_FALSE(namesAnyAddress(nobody)) << '"' << nobody << '"';
    for (const char* somebody : {"x", ";x", " ;x", "Bob/pc1;"})
        EXPECT_TRUE(namesAnyAddress(somebody)) << '"' << somebody << '"';
}

struct EndpointCase {
    const char* name;
    const char* address;
    const char* host;
    int port;
};
void PrintTo(const EndpointCase& row, std::ostream* out) { *out << row.name; }

class EndpointTest : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(EndpointTest, Parses) {
    const Endpoint e = parseEndpoint(hostPartOf(GetParam().address), 7777);
    EXPECT_EQ(e.host, GetParam().host);
    EXPECT_EQ(e.port, GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(Addresses, EndpointTest,
                         ::testing::Values(EndpointCase{"NameAndPort", "Alice/10.0.0.5:9000", "10.0.0.5", 9000},
                                           EndpointCase{"PortZero", "10.0.0.5:0", "10.0.0.5", 7777},
                                           EndpointCase{"PortNotANumber", "10.0.0.5:x", "10.0.0.5", 7777},
                                           EndpointCase{"Port32768", "10.0.0.5:32768", "10.0.0.5", 32768},
                                           EndpointCase{"Port32769", "10.0.0.5:32769", "10.0.0.5", 32769},
                                           EndpointCase{"Port40000", "Peer/10.0.0.5:40000", "10.0.0.5", 40000},
                                           EndpointCase{"HighestPort", "10.0.0.5:65535", "10.0.0.5", 65535},
                                           EndpointCase{"AboveHighestPort", "10.0.0.5:65536", "10.0.0.5", 7777},
                                           EndpointCase{"FarAboveHighestPort", "10.0.0.5:655350", "10.0.0.5", 7777},
                                           EndpointCase{"Huge", "10.0.0.5:99999999999999999999", "10.0.0.5", 7777},
                                           EndpointCase{"Negative", "10.0.0.5:-80", "10.0.0.5", 7777},
                                           EndpointCase{"LowestPort", "pc1:1", "pc1", 1},
                                           EndpointCase{"EmptyPort", "pc1:", "pc1", 7777},
                                           EndpointCase{"NoPort", "pc1", "pc1", 7777},
                                           EndpointCase{"DigitsThenOther", "pc1:80abc", "pc1", 80},
                                           EndpointCase{"BlankBeforeDigits", "pc1: 81", "pc1", 81},
                                           EndpointCase{"LastColonCounts", "a:b:90", "a:b", 90},
                                           EndpointCase{"LastSlashCounts", "a/b/pc2:12", "pc2", 12},
                                           EndpointCase{"NameOnly", "Bob/", "", 7777}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
