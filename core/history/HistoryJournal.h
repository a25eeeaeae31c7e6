#pragma once
// Entries on their way into the history, kept in a small file beside it until they are
// written there, so that a crash or a kill loses none of them: every entry is appended
// before it is queued (one write, no flush: what the system has taken survives the end of
// the process), and the file is emptied once the history holds everything queued. The next
// start gives back what the file still holds; an entry cut short by a kill, and anything
// after it, is not given back.
//
// Used by one thread at a time (the history's writer keeps it under its lock).
#include <cstddef>
#include <string>
#include <vector>

#include "core/history/HistoryEntry.h"

namespace quorvel {

class HistoryJournal {
public:
    // The journal of the history at historyPath.
    static std::string pathFor(const std::string& historyPath);

    // Opens the journal at path, creating it readable only by the user; a journal that
    // cannot be opened leaves append() and reset() doing nothing (the history works without).
    explicit HistoryJournal(const std::string& path);
    ~HistoryJournal();
    HistoryJournal(const HistoryJournal&) = delete;
    HistoryJournal& operator=(const HistoryJournal&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The whole entries the file holds, in the order they were appended.
    std::vector<HistoryEntry> entries() const;
    // Appends entry; false when it could not be written whole.
    bool append(const HistoryEntry& entry);
    // Empties the file: everything in it is in the history.
    void reset();
    // Makes the file hold exactly entries (written aside, then put in its place): for a
    // journal that grew while the history never caught up.
    void rewrite(const std::vector<HistoryEntry>& entries);
    // Bytes in the file.
    std::size_t size() const { return m_size; }

private:
    std::string m_path;
    int m_fd = -1;
    std::size_t m_size = 0;
};

// One entry as the journal holds it, and back: nothing when bytes (from offset, moved past
// it) do not begin with a whole, intact entry.
std::string journalRecord(const HistoryEntry& entry);
bool readJournalRecord(const std::string& bytes, std::size_t& offset, HistoryEntry& entry);

}  // namespace quorvel
