/*
 * Tests AddressBookStore against a temporary profile whose values sit in a SQLite database,
 * reading back the raw values as well as what the book reports. Users are string values under the
 * AddressBook key, named by a one-character flag ('1' for active, any other for inactive) followed
 * by the user's name, with the host as data. Groups are subkeys of that key, and each inactive
 * group has a value 0 named after it under DisableGroup. A group may also have a copy file
 * "<name>.qrk" in the data folder, which delete and rename must carry along or remove. Some tests
 * add SQLite triggers that abort one change, to check that a failed rename or move leaves
 * everything as it was.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/addressbook/AddressBookStore.h"
#include "support/TemporaryProfile.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// All users and groups live under this key; the root level, named "" or "Outside Any Group", is
// this key itself.
const std::string kBook = std::string(Profile::kRootKey) + "\\AddressBook";
// Holds one value per inactive group, named after the group.
const std::string kDisable = std::string(Profile::kRootKey) + "\\DisableGroup";

// Values of a key as "name=data" lines, in enumeration order: what is really stored.
std::vector<std::string> stored(const ProfileStore& store, const std::string& key) {
    std::vector<std::string> lines;
    // Dword values print as their number and every other type as its data, so a mark reads
    // "cab=0".
    for (const auto& value : store.values(key))
        lines.push_back(value.name + "=" + (value.type == ValueType::Dword ? std::to_string(value.dword) : value.data));
    return lines;
}

// One line per group with its state, in the order ListGroups returns them.
std::vector<std::string> groupLines(const std::vector<GroupEntry>& groups) {
    std::vector<std::string> lines;
    for (const auto& group : groups)
        lines.push_back(group.name + (group.active ? " active" : " inactive"));
    return lines;
}

// One line per user as name/host plus state; the flag character is no longer part of the name
// here.
std::vector<std::string> userLines(const std::vector<UserEntry>& users) {
    std::vector<std::string> lines;
    for (const auto& user : users)
        lines.push_back(user.name + "/" + user.host + (user.active ? " active" : " inactive"));
    return lines;
}

// Every test gets a fresh temporary profile, and the store is built over it with "data" as the
// folder for copy files.
class AddressBookStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The data folder must exist before tests write copy files into it.
        fs::create_directories(m_temp.folder / "data");
        m_book = std::make_unique<AddressBookStore>(*m_temp.profile, (m_temp.folder / "data").string());
    }
    void TearDown() override { m_book.reset(); }

    test::TemporaryProfile m_temp{"address-book"};
    std::unique_ptr<AddressBookStore> m_book;
};

// Both spellings of the root level map to kBook itself, and any other name maps to a subkey below
// it.
TEST_F(AddressBookStoreTest, GroupKeyPath) {
    EXPECT_EQ(m_book->GroupKeyPath(""), kBook);
    EXPECT_EQ(m_book->GroupKeyPath("Outside Any Group"), kBook);
    EXPECT_EQ(m_book->GroupKeyPath("Friends"), kBook + "\\Friends");
}

// Values are written raw, bypassing the book: "1Ann" is active Ann and "0Bob" is inactive Bob, and
// "1Root" under kBook belongs to the root level, not to Friends.
TEST_F(AddressBookStoreTest, ListsUsersWithTheirFlagsInStoredOrder) {
    ASSERT_TRUE(m_temp.store->writeString(kBook + "\\Friends", "1Ann", "pc1"));
    ASSERT_TRUE(m_temp.store->writeString(kBook + "\\Friends", "0Bob", "pc2"));
    ASSERT_TRUE(m_temp.store->writeString(kBook + "\\Friends", "xCid", "pc3"));  // any flag but '1' is inactive
    // A Dword value is not a user even when its name starts with '1', so it is left out of the
    // list.
    ASSERT_TRUE(m_temp.store->writeDword(kBook + "\\Friends", "1Dword", 5));     // not a user value
    ASSERT_TRUE(m_temp.store->writeString(kBook, "1Root", "10.0.0.1"));

    EXPECT_EQ(userLines(m_book->ListUsers("Friends")),
              (std::vector<std::string>{"Ann/pc1 active", "Bob/pc2 inactive", "Cid/pc3 inactive"}));
    // Group names are matched without regard to letter case.
    EXPECT_EQ(userLines(m_book->ListUsers("FRIENDS")).size(), 3u);
    EXPECT_EQ(userLines(m_book->ListUsers("")), std::vector<std::string>{"Root/10.0.0.1 active"});
    EXPECT_EQ(userLines(m_book->ListUsers("Outside Any Group")), std::vector<std::string>{"Root/10.0.0.1 active"});
    // A group that does not exist yields an empty list, not a failure.
    EXPECT_TRUE(m_book->ListUsers("Nobody").empty());

    // The name is matched without case, and the result carries the stored spelling and flag; no
    // match gives an empty result.
    const auto bob = m_book->findUser("Friends", "BOB");
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->name, "Bob");
    EXPECT_FALSE(bob->active);
    EXPECT_FALSE(m_book->findUser("Friends", "Eve"));
}

// A group without users exists only as its subkey, so both the count and the rename must work from
// keys, not from values.
TEST_F(AddressBookStoreTest, EmptyGroupIsListedCountedAndSurvivesRename) {
    ASSERT_TRUE(m_book->CreateGroup("Empty"));
    ASSERT_TRUE(m_book->CreateGroup("Friends"));
    ASSERT_TRUE(m_book->WriteUser("Friends", "Ann", "pc1", true));
    EXPECT_EQ(groupLines(m_book->ListGroups()), (std::vector<std::string>{"Empty active", "Friends active"}));
    EXPECT_EQ(m_book->groupCount(), 2u);
    EXPECT_TRUE(m_book->ListUsers("Empty").empty());
    EXPECT_TRUE(stored(*m_temp.store, kBook + "\\Empty").empty()) << "no placeholder value is stored";

    ASSERT_TRUE(m_book->RenameGroup("Empty", "Still Empty"));
    EXPECT_EQ(groupLines(m_book->ListGroups()), (std::vector<std::string>{"Still Empty active", "Friends active"}));
    EXPECT_EQ(m_book->groupCount(), 2u);
    EXPECT_TRUE(m_book->ListUsers("Still Empty").empty());
    // The rename removes the old key, so no empty "Empty" group is left behind.
    EXPECT_FALSE(m_temp.store->keyExists(kBook + "\\Empty"));
    EXPECT_TRUE(m_book->CreateGroup("Still Empty")) << "creating an existing group is harmless";
    EXPECT_EQ(m_book->groupCount(), 2u);
}

// The state lives in the value's name, so changing it replaces "0Bob" with "1Bob"; the raw values
// show that the old one is gone and not kept beside the new one.
TEST_F(AddressBookStoreTest, ActivatingAnInactiveUserLeavesOneActiveValue) {
    ASSERT_TRUE(m_temp.store->writeString(kBook + "\\Friends", "0Bob", "pc2"));
    EXPECT_EQ(userLines(m_book->ListUsers("Friends")), std::vector<std::string>{"Bob/pc2 inactive"});

    ASSERT_TRUE(m_book->SetUserActive("Friends", "Bob", "pc2", true));
    EXPECT_EQ(stored(*m_temp.store, kBook + "\\Friends"), std::vector<std::string>{"1Bob=pc2"});
    ASSERT_TRUE(m_book->SetUserActive("Friends", "Bob", "pc2", false));
    EXPECT_EQ(stored(*m_temp.store, kBook + "\\Friends"), std::vector<std::string>{"0Bob=pc2"});
}

// WriteUser removes a value for the name under either flag, so a user never appears twice.
TEST_F(AddressBookStoreTest, WritingAUserReplacesBothFlagVariants) {
    ASSERT_TRUE(m_temp.store->writeString(kBook + "\\Friends", "1Ann", "pc1"));
    ASSERT_TRUE(m_temp.store->writeString(kBook + "\\Friends", "0Bob", "old"));
    ASSERT_TRUE(m_book->WriteUser("Friends", "Bob", "new", true));
    // "0Bob=old" is gone and only the new active value remains.
    EXPECT_EQ(stored(*m_temp.store, kBook + "\\Friends"), (std::vector<std::string>{"1Ann=pc1", "1Bob=new"}));

    // Another spelling of the same name replaces the user and takes the new spelling.
    ASSERT_TRUE(m_book->WriteUser("Friends", "BOB", "newer", true));
    EXPECT_EQ(stored(*m_temp.store, kBook + "\\Friends"), (std::vector<std::string>{"1Ann=pc1", "1BOB=newer"}));
    // Rewriting the same spelling keeps the user's place.
    ASSERT_TRUE(m_book->WriteUser("Friends", "Ann", "pc9", true));
    // Writing the same value name again keeps the user's place, so Ann stays first.
    EXPECT_EQ(stored(*m_temp.store, kBook + "\\Friends"), (std::vector<std::string>{"1Ann=pc9", "1BOB=newer"}));

    // Writing into a group that does not exist yet creates it.
    ASSERT_TRUE(m_book->WriteUser("New Group", "Cid", "pc3", true));
    // WriteUser creates the missing group key before writing into it.
    EXPECT_EQ(groupLines(m_book->ListGroups()), (std::vector<std::string>{"Friends active", "New Group active"}));
}

// Marks are matched by whole name: marking "cab" must not make "ab" inactive.
TEST_F(AddressBookStoreTest, GroupStateMatchesWholeNamesOnly) {
    ASSERT_TRUE(m_book->CreateGroup("ab"));
    ASSERT_TRUE(m_book->CreateGroup("cab"));
    ASSERT_TRUE(m_book->SetGroupActive("cab", false));
    EXPECT_EQ(groupLines(m_book->ListGroups()), (std::vector<std::string>{"ab active", "cab inactive"}));
    EXPECT_TRUE(m_book->IsGroupActive("ab"));
    EXPECT_FALSE(m_book->IsGroupActive("cab"));
    // The lookup ignores case, so "CAB" finds the mark of "cab" and reads inactive.
    EXPECT_FALSE(m_book->IsGroupActive("CAB"));
    // Deactivating writes exactly one value, named by the group, holding 0.
    EXPECT_EQ(stored(*m_temp.store, kDisable), std::vector<std::string>{"cab=0"});

    ASSERT_TRUE(m_book->SetGroupActive("cab", true));
    EXPECT_TRUE(m_book->IsGroupActive("cab"));
    // Reactivating deletes the mark rather than writing a value of 1.
    EXPECT_TRUE(stored(*m_temp.store, kDisable).empty());
    EXPECT_TRUE(m_book->SetGroupActive("cab", true)) << "activating an active group is no failure";
}

// DeleteGroup matches "friends" to "Friends" and removes its key, its mark and Friends.qrk.
TEST_F(AddressBookStoreTest, DeletingAGroupRemovesUsersMarkAndCopyFile) {
    ASSERT_TRUE(m_book->WriteUser("Friends", "Ann", "pc1", true));
    ASSERT_TRUE(m_book->WriteUser("Friends2", "Bob", "pc2", true));
    ASSERT_TRUE(m_book->WriteUser("", "Root", "pc0", true));
    ASSERT_TRUE(m_book->SetGroupActive("Friends", false));
    // Friends.qrk should go, and Friends2.qrk shows that the copy file is matched by whole name,
    // not by prefix.
    const fs::path copy = m_temp.folder / "data" / "Friends.qrk";
    std::ofstream(copy) << "last text";
    const fs::path otherCopy = m_temp.folder / "data" / "Friends2.qrk";
    std::ofstream(otherCopy) << "other text";

    ASSERT_TRUE(m_book->DeleteGroup("friends"));
    EXPECT_EQ(groupLines(m_book->ListGroups()), std::vector<std::string>{"Friends2 active"});
    EXPECT_TRUE(stored(*m_temp.store, kDisable).empty());
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(otherCopy));
    EXPECT_EQ(userLines(m_book->ListUsers("Friends2")), std::vector<std::string>{"Bob/pc2 active"});
    // Users of other groups and of the root level are untouched.
    EXPECT_EQ(userLines(m_book->ListUsers("")), std::vector<std::string>{"Root/pc0 active"});

    // A group of the same name created later starts active and empty.
    ASSERT_TRUE(m_book->CreateGroup("Friends"));
    EXPECT_TRUE(m_book->IsGroupActive("Friends"));
    EXPECT_TRUE(m_book->ListUsers("Friends").empty());

    // No copy file is no obstacle, and the mark of a group without key goes too.
    ASSERT_TRUE(m_book->SetGroupActive("Friends", false));
    // No Friends.qrk exists at this point, yet the delete succeeds and still clears the group's
    // mark.
    EXPECT_TRUE(m_book->DeleteGroup("Friends"));
    EXPECT_TRUE(stored(*m_temp.store, kDisable).empty());
}

// The root level is no group: creating, renaming onto, marking or deleting it fails in either
// spelling.
TEST_F(AddressBookStoreTest, TheRootLevelIsNeverDeletedOrStoredAsAGroup) {
    ASSERT_TRUE(m_book->WriteUser("Outside Any Group", "Ann", "pc1", true));
    ASSERT_TRUE(m_book->WriteUser("Friends", "Bob", "pc2", true));
    EXPECT_FALSE(m_book->CreateGroup("Outside Any Group"));
    EXPECT_FALSE(m_book->CreateGroup("outside any group"));
    EXPECT_FALSE(m_book->RenameGroup("Friends", "Outside Any Group"));
    EXPECT_FALSE(m_book->SetGroupActive("Outside Any Group", false));
    EXPECT_FALSE(m_book->DeleteGroup("Outside Any Group"));
    EXPECT_FALSE(m_book->DeleteGroup(""));
    // AddSenderToGroup takes a callback that answers the replace question; with no Cid present,
    // Cid is simply added.
    EXPECT_EQ(m_book->AddSenderToGroup("Outside Any Group", "Cid", "pc3", [] { return true; }), AddSenderResult::Added);

    // Root-level users are values of kBook itself, and no "Outside Any Group" subkey or mark is
    // ever made.
    EXPECT_EQ(stored(*m_temp.store, kBook), (std::vector<std::string>{"1Ann=pc1", "1Cid=pc3"}));
    EXPECT_EQ(m_temp.store->subkeys(kBook), std::vector<std::string>{"Friends"});
    EXPECT_TRUE(stored(*m_temp.store, kDisable).empty());
    EXPECT_FALSE(m_temp.store->keyExists(kBook + "\\Outside Any Group"));
    // The root level always reads as active.
    EXPECT_TRUE(m_book->IsGroupActive("Outside Any Group"));
}

TEST_F(AddressBookStoreTest, RenamingAGroupKeepsUsersStatePlaceAndRefusesATakenName) {
    ASSERT_TRUE(m_book->WriteUser("First", "Ann", "pc1", true));
    ASSERT_TRUE(m_book->WriteUser("friends", "Bob", "pc2", false));
    ASSERT_TRUE(m_book->WriteUser("friends", "Cid", "pc3", true));
    ASSERT_TRUE(m_book->CreateGroup("Last"));
    ASSERT_TRUE(m_book->SetGroupActive("friends", false));

    // A change of letter case alone must not lose the users.
    ASSERT_TRUE(m_book->RenameGroup("friends", "Friends"));
    // The case-only rename keeps both users, their flags and the inactive mark, and the group
    // keeps its place between First and Last.
    EXPECT_EQ(groupLines(m_book->ListGroups()),
              (std::vector<std::string>{"First active", "Friends inactive", "Last active"}));
    EXPECT_EQ(userLines(m_book->ListUsers("Friends")),
              (std::vector<std::string>{"Bob/pc2 inactive", "Cid/pc3 active"}));

    ASSERT_TRUE(m_book->RenameGroup("Friends", "Pals"));
    EXPECT_EQ(groupLines(m_book->ListGroups()),
              (std::vector<std::string>{"First active", "Pals inactive", "Last active"}));
    // The mark follows the rename: "Pals=0" replaces the mark of Friends.
    EXPECT_EQ(stored(*m_temp.store, kDisable), std::vector<std::string>{"Pals=0"});
    // The users arrive under the new key with their flags and in their order.
    EXPECT_EQ(stored(*m_temp.store, kBook + "\\Pals"), (std::vector<std::string>{"0Bob=pc2", "1Cid=pc3"}));

    // Onto another group's name: refused, both groups as they were.
    EXPECT_FALSE(m_book->RenameGroup("Pals", "first"));
    // The refused rename onto "first" is matched without case, and both groups keep their users.
    EXPECT_EQ(userLines(m_book->ListUsers("First")), std::vector<std::string>{"Ann/pc1 active"});
    EXPECT_EQ(userLines(m_book->ListUsers("Pals")).size(), 2u);

    // An active group renamed onto a stale mark stays active.
    ASSERT_TRUE(m_book->SetGroupActive("Stale", false));
    // SetGroupActive on a group that does not exist writes only a mark. Renaming the active Last
    // onto that leftover mark must clear it, or Stale would read inactive.
    ASSERT_TRUE(m_book->RenameGroup("Last", "Stale"));
    EXPECT_TRUE(m_book->IsGroupActive("Stale"));

    // A missing source and a new name containing '/' are both refused.
    EXPECT_FALSE(m_book->RenameGroup("Missing", "Other"));
    EXPECT_FALSE(m_book->RenameGroup("Pals", "Bad/Name"));
}

// The store refuses one change of a rename midway (as a full disk or another program
// would): the rename is reported as failed, and name, users, mark and copy file stay as
// they were.
struct RenameFailureCase {
    // One row of the failure table; label names the generated test and is what PrintTo shows.
    const char* label;
    bool inactive;              // Friends is marked inactive
    bool staleMark;             // a mark named Pals is left over
    // The rest of a CREATE TRIGGER statement: timing, event and WHEN condition on key_values, the
    // table the triggers here watch.
    const char* refusedChange;  // the trigger that refuses one change of the mark
};
void PrintTo(const RenameFailureCase& row, std::ostream* out) { *out << row.label; }

class RenameFailureTest : public AddressBookStoreTest, public ::testing::WithParamInterface<RenameFailureCase> {};

// The test sets up the group, takes a snapshot of the marks, then opens the store's database file
// directly and adds a trigger that aborts the chosen change.
TEST_P(RenameFailureTest, LeavesTheGroupAsItWas) {
    const RenameFailureCase& c = GetParam();
    ASSERT_TRUE(m_book->WriteUser("Friends", "Ann", "pc1", true));
    // With the group already active, SetGroupActive(true) writes no mark, so Friends carries a
    // mark only when c.inactive is set.
    ASSERT_TRUE(m_book->SetGroupActive("Friends", !c.inactive));
    if (c.staleMark) {
        // A leftover mark for Pals, written directly as if by an earlier group of that name.
        ASSERT_TRUE(m_temp.store->writeDword(kDisable, "Pals", 0));
    }
    std::ofstream(m_temp.folder / "data" / "Friends.qrk") << "last text";
    const std::vector<std::string> marks = stored(*m_temp.store, kDisable);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_temp.folder / "registry.db").c_str(), &db), SQLITE_OK);
    const std::string trigger =
        std::string("CREATE TRIGGER refuse ") + c.refusedChange + " BEGIN SELECT RAISE(ABORT, 'refused'); END;";
    // The result is kept so that the database is closed before an assertion can leave the test.
    const int created = sqlite3_exec(db, trigger.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(created, SQLITE_OK);

    EXPECT_FALSE(m_book->RenameGroup("Friends", "Pals"));

    EXPECT_EQ(groupLines(m_book->ListGroups()),
              std::vector<std::string>{std::string("Friends ") + (c.inactive ? "inactive" : "active")});
    EXPECT_EQ(userLines(m_book->ListUsers("Friends")), std::vector<std::string>{"Ann/pc1 active"});
    EXPECT_EQ(stored(*m_temp.store, kDisable), marks);
    // The copy file stays under its old name, and none appears under the new one.
    EXPECT_TRUE(fs::exists(m_temp.folder / "data" / "Friends.qrk"));
    EXPECT_FALSE(fs::exists(m_temp.folder / "data" / "Pals.qrk"));
}

// NewMarkRefused blocks writing the Pals mark and OldMarkStays blocks removing the Friends mark.
// StaleMarkStays blocks removing the leftover Pals mark, which an active Friends renamed to Pals
// has to clear.
INSTANTIATE_TEST_SUITE_P(Cases, RenameFailureTest,
                         ::testing::Values(RenameFailureCase{"NewMarkRefused", true, false,
                                                             "BEFORE INSERT ON key_values WHEN NEW.name = 'Pals'"},
                                           RenameFailureCase{"OldMarkStays", true, false,
                                                             "BEFORE DELETE ON key_values WHEN OLD.name = 'Friends'"},
                                           RenameFailureCase{"StaleMarkStays", false, true,
                                                             "BEFORE DELETE ON key_values WHEN OLD.name = 'Pals'"}),
                         [](const auto& row) { return std::string(row.param.label); });

// RenameUser takes the group, the old name, the new name, the host and the flag; the renamed value
// goes after Bob.
TEST_F(AddressBookStoreTest, RenamingAUserKeepsItsFlagAndRefusesATakenName) {
    ASSERT_TRUE(m_book->WriteUser("Friends", "Ann", "pc1", false));
    ASSERT_TRUE(m_book->WriteUser("Friends", "Bob", "pc2", true));

    ASSERT_TRUE(m_book->RenameUser("Friends", "Ann", "Anne", "pc1", false));
    EXPECT_EQ(stored(*m_temp.store, kBook + "\\Friends"), (std::vector<std::string>{"1Bob=pc2", "0Anne=pc1"}));
    // A change of case alone is allowed.
    ASSERT_TRUE(m_book->RenameUser("Friends", "Anne", "ANNE", "pc1", false));
    EXPECT_EQ(stored(*m_temp.store, kBook + "\\Friends"), (std::vector<std::string>{"1Bob=pc2", "0ANNE=pc1"}));

    // The call is refused for another user's name ("bob" matches "Bob" without case), for a
    // forbidden character, and for an empty name.
    EXPECT_FALSE(m_book->RenameUser("Friends", "ANNE", "bob", "pc1", false));
    EXPECT_FALSE(m_book->RenameUser("Friends", "ANNE", "A;B", "pc1", false));
    EXPECT_FALSE(m_book->RenameUser("Friends", "ANNE", "", "pc1", false));
    EXPECT_EQ(stored(*m_temp.store, kBook + "\\Friends"), (std::vector<std::string>{"1Bob=pc2", "0ANNE=pc1"}));

    // The flag picks the value, so "anne" with false finds "0ANNE", while "Bob" with false fails
    // because Bob is stored as "1Bob".
    EXPECT_TRUE(m_book->DeleteUser("Friends", "anne", false));
    EXPECT_FALSE(m_book->DeleteUser("Friends", "Bob", false)) << "the flag names the value";
    EXPECT_EQ(stored(*m_temp.store, kBook + "\\Friends"), std::vector<std::string>{"1Bob=pc2"});
}

// moveUser takes the source group, name and flag, then the target group, the new name and the
// host.
TEST_F(AddressBookStoreTest, MovingAUserKeepsItsFlagReplacesTheTargetsUserAndLosesNothingOnFailure) {
    ASSERT_TRUE(m_book->WriteUser("", "Ann", "pc1", false));
    ASSERT_TRUE(m_book->WriteUser("Friends", "ann", "old", true));
    ASSERT_TRUE(m_book->WriteUser("Friends", "Bob", "pc2", true));

    // Within its level: a new spelling of the same name is the same value.
    ASSERT_TRUE(m_book->moveUser("Friends", "Bob", true, "friends", "BOB", "pc3"));
    // "friends" is the same group as "Friends", so BOB replaces Bob instead of being added beside
    // him.
    EXPECT_EQ(stored(*m_temp.store, kBook + "\\Friends"), (std::vector<std::string>{"1ann=old", "1BOB=pc3"}));

    // To another level: the inactive Ann replaces the active ann there and stays inactive.
    ASSERT_TRUE(m_book->moveUser("Outside Any Group", "Ann", false, "Friends", "Ann", "pc9"));
    // The root level is left empty, and in Friends "1ann=old" gives way to "0Ann=pc9", keeping the
    // moved user's inactive flag.
    EXPECT_EQ(userLines(m_book->ListUsers("")), std::vector<std::string>{});
    EXPECT_EQ(stored(*m_temp.store, kBook + "\\Friends"), (std::vector<std::string>{"1BOB=pc3", "0Ann=pc9"}));

    // The old value cannot go: the user is not written to its new place either.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_temp.folder / "registry.db").c_str(), &db), SQLITE_OK);
    const int created = sqlite3_exec(
        db,
        "CREATE TRIGGER refuse BEFORE DELETE ON key_values WHEN OLD.name = '1BOB' BEGIN SELECT RAISE(ABORT, 'x'); END;",
        nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(created, SQLITE_OK);
    // The trigger stops "1BOB" from being removed, so the move fails and Robert must not appear at
    // the root level.
    EXPECT_FALSE(m_book->moveUser("Friends", "BOB", true, "", "Robert", "pc3"));
    EXPECT_EQ(stored(*m_temp.store, kBook), std::vector<std::string>{});
    EXPECT_EQ(stored(*m_temp.store, kBook + "\\Friends"), (std::vector<std::string>{"1BOB=pc3", "0Ann=pc9"}));
}

TEST_F(AddressBookStoreTest, NamesWithForbiddenCharactersAreNeverWritten) {
    // Each forbidden character is placed mid-name and must be refused by every call that writes a
    // name.
    for (const char c : std::string(AddressBookStore::kForbiddenCharacters)) {
        const std::string name = std::string("a") + c + "b";
        EXPECT_FALSE(AddressBookStore::IsValidItemName(name)) << name;
        EXPECT_FALSE(m_book->CreateGroup(name)) << name;
        EXPECT_FALSE(m_book->WriteUser("", name, "pc", true)) << name;
        EXPECT_FALSE(m_book->WriteUser(name, "Ann", "pc", true)) << name;
        EXPECT_FALSE(m_book->SetGroupActive(name, false)) << name;
        EXPECT_EQ(m_book->AddSenderToGroup("", name, "pc", [] { return true; }), AddSenderResult::InvalidName) << name;
    }
    // The list holds exactly ten characters.
    EXPECT_EQ(std::string(AddressBookStore::kForbiddenCharacters).size(), 10u);
    EXPECT_TRUE(AddressBookStore::IsValidItemName("Bob Smith (2nd floor) 10.0.0.1"));
    // None of the refused calls created even the book's key or the mark key.
    EXPECT_FALSE(m_temp.store->keyExists(kBook));
    EXPECT_FALSE(m_temp.store->keyExists(kDisable));
}

// Group names and hosts may reach kMaxNameLength, while a user's name must stay one shorter
// because its value name also holds the flag.
TEST_F(AddressBookStoreTest, NamesAndHostsKeepWithinTheLengthLimit) {
    const std::string longest(AddressBookStore::kMaxNameLength, 'g');
    const std::string userLongest(AddressBookStore::kMaxNameLength - 1, 'u');  // with its flag: 255
    const std::string host(AddressBookStore::kMaxNameLength, 'h');
    EXPECT_TRUE(m_book->CreateGroup(longest));
    EXPECT_TRUE(m_book->WriteUser(longest, userLongest, host, true));
    EXPECT_EQ(userLines(m_book->ListUsers(longest)), std::vector<std::string>{userLongest + "/" + host + " active"});

    EXPECT_FALSE(m_book->CreateGroup(longest + "g"));
    EXPECT_FALSE(m_book->RenameGroup(longest, longest + "g"));
    EXPECT_FALSE(m_book->WriteUser("", userLongest + "u", "pc1", true));
    EXPECT_FALSE(m_book->WriteUser("", "Ann", host + "h", true));
    EXPECT_FALSE(m_book->WriteUser(longest + "g", "Ann", "pc1", true));
    EXPECT_FALSE(m_book->RenameUser(longest, userLongest, userLongest + "u", host, true));
    // A user name over the limit is reported as InvalidName.
    EXPECT_EQ(m_book->AddSenderToGroup("", userLongest + "u", "pc1", [] { return true; }),
              AddSenderResult::InvalidName);
    EXPECT_TRUE(stored(*m_temp.store, kBook).empty());
    // Only the group with the longest allowed name exists, holding its one user.
    EXPECT_EQ(m_book->groupCount(), 1u);
    EXPECT_EQ(stored(*m_temp.store, kBook + "\\" + longest), std::vector<std::string>{"1" + userLongest + "=" + host});
}

// Such names cannot be typed into the book, yet a store written by other means may hold them.
TEST_F(AddressBookStoreTest, GroupWithAForbiddenCharacterInItsStoredNameCanBeReadAndDeleted) {
    // Raw writes bypass the name checks, putting a ':' and a path-like "../outside" into stored
    // group names.
    ASSERT_TRUE(m_temp.store->writeString(kBook + "\\a:b", "1Ann", "pc1"));
    ASSERT_TRUE(m_temp.store->writeString(kBook + "\\../outside", "1Bob", "pc2"));
    ASSERT_TRUE(m_temp.store->writeDword(kDisable, "../outside", 0));
    const fs::path outside = m_temp.folder / "outside.qrk";
    std::ofstream(outside) << "not the book's";

    // Such groups are listed as they are stored, with their marks.
    EXPECT_EQ(groupLines(m_book->ListGroups()), (std::vector<std::string>{"a:b active", "../outside inactive"}));
    EXPECT_EQ(userLines(m_book->ListUsers("a:b")), std::vector<std::string>{"Ann/pc1 active"});
    EXPECT_EQ(userLines(m_book->ListUsers("../outside")), std::vector<std::string>{"Bob/pc2 active"});
    // Reading and deleting work, but WriteUser refuses a group name with a forbidden character.
    EXPECT_FALSE(m_book->WriteUser("a:b", "Cid", "pc3", true)) << "nothing new is written under such a name";

    EXPECT_TRUE(m_book->DeleteUser("a:b", "Ann", true));
    EXPECT_TRUE(m_book->DeleteGroup("a:b"));
    EXPECT_TRUE(m_book->DeleteGroup("../outside"));
    EXPECT_TRUE(m_book->ListGroups().empty());
    EXPECT_TRUE(stored(*m_temp.store, kDisable).empty());
    // The copy file for "../outside" would lie outside the data folder, so deleting the group must
    // leave outside.qrk in place.
    EXPECT_TRUE(fs::exists(outside)) << "a file outside the data folder is never touched";
    // A name containing a backslash is refused.
    EXPECT_FALSE(m_book->DeleteGroup("Friends\\Sub"));
}

TEST_F(AddressBookStoreTest, HostsThatWouldSplitOrRedirectAnAddressAreRefused) {
    ASSERT_TRUE(m_book->WriteUser("Friends", "Ann", "pc1", true));
    // Separators, CR and LF, tab, DEL and NUL; the last string is built with an explicit length so
    // that it keeps its embedded NUL.
    const std::vector<std::string> bad{"pc1;pc2",
                                       "evil/pc2",
                                       "pc1\r\npc2",
                                       std::string("pc1\npc2"),
                                       "pc\t1",
                                       std::string("pc\x7f"),
                                       std::string("pc\0x", 4)};
    for (const std::string& host : bad) {
        EXPECT_FALSE(AddressBookStore::isValidHost(host)) << host;
        EXPECT_FALSE(m_book->WriteUser("Friends", "Bob", host, true)) << host;
        EXPECT_FALSE(m_book->WriteUser("", "Bob", host, true)) << host;
        EXPECT_FALSE(m_book->SetUserActive("Friends", "Ann", host, false)) << host;
        EXPECT_FALSE(m_book->RenameUser("Friends", "Ann", "Anne", host, true)) << host;
        EXPECT_EQ(m_book->AddSenderToGroup("Friends", "Ann", host, [] { return true; }), AddSenderResult::InvalidHost)
            << host;
    }
    // None of the refused calls changed Ann or wrote anything at the root level.
    EXPECT_EQ(stored(*m_temp.store, kBook + "\\Friends"), std::vector<std::string>{"1Ann=pc1"});
    EXPECT_TRUE(stored(*m_temp.store, kBook).empty());

    // Ports, dotted addresses, blanks and letters beyond ASCII are fine.
    for (const std::string host : {"pc1:7778", "10.0.0.1", "", "host name", "h\xc3\xa9te"}) {
        EXPECT_TRUE(AddressBookStore::isValidHost(host)) << host;
        EXPECT_TRUE(m_book->WriteUser("Friends", "Ann", host, true)) << host;
    }
}

// Renaming moves Friends.qrk onto Pals.qrk, replacing the stale file there.
TEST_F(AddressBookStoreTest, RenamingAGroupTakesItsCopyFileAlong) {
    const fs::path data = m_temp.folder / "data";
    ASSERT_TRUE(m_book->WriteUser("Friends", "Ann", "pc1", true));
    std::ofstream(data / "Friends.qrk") << "last text";
    std::ofstream(data / "Pals.qrk") << "stale text of a group long gone";

    ASSERT_TRUE(m_book->RenameGroup("friends", "Pals"));
    EXPECT_FALSE(fs::exists(data / "Friends.qrk")) << "a new group Friends must not inherit the text";
    std::ifstream moved(data / "Pals.qrk");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(moved), {}), "last text");

    // A group without a copy leaves none behind under its new name.
    ASSERT_TRUE(m_book->CreateGroup("Quiet"));
    std::ofstream(data / "Calm.qrk") << "stale";
    // Quiet had no copy, so the stale Calm.qrk is removed rather than inherited.
    ASSERT_TRUE(m_book->RenameGroup("Quiet", "Calm"));
    EXPECT_FALSE(fs::exists(data / "Calm.qrk"));
}

// A group named like one of the program's own files in the data folder has no copy file:
// deleting or renaming it leaves those files alone, and a group renamed to such a name
// drops its copy rather than writing over them.
TEST_F(AddressBookStoreTest, GroupsNamedLikeTheProgramsOwnFilesNeverTouchThem) {
    const fs::path data = m_temp.folder / "data";
    const std::vector<std::string> ownFiles{"KillFile.qrk", "AutoFile.qrk", "All Users.qrk"};
    for (const std::string& file : ownFiles)
        std::ofstream(data / file) << "the program's own " << file;
    const auto ownFilesIntact = [&] {
        for (const std::string& file : ownFiles) {
            std::ifstream in(data / file);
            if (std::string(std::istreambuf_iterator<char>(in), {}) != "the program's own " + file)
                return false;
        }
        return true;
    };

    for (const std::string name : {"KillFile", "killfile", "AUTOFILE", "AutoFile", "All Users", "all USERS"}) {
        ASSERT_TRUE(m_book->CreateGroup(name)) << name;
        ASSERT_TRUE(m_book->RenameGroup(name, "Renamed")) << name;
        EXPECT_TRUE(ownFilesIntact()) << "renamed from " << name;
        std::ofstream(data / "Renamed.qrk") << "copy of Renamed";
        ASSERT_TRUE(m_book->RenameGroup("Renamed", name)) << name;
        // Renaming onto a reserved name drops Renamed.qrk instead of moving it onto the program's
        // file.
        EXPECT_FALSE(fs::exists(data / "Renamed.qrk")) << "renamed to " << name;
        EXPECT_TRUE(ownFilesIntact()) << "renamed to " << name;
        ASSERT_TRUE(m_book->DeleteGroup(name)) << name;
        EXPECT_TRUE(ownFilesIntact()) << "deleted " << name;
    }
}

// Junk Senders can be marked inactive before it exists, and the mark still applies once
// AddSenderToGroup creates the group.
TEST_F(AddressBookStoreTest, JunkSendersGroupIsMarkedBeforeItExists) {
    ASSERT_TRUE(m_book->SetGroupActive(AddressBookStore::kJunkSendersGroup, false));
    EXPECT_EQ(
        m_book->AddSenderToGroup(AddressBookStore::kJunkSendersGroup, "Spammer", "10.0.0.66", [] { return true; }),
        AddSenderResult::Added);
    EXPECT_EQ(groupLines(m_book->ListGroups()), std::vector<std::string>{"Junk Senders inactive"});
    EXPECT_EQ(userLines(m_book->ListUsers("Junk Senders")), std::vector<std::string>{"Spammer/10.0.0.66 active"});
}

// Filing a message's sender Bob/pc7 into a group that holds `before`.
struct AddSenderCase {
    // One row of the sender table; label names the generated test and is what PrintTo shows.
    const char* label;
    std::vector<std::string> before;  // "name=host" values already in the group
    const char* sender;
    bool answer;  // the user's answer to the replace question
    AddSenderResult result;
    bool asked;
    std::vector<std::string> after;
};
void PrintTo(const AddSenderCase& row, std::ostream* out) { *out << row.label; }

class AddSenderTest : public AddressBookStoreTest, public ::testing::WithParamInterface<AddSenderCase> {};

// The before values are written raw into Friends, and the test counts how often the replace
// question is asked.
TEST_P(AddSenderTest, FollowsTheReplaceRules) {
    const AddSenderCase& c = GetParam();
    for (const std::string& line : c.before) {
        const auto eq = line.find('=');
        // Each "name=host" line is split at its first '=', so an empty host stays empty.
        ASSERT_TRUE(m_temp.store->writeString(kBook + "\\Friends", line.substr(0, eq), line.substr(eq + 1)));
    }
    int questions = 0;
    const auto result = m_book->AddSenderToGroup("Friends", c.sender, "pc7", [&] {
        ++questions;
        return c.answer;
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(questions, c.asked ? 1 : 0);
    EXPECT_EQ(stored(*m_temp.store, kBook + "\\Friends"), c.after);
}

// An active user without a host counts as absent, so the sender is added without asking, while an
// inactive one still asks. A Replaced user keeps its stored flag and takes the sender's spelling,
// and Kept leaves the value as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddSenderTest,
    ::testing::Values(
        AddSenderCase{"New", {"1Ann=pc1"}, "Bob", true, AddSenderResult::Added, false, {"1Ann=pc1", "1Bob=pc7"}},
        AddSenderCase{"ActiveYes", {"1Bob=pc1"}, "Bob", true, AddSenderResult::Replaced, true, {"1Bob=pc7"}},
        AddSenderCase{"ActiveNo", {"1Bob=pc1"}, "Bob", false, AddSenderResult::Kept, true, {"1Bob=pc1"}},
        AddSenderCase{
            "InactiveYesStaysInactive", {"0Bob=pc1"}, "Bob", true, AddSenderResult::Replaced, true, {"0Bob=pc7"}},
        AddSenderCase{"InactiveNo", {"0Bob=pc1"}, "Bob", false, AddSenderResult::Kept, true, {"0Bob=pc1"}},
        AddSenderCase{"OtherCase", {"1BOB=pc1"}, "bob", true, AddSenderResult::Replaced, true, {"1bob=pc7"}},
        AddSenderCase{"ActiveWithoutHost", {"1Bob="}, "Bob", true, AddSenderResult::Added, false, {"1Bob=pc7"}},
        AddSenderCase{"InactiveWithoutHostYesStaysInactive",
                      {"0Bob="},
                      "Bob",
                      true,
                      AddSenderResult::Replaced,
                      true,
                      {"0Bob=pc7"}},
        AddSenderCase{"InactiveWithoutHostNo", {"0Bob="}, "Bob", false, AddSenderResult::Kept, true, {"0Bob="}},
        AddSenderCase{"EmptyName", {}, "", true, AddSenderResult::EmptyName, false, {}},
        AddSenderCase{"ForbiddenCharacter", {}, "Bo:b", true, AddSenderResult::InvalidName, false, {}}),
    [](const auto& row) { return std::string(row.param.label); });

}  // namespace
}  // namespace quorvel
