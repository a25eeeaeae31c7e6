// A received record on its way into the message list: the full list, the decoding, the
// arrival time, what is taken and whether the display moves on to it; how often a peer gets
// an automatic reply.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/messages/FilterLog.h"
#include "core/messages/IncomingPipeline.h"
#include "core/messages/ReplyLimit.h"

namespace quorvel {
namespace {

// A hand-moved clock: tests set tick and time directly, and each read returns the value that was
// set.
class StepClock final : public Clock {
public:
    std::int64_t tickMs() const override { return tick; }
    std::time_t now() const override { return time; }
    std::time_t time = 1700000000;
    std::int64_t tick = 0;
};

// Names the time it is asked for, so a test sees which arrival time a line was made of.
class FixedFormatter final : public DateTimeFormatter {
public:
    std::string longDate(std::time_t) const override { return "Tuesday, 14 November 2023"; }
    std::string timeWithSeconds(std::time_t when) const override { return "at " + std::to_string(when); }
};

// Builds a record in the layout the decoder accepts. The body follows "/$0", the sender name
// follows "/$1", and the record ends with "/$7". The peer address defaults to 10.0.0.2.
IncomingMessage record(const std::string& body, const std::string& senderName = "pc1",
                       const std::string& peer = "10.0.0.2") {
    return {"Alice/$0" + body + "/$1" + senderName + "/$2Test QuorvelMessenger now!/$30/$4mail/$7", peer, {}};
}

// The pipeline is declared last because members are built in declaration order, and it takes
// references to the list, clock and formatter above it.
struct Pipeline {
    StepClock clock;
    FixedFormatter formatter;
    MessageList list;
    IncomingPipeline pipeline{list, clock, formatter};
};

struct DecodeCase {
    const char* label;
    std::string raw;
    bool accepted;
    std::string text;    // what is held, when accepted
    std::string sender;  // the sender key, when accepted
};

// Gives gtest the label, so a failing case is named instead of being dumped as raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.label; }

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, TakesStandardRecordsOnly) {
    const DecodeCase& c = GetParam();
    Pipeline p;
    const ArrivalOutcome outcome = p.pipeline.take({c.raw, "10.0.0.2", {}}, true);
    if (!c.accepted) {
        EXPECT_EQ(outcome.kind, ArrivalOutcome::Kind::Rejected);
        // Every refused case gets the same reason and leaves the list empty.
        EXPECT_EQ(outcome.reason, "Non Standard Message.\r\n");
        EXPECT_EQ(p.list.count(), 0);
        return;
    }
    EXPECT_EQ(outcome.kind, ArrivalOutcome::Kind::Accepted);
    // List slots count from 1, so the first message taken lands in slot 1.
    EXPECT_EQ(outcome.slot, 1);
    EXPECT_EQ(p.list.count(), 1);
    EXPECT_EQ(p.list.at(1).text, c.text);
    EXPECT_EQ(p.list.at(1).sender, c.sender);
    EXPECT_TRUE(p.list.at(1).filePath.empty());
}

// A body may itself hold "/$1" and still end in the right place. An empty name gives a key of "/"
// plus the address, and a ";" in the name becomes a blank. A record ending in "/$4" and a line
// feed is taken. It is refused without the line feed, with an empty body, or without the sender's
// end.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTest,
    ::testing::Values(
        DecodeCase{"Standard", record("Message from Alice to Bob.\r\n\r\nHi").text, true,
                   "Tuesday, 14 November 2023, at 1700000000\r\nMessage from Alice to Bob.\r\n\r\nHi", "pc1/10.0.0.2"},
        DecodeCase{"BodyHoldingTheSenderMarker", record("a /$1 b").text, true,
                   "Tuesday, 14 November 2023, at 1700000000\r\na /$1 b", "pc1/10.0.0.2"},
        DecodeCase{"EmptySenderName", record("Hi", "").text, true, "Tuesday, 14 November 2023, at 1700000000\r\nHi",
                   "/10.0.0.2"},
        DecodeCase{"SenderNameCannotAddDestinations", record("Hi", "Bob;10.0.0.3").text, true,
                   "Tuesday, 14 November 2023, at 1700000000\r\nHi", "Bob 10.0.0.3/10.0.0.2"},
        DecodeCase{"EndsInLineFeedTerminator", "Alice/$0Hi/$1pc1/$2Test QuorvelMessenger now!/$30/$4\n", true,
                   "Tuesday, 14 November 2023, at 1700000000\r\nHi", "pc1/10.0.0.2"},
        DecodeCase{"EmptyText", "Alice/$0/$1pc1/$2Test QuorvelMessenger now!/$30/$4mail/$7", false, "", ""},
        DecodeCase{"TerminatorWithoutLineFeed", "Alice/$0Hi/$1pc1/$2Test QuorvelMessenger now!/$30/$4", false, "", ""},
        DecodeCase{"NoSenderEnd", "Alice/$0Hi/$1pc1/$7", false, "", ""},
        DecodeCase{"PlainText", "GET / HTTP/1.0\r\n\r\n", false, "", ""}, DecodeCase{"Nothing", "", false, "", ""}),
    [](const auto& row) { return std::string(row.param.label); });

