/*
 * Builds outfiltered-log entries and appends them as blocks that end in a rule. appendFilterLog
 * opens, writes once and closes. FilterLog keeps a regular file open between appends, checks
 * before each one that the path still names it, and reopens when it does not. append turns write
 * failures into a result that is reported once until a write succeeds or configure runs.
 */
#include "core/messages/FilterLog.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quorvel {

std::string filterLogEntry(std::string_view reason, std::string_view dateText, std::string_view text) {
    std::string entry;
    // The extra 4 bytes are the two CR LF pairs.
    entry.reserve(reason.size() + kFilterLogRule.size() + dateText.size() + text.size() + 4);
    entry.append(reason).append(kFilterLogRule).append("\r\n").append(dateText).append("\r\n").append(text);
    return entry;
}

namespace {

std::string filterLogBlock(std::string_view entry) {
    std::string block;
    block.reserve(entry.size() + kFilterLogRule.size() + 4);
    block.append(entry).append("\r\n").append(kFilterLogRule).append("\r\n");
    return block;
}

int openForAppending(const std::string& path) {
    int fd = -1;
    // An open interrupted by a signal is retried; any other failure returns -1.
    do {
        // Without waiting: a pipe named as the log must not stop the arrivals.
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Only a single write is made, so a short write counts as failure rather than being continued.
bool writeWhole(int fd, const std::string& block) {
    ssize_t written = -1;
    do {
        written = ::write(fd, block.data(), block.size());
    } while (written < 0 && errno == EINTR);
    return written == static_cast<ssize_t>(block.size());
}

}  // namespace

bool appendFilterLog(const std::string& path, std::string_view entry) {
    const int fd = openForAppending(path);
    if (fd < 0)
        return false;
    const bool written = writeWhole(fd, filterLogBlock(entry));
    // An error that shows only on close also makes the append fail.
    const bool closed = ::close(fd) == 0;
    return written && closed;
}

FilterLog::~FilterLog() { close(); }

void FilterLog::configure(bool saveDead, std::string path) {
    // Dropping the open descriptor makes the next append open the new path.
    close();
    m_saveDead = saveDead;
    m_deadFileName = std::move(path);
    m_failureTold = false;
}

FilterLog::Result FilterLog::append(std::string_view entry) {
    if (!m_saveDead)
        return Result::Off;
    if (write(entry)) {
        m_failureTold = false;
        return Result::Written;
    }
    // Only the first failure in a row returns Failed, so the user is told once.
    if (m_failureTold)
        return Result::FailedAgain;
    m_failureTold = true;
    return Result::Failed;
}

bool FilterLog::write(std::string_view entry) {
    if (m_fd >= 0 && !stillTheFile())
        close();
    const std::string block = filterLogBlock(entry);
    if (m_fd < 0) {
        const int fd = openForAppending(m_deadFileName);
        if (fd < 0)
            return false;
        struct stat st {};
        // Only a regular file is kept open; anything else is written to and closed at once.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            // Not a regular file (a pipe, a device): opened for every entry.
            const bool written = writeWhole(fd, block);
            const bool closed = ::close(fd) == 0;
            return written && closed;
        }
        m_fd = fd;
        m_device = st.st_dev;
        m_inode = st.st_ino;
        // Starts the interval after which stillTheFile compares the path with the open file again.
        m_checkedAtMs = m_clock->tickMs();
    }
    if (writeWhole(m_fd, block))
        return true;
    close();
    return false;
}

bool FilterLog::stillTheFile() {
    struct stat st {};
    // A link count of 0 means the file was deleted while open, so it is reopened at once.
    if (::fstat(m_fd, &st) != 0 || st.st_nlink == 0)
        return false;
    const std::int64_t now = m_clock->tickMs();
    // With a check at 5000 ms, a write at 5400 trusts the file and one at 6000 looks at the path
    // again; a tick earlier than the last check also forces a look.
    if (now - m_checkedAtMs < kRecheckMs && now >= m_checkedAtMs)
        return true;
    m_checkedAtMs = now;
    return ::stat(m_deadFileName.c_str(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode;
}

void FilterLog::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

}  // namespace quorvel
