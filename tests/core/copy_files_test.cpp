/*
 * Checks how group copy files are named, written and read. groupCopyFileName gives the group name
 * plus .qrk, or nothing for KillFile, AutoFile and All Users in the letter cases tried, for an
 * empty name, for one with a slash and for one too long. writeCopyFile stores the text byte for
 * byte and replaces what was there; readCopyFile returns each line ended by CRLF and fails on a
 * missing file or a folder. The fixture makes a fresh temporary folder before each file test and
 * deletes it afterwards.
 */
#include <cctype>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/destination/CopyFiles.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

struct NameCase {
    const char* group;
    const char* fileName;  // nullptr: the group gets no copy file
};
// Quotes the group so that an empty name still shows in the output.
void PrintTo(const NameCase& row, std::ostream* out) { *out << '"' << row.group << '"'; }

class GroupCopyFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(GroupCopyFileNameTest, NamesOnlyFilesThatAreNoneOfTheProgramsOwn) {
    const NameCase& c = GetParam();
    const std::optional<std::string> name = groupCopyFileName(c.group);
    // The failure message dereferences name, but gtest builds that message only when the
    // expectation fails, which is when a name came back.
    if (c.fileName)
        EXPECT_EQ(name, std::optional<std::string>(c.fileName));
    else
        EXPECT_FALSE(name) << *name;
}

// KillFiles and All Users 2 get files, so only the whole names KillFile, AutoFile and All Users
// are refused, not names that begin with them.
INSTANTIATE_TEST_SUITE_P(Cases, GroupCopyFileNameTest,
                         ::testing::Values(NameCase{"Friends", "Friends.qrk"}, NameCase{"KillFiles", "KillFiles.qrk"},
                                           NameCase{"All Users 2", "All Users 2.qrk"}, NameCase{"KillFile", nullptr},
                                           NameCase{"killfile", nullptr}, NameCase{"KILLFILE", nullptr},
                                           NameCase{"AutoFile", nullptr}, NameCase{"autoFILE", nullptr},
                                           NameCase{"All Users", nullptr}, NameCase{"all users", nullptr},
                                           NameCase{"ALL USERS", nullptr}, NameCase{"", nullptr},
                                           NameCase{"../outside", nullptr}, NameCase{"a/b", nullptr}),
                         [](const auto& row) {
                             // gtest accepts only letters, digits and underscores in these labels,
                             // and the index prefix keeps each label unique and non-empty: the
                             // empty group becomes n11_, and a/b becomes n13_a_b.
                             std::string label = std::string("n") + std::to_string(row.index) + "_";
                             for (const char c : std::string(row.param.group))
                                 label += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return label;
                         });

// With the four characters of .qrk added, 251 g's make a 255-character file name and 252 make 256.
TEST(GroupCopyFileName, TooLongForAFileNameGetsNone) {
    EXPECT_TRUE(groupCopyFileName(std::string(251, 'g')));
    EXPECT_FALSE(groupCopyFileName(std::string(252, 'g')));
}

class CopyFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name give each test its own folder; remove_all first clears
        // anything left there from an earlier run.
        m_folder = fs::temp_directory_path() / ("copy-files-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string bytesOf(const fs::path& path) const {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    fs::path m_folder;
};

TEST_F(CopyFileTest, WrittenAsHeldAndReadBackLineByLine) {
    const std::string path = (m_folder / "Friends.qrk").string();
    ASSERT_TRUE(writeCopyFile(path, "first line\r\nsecond line"));
    EXPECT_EQ(bytesOf(path), "first line\r\nsecond line");
    // The stored text ends without a line break, yet the read adds CRLF after its last line.
    EXPECT_EQ(readCopyFile(path), std::optional<std::string>("first line\r\nsecond line\r\n"));

    // A shorter text replaces the whole of the longer one.
    ASSERT_TRUE(writeCopyFile(path, "hi"));
    EXPECT_EQ(bytesOf(path), "hi");

    // Bare line feeds read as line ends too; an empty file gives an empty text.
    std::ofstream(m_folder / "lf.qrk", std::ios::binary) << "a\nb\n";
    EXPECT_EQ(readCopyFile((m_folder / "lf.qrk").string()), std::optional<std::string>("a\r\nb\r\n"));
    ASSERT_TRUE(writeCopyFile(path, ""));
    EXPECT_EQ(readCopyFile(path), std::optional<std::string>(""));
}

TEST_F(CopyFileTest, FailuresAreReported) {
    EXPECT_FALSE(readCopyFile((m_folder / "missing.qrk").string()));
    EXPECT_FALSE(readCopyFile(m_folder.string())) << "a folder is no copy";
    std::string error;
    // A missing parent folder makes the write fail and fills the error text.
    EXPECT_FALSE(writeCopyFile((m_folder / "no-such-folder" / "Friends.qrk").string(), "text", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace quorvel
