// Checks on files the user picks before their paths are taken: a sound must be readable,
// a log must exist afterwards with what it held.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/platform/FileAccess.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

class FileAccessTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel test processes apart. Removing first clears what an
        // earlier run with the same id left.
        m_folder = fs::temp_directory_path() / ("file-access-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        // Gives the owner full rights on the folder first, so its rights do not stop remove_all.
        fs::permissions(m_folder, fs::perms::owner_all);
        fs::remove_all(m_folder);
    }
    // Read in binary so "\r\n" is compared byte for byte.
    static std::string content(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path m_folder;
};

TEST_F(FileAccessTest, ALogFileExistsAfterwardsWithItsContentIntact) {
    const fs::path log = m_folder / "outfiltered.txt";
    ASSERT_TRUE(createWithoutTruncating(log.string()));
    EXPECT_TRUE(fs::is_regular_file(log));
    // A newly created file gets owner read and write only, nothing for group or others.
    EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    std::ofstream(log, std::ios::binary) << "entry\r\n";
    // On an existing file this keeps the content instead of truncating it.
    ASSERT_TRUE(createWithoutTruncating(log.string()));
    EXPECT_EQ(content(log), "entry\r\n");
}

TEST_F(FileAccessTest, RefusesWhatCannotBeTheFileAndSaysWhy) {
    std::string error;
    // A folder fails both checks and fills in the error text. The later calls show the error
    // argument may be left out.
    EXPECT_FALSE(createWithoutTruncating(m_folder.string(), &error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(canReadFile(m_folder.string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(canReadFile((m_folder / "missing.wav").string()));
    // canReadFile does not create the missing file it was asked about.
    EXPECT_FALSE(fs::exists(m_folder / "missing.wav"));
    EXPECT_FALSE(createWithoutTruncating((m_folder / "no-folder" / "log.txt").string()));

    // A pipe is refused at once instead of waiting for a writer.
    const fs::path pipe = m_folder / "pipe";
    // Both checks must return false on this FIFO rather than block on opening it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(canReadFile(pipe.string()));
    EXPECT_FALSE(createWithoutTruncating(pipe.string()));
}

TEST_F(FileAccessTest, ASoundOnlyReadableIsTakenAndLeftAlone) {
    const fs::path sound = m_folder / "ring.wav";
    std::ofstream(sound, std::ios::binary) << "RIFF";
    // Read permission alone is enough for canReadFile. The unchanged content shows the check wrote
    // nothing.
    fs::permissions(sound, fs::perms::owner_read);
    EXPECT_TRUE(canReadFile(sound.string()));
    EXPECT_EQ(content(sound), "RIFF");
}

}  // namespace
}  // namespace quorvel
