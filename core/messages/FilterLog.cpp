#include "core/messages/FilterLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace quorvel {

std::string filterLogEntry(std::string_view reason, std::string_view dateText, std::string_view text) {
    std::string entry;
    entry.reserve(reason.size() + kFilterLogRule.size() + dateText.size() + text.size() + 4);
    entry.append(reason).append(kFilterLogRule).append("\r\n").append(dateText).append("\r\n").append(text);
    return entry;
}

bool appendFilterLog(const std::string& path, std::string_view entry) {
    std::string block;
    block.reserve(entry.size() + kFilterLogRule.size() + 4);
    block.append(entry).append("\r\n").append(kFilterLogRule).append("\r\n");

    int fd = -1;
    do {
        // Without waiting: a pipe named as the log must not stop the arrivals.
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    ssize_t written = -1;
    do {
        written = ::write(fd, block.data(), block.size());
    } while (written < 0 && errno == EINTR);
    const bool closed = ::close(fd) == 0;
    return written == static_cast<ssize_t>(block.size()) && closed;
}

void FilterLog::configure(bool saveDead, std::string path) {
    m_bSaveDead = saveDead;
    m_strDeadFileName = std::move(path);
    m_bFailureTold = false;
}

FilterLog::Result FilterLog::append(std::string_view entry) {
    if (!m_bSaveDead)
        return Result::Off;
    if (appendFilterLog(m_strDeadFileName, entry)) {
        m_bFailureTold = false;
        return Result::Written;
    }
    if (m_bFailureTold)
        return Result::FailedAgain;
    m_bFailureTold = true;
    return Result::Failed;
}

}  // namespace quorvel