TEST(IncomingPipelineTest, FullListTakesNothingAndNamesThePeerToAnswer) {
    Pipeline p;
    // Alternating two addresses puts 50 messages on each, half the list, so only the full list can
    // refuse the next arrival.
    for (int n = 1; n <= 100; ++n)
        ASSERT_EQ(
            p.pipeline.take(record("Message " + std::to_string(n), "pc1", n % 2 ? "10.0.0.2" : "10.0.0.3"), true).kind,
            ArrivalOutcome::Kind::Accepted);
    const std::time_t lastTaken = p.pipeline.lastArrival();
    // The clock moves on so the refusal's log line shows 1700000005, while the last arrival stays
    // that of the hundredth message.
    p.clock.time += 5;

    ArrivalOutcome outcome = p.pipeline.take(record("One too many", "pc9", "10.0.0.9"), true);
    EXPECT_EQ(outcome.kind, ArrivalOutcome::Kind::ListFull);
    EXPECT_EQ(outcome.replyTo, "10.0.0.9");
    // The log entry is the reason, the filter-log rule, the date line of the refused arrival and
    // its body, each on its own line.
    EXPECT_EQ(outcome.logEntry, "Message List Full.\r\n" + std::string(kFilterLogRule) +
                                    "\r\nTuesday, 14 November 2023, at 1700000005\r\nOne too many")
        << "the refusal is logged like a rejection, with its time";
    outcome = p.pipeline.take(record("From here", "pc9", "127.0.0.1"), false);
    EXPECT_EQ(outcome.kind, ArrivalOutcome::Kind::ListFull);
    EXPECT_EQ(outcome.replyTo, "") << "a message from this machine is never answered";
    EXPECT_EQ(p.list.count(), 100);
    EXPECT_EQ(p.pipeline.lastArrival(), lastTaken) << "a refused arrival keeps the last arrival time";
    EXPECT_EQ(std::string(kListFullText),
              "Sorry, can't accept more than 100 messages.\r\n Try send your message later.");
}

