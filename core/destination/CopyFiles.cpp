/*
 * Derives the file name of a group's copy, reads a copy back with its line ends made CR LF, and
 * writes one through replaceFile.
 */
#include "core/destination/CopyFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "core/platform/AsciiCase.h"
#include "core/platform/ReplacementFile.h"

namespace quorvel {
namespace {

constexpr std::size_t kMaxFileNameLength = 255;  // bytes in one file name on Linux file systems

// The program's own files in the data folder whose names a group copy could take.
constexpr const char* kOwnFileStems[] = {"KillFile", "AutoFile", "All Users"};

}  // namespace

std::optional<std::string> groupCopyFileName(const std::string& group) {
    const std::string fileName = group + ".qrk";
    // The ".qrk" counts toward the 255 bytes, so a group name may have at most 251.
    if (group.empty() || group.find('/') != std::string::npos || group.find('\0') != std::string::npos ||
        fileName.size() > kMaxFileNameLength) {
        return std::nullopt;
    }
    for (const char* stem : kOwnFileStems) {
        // The group name, not the file name, is compared, so "killfile" and "ALL USERS" get no
        // copy.
        if (sameIgnoringAsciiCase(group, stem))
            return std::nullopt;
    }
    return fileName;
}

std::optional<std::string> readCopyFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string content;
    char buffer[4096];
    ssize_t n = 0;
    // Interrupted reads are retried; the loop ends at end of file (n is 0) or on another error.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (n < 0)
        return std::nullopt;  // a folder, say

    std::string joined;
    std::size_t start = 0;
    // Each line loses its LF or CR LF and gets CR LF, including a last line without one:
    // "a\nb\r\nc" gives "a\r\nb\r\nc\r\n", and an empty file gives an empty text.
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        const std::size_t next = end == std::string::npos ? content.size() : end + 1;
        if (end == std::string::npos)
            end = content.size();
        else if (end > start && content[end - 1] == '\r')
            --end;
        joined.append(content, start, end - start);
        joined += "\r\n";
        start = next;
    }
    return joined;
}

bool writeCopyFile(const std::string& path, const std::string& text, std::string* error) {
    return replaceFile(path, text, error);
}

}  // namespace quorvel
