// The program's use of its settings store: a file that another program keeps locked fails
// a write at once and says so, and the texts that tell the user why.
#include "core/platform/ProgramStore.h"
#include "support/TemporaryProfile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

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

TEST(ProgramStoreTest, OpeningAStoreAnotherProgramLocksFailsAsLocked) {
    test::TemporaryProfile temp("program-store");
    const std::string path = temp.store->path();
    temp.profile.reset();
    temp.store.reset();
    OtherWriter other(path);
    std::string error;
    EXPECT_FALSE(ProfileStore::open(path, &error, 50));
    EXPECT_EQ(ProfileStore::lastFailure(), StoreFailure::Locked) << error;
    const std::string text = storeOpenFailureText(path, error, ProfileStore::lastFailure());
    EXPECT_NE(text.find("Another program holds the settings file open"), std::string::npos) << text;
    EXPECT_EQ(text.find("belong to you"), std::string::npos) << text;
}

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
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel
