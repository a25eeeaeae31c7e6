// Names and hosts the address book takes, and the name a new group starts with.
#include <gtest/gtest.h>

#include "core/addressbook/ItemNames.h"

namespace quorvel {
namespace {

// Each row pairs an item kind and a name with the verdict checkName must return. The label names
// the generated test.
struct NameCase {
    const char* label;
    ItemKind kind;
    std::string name;
    NameCheck expected;
};
// gtest finds this PrintTo through argument-dependent lookup and uses it to print a parameter.
// Without it, a failing row would be dumped byte by byte, which is unhelpful for 255-byte names.
void PrintTo(const NameCase& row, std::ostream* out) { *out << row.label; }

class NameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameTest, IsCheckedForItsKind) {
    const NameCase& c = GetParam();
    // Streaming the name adds the exact text under test to a failure message, beside the row's
    // label.
    EXPECT_EQ(checkName(c.kind, c.name), c.expected) << c.name;
}

// The final lambda makes each row's label its test name, so labels must be unique and use only
// letters, digits and underscores. In LettersCountByTheirBytes, 253 'u' plus the two-byte é makes
// 255 bytes. That is one over the user limit of 254, so the name is TooLong although it has only
// 254 letters.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameTest,
    ::testing::Values(NameCase{"PlainUser", ItemKind::User, "Bob", NameCheck::Valid},
                      NameCase{"SpacesAndDotsAreFine", ItemKind::Group, "My Group.2", NameCheck::Valid},
                      NameCase{"Empty", ItemKind::User, "", NameCheck::Empty},
                      NameCase{"Backslash", ItemKind::Group, "a\\b", NameCheck::ForbiddenCharacter},
                      NameCase{"Slash", ItemKind::User, "a/b", NameCheck::ForbiddenCharacter},
                      NameCase{"Colon", ItemKind::User, "a:b", NameCheck::ForbiddenCharacter},
                      NameCase{"Star", ItemKind::User, "*", NameCheck::ForbiddenCharacter},
                      NameCase{"Question", ItemKind::User, "a?", NameCheck::ForbiddenCharacter},
                      NameCase{"Quote", ItemKind::User, "\"a\"", NameCheck::ForbiddenCharacter},
                      NameCase{"Angles", ItemKind::Group, "<a>", NameCheck::ForbiddenCharacter},
                      NameCase{"Bar", ItemKind::Group, "a|b", NameCheck::ForbiddenCharacter},
                      NameCase{"Semicolon", ItemKind::User, "a;b", NameCheck::ForbiddenCharacter},
                      // A user's value name holds its flag too: 254 bytes of name at most, 255 for a group.
                      NameCase{"LongestUser", ItemKind::User, std::string(254, 'u'), NameCheck::Valid},
                      NameCase{"UserTooLong", ItemKind::User, std::string(255, 'u'), NameCheck::TooLong},
                      NameCase{"LongestGroup", ItemKind::Group, std::string(255, 'g'), NameCheck::Valid},
                      NameCase{"GroupTooLong", ItemKind::Group, std::string(256, 'g'), NameCheck::TooLong},
                      NameCase{"LettersCountByTheirBytes", ItemKind::User, std::string(253, 'u') + "\xc3\xa9",
                               NameCheck::TooLong},
                      // The root level's name is no group's, in any letter case; a user may have it.
                      NameCase{"RootLevelNameForAGroup", ItemKind::Group, "outside any GROUP", NameCheck::Taken},
                      NameCase{"RootLevelNameForAUser", ItemKind::User, "Outside Any Group", NameCheck::Valid}),
    [](const auto& row) { return std::string(row.param.label); });

