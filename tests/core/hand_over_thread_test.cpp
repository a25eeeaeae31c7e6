// The bounded hand-over of received messages from the listener thread to the user
// interface: it keeps order, holds a producer while it is full, and lets nothing through
// once the program is ending.
#include "core/platform/MessageHandOver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

using quorvel::IncomingMessage;
using quorvel::MessageHandOver;
using namespace std::chrono_literals;

namespace {

// Every test message has the same sender address and an empty third field.
IncomingMessage message(std::string text) { return IncomingMessage{std::move(text), "127.0.0.2", {}}; }

// Starts a producer that puts one message; the future tells whether it was taken.
std::future<bool> putLater(MessageHandOver& handOver, std::string text) {
    // Runs on its own thread, so a put that blocks on a full hand-over does not hold up the test.
    // The text is copied into the lambda; handOver is captured by reference and must outlive the
    // future.
    return std::async(std::launch::async, [&handOver, text] {
        bool wasEmpty = false;
        return handOver.put(message(text), true, &wasEmpty);
    });
}

TEST(MessageHandOver, KeepsOrderAndWakesTheConsumerOncePerBatch) {
    MessageHandOver handOver;
    bool wasEmpty = false;
    ASSERT_TRUE(handOver.put(message("one"), true, &wasEmpty));
    // wasEmpty reports that this put found the hand-over empty, the moment to wake the consumer; a
    // put behind it gets false.
    EXPECT_TRUE(wasEmpty);
    ASSERT_TRUE(handOver.put(message("two"), false, &wasEmpty));
    EXPECT_FALSE(wasEmpty);

    const auto items = handOver.takeAll();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].message.text, "one");
    // The second argument of put comes back as the item's remote flag.
    EXPECT_TRUE(items[0].remote);
    EXPECT_EQ(items[1].message.text, "two");
    EXPECT_FALSE(items[1].remote);

    ASSERT_TRUE(handOver.put(message("three"), true, &wasEmpty));
    EXPECT_TRUE(wasEmpty) << "the put after a takeAll must wake the consumer again";
}

struct FullCase {
    const char* name;
    // Given as a message count, then a byte bound.
    MessageHandOver::Limits limits;
    std::string queued;
};

class MessageHandOverFull : public testing::TestWithParam<FullCase> {};

TEST_P(MessageHandOverFull, HoldsTheProducerUntilTheConsumerTakes) {
    MessageHandOver handOver(GetParam().limits);
    bool wasEmpty = false;
    ASSERT_TRUE(handOver.put(message(GetParam().queued), true, &wasEmpty));

    auto producer = putLater(handOver, "waits");
    // Still pending after 100 ms: the producer is held, not refused.
    EXPECT_EQ(producer.wait_for(100ms), std::future_status::timeout) << "a full hand-over took another message";
    // Taking the one queued message frees room, so the held put completes and returns true.
    EXPECT_EQ(handOver.takeAll().size(), 1u);
    ASSERT_EQ(producer.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(producer.get());
    const auto items = handOver.takeAll();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].message.text, "waits");
}

// ByCount is full after one message. In ByBytes, with 60 bytes held, the five of "waits" would
// pass 64, so the put waits though the count bound of 1000 is far off.
INSTANTIATE_TEST_SUITE_P(Table, MessageHandOverFull,
                         testing::Values(FullCase{"ByCount", {1, 1 << 20}, "a"},
                                         FullCase{"ByBytes", {1000, 64}, std::string(60, 'b')}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MessageHandOver, TakesAMessageLargerThanTheBoundWhenEmpty) {
    MessageHandOver handOver({10, 16});
    bool wasEmpty = false;
    // An empty hand-over accepts a 100-byte message despite the 16-byte bound, so one oversized
    // message does not hold up the producer.
    EXPECT_TRUE(handOver.put(message(std::string(100, 'x')), true, &wasEmpty));
    EXPECT_EQ(handOver.size(), 1u);
}

TEST(MessageHandOver, CloseReleasesAWaitingProducerWithoutTakingItsMessage) {
    MessageHandOver handOver({1, 1 << 20});
    bool wasEmpty = false;
    ASSERT_TRUE(handOver.put(message("held"), true, &wasEmpty));
    auto producer = putLater(handOver, "refused");
    EXPECT_EQ(producer.wait_for(50ms), std::future_status::timeout);

    // close wakes the held producer. Its put returns false without queuing the message, and puts
    // after close return false too.
    handOver.close();
    ASSERT_EQ(producer.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(producer.get());
    EXPECT_FALSE(handOver.put(message("late"), true, &wasEmpty));
    // What was taken before the close is still delivered.
    const auto items = handOver.takeAll();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].message.text, "held");
}

}  // namespace
