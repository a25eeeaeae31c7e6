// The number of held messages in the caption, the tray tip and the tray icon.
#include <gtest/gtest.h>

#include "core/messages/CountDisplay.h"

namespace quorvel {
namespace {

// One count, with its expected caption text and tray icon index.
struct CountCase {
    const char* name;
    int count;
    const char* caption;
    int icon;
};
void PrintTo(const CountCase& row, std::ostream* out) { *out << row.name; }

class CountDisplayTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountDisplayTest, CaptionAndIcon) {
    EXPECT_EQ(countDisplayText(GetParam().count), GetParam().caption);
    EXPECT_EQ(countIconIndex(GetParam().count), GetParam().icon);
}

// Zero shows the plain caption with no count, one takes the singular "message", and the icon index
// follows the count up to 11, then stays at 11 above that, as 105 shows.
INSTANTIATE_TEST_SUITE_P(Cases, CountDisplayTest,
                         ::testing::Values(CountCase{"None", 0, "QuorvelMessenger v2.0", 0},
                                           CountCase{"One", 1, "QuorvelMessenger [ 1 message ]", 1},
                                           CountCase{"Two", 2, "QuorvelMessenger [ 2 messages ]", 2},
                                           CountCase{"Seven", 7, "QuorvelMessenger [ 7 messages ]", 7},
                                           CountCase{"Ten", 10, "QuorvelMessenger [ 10 messages ]", 10},
                                           CountCase{"Eleven", 11, "QuorvelMessenger [ 11 messages ]", 11},
                                           CountCase{"HundredAndFive", 105, "QuorvelMessenger [ 105 messages ]", 11}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quorvel
