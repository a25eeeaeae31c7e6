#include "core/messages/StoreFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

#include "core/net/WireFormat.h"
#include "core/platform/FileAccess.h"
#include "core/platform/NameCharacters.h"

namespace quorvel {
namespace {

constexpr std::string_view kExtension = ".qrk";
// Temporary files are hidden and do not end in ".qrk", so no listing of store files sees them.
constexpr std::string_view kTempPrefix = ".quorvel-";
constexpr std::string_view kTempSuffix = ".tmp";
// Variants of a taken name: "-2" up to "-9", then "-92" up to "-99", "-992" and so on, so
// that by name each sorts after the one before it. Far more than one sender's messages in
// one millisecond can need.
constexpr int kVariantDepth = 30;
constexpr std::size_t kLongestVariantSuffix = 2 + kVariantDepth;

// The suffix of variant n (n >= 2): one "9" for every round of eight, then a digit 2 to 9.
std::string variantSuffix(int n) {
    const int round = (n - 2) / 8;
    std::string suffix = "-";
    suffix.append(static_cast<std::size_t>(round), '9');
    suffix += static_cast<char>('2' + (n - 2) % 8);
    return suffix;
}
// A store file holds one received record's text with the sender key and the arrival time
// before it; a larger file is none of ours and is not read into memory.
constexpr std::size_t kMaxStoreFileBytes = wire::kMaxRecordBytes + std::size_t{64} * 1024;

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool isRegularFile(int dirFd, const char* name, struct stat* st) {
    return ::fstatat(dirFd, name, st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st->st_mode);
}

bool operator<(const std::timespec& a, const std::timespec& b) {
    return std::tie(a.tv_sec, a.tv_nsec) < std::tie(b.tv_sec, b.tv_nsec);
}

// Makes a renamed file's name durable: the folder's entry reaches the disk.
bool syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A file system that cannot sync a folder (some network and user-space ones) is taken
    // as it is: it has no better way to make the name durable.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    const int code = errno;
    ::close(fd);
    errno = code;
    return synced;
}

// The file's bytes; nothing when it cannot be opened or read, or is too large for a store file.
std::optional<std::string> readFile(int dirFd, const std::string& name) {
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > kMaxStoreFileBytes)
            break;
    }
    ::close(fd);
    if (n < 0 || bytes.size() > kMaxStoreFileBytes)
        return std::nullopt;
    return bytes;
}

// A store file's bytes as a message: the first line is the sender key, the rest the text.
// Every line feed, with a carriage return directly before it, reads as CR LF; a file written
// from a text whose line breaks are CR LF reads back exactly.
StoredMessage parseStoreFile(std::string_view bytes, std::string filePath) {
    std::string content;
    content.reserve(bytes.size() + bytes.size() / 32);
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t lineFeed = bytes.find('\n', start);
        if (lineFeed == std::string_view::npos) {
            content.append(bytes.substr(start));
            break;
        }
        const std::size_t end = lineFeed > start && bytes[lineFeed - 1] == '\r' ? lineFeed - 1 : lineFeed;
        content.append(bytes.substr(start, end - start));
        content += "\r\n";
        start = lineFeed + 1;
    }
    StoredMessage message;
    const std::size_t firstBreak = content.find("\r\n");
    if (firstBreak == std::string::npos) {
        message.sender = std::move(content);
    } else {
        message.sender = content.substr(0, firstBreak);
        message.text = content.substr(firstBreak + 2);
    }
    message.filePath = std::move(filePath);
    return message;
}

enum class Placing { Placed, Taken, Failed };

