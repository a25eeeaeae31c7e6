#pragma once
// The outfiltered log: a plain-text file the user names, to which every rejected message
// is appended with the reason it was rejected. The program only ever appends to it.
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "core/platform/Clock.h"

namespace quorvel {

// The line that closes the date line of an entry and the entry itself.
inline constexpr std::string_view kFilterLogRule = "*******************************************";

// One entry: the reason (which ends in CR LF), a rule, the arrival's date and time, and the
// message text (the whole record for a message of no known layout).
std::string filterLogEntry(std::string_view reason, std::string_view dateText, std::string_view text);

// Appends entry, CR LF, a rule and CR LF to the file at path, creating it (readable only by
// the user) when it is missing. The bytes go out in one write to a file opened for
// appending, so entries from two writers never mix. False when the file cannot be opened
// or the entry was not written whole.
bool appendFilterLog(const std::string& path, std::string_view entry);

// The log as configured: off, or on with its path. A failure is to be told to the user
// once; later failures say they were told already, until an entry is written again or the
// log is configured anew.
//
// A burst of rejections should not cost an open and a close each: a log that is a regular
// file stays open between entries, appended to as appendFilterLog does. It is opened
// afresh when the file has been deleted or replaced (its last link gone), and when the
// path names another file, which is looked at at most once a recheckMs (a log renamed
// away takes entries until then; none is lost).
class FilterLog {
public:
    static constexpr std::int64_t kRecheckMs = 1000;

    explicit FilterLog(const Clock& clock = SystemClock::instance()) : m_clock(&clock) {}
    ~FilterLog();
    FilterLog(const FilterLog&) = delete;
    FilterLog& operator=(const FilterLog&) = delete;

    enum class Result {
        Off,          // the log is switched off: nothing written
        Written,      // the entry is in the file
        Failed,       // the file could not be written: tell the user
        FailedAgain,  // still failing; the user has been told
    };

    void configure(bool saveDead, std::string path);
    bool enabled() const { return m_saveDead; }
    const std::string& path() const { return m_deadFileName; }

    Result append(std::string_view entry);

private:
    bool write(std::string_view entry);
    // Whether the open file is still the one the path names.
    bool stillTheFile();
    void close();

    const Clock* m_clock;
    int m_fd = -1;  // the open log, a regular file
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::int64_t m_checkedAtMs = 0;
    bool m_saveDead = false;
    std::string m_deadFileName;
    bool m_failureTold = false;
};

}  // namespace quorvel