// checkRename compares the candidate with the names it is given, ignoring letter case, so
// "friends" clashes with "Friends" and "Friends2" does not. An empty name or a forbidden character
// is reported before any clash.
TEST(RenameTest, RefusesTheNameOfAnotherItemOfTheSameKindInAnyLetterCase) {
    const std::vector<std::string> otherGroups{"Friends", "Work"};
    EXPECT_EQ(checkRename(ItemKind::Group, "friends", otherGroups), NameCheck::Taken);
    EXPECT_EQ(checkRename(ItemKind::Group, "Friends2", otherGroups), NameCheck::Valid);
    EXPECT_EQ(checkRename(ItemKind::Group, "", otherGroups), NameCheck::Empty);
    EXPECT_EQ(checkRename(ItemKind::Group, "F;", otherGroups), NameCheck::ForbiddenCharacter);
    // The caller lists only the other items of the same kind: a user may take a group's name.
    EXPECT_EQ(checkRename(ItemKind::User, "Friends", {"Ann", "Bob"}), NameCheck::Valid);
}

// Host rows carry no item kind: the same 255-byte limit holds for every host, and an empty host
// counts as valid.
struct HostCase {
    const char* label;
    std::string host;
    HostCheck expected;
};
void PrintTo(const HostCase& row, std::ostream* out) { *out << row.label; }

class HostTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostTest, IsChecked) { EXPECT_EQ(checkHost(GetParam().host), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Cases, HostTest,
                         ::testing::Values(HostCase{"Name", "pc12", HostCheck::Valid},
                                           HostCase{"AddressWithPort", "10.0.0.2:7778", HostCheck::Valid},
                                           HostCase{"Empty", "", HostCheck::Valid},
                                           HostCase{"Semicolon", "pc1;pc2", HostCheck::InvalidCharacter},
                                           HostCase{"Slash", "x/pc1", HostCheck::InvalidCharacter},
                                           HostCase{"LineBreak", "pc1\r\n", HostCheck::InvalidCharacter},
                                           HostCase{"Longest", std::string(255, 'h'), HostCheck::Valid},
                                           HostCase{"TooLong", std::string(256, 'h'), HostCheck::TooLong}),
                         [](const auto& row) { return std::string(row.param.label); });

// Builds the first count candidates in the order nextNewGroupName tries them: "My Group", then "My
// Group1" up to "My Group<count-1>", with no space before the number. For example, count 3 gives
// "My Group", "My Group1" and "My Group2".
std::vector<std::string> newGroupNames(int count) {
    std::vector<std::string> names{"My Group"};
    for (int i = 1; i < count; ++i)
        names.push_back("My Group" + std::to_string(i));
    return names;
}

// expected is nullopt when no candidate is left, and otherwise the exact name nextNewGroupName
// must return.
struct NewGroupCase {
    const char* label;
    std::vector<std::string> inUse;
    std::optional<std::string> expected;
};
void PrintTo(const NewGroupCase& row, std::ostream* out) { *out << row.label; }

class NewGroupNameTest : public ::testing::TestWithParam<NewGroupCase> {};

TEST_P(NewGroupNameTest, IsTheFirstFreeCandidate) {
    EXPECT_EQ(nextNewGroupName(GetParam().inUse), GetParam().expected);
}

// The first candidate not in use wins, compared without letter case, so "MY GROUP" and "my group1"
// take the first two candidates. Names such as "My Group 1" or "My Groups" are not candidates and
// leave "My Group" free. newGroupNames(1023) leaves only "My Group1023". newGroupNames(1024) uses
// every candidate from "My Group" to "My Group1023", so the result is nullopt.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewGroupNameTest,
    ::testing::Values(NewGroupCase{"NothingInUse", {}, "My Group"},
                      NewGroupCase{"OthersDoNotCount", {"Friends", "Ann", "My Groups", "My Group 1"}, "My Group"},
                      NewGroupCase{"AnyLetterCase", {"MY GROUP", "my group1"}, "My Group2"},
                      NewGroupCase{"AGapIsFilled", {"My Group", "My Group2"}, "My Group1"},
                      NewGroupCase{"LastCandidate", newGroupNames(1023), "My Group1023"},
                      NewGroupCase{"AllThousandAndTwentyFourTaken", newGroupNames(1024), std::nullopt}),
    [](const auto& row) { return std::string(row.param.label); });

}  // namespace
}  // namespace quorvel