// One address holds at most half of the list: beyond that its messages are refused as for a
// full list, while every other address still gets in. Messages kept across a restart count.
TEST(IncomingPipelineTest, OneAddressCannotTakeTheWholeList) {
    Pipeline p;
    for (int n = 1; n <= 20; ++n)
        p.list.take(StoredMessage{"restored", "pc1/10.0.0.2", ""});
    p.list.take(StoredMessage{"restored", "pc1/10.0.0.20", ""});  // the address is the whole part after "/"
    for (int n = 21; n <= MessageList::kShareLimit; ++n)
        ASSERT_EQ(p.pipeline.take(record("Flood " + std::to_string(n)), true).kind, ArrivalOutcome::Kind::Accepted)
            << n;

    ArrivalOutcome outcome = p.pipeline.take(record("One too many"), true);
    EXPECT_EQ(outcome.kind, ArrivalOutcome::Kind::ShareFull);
    EXPECT_EQ(outcome.replyTo, "10.0.0.2");
    EXPECT_EQ(outcome.logEntry, "Too many messages held from this address.\r\n" + std::string(kFilterLogRule) +
                                    "\r\nTuesday, 14 November 2023, at 1700000000\r\nOne too many");
    EXPECT_EQ(p.pipeline.take(record("Another name, same address", "pc7"), true).kind, ArrivalOutcome::Kind::ShareFull);
    EXPECT_EQ(p.pipeline.take(record("Someone else", "pc3", "10.0.0.3"), true).kind, ArrivalOutcome::Kind::Accepted);
    EXPECT_EQ(p.pipeline.take(record("From here", "me", "127.0.0.1"), false).kind, ArrivalOutcome::Kind::Accepted);
    EXPECT_EQ(p.list.count(), MessageList::kShareLimit + 3);

    // Room again once the user deletes one of its messages.
    p.list.setCurrent(1);
    p.list.deleteCurrent();
    EXPECT_EQ(p.pipeline.take(record("Room again"), true).kind, ArrivalOutcome::Kind::Accepted);
}

TEST(IncomingPipelineTest, ArrivalTimeIsTakenForRejectedMessagesToo) {
    Pipeline p;
    // The last arrival starts as the clock's time when the pipeline is built. Even a record
    // refused as non-standard moves it.
    EXPECT_EQ(p.pipeline.lastArrival(), 1700000000);
    p.clock.time = 1700000042;
    p.pipeline.take({"not a record", "10.0.0.2", {}}, true);
    EXPECT_EQ(p.pipeline.lastArrival(), 1700000042);
}

struct ShowCase {
    const char* label;
    bool dontAutoLast;
    int held;
    bool show;
};

void PrintTo(const ShowCase& c, std::ostream* out) { *out << c.label; }

class ShowTest : public ::testing::TestWithParam<ShowCase> {};

// The new message lands in slot held + 1. Show is false only when dontAutoLast is set and the list
// already held messages; a first message is always shown.
TEST_P(ShowTest, DisplayMovesOnUnlessDontAutoLast) {
    const ShowCase& c = GetParam();
    Pipeline p;
    for (int n = 1; n <= c.held; ++n)
        p.pipeline.take(record("Held " + std::to_string(n)), true);
    p.pipeline.setDontAutoLast(c.dontAutoLast);
    const ArrivalOutcome outcome = p.pipeline.take(record("New"), true);
    EXPECT_EQ(outcome.slot, c.held + 1);
    EXPECT_EQ(outcome.show, c.show);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShowTest,
                         ::testing::Values(ShowCase{"Default", false, 3, true},
                                           ShowCase{"DefaultFirst", false, 0, true},
                                           ShowCase{"DontAutoLastKeepsTheDisplay", true, 3, false},
                                           ShowCase{"DontAutoLastShowsTheFirst", true, 0, true}),
                         [](const auto& row) { return std::string(row.param.label); });

