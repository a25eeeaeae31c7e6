// The program's use of its settings store: a store that cannot be changed opens to read, a
// file that another program keeps locked fails a write at once and says so, and the texts
// that tell the user why.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/platform/ProgramStore.h"
#include "core/settings/ProfileValues.h"
#include "support/BoundUser.h"
#include "support/TemporaryProfile.h"

namespace quorvel {
namespace {

// Another program with the store open in the middle of a write: it holds the write lock
// until it is released or destroyed.
class OtherWriter {
public:
    explicit OtherWriter(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &m_db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(m_db, "BEGIN IMMEDIATE; DELETE FROM key_values;", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~OtherWriter() {
        release();
        sqlite3_close(m_db);
    }
    OtherWriter(const OtherWriter&) = delete;
    OtherWriter& operator=(const OtherWriter&) = delete;
    void release() { sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr); }

private:
    sqlite3* m_db = nullptr;
};

// A settings folder the user may not change (a home mounted read-only, here a folder
// without write permission): the program starts with the stored settings, knows why
// changes cannot be saved, and every write fails as it would on any store that refuses it.
TEST(ProgramStoreTest, StoreInAFolderThatCannotBeChangedOpensToRead) {
    test::TemporaryProfile temp("program-store");
    ASSERT_TRUE(settings::FullName.write(*temp.profile, "Carol"));
    const std::string path = temp.store->path();
    temp.profile.reset();
    temp.store.reset();  // the last connection folds the journal in and removes it
    const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
    ASSERT_EQ(::chown(temp.folder.c_str(), user, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chown(path.c_str(), user, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(temp.folder.c_str(), 0500), 0);

    const int status = test::runAsUserBoundByPermissions([&] {
        if (ProfileStore::open(path))
            return 1;  // the folder is not read-only for this user after all
        ProgramStoreOpening opening = openProgramStore(path);
        if (!opening.store)
            return 2;
        if (opening.readOnlyReason != std::strerror(EACCES))
            return 3;
        Profile profile(*opening.store);
        if (settings::FullName.read(profile) != "Carol")
            return 4;
        if (settings::FullName.write(profile, "Dave") || ProfileStore::lastFailure() != StoreFailure::ReadOnly)
            return 5;
        return 0;
    });
    ::chmod(temp.folder.c_str(), 0700);
    EXPECT_EQ(status, 0) << "1: writable, 2: not opened, 3: no reason, 4: not read, 5: write taken, 100: no nobody";
    // Nothing was left beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.folder), std::filesystem::directory_iterator()),
              1);
}

TEST(ProgramStoreTest, MissingStoreInAFolderThatCannotBeChangedIsNotOpened) {
    test::TemporaryProfile temp("program-store");
    const std::string path = (temp.folder / "sub" / "registry.db").string();
    const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
    ASSERT_EQ(::chown(temp.folder.c_str(), user, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(temp.folder.c_str(), 0500), 0);
    const int status = test::runAsUserBoundByPermissions([&] {
        ProgramStoreOpening opening = openProgramStore(path);
        if (opening.store)
            return 1;
        return opening.error.find(std::strerror(EACCES)) != std::string::npos ? 0 : 2;
    });
    ::chmod(temp.folder.c_str(), 0700);
    EXPECT_EQ(status, 0) << "1: opened, 2: error without the system's reason, 100: no nobody";
}

TEST(ProgramStoreTest, WritableStoreOpensToWrite) {
    test::TemporaryProfile temp("program-store");
    const std::string path = temp.store->path();
    temp.profile.reset();
    temp.store.reset();
    ProgramStoreOpening opening = openProgramStore(path);
    ASSERT_TRUE(opening.store) << opening.error;
    EXPECT_EQ(opening.readOnlyReason, "");
    EXPECT_TRUE(opening.store->writeString("Settings", "Full Name", "Eve"));
}

TEST(ProgramStoreTest, ReadOnlyNoticeGivesTheSystemsReason) {
    const std::string notice = readOnlyStoreNotice("/h/registry.db", "Read-only file system");
    EXPECT_NE(notice.find("\r\n/h/registry.db\r\n"), std::string::npos) << notice;
    EXPECT_NE(notice.find("cannot save changes to them: Read-only file system."), std::string::npos) << notice;
}

TEST(ProgramStoreTest, WriteToAStoreAnotherProgramLocksFailsAsLocked) {
    test::TemporaryProfile temp("program-store");
    ProfileStore& store = *temp.store;
    ASSERT_TRUE(store.writeString("Settings", "Full Name", "Ann"));
    store.setBusyTimeout(50);
    {
        OtherWriter other(store.path());
        EXPECT_FALSE(store.writeString("Settings", "Full Name", "Bob"));
        EXPECT_EQ(ProfileStore::lastFailure(), StoreFailure::Locked);
        EXPECT_FALSE(store.transaction([&] { return store.writeDword("Settings", "Delay", 5); }));
        EXPECT_EQ(ProfileStore::lastFailure(), StoreFailure::Locked);
        // Reading goes on meanwhile, and sees what was last committed.
        EXPECT_EQ(store.value("Settings", "Full Name")->data, "Ann");
    }
    EXPECT_TRUE(store.writeString("Settings", "Full Name", "Bob"));
    EXPECT_EQ(ProfileStore::lastFailure(), StoreFailure::None);
}

// Another copy of the program or the command-line sender writes for a moment: a write
// that waits within its time-out goes through once the other one is done.
TEST(ProgramStoreTest, WriteWaitsForAShortWriteOfAnotherProgram) {
    test::TemporaryProfile temp("program-store");
    ProfileStore& store = *temp.store;
    store.setBusyTimeout(20000);
    OtherWriter other(store.path());
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        other.release();
    });
    EXPECT_TRUE(store.writeString("Settings", "Full Name", "Bob"));
    releaser.join();
    EXPECT_EQ(store.value("Settings", "Full Name")->data, "Bob");
}

// Another program holding the store locked, in either journal mode, with a lock that
// lets others read on (a write in progress) or one that keeps even readers out.
struct LockCase {
    const char* name;
    const char* journalMode;
    const char* begin;
};
void PrintTo(const LockCase& row, std::ostream* out) { *out << row.name; }

class LockedOpeningTest : public ::testing::TestWithParam<LockCase> {};

// The opening waits for the lock only as long as it was told to, and then says the file is
// locked (not damaged). A rollback-journal lock used to make it wait the long default twice
// over, reading to examine the file, and then call the file damaged.
TEST_P(LockedOpeningTest, FailsAsLockedWithinItsOwnWait) {
    const LockCase& c = GetParam();
    test::TemporaryProfile temp("program-store");
    const std::string path = temp.store->path();
    temp.profile.reset();
    temp.store.reset();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    const std::string lock =
        std::string("PRAGMA journal_mode = ") + c.journalMode + "; " + c.begin + "; DELETE FROM key_values;";
    ASSERT_EQ(sqlite3_exec(other, lock.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);

    // The lock is let go only once the opening has given up.
    std::string error;
    std::unique_ptr<ProfileStore> store = ProfileStore::open(path, &error, 50);
    const StoreFailure failure = ProfileStore::lastFailure();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_FALSE(store);
    EXPECT_EQ(failure, StoreFailure::Locked) << error;
    EXPECT_EQ(error.find("damaged"), std::string::npos) << error;
    const std::string text = storeOpenFailureText(path, error, failure);
    EXPECT_NE(text.find("Another program holds the settings file open"), std::string::npos) << text;
    EXPECT_EQ(text.find("belong to you"), std::string::npos) << text;
    // Once the other program is done, the same file opens.
    EXPECT_TRUE(ProfileStore::open(path, &error, 50)) << error;
}

INSTANTIATE_TEST_SUITE_P(JournalModes, LockedOpeningTest,
                         ::testing::Values(LockCase{"WalWrite", "WAL", "BEGIN IMMEDIATE"},
                                           LockCase{"WalExclusive", "WAL", "BEGIN EXCLUSIVE"},
                                           LockCase{"RollbackWrite", "DELETE", "BEGIN IMMEDIATE"},
                                           LockCase{"RollbackExclusive", "DELETE", "BEGIN EXCLUSIVE"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ProgramStoreTest, WriteThroughAReadingStoreFailsAsReadOnly) {
    test::TemporaryProfile temp("program-store");
    auto reader = ProfileStore::openReadOnly(temp.store->path());
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->writeString("Settings", "Full Name", "Bob"));
    EXPECT_EQ(ProfileStore::lastFailure(), StoreFailure::ReadOnly);
}

struct FailureTextCase {
    const char* name;
    StoreFailure failure;
    const char* openingSays;
    const char* writingSays;
};
void PrintTo(const FailureTextCase& row, std::ostream* out) { *out << row.name; }

class StoreFailureTextTest : public ::testing::TestWithParam<FailureTextCase> {};

TEST_P(StoreFailureTextTest, OpeningAndWritingNameTheCause) {
    const FailureTextCase& c = GetParam();
    const std::string opening = storeOpenFailureText("/h/registry.db", "database is locked", c.failure);
    EXPECT_EQ(opening.rfind("QuorvelMessenger cannot open its settings store\r\n/h/registry.db\r\n", 0), 0u) << opening;
    EXPECT_NE(opening.find(c.openingSays), std::string::npos) << opening;
    const std::string writing = storeWriteFailureText("/h/registry.db", c.failure);
    EXPECT_NE(writing.find("/h/registry.db"), std::string::npos) << writing;
    EXPECT_NE(writing.find(c.writingSays), std::string::npos) << writing;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, StoreFailureTextTest,
    ::testing::Values(FailureTextCase{"locked", StoreFailure::Locked, "Another program holds the settings file open",
                                      "Another program holds the settings file open"},
                      FailureTextCase{"readOnly", StoreFailure::ReadOnly, "belong to you", "read-only"},
                      FailureTextCase{"other", StoreFailure::Other, "belong to you", "did not take the change"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quorvel
