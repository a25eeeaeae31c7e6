/*
 * Keeps message entries in an SQLite file with a word index, entries_words, whose rowids are
 * matched against entries' ids. insert, forgetOlderThan and clear refuse a read-only store and run
 * inside BEGIN IMMEDIATE, rolling back when a step fails. Every read and write holds the Impl's
 * mutex, so calls from several threads take turns. Ids are derived from each entry's time, so
 * ordering by id follows time. The conversation reads group stored peer keys in memory through
 * conversationKey, using the port setDefaultPort gave.
 */
#include "core/history/HistoryStore.h"

#include <algorithm>

#include "core/history/HistoryStoreImpl.h"
#include "core/history/HistoryWords.h"

namespace quorvel {
namespace {

using namespace history;

constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;
// An entry's id is its time in ms times kIdsPerMs, plus the number of entries before it at
// the same ms, so that ids run in time order. Times before 1970 or after some 35,000 years
// count as their end of that range. Should a ms ever hold kIdsPerMs entries, the next takes
// the id after the largest, out of time order but kept.
constexpr std::int64_t kIdsPerMs = 4096;
// Times clamp to 2^50 ms at most; 2^50 × 4096 = 2^62, so every id and range end stays below the
// signed 64-bit limit.
constexpr std::int64_t kLatestIdMs = std::int64_t{1} << 50;

// The columns every entry query selects, in the order entryAt reads them.
const std::string kEntryColumns = "SELECT e.time_ms, e.direction, e.peer_key, e.peer_name, e.body, e.unconfirmed ";

// A send's unconfirmed addresses are stored as one text, one per line; an empty list gives an
// empty text.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) {
        if (!joined.empty())
            joined.push_back('\n');
        joined += line;
    }
    return joined;
}

