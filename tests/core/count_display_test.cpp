// The number of held messages in the caption, the tray tip and the tray icon.
#include "core/messages/CountDisplay.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

struct CountCase {
    int count;
    const char* caption;
    int icon;
};

class CountDisplayTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountDisplayTest, CaptionAndIcon) {
    EXPECT_EQ(countDisplayText(GetParam().count), GetParam().caption);
    EXPECT_EQ(countIconIndex(GetParam().count), GetParam().icon);
}

INSTANTIATE_TEST_SUITE_P(Cases, CountDisplayTest,
                         ::testing::Values(CountCase{0, "QuorvelMessenger v2.0", 0},
                                           CountCase{1, "QuorvelMessenger [ 1 message ]", 1},
                                           CountCase{2, "QuorvelMessenger [ 2 messages ]", 2},
                                           CountCase{7, "QuorvelMessenger [ 7 messages ]", 7},
                                           CountCase{10, "QuorvelMessenger [ 10 messages ]", 10},
                                           CountCase{11, "QuorvelMessenger [ 11 messages ]", 11},
                                           CountCase{105, "QuorvelMessenger [ 105 messages ]", 11}));

}  // namespace
}  // namespace quorvel
