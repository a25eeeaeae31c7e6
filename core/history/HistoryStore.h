#pragma once
// The message history: every message received and sent, in its own SQLite file in the data
// folder ("history.db", mode 0600), with a full-text index over the texts (FTS5; see
// HistoryWords.h for how words in every script are found).
//
// A file this program cannot use (damaged, another program's, or of a newer schema) is
// refused and left exactly as it is, as is anything at the path that is not a file (a
// folder, a named pipe, a device), which is never opened. A file another program holds
// locked is refused as held, for now: opening it again later may work. A file that cannot
// be written is opened only to read, with a note saying why. Every operation reports a
// failure as a value, in words for the user.
//
// Thread-safe: the history's writer and the window may share one store.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/history/HistoryEntry.h"

namespace quorvel {

class HistoryStore;

struct HistoryOpening {
    std::unique_ptr<HistoryStore> store;  // null when the file cannot be used
    std::string error;                    // why store is null
    std::string readOnlyNote;             // why store only reads; empty when it also writes
    bool held = false;                    // refused because another program holds a lock on the file
};

// What a query found, or why it failed (error not empty; value then empty). note tells the
// user what a query that worked left out (empty when nothing).
template <typename T>
struct HistoryResult {
    T value{};
    std::string error;
    std::string note;

    bool ok() const { return error.empty(); }
};

class HistoryStore {
public:
    // The schema this program writes (PRAGMA user_version).
    static constexpr int kSchemaVersion = 1;

    // How long opening waits, by default, for a lock that another connection holds.
    static constexpr int kLockWaitMs = 2000;

    // Opens the history at path, creating it (and its folder) when missing. Opening waits
    // at most lockWaitMs for a lock another connection holds; the store's operations then
    // wait up to kLockWaitMs.
    static HistoryOpening open(const std::string& path, int lockWaitMs = kLockWaitMs);
    // Opens the history at path only to read it: nothing is created, changed or locked for
    // writing, so that it reads beside a writer (in WAL mode). The store is readOnly() with
    // no note.
    static HistoryOpening openToRead(const std::string& path, int lockWaitMs = kLockWaitMs);
    // The data folder's "history.db".
    static std::string defaultPath();
    // Whether there is a history at path: a file with something in it, or something other
    // than a file, which opening then refuses with its reason. Opening creates a missing
    // file, so whoever only reads or clears asks this first, to make none.
    static bool exists(const std::string& path);

    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    const std::string& path() const;
    bool readOnly() const;

    // Adds entries in one transaction: all of them or, on failure, none. Empty when done,
    // else why not. With skipPresent, an entry the history holds already (the same time,
    // direction, peer and text) is left out.
    std::string insert(const std::vector<HistoryEntry>& entries, bool skipPresent = false);

    // The port a peer key without one reaches (the user's "TCP Port"): keys are grouped into
    // conversations by host and port (see conversationKey), as written today and before.
    void setDefaultPort(int port);

    // One per conversation, the one with the latest entry first.
    HistoryResult<std::vector<HistoryConversation>> conversations() const;
    // The entries of the conversation peerKey belongs to, in time order, oldest first: at
    // most limit of them, after skipping offset.
    HistoryResult<std::vector<HistoryEntry>> conversation(const std::string& peerKey, std::int64_t limit,
                                                          std::int64_t offset = 0) const;
    // At most limit entries, newest first, whose text holds every word of words, in any
    // case (see wordsQuery). No words find nothing. Words past the most searched are left
    // out, which the note says.
    HistoryResult<std::vector<HistoryEntry>> search(std::string_view words, std::int64_t limit) const;

    // The id of the newest entry, 0 when there is none: it changes when an entry is added or
    // the history cleared, so a reader can tell cheaply whether to read again.
    HistoryResult<std::int64_t> newestId() const;

    // Removes the entries more than days days older than nowMs; the number removed.
    HistoryResult<std::int64_t> forgetOlderThan(int days, std::int64_t nowMs);
    // Removes every entry. Empty when done, else why not.
    std::string clear();

private:
    struct Impl;
    explicit HistoryStore(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> m_impl;
};

}  // namespace quorvel
