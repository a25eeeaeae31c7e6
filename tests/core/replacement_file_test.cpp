// Replacing a file in one step: the old content stays until the new one is complete on
// disk and asked to take its place, and nothing of a failed or dropped replacement is left.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/platform/ReplacementFile.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

class ReplacementFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/replacement_file_test.XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_folder = folder;
        std::ofstream(path(), std::ios::binary) << "old words";
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string path() const { return (m_folder / "KillFile.qrk").string(); }
    std::string content() const {
        std::ifstream file(path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(m_folder))
            found.insert(entry.path().filename().string());
        return found;
    }

    fs::path m_folder;
};

TEST_F(ReplacementFileTest, OldContentStaysUntilCommitted) {
    std::optional<ReplacementFile> file = ReplacementFile::prepare(path(), "new words");
    ASSERT_TRUE(file);
    EXPECT_EQ(content(), "old words");
    ASSERT_TRUE(file->commit());
    EXPECT_EQ(content(), "new words");
    EXPECT_EQ(names(), std::set<std::string>{"KillFile.qrk"});
}

TEST_F(ReplacementFileTest, ADroppedReplacementLeavesTheFileAsItWas) {
    {
        std::optional<ReplacementFile> file = ReplacementFile::prepare(path(), "new words");
        ASSERT_TRUE(file);
        // Prepared again before the first took its place: only the last one is kept.
        file = ReplacementFile::prepare(path(), "newer words");
        ASSERT_TRUE(file);
        EXPECT_EQ(names().size(), 2u);
    }
    EXPECT_EQ(content(), "old words");
    EXPECT_EQ(names(), std::set<std::string>{"KillFile.qrk"});
}

// A write that runs out of room part-way (here: the file-size limit) keeps the old text
// whole; writing the file in place would have cut it.
TEST_F(ReplacementFileTest, AWriteThatFailsPartWayKeepsTheOldContent) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        std::string error;
        const bool replaced = replaceFile(path(), std::string(64 * 1024, 'x'), &error);
        ::_exit(replaced ? 1 : error.empty() ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write claimed success, 2: no reason given";
    EXPECT_EQ(content(), "old words");
    EXPECT_EQ(names(), std::set<std::string>{"KillFile.qrk"});
}

TEST_F(ReplacementFileTest, AMissingFolderOrAFolderInTheFilesPlaceIsReportedAtOnce) {
    std::string error;
    EXPECT_FALSE(ReplacementFile::prepare((m_folder / "missing" / "KillFile.qrk").string(), "text", &error));
    EXPECT_FALSE(error.empty());

    fs::create_directory(m_folder / "Friends.qrk");
    error.clear();
    EXPECT_FALSE(ReplacementFile::prepare((m_folder / "Friends.qrk").string(), "text", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(names(), (std::set<std::string>{"Friends.qrk", "KillFile.qrk"}));
}

}  // namespace
}  // namespace quorvel