// Gives the written temporary file its store name unless that name is taken. A file system
// that cannot rename without replacing gets a hard link instead, and one without hard links
// gets the name claimed by an empty file first: a crash in between leaves only that empty
// file, which loading deletes.
Placing placeWithoutReplacing(const std::string& temp, const std::string& target) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return Placing::Placed;
    if (errno == EEXIST)
        return Placing::Taken;
    if (errno != EINVAL && errno != ENOSYS)
        return Placing::Failed;

    if (::link(temp.c_str(), target.c_str()) == 0) {
        ::unlink(temp.c_str());
        return Placing::Placed;
    }
    if (errno == EEXIST)
        return Placing::Taken;
    if (errno != EPERM && errno != EOPNOTSUPP)
        return Placing::Failed;

    const int claim = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (claim < 0)
        return errno == EEXIST ? Placing::Taken : Placing::Failed;
    ::close(claim);
    if (::rename(temp.c_str(), target.c_str()) == 0)
        return Placing::Placed;
    ::unlink(target.c_str());
    return Placing::Failed;
}

}  // namespace

TimeOfDay localTimeOfDay(std::int64_t wallMs) {
    std::int64_t seconds = wallMs / 1000;
    int millisecond = static_cast<int>(wallMs % 1000);
    if (millisecond < 0) {
        millisecond += 1000;
        --seconds;
    }
    const auto when = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!::localtime_r(&when, &local))
        return TimeOfDay{0, 0, 0, millisecond};
    return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec, millisecond};
}

std::optional<std::string> storeFileName(const TimeOfDay& arrival, std::string_view senderName) {
    if (arrival.hour < 0 || arrival.hour > 23 || arrival.minute < 0 || arrival.minute > 59 || arrival.second < 0 ||
        arrival.second > 60 || arrival.millisecond < 0 || arrival.millisecond > 999)
        return std::nullopt;
    char time[16];
    std::snprintf(time, sizeof time, "%2d%2d%2d%3d", arrival.hour, arrival.minute, arrival.second, arrival.millisecond);
    std::string name = time;
    // The name keeps its bytes where a file name can hold them; a sender name holding "/", a
    // control character or a bidirectional control (which would reorder the listed name)
    // gets "_" in their place, and a long one is cut at a character's start.
    for (std::size_t at = 0; at < senderName.size();) {
        const std::size_t control = nameControlLength(senderName, at);
        name += control > 0 || senderName[at] == '/' ? '_' : senderName[at];
        at += control > 0 ? control : 1;
    }
    const std::size_t room = NAME_MAX - kExtension.size() - kLongestVariantSuffix;
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    name.append(kExtension);
    return name;
}

MessageStore::MessageStore(std::string folder) : m_folder(std::move(folder)) {
    if (m_folder.empty() || m_folder.back() != '/')
        m_folder += '/';
}

