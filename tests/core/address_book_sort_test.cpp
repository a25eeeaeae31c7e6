// The order of the Address Book list: sort keys with dotted addresses padded, groups
// above users in both directions.
#include <gtest/gtest.h>

#include "core/addressbook/AddressBookSort.h"

namespace quorvel {
namespace {

// One row of the key table; label names the generated test and is what PrintTo shows.
struct KeyCase {
    const char* label;
    std::string text;
    std::string key;
};
void PrintTo(const KeyCase& row, std::ostream* out) { *out << row.label; }

class SortKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SortKeyTest, IsUpperCaseWithDottedAddressesPadded) { EXPECT_EQ(sortKey(GetParam().text), GetParam().key); }

INSTANTIATE_TEST_SUITE_P(
    Cases, SortKeyTest,
    ::testing::Values(KeyCase{"Name", "Bob pc12", "BOB PC12"}, KeyCase{"Empty", "", ""},
                      KeyCase{"ShortestAddress", "9.0.0.1", "009.000.000.001"},
                      KeyCase{"LongestAddress", "255.255.255.255", "255.255.255.255"},
                      KeyCase{"MixedParts", "10.0.12.2", "010.000.012.002"},
                      // Anything else is a name: too few or many parts, long or empty parts,
                      // letters, a port, or outside 7 to 15 characters.
                      KeyCase{"ThreeParts", "10.100.2", "10.100.2"}, KeyCase{"FiveParts", "1.2.3.4.5", "1.2.3.4.5"},
                      KeyCase{"FourDigitPart", "1000.1.1.1", "1000.1.1.1"},
                      KeyCase{"EmptyPart", "10..0.12", "10..0.12"}, KeyCase{"TrailingDot", "10.0.0.1.", "10.0.0.1."},
                      KeyCase{"Letters", "10.0.0.a1", "10.0.0.A1"}, KeyCase{"Port", "10.0.0.2:77", "10.0.0.2:77"},
                      KeyCase{"TooShortToBeOne", "1.2.3", "1.2.3"},
                      KeyCase{"LeadingZerosKept", "010.0.0.01", "010.000.000.001"},
                      KeyCase{"BytesBeyondAsciiAsTheyAre", "\xc3\xa9t\xc3\xa9", "\xc3\xa9T\xc3\xa9"}),
    [](const auto& row) { return std::string(row.param.label); });

// Returns one line per row in the order of the indices sortedRows returns: groups as their name
// alone, users as name/host.
std::vector<std::string> shown(const std::vector<ListRow>& rows, int column, bool ascending) {
    std::vector<std::string> lines;
    for (const std::size_t i : sortedRows(rows, column, ascending))
        lines.push_back(rows[i].name + (rows[i].group ? "" : "/" + rows[i].host));
    return lines;
}

// The names mix letter case and the hosts mix addresses with a plain name.
const std::vector<ListRow> kRows{{false, "carl", "10.0.0.2"}, {true, "Work", ""},   {false, "Ann", "pc2"},
                                 {false, "bob", "9.0.0.1"},   {true, "family", ""}, {true, "Clubs", ""}};

// Column 0 sorts by name without case; descending reverses each block, yet groups stay first.
TEST(SortedRowsTest, GroupsStayAboveUsersInBothDirections) {
    EXPECT_EQ(shown(kRows, 0, true),
              (std::vector<std::string>{"Clubs", "family", "Work", "Ann/pc2", "bob/9.0.0.1", "carl/10.0.0.2"}));
    EXPECT_EQ(shown(kRows, 0, false),
              (std::vector<std::string>{"Work", "family", "Clubs", "carl/10.0.0.2", "bob/9.0.0.1", "Ann/pc2"}));
}

// Padding puts "009…" before "010…", and both come before "PC2". Groups have no host and keep
// their list order in both directions.
TEST(SortedRowsTest, ByHostAddressesSortByTheirNumbersAndGroupsKeepTheirOrder) {
    EXPECT_EQ(shown(kRows, 1, true),
              (std::vector<std::string>{"Work", "family", "Clubs", "bob/9.0.0.1", "carl/10.0.0.2", "Ann/pc2"}));
    EXPECT_EQ(shown(kRows, 1, false),
              (std::vector<std::string>{"Work", "family", "Clubs", "Ann/pc2", "carl/10.0.0.2", "bob/9.0.0.1"}));
}

// An empty list yields no indices.
TEST(SortedRowsTest, EmptyList) { EXPECT_TRUE(sortedRows({}, 0, true).empty()); }

}  // namespace
}  // namespace quorvel
