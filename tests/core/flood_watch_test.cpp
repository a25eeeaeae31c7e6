// When the listener gives back the memory a flood of held bytes took: once each time the
// bytes held for unfinished records fall back to calm after reaching the flood mark.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/net/FloodWatch.h"
#include "core/net/ServedConnections.h"
#include "core/net/WireFormat.h"

using quorvel::FloodWatch;

namespace {

// Marks small enough to read: 100 bytes held are a flood, 10 or fewer are calm.
constexpr std::size_t kFlood = 100;
constexpr std::size_t kCalm = 10;

struct FloodCase {
    const char* name;
    std::vector<std::size_t> held;  // what the listener holds, one round after another
    std::string givenBack;          // each round: '+' memory given back, '.' not
};

class FloodRounds : public testing::TestWithParam<FloodCase> {};

TEST_P(FloodRounds, GivesBackOnceWhenAFloodIsOver) {
    const FloodCase& c = GetParam();
    FloodWatch watch(kFlood, kCalm);
    std::string givenBack;
    for (const std::size_t held : c.held)
        givenBack += watch.over(held) ? '+' : '.';
    EXPECT_EQ(givenBack, c.givenBack);
}

INSTANTIATE_TEST_SUITE_P(Table, FloodRounds,
                         testing::Values(FloodCase{"NormalTrafficNever", {0, 5, 50, 99, 0, 0}, "......"},
                                         FloodCase{"FloodThenCalm", {0, 100, 60, 11, 10, 0}, "....+."},
                                         FloodCase{"EmptiedAtOnce", {150, 0, 0, 0}, ".+.."},
                                         FloodCase{"NotWhileAboveCalm", {150, 50, 11, 50, 11}, "....."},
                                         FloodCase{"RisingAgainBeforeCalmIsOneFlood", {150, 50, 150, 40, 5}, "....+"},
                                         FloodCase{"EachFloodOnce", {100, 0, 5, 120, 3, 0}, ".+..+."},
                                         FloodCase{"NormalTrafficAfterAFlood", {200, 0, 50, 5, 99, 0}, ".+...."}),
                         [](const testing::TestParamInfo<FloodCase>& row) { return std::string(row.param.name); });

// With the listener's default limits, one address holding its whole share of bytes is a
// flood; one record of the largest size being read is not.
TEST(FloodWatchDefaults, AddressShareIsAFloodOneLargestRecordIsNot) {
    const quorvel::ReceiveLimits limits;
    FloodWatch watch;
    EXPECT_FALSE(watch.over(quorvel::wire::kMaxRecordBytes));
    EXPECT_FALSE(watch.over(0)) << "one record of the largest size counted as a flood";
    EXPECT_FALSE(watch.over(limits.maxHeldBytesPerPeer));
    EXPECT_TRUE(watch.over(0)) << "one address holding its share was no flood";
}

}  // namespace
