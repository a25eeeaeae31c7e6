// The destination snapshot read from the address book: the box's entries, the address
// lists behind "< All users >" and the groups, the senders the filters treat as inactive,
// the groups of "Add sender to...", and what a destination text stands for.
#include <gtest/gtest.h>

#include "core/addressbook/AddressBookStore.h"
#include "support/TemporaryProfile.h"

namespace quorvel {
namespace {

// Users are values of the AddressBook key and each group is a subkey of it. Inactive group marks
// live under DisableGroup.
const std::string kBook = std::string(Profile::kRootKey) + "\\AddressBook";
const std::string kDisable = std::string(Profile::kRootKey) + "\\DisableGroup";

class SnapshotFixture {
public:
    // "name=host" at the root level, "Group|name=host" in a group, "Group|" an empty group,
    // "!Group" an inactive mark; names carry their activity flag.
    void write(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            if (line.starts_with("!")) {
                // An inactive mark is a DWORD of 0 named after the group. ASSERT_TRUE inside this
                // void function ends the whole write call on failure.
                ASSERT_TRUE(m_temp.store->writeDword(kDisable, line.substr(1), 0));
                continue;
            }
            const auto bar = line.find('|');
            // A line without a bar goes to the book key itself. Friends|1Ann=pc1 goes to
            // AddressBook\Friends with the value 1Ann=pc1.
            const std::string key = bar == std::string::npos ? kBook : kBook + "\\" + line.substr(0, bar);
            const std::string value = bar == std::string::npos ? line : line.substr(bar + 1);
            // Family| leaves an empty value, so only the group's key is made and the group has no
            // members.
            if (value.empty()) {
                ASSERT_TRUE(m_temp.store->createKey(key));
                continue;
            }
            const auto eq = value.find('=');
            // 1Ann=pc1 becomes the value name 1Ann with data pc1. The leading digit is the
            // activity flag, where 1 is active and 0 is inactive, as the tables show.
            ASSERT_TRUE(m_temp.store->writeString(key, value.substr(0, eq), value.substr(eq + 1)));
        }
    }
    DestinationSnapshot read() const {
        // A fresh AddressBookStore is built over the profile and folder on each read, so it sees
        // everything write has stored so far.
        return AddressBookStore(*m_temp.profile, m_temp.folder.string()).readDestinations();
    }

private:
    test::TemporaryProfile m_temp{"destination-snapshot"};
};

std::vector<std::string> entryLines(const DestinationSnapshot& snapshot) {
    std::vector<std::string> lines;
    for (const DestinationEntry& entry : snapshot.entries())
        lines.push_back(std::to_string(entry.value) + " " + entry.text);
    return lines;
}

std::vector<std::string> addSenderLines(const DestinationSnapshot& snapshot) {
    std::vector<std::string> lines;
    for (const AddSenderGroup& group : snapshot.addSenderGroups())
        lines.push_back(std::to_string(group.index) + " " + group.name);
    return lines;
}

struct SnapshotCase {
    const char* label;
    std::vector<std::string> book;
    std::vector<std::string> entries;  // "value text", in address book order
    // Active root users as name/host; in book order. It is empty when the root has no active
    // users.
    std::string allUsers;
    // Holds one slot per group index plus a last empty one. A slot holds only the group's active
    // members, and a hidden group's slot stays empty; Family and Friends, for example, give the
    // slots empty, Ann/pc1;Cid/pc3; and empty.
    std::vector<std::string> groupMembers;
    // Inactive users appear as Name/; and each inactive group lists all its members followed by a
    // lone semicolon, e.g. Eve/;Dan/pc4;; for cab.
    std::string disabledSenders;
    // Junk Senders is never offered but still holds its index. That is why Work is 1 in
    // InactiveJunkSendersInOtherCase.
    std::vector<std::string> addSenderGroups;  // "index name"
};

// Makes gtest print the label, rather than the struct's bytes, when a case fails.
void PrintTo(const SnapshotCase& c, std::ostream* out) { *out << c.label; }

class SnapshotTest : public ::testing::TestWithParam<SnapshotCase> {};

TEST_P(SnapshotTest, ReadsTheBookInOneGo) {
    const SnapshotCase& c = GetParam();
    SnapshotFixture f;
    f.write(c.book);
    const DestinationSnapshot snapshot = f.read();
    EXPECT_EQ(entryLines(snapshot), c.entries);
    EXPECT_EQ(snapshot.allUsers(), c.allUsers);
    EXPECT_EQ(snapshot.groupMembers(), c.groupMembers);
    EXPECT_EQ(snapshot.disabledSenders(), c.disabledSenders);
    EXPECT_EQ(addSenderLines(snapshot), c.addSenderGroups);
    // The id count matches the number of groupMembers slots, which is one more than the number of
    // groups.
    EXPECT_EQ(snapshot.groupIdCount(), int(c.groupMembers.size()));
}

// Entry values in the table: users are 0, and < All users > is 9 and appears only with two or more
// active root users. A group is 10 plus its index. Inactive groups are hidden yet keep their
// index, so ab is 11 after the hidden cab. Marks match group names in any case, as !Junk Senders
// hides junk SENDERS.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotTest,
    ::testing::Values(SnapshotCase{"EmptyBook", {}, {}, "", {""}, "", {}},
                      SnapshotCase{"TwoActiveUsers",
                                   {"1Ann=pc1", "1Bob=pc2"},
                                   {"0 Ann/pc1", "0 Bob/pc2", "9 < All users >"},
                                   "Ann/pc1;Bob/pc2;",
                                   {""},
                                   "",
                                   {}},
                      SnapshotCase{"OneActiveUser", {"1Ann=pc1"}, {"0 Ann/pc1"}, "Ann/pc1;", {""}, "", {}},
                      SnapshotCase{
                          "ActiveThenInactive", {"1Ann=pc1", "0Bob=pc2"}, {"0 Ann/pc1"}, "Ann/pc1;", {""}, "Bob/;", {}},
                      SnapshotCase{"InactiveThenTwoActive",
                                   {"0Cid=pc3", "1Ann=pc1", "1Bob=pc2"},
                                   {"0 Ann/pc1", "0 Bob/pc2", "9 < All users >"},
                                   "Ann/pc1;Bob/pc2;",
                                   {""},
                                   "Cid/;",
                                   {}},
                      SnapshotCase{"GroupLeavesOutInactiveMembers",
                                   {"Family|", "Friends|1Ann=pc1", "Friends|0Bob=pc2", "Friends|1Cid=pc3"},
                                   {"10 < Family >", "11 < Friends >"},
                                   "",
                                   {"", "Ann/pc1;Cid/pc3;", ""},
                                   "Bob/;",
                                   {"0 Family", "1 Friends"}},
                      SnapshotCase{"InactiveGroupIsHiddenButFiled",
                                   {"cab|1Dan=pc4", "cab|0Eve=pc5", "ab|1Ann=pc1", "!cab"},
                                   {"11 < ab >"},
                                   "",
                                   {"", "Ann/pc1;", ""},
                                   "Eve/;Dan/pc4;;",
                                   {"0 cab", "1 ab"}},
                      SnapshotCase{"JunkSendersOfferedButNeverFiled",
                                   {"Junk Senders|1Spam=pc6"},
                                   {"10 < Junk Senders >"},
                                   "",
                                   {"Spam/pc6;", ""},
                                   "",
                                   {}},
                      SnapshotCase{"InactiveJunkSendersInOtherCase",
                                   {"junk SENDERS|1Spam=pc6", "Work|", "!Junk Senders"},
                                   {"11 < Work >"},
                                   "",
                                   {"", "", ""},
                                   "Spam/pc6;;",
                                   {"1 Work"}},
                      SnapshotCase{"RootUsersGroupsAndMarksTogether",
                                   {"0Zed=pc9", "1Ann=pc1", "Friends|0Bob=pc2", "Friends|1Cid=pc3", "Old|0Dan=pc4",
                                    "Old|1Eve=pc5", "!Old", "1Fay=pc6"},
                                   {"0 Ann/pc1", "0 Fay/pc6", "9 < All users >", "10 < Friends >"},
                                   "Ann/pc1;Fay/pc6;",
                                   {"Cid/pc3;", "", ""},
                                   "Zed/;Dan/;Eve/pc5;;Bob/;",
                                   {"0 Friends", "1 Old"}}),
    [](const auto& row) { return std::string(row.param.label); });

