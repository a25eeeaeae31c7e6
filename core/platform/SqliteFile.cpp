#include "core/platform/SqliteFile.h"

#include <cctype>
#include <fcntl.h>
#include <unistd.h>

namespace quorvel::sqlite {

namespace {

// Which lock another process holds in the byte range of file, as lockHolder() words it.
std::string lockInFile(const std::string& file, off_t start, off_t length) {
    // Never blocks, not even on a named pipe; a read-only descriptor suffices to ask.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    const bool found = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    if (!found)
        return {};
    return " (process " + std::to_string(lock.l_pid) + " holds a " + (lock.l_type == F_WRLCK ? "write" : "read") +
           " lock)";
}

}  // namespace

std::string lockHolder(const std::string& path) {
    constexpr off_t kLockBytes = 0x40000000;  // the pending, reserved and shared bytes
    constexpr off_t kLockBytesLength = 512;
    constexpr off_t kIndexLocks = 120;  // the shared index's write, checkpoint and read locks
    constexpr off_t kIndexLocksLength = 8;
    std::string holder = lockInFile(path, kLockBytes, kLockBytesLength);
    if (holder.empty())
        holder = lockInFile(path + "-shm", kIndexLocks, kIndexLocksLength);
    return holder;
}

// The path as an SQLite file URI: every byte but the unreserved ones and "/" escaped.
std::string fileUri(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri.push_back(c);
        } else {
            uri.push_back('%');
            uri.push_back(hex[byte >> 4]);
            uri.push_back(hex[byte & 0xf]);
        }
    }
    return uri;
}

// A connection that only reads: it never merges a pending journal into the file, never
// removes one and takes no write lock. Where the file's folder is read-only too and no
// journal files exist, SQLite cannot set up its shared index; the file is then read as
// it lies, which is exact, since no writer can be at work there.
sqlite3* openForReading(const std::string& path, int busyTimeoutMs, std::string_view fileName, std::string* error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, busyTimeoutMs);
        sqlite3_extended_result_codes(db, 1);
        Statement probe(db, "SELECT count(*) FROM sqlite_master");
        const int status = probe.step();
        const int code = sqlite3_extended_errcode(db);
        const bool noIndex =
            code == SQLITE_READONLY_CANTINIT || code == SQLITE_READONLY_DIRECTORY || (code & 0xff) == SQLITE_CANTOPEN;
        if (status == SQLITE_ROW || !noIndex)
            return db;
    }
    sqlite3_close_v2(db);
    db = nullptr;
    const std::string uri = fileUri(path) + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr) !=
        SQLITE_OK) {
        *error = "Cannot open the " + std::string(fileName) + " " + path + ": " + errorText(db);
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    return db;
}

}  // namespace quorvel::sqlite