// One reading of the wall clock per arrival gives its time in milliseconds (which names
// its store file) and the seconds its date line is made of.
TEST(IncomingPipelineTest, ArrivalTimeIsOneReadingInMilliseconds) {
    // now() fails the test if it is called, and wallMs() counts its reads, so the arrival time
    // must come from one millisecond reading. The count is mutable because wallMs is const.
    class MsClock final : public Clock {
    public:
        std::int64_t tickMs() const override { return 0; }
        std::time_t now() const override {
            ADD_FAILURE() << "the arrival time is read in milliseconds";
            return 0;
        }
        std::int64_t wallMs() const override {
            ++readings;
            return ms;
        }
        std::int64_t ms = 1700000000999;
        mutable int readings = 0;
    };
    MsClock clock;
    FixedFormatter formatter;
    MessageList list;
    IncomingPipeline pipeline(list, clock, formatter);
    // Built while the clock reads 1700000000999, the pipeline reports that value as the last
    // arrival before any take.
    EXPECT_EQ(pipeline.lastArrivalMs(), 1700000000999);
    clock.ms = 1700000042001;
    // Reset so that only the reads made by the take are counted.
    clock.readings = 0;
    EXPECT_EQ(pipeline.take(record("Hi"), true).kind, ArrivalOutcome::Kind::Accepted);
    EXPECT_EQ(clock.readings, 1);
    EXPECT_EQ(pipeline.lastArrivalMs(), 1700000042001);
    // The seconds are the milliseconds divided by 1000 with the remainder dropped: 1700000042001
    // gives 1700000042, which is the value in the date line.
    EXPECT_EQ(pipeline.lastArrival(), 1700000042);
    EXPECT_EQ(list.at(1).text, "Tuesday, 14 November 2023, at 1700000042\r\nHi");
}

// A burst within one second shares its date line; the next second has its own.
TEST(IncomingPipelineTest, EachArrivalCarriesTheDateLineOfItsSecond) {
    Pipeline p;
    // The fourth arrival goes back to 1700000007 after 1700000008, so each message must carry the
    // time of its own arrival, not an earlier date line.
    const std::vector<std::time_t> times{1700000007, 1700000007, 1700000008, 1700000007};
    for (std::size_t k = 0; k < times.size(); ++k) {
        p.clock.time = times[k];
        ASSERT_EQ(p.pipeline.take(record("Burst " + std::to_string(k)), true).kind, ArrivalOutcome::Kind::Accepted);
    }
    for (std::size_t k = 0; k < times.size(); ++k)
        EXPECT_EQ(p.list.at(static_cast<int>(k) + 1).text,
                  "Tuesday, 14 November 2023, at " + std::to_string(times[k]) + "\r\nBurst " + std::to_string(k));
}

// Two copies that answer automatically would answer each other's replies for ever: a peer
// is answered at most once a minute.
TEST(ReplyLimitTest, AnswersAPeerAtMostOnceAMinute) {
    ReplyLimit limit;
    struct Knock {
        std::int64_t tick;
        std::string peer;
        bool allowed;
    };
    const std::vector<Knock> knocks = {
        {1'000, "10.0.0.7", true},   {1'000, "10.0.0.8", true},    {2'000, "10.0.0.7", false},
        {30'000, "10.0.0.8", false}, {60'999, "10.0.0.7", false},  {61'000, "10.0.0.7", true},
        {90'000, "10.0.0.8", true},  {100'000, "10.0.0.7", false}, {121'000, "10.0.0.7", true},
    };
    for (const Knock& k : knocks)
        EXPECT_EQ(limit.allow(k.peer, k.tick), k.allowed) << k.peer << " at " << k.tick;
}

// However many peers knock within the minute, none is forgotten early and answered again;
// the table shrinks again once their minute is over.
TEST(ReplyLimitTest, RemembersEveryPeerOfTheLastMinute) {
    ReplyLimit limit;
    constexpr int kPeers = 3000;
    for (int n = 0; n < kPeers; ++n)
        ASSERT_TRUE(limit.allow("10.0." + std::to_string(n / 250) + "." + std::to_string(n % 250), n));
    // Asked again 10,000 ms later, every peer is still within its minute and is refused.
    for (int n = 0; n < kPeers; ++n)
        EXPECT_FALSE(limit.allow("10.0." + std::to_string(n / 250) + "." + std::to_string(n % 250), 10'000 + n))
            << "peer " << n << " answered twice within a minute";
    // At 70,000 every earlier answer, the latest at 2,999, is over 60,000 ms old. The new peer is
    // allowed and is the only one still remembered.
    EXPECT_TRUE(limit.allow("10.9.9.9", 70'000));
    EXPECT_EQ(limit.remembered(), 1u) << "the others' minute is over";
}

}  // namespace
}  // namespace quorvel
