/*
 * Names, reads and writes the per-group copy files. A group name becomes a file name only when it
 * holds no "/" or NUL, fits one file name and does not match one of the program's own files.
 * Reading turns every line end into CR LF, and writing replaces the file whole and reports why it
 * failed.
 */
#include "messages/CopyFiles.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace quorvel {
namespace {

constexpr std::size_t kMaxFileNameLength = 255;  // bytes in one file name on Linux file systems

// The program's own files in the data folder whose names a group copy could take.
constexpr const char* kOwnFileStems[] = {"KillFile", "AutoFile", "All Users"};

// Compares only ASCII letters without case; other bytes must match exactly, so "killfile" matches
// "KillFile" but "KillFile " does not.
bool sameIgnoringAsciiCase(const std::string& a, const char* b) {
    const std::size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> groupCopyFileName(const std::string& group) {
    const std::string fileName = group + ".qrk";
    // The length limit counts the ".qrk" suffix, so a group of 252 bytes makes a 256-byte name and
    // is refused; an empty group is refused too.
    if (group.empty() || group.find('/') != std::string::npos || group.find('\0') != std::string::npos ||
        fileName.size() > kMaxFileNameLength) {
        return std::nullopt;
    }
    for (const char* stem : kOwnFileStems) {
        if (sameIgnoringAsciiCase(group, stem))
            return std::nullopt;
    }
    return fileName;
}

std::optional<std::string> readCopyFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return std::nullopt;
    std::string joined;
    std::size_t start = 0;
    // Every line gets CR LF, the last one too even without a trailing newline: "a\nb" becomes
    // "a\r\nb\r\n", "a\r\n" stays "a\r\n", and an empty file gives an empty string.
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
    // Cleared first so that an errno left over from an earlier call is not reported as this
    // failure.
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file)
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so a write error that only shows then still sets the fail state
    // checked next.
    if (file.is_open())
        file.close();
    if (!file.fail())
        return true;
    if (error)
        *error = errno != 0 ? std::strerror(errno) : "the file could not be written";
    return false;
}

}  // namespace quorvel
