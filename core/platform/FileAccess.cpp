#include "core/platform/FileAccess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {
namespace {

// Opens without waiting (a pipe named by mistake must not hang the window) and takes
// regular files only.
bool openAndClose(const std::string& path, int flags, std::string* error) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = std::strerror(errno);
        return false;
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular && error)
        *error = std::strerror(EISDIR);
    return regular;
}

}  // namespace

std::string nonFileKind(const std::string& path) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0 || S_ISREG(file.st_mode))
        return {};
    if (S_ISDIR(file.st_mode))
        return "a folder";
    if (S_ISFIFO(file.st_mode))
        return "a named pipe (FIFO)";
    if (S_ISCHR(file.st_mode) || S_ISBLK(file.st_mode))
        return "a device";
    if (S_ISSOCK(file.st_mode))
        return "a socket";
    return "not a regular file";
}

bool canReadFile(const std::string& path, std::string* error) { return openAndClose(path, O_RDONLY, error); }

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool createWithoutTruncating(const std::string& path, std::string* error) {
    return openAndClose(path, O_WRONLY | O_APPEND | O_CREAT, error);
}

}  // namespace quorvel
