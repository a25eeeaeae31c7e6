// What the Address Book dialogs decide apart from their widgets: caption, questions
// before a removal, the row selected after it, and the texts of refusals.
#include <gtest/gtest.h>

#include "core/addressbook/BookDialogRules.h"

namespace quorvel::bookdialog {
namespace {

// Groups appear in the caption only when the first argument is true and their count is above zero,
// so (true, 0, 3) shows users alone; neither word is made singular, as "1 Groups" and "0 Users"
// show.
TEST(CaptionTest, CountsGroupsOnlyAtTheRootLevelWithGroups) {
    EXPECT_EQ(caption(true, 2, 5), "Address Book [2 Groups, 5 Users]");
    EXPECT_EQ(caption(true, 1, 0), "Address Book [1 Groups, 0 Users]");
    EXPECT_EQ(caption(true, 0, 3), "Address Book [3 Users]");
    EXPECT_EQ(caption(false, 0, 4), "Address Book [4 Users]");
}

// A group is always asked about, whatever the count removed; a user gets a question only when
// removed alone, and three users give None.
TEST(RemoveQuestionTest, GroupsAlwaysUsersOnlyAlone) {
    EXPECT_EQ(removeQuestion(ItemKind::Group, 1), RemoveQuestion::Group);
    EXPECT_EQ(removeQuestion(ItemKind::Group, 3), RemoveQuestion::Group);
    EXPECT_EQ(removeQuestion(ItemKind::User, 1), RemoveQuestion::User);
    EXPECT_EQ(removeQuestion(ItemKind::User, 3), RemoveQuestion::None);
    // The count and the names go into the texts as given, with the names inside double quotes.
    EXPECT_EQ(confirmMultipleDeleteText(3), "Are you sure you want to delete these 3 items?");
    EXPECT_EQ(confirmUserDeleteText("Bob"), "Are you sure you want to delete \"Bob\"?");
    EXPECT_EQ(confirmGroupDeleteText("Work"),
              "Are you sure you want to remove the user group \"Work\" and all its content?");
}

// One removal: the row index the item had, the rows left after it, its kind, and the row that
// should be selected, or none.
struct SelectionCase {
    const char* label;
    std::size_t removed;
    std::size_t rowsLeft;
    ItemKind kind;
    std::optional<std::size_t> selected;
};
// Lets gtest print a case by its label in failure output.
void PrintTo(const SelectionCase& row, std::ostream* out) { *out << row.label; }

class SelectionAfterRemovalTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionAfterRemovalTest, PicksTheRowThatTookItsPlace) {
    const SelectionCase& c = GetParam();
    EXPECT_EQ(selectionAfterRemoval(c.removed, c.rowsLeft, c.kind), c.selected);
}

// Removing row 1 of users with 3 rows left selects row 1, the row that moved up; removing row 3
// leaves no row at that index, so a user selects the last row, 2, while a group goes back to row
// 0; with no rows left, nothing is selected.
INSTANTIATE_TEST_SUITE_P(Cases, SelectionAfterRemovalTest,
                         ::testing::Values(SelectionCase{"UserInTheMiddle", 1, 3, ItemKind::User, 1},
                                           SelectionCase{"GroupAtTheTop", 0, 3, ItemKind::Group, 0},
                                           SelectionCase{"LastUser", 3, 3, ItemKind::User, 2},
                                           SelectionCase{"LastGroup", 3, 3, ItemKind::Group, 0},
                                           SelectionCase{"OnlyItem", 0, 0, ItemKind::User, std::nullopt}),
                         [](const auto& row) { return std::string(row.param.label); });

// Only an empty or all-blank host asks; a host with blanks around it, or one with a port, does
// not.
TEST(EmptyHostTest, AskedOnlyWhenNothingButBlanks) {
    EXPECT_TRUE(asksAboutEmptyHost(""));
    EXPECT_TRUE(asksAboutEmptyHost("   "));
    EXPECT_FALSE(asksAboutEmptyHost("pc12"));
    EXPECT_FALSE(asksAboutEmptyHost(" pc12 "));
    EXPECT_FALSE(asksAboutEmptyHost("10.0.0.5:9000"));
    EXPECT_EQ(std::string(kEmptyHostQuestion),
              "The host of this user is empty: messages to it cannot be delivered.\r\nKeep the user without a host?");
}

TEST(RefusalTextTest, SaysWhyForEachRefusal) {
    EXPECT_EQ(refusalText(ItemKind::User, NameCheck::ForbiddenCharacter),
              "Item cannot contain any of the following characters\r\n\t\t\"\\/:*?\"<>|;\"");
    EXPECT_EQ(refusalText(ItemKind::Group, NameCheck::Taken),
              "A item with the name you specified already exitst. Specify a different name");
    // Only the limit's number is checked here: 254 for a user name, 255 for a group name.
    EXPECT_NE(refusalText(ItemKind::User, NameCheck::TooLong).find("254"), std::string::npos);
    EXPECT_NE(refusalText(ItemKind::Group, NameCheck::TooLong).find("255"), std::string::npos);
    // Valid and Empty names give no text at all, and a valid host gives none either.
    EXPECT_EQ(refusalText(ItemKind::User, NameCheck::Valid), "");
    EXPECT_EQ(refusalText(ItemKind::User, NameCheck::Empty), "");
    EXPECT_NE(refusalText(HostCheck::InvalidCharacter).find("semicolon"), std::string::npos);
    EXPECT_EQ(refusalText(HostCheck::Valid), "");
    // The path stands on a line of its own, between CRLF pairs.
    EXPECT_NE(storeFailedText("/x/registry.db").find("\r\n/x/registry.db\r\n"), std::string::npos);
    // A lock held by another program is named instead of ownership being blamed.
    const std::string locked = storeFailedText("/x/registry.db", StoreFailure::Locked);
    EXPECT_NE(locked.find("Another program holds the settings file open"), std::string::npos) << locked;
    EXPECT_NE(locked.find("/x/registry.db"), std::string::npos) << locked;
    EXPECT_EQ(locked.find("belong to you"), std::string::npos) << locked;
}

}  // namespace
}  // namespace quorvel::bookdialog