// This is the expected result of destinationFor. entryValue is the value of the box entry found
// for the text, or -1 when there is none, and copyFileName is nullopt when no copy file is named.
struct DestinationCase {
    const char* label;
    const char* text;
    int entryValue;
    const char* destinationText;
    std::string addresses;
    std::optional<std::string> copyFileName;
};

void PrintTo(const DestinationCase& c, std::ostream* out) { *out << c.label; }

class DestinationForTest : public ::testing::TestWithParam<DestinationCase> {};

TEST_P(DestinationForTest, NamesTheAddressesAndTheCopy) {
    const DestinationCase& c = GetParam();
    SnapshotFixture f;
    // Ann and Bob are the active root users and Cid is inactive. Friends, KillFile and ../outside
    // take the values 10, 11 and 12 in the cases below.
    f.write({"1Ann=pc1", "1Bob=pc2", "0Cid=pc3", "Friends|1Dan=pc4", "KillFile|1Eve=pc5", "../outside|1Fay=pc6"});
    const Destination destination = f.read().destinationFor(c.text, c.entryValue);
    EXPECT_EQ(destination.text, c.destinationText);
    EXPECT_EQ(destination.addresses, c.addresses);
    EXPECT_EQ(destination.copyFileName, c.copyFileName);
}

// Leading blanks are dropped from the text. < All users > with entry 9 gives the active root users
// and All Users.qrk; with no entry, or typed in another case, the text itself stays the address. A
// group is found by the entry's value, so < fri gives Friends and Friends.qrk. KillFile and
// ../outside resolve their members but get no copy file, and value 40, which has no group, gives
// no addresses.
INSTANTIATE_TEST_SUITE_P(
    Cases, DestinationForTest,
    ::testing::Values(
        DestinationCase{"AllUsers", "< All users >", 9, "< All users >", "Ann/pc1;Bob/pc2;", "All Users.qrk"},
        DestinationCase{"AllUsersAfterBlanks", "  < All users >", 9, "< All users >", "Ann/pc1;Bob/pc2;",
                        "All Users.qrk"},
        // Found by the box's search, which ignores case, but not the entry's own text.
        DestinationCase{"AllUsersInOtherCase", "< all USERS >", 9, "< all USERS >", "< all USERS >", std::nullopt},
        DestinationCase{"AllUsersWithoutItsEntry", "< All users >", -1, "< All users >", "< All users >", std::nullopt},
        DestinationCase{"GroupByItsStart", "< fri", 10, "< fri", "Dan/pc4;", "Friends.qrk"},
        DestinationCase{"User", "Bob/pc2", 0, "Bob/pc2", "Bob/pc2", std::nullopt},
        DestinationCase{"TypedAddresses", " pc7;10.0.0.8:7000", -1, "pc7;10.0.0.8:7000", "pc7;10.0.0.8:7000",
                        std::nullopt},
        DestinationCase{"GroupNamedLikeTheWordList", "< KillFile >", 11, "< KillFile >", "Eve/pc5;", std::nullopt},
        DestinationCase{"GroupNameLeadingOutside", "< ../outside >", 12, "< ../outside >", "Fay/pc6;", std::nullopt},
        DestinationCase{"GroupNoLongerThere", "< Gone >", 40, "< Gone >", "", std::nullopt}),
    [](const auto& row) { return std::string(row.param.label); });

}  // namespace
}  // namespace quorvel
