#pragma once
// Store files: one file per received message in the messages folder, so that held messages
// survive a restart. A file is named after the arrival's time of day and the sender name
// (" 9 5 7 12BOB.qrk" for BOB at 9:05:07.012) and holds the sender key, CR LF and the
// message's text, exactly as held. Files are written whole or not at all, and a written
// file's name is on disk before write() returns, so a message acknowledged after it survives
// a power cut. A crash leaves at most a temporary file, which loading ignores and
// removeLeftovers() clears.
//
// The order of arrival is kept in the files' modification times: every file written gets a
// time later than every store file before it (to the nanosecond), so that loading, which
// sorts by that time, gives the messages back in the order they came, although the clock
// moves in steps of milliseconds and the names sort by time of day and sender.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/messages/StoredMessage.h"

namespace quorvel {

// Hour, minute, second and millisecond of the local time of an arrival.
struct TimeOfDay {
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The local time of day of wall-clock milliseconds since the epoch.
TimeOfDay localTimeOfDay(std::int64_t wallMs);

// The store file name: the time as "%2d%2d%2d%3d" (the blanks are part of the name), the
// sender name, ".qrk". A sender name that a file name cannot hold as it is gets "_" for
// each "/", control character or bidirectional control, and is cut (at the start of a
// character) where it would make the name, with a clash suffix, too long; other names are
// kept byte for byte.
// Nothing when the time is no time of day.
std::optional<std::string> storeFileName(const TimeOfDay& arrival, std::string_view senderName);

// The messages folder and the store files in it. Used from one thread.
class MessageStore {
public:
    explicit MessageStore(std::string folder);  // a "/" is added when missing

    const std::string& folder() const { return m_folder; }

    // Writes message.sender, CR LF and message.text as one block into a new store file,
    // flushed to disk with its name, and returns its full path; empty when no file could be written, with
    // the system's reason in error when given. An existing store file is never replaced:
    // when two messages of one sender share a name, the later one is stored as
    // " 9 5 7 12BOB-2.qrk", "-3" up to "-9", then "-92" and so on.
    std::string write(const TimeOfDay& arrival, std::string_view senderName, const StoredMessage& message,
                      std::string* error = nullptr);

    struct Loaded {
        std::vector<StoredMessage> messages;  // oldest first, filePath set
        // Store files still on disk whose messages are not in `messages`: those beyond the
        // capacity, and those that could not be read.
        std::size_t beyondCapacity = 0;
        std::size_t unreadable = 0;
    };
    // Reads store files back, oldest first (by modification time, then by name: files of
    // earlier versions may share a time, and then their time of day decides), until
    // `capacity` messages are loaded. An empty store file is deleted; one that cannot be
    // read stays on disk untouched, and so do the files beyond the capacity.
    Loaded load(std::size_t capacity) const;

    // Removes a message's store file. True when no file is left at the path: removed, or
    // there was none (an empty path included).
    static bool remove(const std::string& filePath);

    // Removes the temporary files that a write cut short by a crash left behind. Such a file
    // may hold a whole message, but one whose name never reached the disk: write() had not
    // returned, so the message was not acknowledged, and its sender was told so. Keeping it
    // would show a message its sender may already have sent again.
    void removeLeftovers() const;

private:
    // The modification time for the next file: now, or just after the newest store file
    // when the clock is behind it (a burst within one clock step, or a clock set back).
    std::timespec nextStamp();

    std::string m_folder;
    std::timespec m_lastStamp{};
    bool m_stampKnown = false;  // m_lastStamp has been taken from the folder
};

}  // namespace quorvel
