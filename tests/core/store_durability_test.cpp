// A stored message's name is on the disk before the message is acknowledged: the store file
// is flushed, renamed into place, and then its folder is flushed, so that a power cut after
// the acknowledgement cannot leave the message as a nameless temporary file. The system's
// fsync and renameat2 are replaced in this program by ones that note what they were given.
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/messages/StoreFiles.h"

namespace {

// What reached the disk, in order: "file", "rename" or the path of a folder flushed.
std::vector<std::string>& steps() {
    static std::vector<std::string> s;
    return s;
}

}  // namespace

extern "C" int fsync(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        char path[4096];
        const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
        steps().push_back(n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "a folder");
    } else {
        steps().push_back("file");
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int renameat2(int oldDir, const char* oldPath, int newDir, const char* newPath, unsigned flags) {
    steps().push_back("rename");
    return static_cast<int>(::syscall(SYS_renameat2, oldDir, oldPath, newDir, newPath, flags));
}

namespace quorvel {
namespace {

namespace fs = std::filesystem;

TEST(StoreDurability, TheFolderIsFlushedAfterTheRenameBeforeWriteReturns) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/store_durability_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = fs::canonical(pattern);

    MessageStore store(folder.string());
    steps().clear();
    const std::string path =
        store.write(TimeOfDay{9, 5, 7, 12}, "BOB", StoredMessage{"Sunday\r\nHello", "BOB/10.0.0.5", ""});
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(steps(), (std::vector<std::string>{"file", "rename", folder.string()}));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace quorvel
