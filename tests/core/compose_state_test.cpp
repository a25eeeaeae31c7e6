// The compose box's state: replaceable until the user writes something that is not blank,
// and again once that is sent or emptied.
#include <gtest/gtest.h>

#include "core/messages/ComposeState.h"

namespace quorvel {
namespace {

struct StepCase {
    const char* label;
    const char* typed;  // what the user leaves in the box
    bool replaceable;
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.label; }

class UserChangeTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(UserChangeTest, OnlyNonBlankTextIsTheUsers) {
    ComposeState state;
    state.userChanged(GetParam().typed);
    EXPECT_EQ(state.replaceable(), GetParam().replaceable);
    EXPECT_TRUE(state.takesCopy("")) << "an empty box always takes a copy";
    EXPECT_EQ(state.takesCopy(GetParam().typed), GetParam().replaceable);
}

INSTANTIATE_TEST_SUITE_P(Cases, UserChangeTest,
                         ::testing::Values(StepCase{"Words", "my answer", false},
                                           StepCase{"WordsAfterBlanks", " \r\n\tok", false},
                                           StepCase{"Emptied", "", true},
                                           StepCase{"BlanksAndLineBreaks", " \r\n\t\v\f", true}),
                         [](const auto& row) { return std::string(row.param.label); });

TEST(ComposeStateTest, ReplaceableAtFirstAndAfterASend) {
    ComposeState state;
    EXPECT_TRUE(state.replaceable());
    state.userChanged("draft");
    EXPECT_FALSE(state.replaceable());
    EXPECT_FALSE(state.takesCopy("draft"));
    state.sent();
    EXPECT_TRUE(state.replaceable());
    EXPECT_TRUE(state.takesCopy("draft"));
}

}  // namespace
}  // namespace quorvel
