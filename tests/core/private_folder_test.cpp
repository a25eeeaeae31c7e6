// The folder of the single-copy channel: only a folder of the user's own that nobody else
// may enter is taken; anything else is refused with the reason and the next one is tried.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/platform/PrivateFolder.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// What the test puts at the candidate path before choosing: nothing, a folder of the case's mode,
// a plain file, or a symbolic link to a private folder.
enum class Stands { Nothing, Folder, File, Link };

// mode is used only for Stands::Folder, and create is passed as the candidate's own create flag.
struct FolderCase {
    const char* name;
    Stands stands;
    mode_t mode;
    bool create;
    bool othersUid;       // the folder is checked for another user than its owner
    const char* refusal;  // part of the reason; nullptr when the folder is taken
};

std::ostream& operator<<(std::ostream& out, const FolderCase& c) { return out << c.name; }

class PrivateFolderTest : public testing::TestWithParam<FolderCase> {
protected:
    // A root named by process id keeps runs in separate processes apart. It is removed first in
    // case an earlier process with the same id left it behind.
    void SetUp() override {
        m_root = fs::temp_directory_path() / ("private-folder-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Makes what the case has standing at m_root/name.
    std::string prepare(const FolderCase& c, const std::string& name) {
        const fs::path path = m_root / name;
        switch (c.stands) {
        case Stands::Nothing:
            break;
        case Stands::Folder:
            // The folder is made first and then given the case's mode with chmod, so the umask
            // cannot narrow modes such as 0755 or 01777.
            fs::create_directory(path);
            ::chmod(path.c_str(), c.mode);
            break;
        case Stands::File:
            std::ofstream(path) << "x";
            break;
        case Stands::Link:
            // The link's target is itself a private folder, so the link is the only thing there is
            // to refuse.
            fs::create_directory(m_root / "target");
            ::chmod((m_root / "target").c_str(), 0700);
            fs::create_directory_symlink(m_root / "target", path);
            break;
        }
        return path.string();
    }

    fs::path m_root;
};

TEST_P(PrivateFolderTest, TakesOnlyAPrivateFolderOfTheUsers) {
    const FolderCase& c = GetParam();
    const std::string path = prepare(c, "channel");
    // Passing the user id plus one makes the folder belong to another user than the one checked,
    // without needing a second account.
    const uid_t uid = c.othersUid ? ::getuid() + 1 : ::getuid();
    const FolderChoice choice = choosePrivateFolder({{path, c.create}}, uid);
    // A taken path must be a real folder, read with lstat so a link cannot pass as its target, and
    // its mode must be exactly 0700. This includes a folder the choice had to make.
    if (!c.refusal) {
        EXPECT_EQ(choice.path, path);
        EXPECT_EQ(choice.refusal, "");
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        return;
    }
    // A refusal starts with the path and ": ", then the case's reason.
    EXPECT_EQ(choice.path, "");
    EXPECT_NE(choice.refusal.find(path + ": "), std::string::npos) << choice.refusal;
    EXPECT_NE(choice.refusal.find(c.refusal), std::string::npos) << choice.refusal;
    // A refused folder is left as it was.
    struct stat st {};
    // A refused folder keeps its mode (0755 is not narrowed to 0700), and a missing one that was
    // refused is not made.
    if (c.stands == Stands::Folder) {
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    } else if (c.stands == Stands::Nothing) {
        EXPECT_NE(::lstat(path.c_str(), &st), 0);
    }
}

// Modes are reported in octal with the special bits, so 01777 reads "has mode 1777". A missing
// folder not to be made reports the system's "No such file" text.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateFolderTest,
    testing::Values(FolderCase{"PrivateFolder", Stands::Folder, 0700, false, false, nullptr},
                    FolderCase{"MissingAndMade", Stands::Nothing, 0, true, false, nullptr},
                    FolderCase{"MissingNotToBeMade", Stands::Nothing, 0, false, false, "No such file"},
                    FolderCase{"OpenToOthers", Stands::Folder, 0755, true, false, "has mode 0755, not 0700"},
                    FolderCase{"OthersMayPassThrough", Stands::Folder, 0701, true, false, "has mode 0701"},
                    FolderCase{"WorldWritableSticky", Stands::Folder, 01777, true, false, "has mode 1777"},
                    FolderCase{"AnotherUsers", Stands::Folder, 0700, true, true, "belongs to user"},
                    FolderCase{"SymbolicLink", Stands::Link, 0, true, false, "is a symbolic link"},
                    FolderCase{"File", Stands::File, 0, true, false, "is not a folder"}),
    [](const testing::TestParamInfo<FolderCase>& row) { return std::string(row.param.name); });

// The first candidate (0755) is refused and the second is made and taken. Once the second is 0750,
// both are refused. The reasons are joined with "; " in candidate order, and no candidates at all
// give an empty path.
TEST_F(PrivateFolderTest, FallsBackPastARefusedFolderAndSaysWhyWhenNoneIsSafe) {
    const std::string open = prepare({"", Stands::Folder, 0755, false, false, nullptr}, "open");
    const std::string fallback = (m_root / "fallback").string();
    FolderChoice choice = choosePrivateFolder({{open, false}, {fallback, true}}, ::getuid());
    EXPECT_EQ(choice.path, fallback);

    ::chmod(fallback.c_str(), 0750);
    choice = choosePrivateFolder({{open, false}, {fallback, true}}, ::getuid());
    EXPECT_EQ(choice.path, "");
    EXPECT_EQ(choice.refusal, open + ": has mode 0755, not 0700; " + fallback + ": has mode 0750, not 0700");
    EXPECT_EQ(choosePrivateFolder({}, ::getuid()).path, "");
}

// Never a folder in a place every user may write to (/tmp): another user could make it
// first and leave the program without a channel.
TEST(ChannelFolderCandidates, RuntimeFolderFirstThenOneInTheUsersOwnCacheFolder) {
    // The three variables are saved so they can be restored after the cases and later tests see
    // the environment they started with.
    const char* const names[] = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"};
    std::map<std::string, std::optional<std::string>> saved;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    // A runtime folder is used as it is, and the cache folder gets "/quorvel-messenger". Empty or
    // relative values are passed over for HOME/.cache. With none of the three set there is no
    // candidate at all.
    const struct {
        const char* runtime;
        const char* cache;
        const char* home;
        std::vector<std::string> paths;
    } cases[] = {
        {"/run/user/1234", "/home/ann/cache", "/home/ann", {"/run/user/1234", "/home/ann/cache/quorvel-messenger"}},
        {"", "", "/home/ann", {"/home/ann/.cache/quorvel-messenger"}},
        {"run/user/1234", "cache", "/home/ann", {"/home/ann/.cache/quorvel-messenger"}},
        {nullptr, nullptr, nullptr, {}},
    };
    // nullptr in a row means the variable is unset, not set to an empty value.
    for (const auto& c : cases) {
        const char* const values[] = {c.runtime, c.cache, c.home};
        for (std::size_t i = 0; i < std::size(names); ++i) {
            if (values[i])
                ::setenv(names[i], values[i], 1);
            else
                ::unsetenv(names[i]);
        }
        std::vector<std::string> paths;
        for (const FolderCandidate& candidate : channelFolderCandidates()) {
            paths.push_back(candidate.path);
            // The runtime folder is the session's to make; the cache folder's is ours.
            EXPECT_EQ(candidate.create, candidate.path.ends_with("/quorvel-messenger")) << candidate.path;
        }
        EXPECT_EQ(paths, c.paths) << (c.home ? c.home : "no home");
    }
    for (const auto& [name, value] : saved) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

// A folder to be made whose parents are missing too (a new cache folder) is made with them.
TEST_F(PrivateFolderTest, FolderToBeMadeIsMadeWithItsParents) {
    // Three levels below the root are missing, and the choice must make all of them.
    const std::string deep = (m_root / "cache" / "deeper" / "quorvel-messenger").string();
    const FolderChoice choice = choosePrivateFolder({{deep, true}}, ::getuid());
    EXPECT_EQ(choice.path, deep) << choice.refusal;
    struct stat st {};
    ASSERT_EQ(::lstat(deep.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// The end of a socket pair made in this process reports this user's id; an invalid descriptor
// gives no id.
TEST(PeerUid, NamesTheUserAtTheOtherEnd) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(peerUid(pair[0]), ::getuid());
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_EQ(peerUid(-1), std::nullopt);
}

}  // namespace
}  // namespace quorvel
