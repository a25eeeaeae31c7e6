#include "core/history/HistoryJournal.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/platform/FileAccess.h"

namespace quorvel {
namespace {

// A record: its payload's length and checksum (4 bytes each, little-endian), then the payload:
// time (8 bytes), direction (1), peer key, peer name, text, the number of unconfirmed
// addresses and each of them (each text its length in 4 bytes, then its bytes).
constexpr std::size_t kHeaderBytes = 8;
// No entry comes near this; a larger length is a damaged file.
constexpr std::uint32_t kLongestPayload = 64u << 20;

void putNumber(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::uint64_t number(const std::string& in, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint64_t{static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)])} << (8 * i);
    return value;
}

void putText(std::string& out, const std::string& text) {
    putNumber(out, text.size(), 4);
    out.append(text);
}

// FNV-1a: enough to tell an entry cut short or overwritten from a whole one.
std::uint32_t checksum(const char* bytes, std::size_t size) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 16777619u;
    }
    return hash;
}

// Reads the payload's parts in turn; any read past its end fails the whole.
struct PayloadReader {
    const std::string& bytes;
    std::size_t at;
    std::size_t end;
    bool ok = true;

    std::uint64_t take(int size) {
        if (!ok || end - at < static_cast<std::size_t>(size)) {
            ok = false;
            return 0;
        }
        const std::uint64_t value = number(bytes, at, size);
        at += static_cast<std::size_t>(size);
        return value;
    }
    std::string text() {
        const std::uint64_t size = take(4);
        if (!ok || end - at < size) {
            ok = false;
            return {};
        }
        std::string value = bytes.substr(at, size);
        at += size;
        return value;
    }
};

}  // namespace

std::string journalRecord(const HistoryEntry& entry) {
    std::string payload;
    putNumber(payload, static_cast<std::uint64_t>(entry.timeMs), 8);
    payload.push_back(entry.direction == HistoryDirection::Sent ? '\1' : '\0');
    putText(payload, entry.peerKey);
    putText(payload, entry.peerName);
    putText(payload, entry.text);
    putNumber(payload, entry.unconfirmed.size(), 4);
    for (const std::string& address : entry.unconfirmed)
        putText(payload, address);
    std::string record;
    record.reserve(kHeaderBytes + payload.size());
    putNumber(record, payload.size(), 4);
    putNumber(record, checksum(payload.data(), payload.size()), 4);
    record.append(payload);
    return record;
}

bool readJournalRecord(const std::string& bytes, std::size_t& offset, HistoryEntry& entry) {
    if (bytes.size() - offset < kHeaderBytes)
        return false;
    const auto size = static_cast<std::uint32_t>(number(bytes, offset, 4));
    const auto sum = static_cast<std::uint32_t>(number(bytes, offset + 4, 4));
    const std::size_t start = offset + kHeaderBytes;
    if (size > kLongestPayload || bytes.size() - start < size || checksum(bytes.data() + start, size) != sum)
        return false;
    PayloadReader in{bytes, start, start + size};
    HistoryEntry read;
    read.timeMs = static_cast<std::int64_t>(in.take(8));
    read.direction = in.take(1) == 1 ? HistoryDirection::Sent : HistoryDirection::Received;
    read.peerKey = in.text();
    read.peerName = in.text();
    read.text = in.text();
    const std::uint64_t count = in.take(4);
    for (std::uint64_t i = 0; in.ok && i < count; ++i)
        read.unconfirmed.push_back(in.text());
    if (!in.ok || in.at != in.end)
        return false;
    entry = std::move(read);
    offset = start + size;
    return true;
}

std::string HistoryJournal::pathFor(const std::string& historyPath) { return historyPath + "-pending"; }

HistoryJournal::HistoryJournal(const std::string& path) : m_path(path) {
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat st {};
    if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_fd >= 0)
        m_size = static_cast<std::size_t>(st.st_size);
}

HistoryJournal::~HistoryJournal() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::vector<HistoryEntry> HistoryJournal::entries() const {
    std::vector<HistoryEntry> entries;
    if (m_fd < 0)
        return entries;
    std::string bytes;
    bytes.resize(m_size);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(m_fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    std::size_t offset = 0;
    HistoryEntry entry;
    while (readJournalRecord(bytes, offset, entry))
        entries.push_back(std::move(entry));
    return entries;
}

bool HistoryJournal::append(const HistoryEntry& entry) {
    if (m_fd < 0)
        return false;
    const std::string record = journalRecord(entry);
    if (!writeAll(m_fd, record)) {
        // What was written of it is no whole record; the next reading stops before it, so
        // the file is cut back to keep later entries readable.
        if (::ftruncate(m_fd, static_cast<off_t>(m_size)) != 0)
            m_size = static_cast<std::size_t>(::lseek(m_fd, 0, SEEK_END));
        return false;
    }
    m_size += record.size();
    return true;
}

void HistoryJournal::reset() {
    if (m_fd >= 0 && m_size > 0 && ::ftruncate(m_fd, 0) == 0)
        m_size = 0;
}

void HistoryJournal::rewrite(const std::vector<HistoryEntry>& entries) {
    if (m_fd < 0)
        return;
    std::string bytes;
    for (const HistoryEntry& entry : entries)
        bytes += journalRecord(entry);
    // Written aside and put in the old one's place, so that a kill at any moment leaves one
    // of the two whole.
    const std::string aside = m_path + ".new";
    const int fd = ::open(aside.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    if (!writeAll(fd, bytes) || ::rename(aside.c_str(), m_path.c_str()) != 0) {
        ::close(fd);
        ::unlink(aside.c_str());
        return;
    }
    ::close(m_fd);
    m_fd = fd;
    m_size = bytes.size();
}

}  // namespace quorvel
