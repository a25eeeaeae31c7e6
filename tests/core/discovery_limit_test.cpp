// Which probes a copy answers: one per asker per second, a bounded number in all.
#include <cstdint>

#include <gtest/gtest.h>

#include "core/discovery/AnswerLimit.h"

using quorvel::discovery::AnswerLimit;

namespace {

constexpr int kPort = 7777;

TEST(AnswerLimit, AnswersOneAskerOncePerSecond) {
    AnswerLimit limit;
    EXPECT_TRUE(limit.allow(1, kPort, 10000));
    EXPECT_FALSE(limit.allow(1, kPort, 10000));  // the same probe by broadcast and by multicast
    EXPECT_FALSE(limit.allow(1, kPort, 10999));
    EXPECT_TRUE(limit.allow(2, kPort, 10999));
    EXPECT_TRUE(limit.allow(1, kPort, 11000));
    // Another asker on the same machine.
    EXPECT_TRUE(limit.allow(1, kPort + 1, 11000));
}

TEST(AnswerLimit, AClockThatWentBackDoesNotSilenceAnAsker) {
    AnswerLimit limit;
    EXPECT_TRUE(limit.allow(1, kPort, 50000));
    EXPECT_TRUE(limit.allow(1, kPort, 1000));
}

TEST(AnswerLimit, AnswersAtMostTheLimitPerSecondInAll) {
    AnswerLimit limit;
    int answered = 0;
    for (std::uint32_t asker = 0; asker < 1000; ++asker)
        answered += limit.allow(asker, kPort, 5000 + asker / 100) ? 1 : 0;  // all within 10 ms
    EXPECT_EQ(answered, AnswerLimit::kMaxPerSecond);
    EXPECT_TRUE(limit.allow(5000, kPort, 6000));
}

// Only answered askers are kept, and no more than the overall limit are answered a second,
// so the table never fills with askers a period could not free.
static_assert(AnswerLimit::kMaxPerSecond < AnswerLimit::kMaxAskers);

TEST(AnswerLimit, KeepsTheTableBoundedAndFreesItOnceAskersAreOld) {
    AnswerLimit limit;
    // Many askers over several seconds, fewer than the overall limit each second.
    std::int64_t now = 0;
    std::uint32_t asker = 0;
    int answered = 0;
    for (int second = 0; second < 20; ++second) {
        for (int i = 0; i < 200; ++i, ++asker)
            answered += limit.allow(asker, kPort, now + i) ? 1 : 0;
        now += 1000;
        EXPECT_LE(limit.askers(), AnswerLimit::kMaxAskers);
    }
    EXPECT_EQ(answered, 20 * 200);
}

}  // namespace
