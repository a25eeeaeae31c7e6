// A settings file whose key tree is not a tree (a key that is its own ancestor, a key whose
// parent is gone) passes SQLite's own checks; the store must neither open it nor ever walk
// round such a loop.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/platform/ProfileStore.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs sql on the file with a plain SQLite connection, beside any the store holds.
bool runSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    const bool done = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                      sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK && sqlite3_changes(db) > 0;
    sqlite3_close(db);
    return done;
}

class ProfileStoreTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = "profile-tree-" + std::to_string(::getpid()) + "-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        m_folder = fs::temp_directory_path() / name;
        fs::remove_all(m_folder);
        m_path = (m_folder / "registry.db").string();
        auto store = ProfileStore::open(m_path);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->writeString("Book\\Friends", "1Ann", "pc1"));
        ASSERT_TRUE(store->writeString("Book\\Friends\\Inner", "x", "1"));
        ASSERT_TRUE(store->writeString("Book\\Others", "1Bob", "pc2"));
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path m_folder;
    std::string m_path;
};

struct BrokenTree {
    const char* name;
    const char* sql;  // breaks the tree of a store holding Book\Friends\Inner and Book\Others
};
std::ostream& operator<<(std::ostream& out, const BrokenTree& c) { return out << c.name; }

class BrokenTreeTest : public ProfileStoreTreeTest, public ::testing::WithParamInterface<BrokenTree> {};

TEST_P(BrokenTreeTest, FileIsReportedAsDamagedAndLeftUnchanged) {
    ASSERT_TRUE(runSql(m_path, GetParam().sql));
    const std::string before = readFile(m_path);

    std::string error;
    EXPECT_FALSE(ProfileStore::open(m_path, &error));
    EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
    EXPECT_NE(error.find("left unchanged"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(ProfileStore::openReadOnly(m_path, &error));
    EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
    EXPECT_TRUE(readFile(m_path) == before) << "the file was changed";
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenTreeTest,
    ::testing::Values(BrokenTree{"KeyIsItsOwnParent", "UPDATE keys SET parent = id WHERE name = 'Friends'"},
                      BrokenTree{"TwoKeysInALoop",
                                 "UPDATE keys SET parent = (SELECT id FROM keys WHERE name = 'Inner') "
                                 "WHERE name = 'Friends'"},
                      BrokenTree{"ParentIsGone", "UPDATE keys SET parent = 999 WHERE name = 'Others'"},
                      BrokenTree{"RootBelowItsOwnChild",
                                 "UPDATE keys SET parent = (SELECT id FROM keys WHERE name = 'Inner') "
                                 "WHERE id = 1"},
                      BrokenTree{"RootIsGone", "DELETE FROM keys WHERE id = 1"}),
    [](const auto& row) { return std::string(row.param.name); });

// A loop made by another program while the store is open: deleting a key above it ends,
// takes the key's own subtree and leaves the root and the rest of the tree in place.
// Run in a child process that an alarm ends, so that a walk that does not end fails the
// test instead of holding it.
TEST_F(ProfileStoreTreeTest, DeletingAKeyAboveALoopMadeAfterOpeningEnds) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(10);
        auto store = ProfileStore::open(m_path);
        if (!store ||
            !runSql(m_path, "UPDATE keys SET parent = (SELECT id FROM keys WHERE name = 'Inner') WHERE id = 1"))
            ::_exit(2);
        if (!store->deleteKey("Book\\Friends"))
            ::_exit(3);
        const bool kept = !store->keyExists("Book\\Friends") && store->value("Book\\Others", "1Bob") &&
                          store->subkeys("Book") == std::vector<std::string>{"Others"};
        ::_exit(kept ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "the deletion did not end; signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no loop made, 3: deletion failed, 4: wrong keys left";
}

}  // namespace
}  // namespace quorvel