// An empty text gives no lines, and a final newline adds no empty line after it.
std::vector<std::string> splitLines(const std::string& joined) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < joined.size()) {
        std::size_t end = joined.find('\n', start);
        if (end == std::string::npos)
            end = joined.size();
        lines.push_back(joined.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Direction 1 is Sent and any other value Received. A NULL unconfirmed column, which insert writes
// for received entries, leaves the list empty.
HistoryEntry entryAt(const Statement& row) {
    HistoryEntry entry;
    entry.timeMs = row.integer(0);
    entry.direction = row.integer(1) == 1 ? HistoryDirection::Sent : HistoryDirection::Received;
    entry.peerKey = row.text(2);
    entry.peerName = row.text(3);
    entry.text = row.text(4);
    if (!row.isNull(5))
        entry.unconfirmed = splitLines(row.text(5));
    return entry;
}

// Every row of query, bound by bind, as entries; or the failure. A failure SQLite reports
// as an error of the query itself, not of the file, is worded as queryError says when that
// is given.
template <typename Bind>
HistoryResult<std::vector<HistoryEntry>> readEntries(sqlite3* db, const std::string& path, const std::string& sql,
                                                     Bind bind, const std::string& queryError = {}) {
    HistoryResult<std::vector<HistoryEntry>> result;
    Statement query(db, sql.c_str());
    bind(query);
    int status = SQLITE_ROW;
    while ((status = query.step()) == SQLITE_ROW)
        result.value.push_back(entryAt(query));
    // Rows gathered before a failed step are dropped, so a result carries either every row or
    // none.
    if (status != SQLITE_DONE) {
        result.value.clear();
        // The low byte of the extended code is the primary code, so any SQLITE_ERROR variant takes
        // queryError's wording; other failures keep the generic one.
        const bool ofTheQuery = (sqlite3_errcode(db) & 0xFF) == SQLITE_ERROR && !queryError.empty();
        result.error = (ofTheQuery ? queryError : "Cannot read the message history " + path) + ": " + errorText(db);
    }
    return result;
}

}  // namespace

HistoryStore::HistoryStore(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

HistoryStore::~HistoryStore() = default;

const std::string& HistoryStore::path() const { return m_impl->path; }

bool HistoryStore::readOnly() const { return m_impl->readOnly; }

// Adds entries in one transaction: on the first failure none are kept and the failure's text is
// returned, and an empty string means success. With skipPresent, an entry whose time, direction,
// peer key and text match a stored one is left out, so a batch can be written again without
// doubling.
std::string HistoryStore::insert(const std::vector<HistoryEntry>& entries, bool skipPresent) {
    const std::string cannot = "Cannot add messages to the history " + m_impl->path;
    if (m_impl->readOnly)
        return cannot + ": it can only be read.";
    if (entries.empty())
        return {};
    std::lock_guard lock(m_impl->mutex);
    sqlite3* db = m_impl->db;
    if (!exec(db, "BEGIN IMMEDIATE"))
        return cannot + ": " + errorText(db);
    {
        // The id comes from the ids already in the entry's ms range [?7, ?8). An empty range gives
        // the range start; otherwise the range's largest id plus one while that stays inside;
        // otherwise one past the table's largest id.
        Statement entry(db, "INSERT INTO entries (id, time_ms, direction, peer_key, peer_name, body, unconfirmed) "
                            "SELECT CASE WHEN last IS NULL THEN ?7 WHEN last + 1 < ?8 THEN last + 1 "
                            "  ELSE (SELECT max(id) + 1 FROM entries) END, ?1, ?2, ?3, ?4, ?5, ?6 "
                            "FROM (SELECT max(id) AS last FROM entries WHERE id >= ?7 AND id < ?8)");
        Statement words(db, "INSERT INTO entries_words (rowid, words) VALUES (?, ?)");
        Statement present(db,
                          "SELECT 1 FROM entries WHERE time_ms = ? AND direction = ? AND peer_key = ? AND body = ?");
        for (const HistoryEntry& e : entries) {
            if (skipPresent) {
                present.bind(1, e.timeMs).bind(2, e.direction == HistoryDirection::Sent ? 1 : 0);
                present.bind(3, e.peerKey).bind(4, e.text);
                const bool found = present.step() == SQLITE_ROW;
                present.reset();
                if (found)
                    continue;
            }
            // Example: a time of 1,000 ms gives ?7 = 4,096,000 and ?8 = 4,100,096. The first entry
            // at that ms gets 4,096,000 and a second gets 4,096,001. A negative time clamps to 0
            // and shares ms 0's range.
            const std::int64_t firstId = std::clamp<std::int64_t>(e.timeMs, 0, kLatestIdMs) * kIdsPerMs;
            entry.bind(7, firstId).bind(8, firstId + kIdsPerMs);
            entry.bind(1, e.timeMs).bind(2, e.direction == HistoryDirection::Sent ? 1 : 0);
            entry.bind(3, e.peerKey).bind(4, e.peerName).bind(5, e.text);
            // Only sends keep the unconfirmed list; a received entry gets NULL.
            if (e.direction == HistoryDirection::Sent)
                entry.bind(6, joinLines(e.unconfirmed));
            else
                entry.bindNull(6);
            bool done = entry.run();
            entry.reset();
            if (done) {
                // The index row takes the rowid just inserted as its own rowid; search and
                // forgetOlderThan match these rowids against entries' id.
                words.bind(1, static_cast<std::int64_t>(sqlite3_last_insert_rowid(db))).bind(2, indexedWords(e.text));
                done = words.run();
                words.reset();
            }
            if (!done) {
                std::string error = cannot + ": " + errorText(db);
                exec(db, "ROLLBACK");
                return error;
            }
        }
    }
    // A failed COMMIT is rolled back as well, and its error returned.
    if (!exec(db, "COMMIT")) {
        std::string error = cannot + ": " + errorText(db);
        exec(db, "ROLLBACK");
        return error;
    }
    return {};
}

// Affects how later conversations() and conversation() calls group keys; stored rows keep their
// keys as written.
void HistoryStore::setDefaultPort(int port) { m_impl->defaultPort = port; }

// Grouped here rather than in the file: rows keep the keys they were written with, and the
// index by key still serves each group's few keys.
HistoryResult<std::vector<HistoryConversation>> HistoryStore::conversations() const {
    std::lock_guard lock(m_impl->mutex);
    HistoryResult<std::vector<HistoryConversation>> result;
    // Per key: the latest entry's name (of entries at the same time, the one added last).
    Statement query(m_impl->db, "SELECT c.peer_key, (SELECT peer_name FROM entries WHERE peer_key = c.peer_key "
                                "  ORDER BY time_ms DESC, id DESC LIMIT 1), c.n, c.last, c.last_id "
                                "FROM (SELECT peer_key, count(*) AS n, max(time_ms) AS last, max(id) AS last_id "
                                "  FROM entries GROUP BY peer_key) c ORDER BY c.last DESC, c.last_id DESC");
    const int port = m_impl->defaultPort;
    std::vector<std::string> keys;
    int status = SQLITE_ROW;
    while ((status = query.step()) == SQLITE_ROW) {
        // Rows come latest first: the first key of a conversation names it.
        std::string key = conversationKey(query.text(0), port);
        const auto known = std::ranges::find(keys, key);
        if (known == keys.end()) {
            keys.push_back(std::move(key));
            result.value.push_back({query.text(0), query.text(1), query.integer(2), query.integer(3)});
        } else {
            result.value[static_cast<std::size_t>(known - keys.begin())].count += query.integer(2);
        }
    }
    if (status != SQLITE_DONE) {
        result.value.clear();
        result.error = "Cannot read the message history " + m_impl->path + ": " + errorText(m_impl->db);
    }
    return result;
}

// Finds every stored key with the same conversation key as peerKey, then pages through their
// entries together, oldest first by time and then id. limit and offset apply to that merged list.
HistoryResult<std::vector<HistoryEntry>> HistoryStore::conversation(const std::string& peerKey, std::int64_t limit,
                                                                    std::int64_t offset) const {
    std::lock_guard lock(m_impl->mutex);
    const int port = m_impl->defaultPort;
    const std::string wanted = conversationKey(peerKey, port);
    std::vector<std::string> keys;
    Statement distinct(m_impl->db, "SELECT DISTINCT peer_key FROM entries");
    int status = SQLITE_ROW;
    while ((status = distinct.step()) == SQLITE_ROW)
        if (conversationKey(distinct.text(0), port) == wanted)
            keys.push_back(distinct.text(0));
    if (status != SQLITE_DONE) {
        HistoryResult<std::vector<HistoryEntry>> failed;
        failed.error = "Cannot read the message history " + m_impl->path + ": " + errorText(m_impl->db);
        return failed;
    }
    // No matching key gives an empty, successful result without a second query.
    if (keys.empty())
        return {};
    // One placeholder per key; limit and offset bind at the two positions after them.
    std::string among = "?";
    for (std::size_t k = 1; k < keys.size(); ++k)
        among += ", ?";
    return readEntries(
        m_impl->db, m_impl->path,
        kEntryColumns + "FROM entries e WHERE e.peer_key IN (" + among + ") ORDER BY e.time_ms, e.id LIMIT ? OFFSET ?",
        [&](Statement& query) {
            int at = 1;
            for (const std::string& key : keys)
                query.bind(at++, key);
            query.bind(at, limit).bind(at + 1, offset);
        });
}

// Ids follow time, so the inner query's largest matching rowids are the newest matches. The outer
// query returns up to limit entries, newest first.
HistoryResult<std::vector<HistoryEntry>> HistoryStore::search(std::string_view words, std::int64_t limit) const {
    const WordsQuery query = wordsQuery(words);
    // An empty match or a non-positive limit returns an empty, successful result before the lock
    // is taken.
    if (query.match.empty() || limit <= 0)
        return {};
    std::lock_guard lock(m_impl->mutex);
    HistoryResult<std::vector<HistoryEntry>> result = readEntries(
        m_impl->db, m_impl->path,
        kEntryColumns + "FROM entries e WHERE e.id IN (SELECT rowid FROM entries_words "
                        "  WHERE entries_words MATCH ? ORDER BY rowid DESC LIMIT ?) ORDER BY e.id DESC",
        [&](Statement& statement) { statement.bind(1, query.match).bind(2, limit); },
        "Cannot search the message history for these words");
    // A successful search whose words were cut to kMostSearchedWords says so in note.
    if (result.ok() && query.cut)
        result.note = "Only the first " + std::to_string(kMostSearchedWords) + " words were searched.";
    return result;
}

HistoryResult<std::int64_t> HistoryStore::forgetOlderThan(int days, std::int64_t nowMs) {
    HistoryResult<std::int64_t> result;
    const std::string cannot = "Cannot remove old messages from the history " + m_impl->path;
    if (days < 0) {
        result.error = cannot + ": the age limit " + std::to_string(days) + " is not a number of days.";
        return result;
    }
    if (m_impl->readOnly) {
        result.error = cannot + ": it can only be read.";
        return result;
    }
    std::lock_guard lock(m_impl->mutex);
    sqlite3* db = m_impl->db;
    // Example: 30 days gives a cutoff 2,592,000,000 ms before nowMs; 0 days gives nowMs itself.
    const std::int64_t cutoff = nowMs - days * kDayMs;
    if (!exec(db, "BEGIN IMMEDIATE")) {
        result.error = cannot + ": " + errorText(db);
        return result;
    }
    // Index rows are deleted first, while their entries can still be selected by time.
    Statement words(db, "DELETE FROM entries_words WHERE rowid IN (SELECT id FROM entries WHERE time_ms < ?)");
    Statement rows(db, "DELETE FROM entries WHERE time_ms < ?");
    const bool done = words.bind(1, cutoff).run() && rows.bind(1, cutoff).run();
    // sqlite3_changes64 counts the rows the last statement changed, the entries delete, so index
    // rows are not in the count.
    result.value = done ? sqlite3_changes64(db) : 0;
    if (!done || !exec(db, "COMMIT")) {
        result.error = cannot + ": " + errorText(db);
        result.value = 0;
        exec(db, "ROLLBACK");
        return result;
    }
    // The journal still holds the pages as they were before: it is emptied into the file.
    if (result.value > 0)
        exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    return result;
}

HistoryResult<std::int64_t> HistoryStore::newestId() const {
    std::lock_guard lock(m_impl->mutex);
    HistoryResult<std::int64_t> result;
    // An empty table gives 0.
    Statement query(m_impl->db, "SELECT coalesce(max(id), 0) FROM entries");
    if (query.step() == SQLITE_ROW)
        result.value = query.integer(0);
    else
        result.error = "Cannot read the message history " + m_impl->path + ": " + errorText(m_impl->db);
    return result;
}

// Removes every entry in one transaction, then rids the file of their remains. If that second part
// fails, an error is returned even though the entries are already gone.
std::string HistoryStore::clear() {
    const std::string cannot = "Cannot clear the history " + m_impl->path;
    if (m_impl->readOnly)
        return cannot + ": it can only be read.";
    std::lock_guard lock(m_impl->mutex);
    sqlite3* db = m_impl->db;
    if (!exec(db, "BEGIN IMMEDIATE; DELETE FROM entries_words; DELETE FROM entries; COMMIT")) {
        std::string error = cannot + ": " + errorText(db);
        exec(db, "ROLLBACK");
        return error;
    }
    // The messages are gone from the tables, but their bytes would stay readable in freed
    // pages, in the word index's old segments and in the journal: the index is rebuilt from
    // the (empty) texts, the file is rewritten and the journal emptied.
    if (!exec(db, "INSERT INTO entries_words (entries_words) VALUES ('rebuild')") || !exec(db, "VACUUM") ||
        !exec(db, "PRAGMA wal_checkpoint(TRUNCATE)"))
        return cannot +
               ": the messages are gone, but the file could not be rewritten to drop what remains of "
               "them: " +
               errorText(db);
    return {};
}

}  // namespace quorvel