std::string MessageStore::write(const TimeOfDay& arrival, std::string_view senderName, const StoredMessage& message,
                                std::string* error) {
    const auto fail = [error](int code) {
        if (error)
            *error = std::strerror(code);
        return std::string();
    };
    const std::optional<std::string> name = storeFileName(arrival, senderName);
    if (!name)
        return fail(EINVAL);

    std::string temp = m_folder;
    temp.append(kTempPrefix).append("XXXXXX").append(kTempSuffix);
    const int fd = ::mkostemps(temp.data(), static_cast<int>(kTempSuffix.size()), O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    std::string content;
    content.reserve(message.sender.size() + 2 + message.text.size());
    content.append(message.sender).append("\r\n").append(message.text);
    // The time is set before the flush, so that it is on disk with the content.
    const std::timespec stamp = nextStamp();
    const std::timespec times[2] = {stamp, stamp};
    bool written = writeAll(fd, content) && ::futimens(fd, times) == 0 && ::fsync(fd) == 0;
    int failure = written ? 0 : (errno != 0 ? errno : EIO);
    if (::close(fd) != 0 && written) {
        written = false;
        failure = errno;
    }

    if (written) {
        const std::string stem = m_folder + name->substr(0, name->size() - kExtension.size());
        const int lastVariant = 1 + 8 * (kVariantDepth + 1);
        for (int variant = 1; variant <= lastVariant; ++variant) {
            std::string path = stem;
            if (variant > 1)
                path.append(variantSuffix(variant));
            path.append(kExtension);
            const Placing placing = placeWithoutReplacing(temp, path);
            // The content is on disk before the name is, and the name before the message is
            // acknowledged: a power cut after that keeps the message under its name.
            if (placing == Placing::Placed) {
                if (syncFolder(m_folder)) {
                    m_lastStamp = stamp;
                    return path;
                }
                // The name may not survive a power cut; the message is not to be acknowledged.
                failure = errno;
                ::unlink(path.c_str());
                return fail(failure);
            }
            if (placing == Placing::Failed) {
                failure = errno;
                break;
            }
            failure = EEXIST;
        }
    }
    ::unlink(temp.c_str());
    return fail(failure);
}

std::timespec MessageStore::nextStamp() {
    if (!m_stampKnown) {
        m_stampKnown = true;
        if (const Dir dir{::opendir(m_folder.c_str())}) {
            const int dirFd = ::dirfd(dir.get());
            while (const dirent* entry = ::readdir(dir.get())) {
                struct stat st {};
                if (endsWith(entry->d_name, kExtension) && isRegularFile(dirFd, entry->d_name, &st) &&
                    m_lastStamp < st.st_mtim)
                    m_lastStamp = st.st_mtim;
            }
        }
    }
    std::timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (m_lastStamp < now)
        return now;
    std::timespec next = m_lastStamp;
    if (++next.tv_nsec == 1'000'000'000) {
        next.tv_nsec = 0;
        ++next.tv_sec;
    }
    return next;
}

MessageStore::Loaded MessageStore::load(std::size_t capacity) const {
    Loaded loaded;
    const Dir dir(::opendir(m_folder.c_str()));
    if (!dir)
        return loaded;
    const int dirFd = ::dirfd(dir.get());

    struct Entry {
        std::string name;
        std::timespec modified;
    };
    std::vector<Entry> entries;
    while (const dirent* entry = ::readdir(dir.get())) {
        struct stat st {};
        if (endsWith(entry->d_name, kExtension) && isRegularFile(dirFd, entry->d_name, &st))
            entries.push_back(Entry{entry->d_name, st.st_mtim});
    }
    // Oldest first. Within one modification time the names decide: the time of day at their
    // start sorts in time order (its numbers are blank-padded to fixed widths), and without
    // the extension a taken name sorts before its variants.
    const auto stem = [](const std::string& name) {
        return std::string_view(name).substr(0, name.size() - kExtension.size());
    };
    std::sort(entries.begin(), entries.end(), [&stem](const Entry& a, const Entry& b) {
        return std::tuple(a.modified.tv_sec, a.modified.tv_nsec, stem(a.name)) <
               std::tuple(b.modified.tv_sec, b.modified.tv_nsec, stem(b.name));
    });

    std::size_t next = 0;
    for (; next < entries.size() && loaded.messages.size() < capacity; ++next) {
        const std::string& name = entries[next].name;
        const std::optional<std::string> bytes = readFile(dirFd, name);
        if (!bytes) {
            ++loaded.unreadable;  // kept: what cannot be read now may be readable later
        } else if (bytes->empty()) {
            ::unlinkat(dirFd, name.c_str(), 0);
        } else {
            loaded.messages.push_back(parseStoreFile(*bytes, m_folder + name));
        }
    }
    loaded.beyondCapacity = entries.size() - next;
    return loaded;
}

bool MessageStore::remove(const std::string& filePath) {
    return filePath.empty() || ::unlink(filePath.c_str()) == 0 || errno == ENOENT;
}

void MessageStore::removeLeftovers() const {
    const Dir dir(::opendir(m_folder.c_str()));
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir.get());
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        struct stat st {};
        if (name.substr(0, kTempPrefix.size()) == kTempPrefix && endsWith(name, kTempSuffix) &&
            isRegularFile(dirFd, entry->d_name, &st))
            leftovers.emplace_back(name);
    }
    for (const std::string& name : leftovers)
        ::unlinkat(dirFd, name.c_str(), 0);
}

}  // namespace quorvel
