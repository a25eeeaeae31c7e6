// Opening the history: the file made private before SQLite sees it, examined by reading
// only before anything is written, switched to WAL and given the current schema; or opened
// only to read where it cannot be written.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "core/history/HistoryStoreImpl.h"
#include "core/platform/FileAccess.h"
#include "core/platform/Paths.h"

namespace quorvel {
namespace {

using namespace history;

// Marks the file as this program's history (PRAGMA application_id): "QVMH".
constexpr std::int64_t kApplicationId = 0x51564D48;

// Schema changes are new steps appended here, never edits of old ones. The file's
// user_version is the number of steps applied.
constexpr const char* kMigrations[] = {
    // 1: the entries, and the words of their texts as HistoryWords.h prepares them. An
    // entry's id follows its time (see HistoryStore.cpp), so that the index, which lists
    // matches by id, gives the newest first without sorting them all. The index keeps its own
    // copy of the words (not contentless), so that removing entries needs nothing but their
    // ids.
    "CREATE TABLE entries ("
    "  id INTEGER PRIMARY KEY,"
    "  time_ms INTEGER NOT NULL,"
    "  direction INTEGER NOT NULL,"
    "  peer_key TEXT NOT NULL,"
    "  peer_name TEXT NOT NULL,"
    "  body TEXT NOT NULL,"
    "  unconfirmed TEXT);"  // a send's addresses that did not confirm, one a line
    "CREATE INDEX entries_by_peer ON entries (peer_key, time_ms);"
    "CREATE INDEX entries_by_time ON entries (time_ms);"
    "CREATE VIRTUAL TABLE entries_words USING fts5 (words, tokenize = 'unicode61 remove_diacritics 2');",
};
static_assert(std::size(kMigrations) == HistoryStore::kSchemaVersion);

std::string leftUnchanged(const std::string& path, const std::string& why) {
    return "The history file " + path + " " + why + "; it was left unchanged.";
}

// Why the SQLite library cannot keep the history, or empty when it can.
std::string missingFullText(const std::string& path) {
    sqlite3* db = nullptr;
    bool fullText = false;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) == SQLITE_OK) {
        Statement modules(db, "SELECT count(*) FROM pragma_module_list WHERE name = 'fts5'");
        fullText = modules.step() == SQLITE_ROW && modules.integer(0) == 1;
    }
    sqlite3_close_v2(db);
    if (fullText)
        return {};
    return "The SQLite library in use (" + std::string(sqlite3_libversion()) +
           ") has no full-text search (FTS5), which the message history needs; " + path + " was not opened.";
}

// Why the history cannot be opened while another program holds a lock on it, naming the
// lock and its holder where the system tells them.
std::string heldText(const std::string& path, sqlite3* db) {
    return "The history file " + path + " is locked by another program" + sqlite::lockHolder(path) + ": " +
           errorText(db);
}

// Why the open file cannot be used as the history (damaged, another program's or newer),
// found by reading only; empty when it can. held tells that the file could not be read for
// a lock another connection holds.
std::string examine(sqlite3* db, const std::string& path, bool* held) {
    {
        Statement check(db, "PRAGMA quick_check");
        const int status = check.step();
        if (isLockCode(status)) {
            *held = true;
            return heldText(path, db);
        }
        if (status != SQLITE_ROW || check.text(0) != "ok")
            return leftUnchanged(path, "is damaged or is not a message history (" +
                                           (status == SQLITE_ROW ? check.text(0) : errorText(db)) + ")");
    }
    Statement marks(db, "SELECT (SELECT user_version FROM pragma_user_version), "
                        "(SELECT application_id FROM pragma_application_id), "
                        "(SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                        "  ESCAPE '\\' AND name <> 'entries' AND name NOT LIKE 'entries\\_words%' ESCAPE '\\'), "
                        "(SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                        "  ('entries', 'entries_words'))");
    if (const int status = marks.step(); status != SQLITE_ROW) {
        *held = isLockCode(status);
        return *held ? heldText(path, db) : "Cannot read the history file " + path + ": " + errorText(db);
    }
    const std::int64_t version = marks.integer(0);
    const std::int64_t application = marks.integer(1);
    const std::int64_t foreignTables = marks.integer(2);
    const std::int64_t ownTables = marks.integer(3);
    if ((application != 0 && application != kApplicationId) || foreignTables != 0 || (version == 0 && ownTables != 0))
        return leftUnchanged(path, "is a database of another program, not a message history");
    if (version > HistoryStore::kSchemaVersion)
        return leftUnchanged(path,
                             "was written by a newer version of the program (schema " + std::to_string(version) + ")");
    if (version > 0 && (application != kApplicationId || ownTables != 2))
        return leftUnchanged(path, "is damaged or is not a message history (its tables are missing)");
    return {};
}

bool fileExists(const std::string& path) {
    struct stat file {};
    return ::lstat(path.c_str(), &file) == 0;
}

// The size of the regular file at path; -1 when there is none.
long long fileSize(const std::string& path) {
    struct stat file {};
    return ::lstat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode) ? static_cast<long long>(file.st_size) : -1;
}

// Why this process may not change the file or folder at path, in the system's words; empty
// when it may.
std::string writeRefusal(const std::string& path) {
    if (::access(path.c_str(), W_OK) == 0)
        return {};
    return std::strerror(errno);
}

// Brings the file to the current schema inside the write lock, refusing one that another
// process filled in the meantime (a file examined before is not read through again). A file
// examined before and already of the current schema needs no write lock at all, so that it
// opens while another connection writes. Empty when done, else why not.
std::string migrate(sqlite3* db, const std::string& path, bool examined, bool* held) {
    const std::string cannot = "Cannot set up the history file " + path + ": ";
    const auto failure = [&] {
        *held = isLockCode(sqlite3_extended_errcode(db));
        return *held ? heldText(path, db) : cannot + errorText(db);
    };
    if (examined) {
        Statement current(db, "PRAGMA user_version");
        const int status = current.step();
        if (status == SQLITE_ROW && current.integer(0) == HistoryStore::kSchemaVersion)
            return {};
        if (status != SQLITE_ROW)
            return failure();
    }
    if (!exec(db, "BEGIN IMMEDIATE"))
        return failure();
    auto fail = [&](std::string why) {
        exec(db, "ROLLBACK");
        return why;
    };
    if (std::string refusal = examined ? std::string() : examine(db, path, held); !refusal.empty())
        return fail(std::move(refusal));
    Statement versionQuery(db, "PRAGMA user_version");
    if (versionQuery.step() != SQLITE_ROW)
        return fail(failure());
    const auto version = versionQuery.integer(0);
    for (auto step = version; step < HistoryStore::kSchemaVersion; ++step) {
        if (!exec(db, kMigrations[step]))
            return fail(failure());
    }
    if (version < HistoryStore::kSchemaVersion) {
        const std::string marks = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                                  "; PRAGMA user_version = " + std::to_string(HistoryStore::kSchemaVersion);
        if (!exec(db, marks.c_str()))
            return fail(failure());
    }
    if (!exec(db, "COMMIT"))
        return fail(failure());
    return {};
}

// The existing file at path opened by reading only and examined (see open()): the
// connection, or null with opening's error (and held) set. The journal files that reading
// made beside a file that is refused go again, so that it is left as it was found. (Where
// they were missing, no other connection had the file open.)
sqlite3* readExisting(const std::string& path, int lockWaitMs, HistoryOpening& opening) {
    const bool hadJournal = fileExists(path + "-wal");
    const bool hadIndex = fileExists(path + "-shm");
    sqlite3* db = sqlite::openForReading(path, lockWaitMs, "history file", &opening.error);
    std::string refusal = db ? examine(db, path, &opening.held) : std::move(opening.error);
    if (refusal.empty())
        return db;
    sqlite3_close_v2(db);
    if (!hadJournal && fileSize(path + "-wal") == 0) {
        ::unlink((path + "-wal").c_str());
        if (!hadIndex)
            ::unlink((path + "-shm").c_str());
    }
    opening.error = std::move(refusal);
    return nullptr;
}

// Why path is not to be opened as a history at all, found before anything touches it; empty
// when it may be.
std::string openingRefusal(const std::string& path) {
    if (const std::string kind = nonFileKind(path); !kind.empty())
        return leftUnchanged(path, "is " + kind + ", not a message history");
    return missingFullText(path);
}

}  // namespace

HistoryOpening HistoryStore::open(const std::string& path, int lockWaitMs) {
    HistoryOpening opening;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (std::string refusal = openingRefusal(path); !refusal.empty()) {
        opening.error = std::move(refusal);
        return opening;
    }
    if (!createFolders(folder)) {
        opening.error = "Cannot create the folder of the history file " + path + ": " + std::strerror(errno);
        return opening;
    }
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    // An existing file is examined by reading only, before anything opens it for writing,
    // since even that may merge its pending journal into it. One that cannot be written
    // stays open for reading.
    struct stat existing {};
    const bool examined = ::stat(path.c_str(), &existing) == 0 && existing.st_size > 0;
    if (examined) {
        impl->db = readExisting(path, lockWaitMs, opening);
        if (!impl->db)
            return opening;
        std::string reason = writeRefusal(path);
        if (reason.empty())
            reason = writeRefusal(folder);
        if (!reason.empty()) {
            impl->readOnly = true;
            sqlite3_busy_timeout(impl->db, kLockWaitMs);
            opening.readOnlyNote = "The message history " + path + " can only be read: " + reason +
                                   ". Messages are not added to it until it can be written.";
            opening.store.reset(new HistoryStore(std::move(impl)));
            return opening;
        }
        sqlite3_close_v2(impl->db);
        impl->db = nullptr;
    }
    // Created with mode 0600 before SQLite sees it (SQLite would create it 0644); the
    // journal files SQLite creates beside it take the same mode.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) {
        opening.error = "Cannot create the history file " + path + ": " + std::strerror(errno);
        return opening;
    }
    if (fd >= 0)
        ::close(fd);
    if (sqlite3_open_v2(path.c_str(), &impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        opening.error = "Cannot open the history file " + path + ": " + errorText(impl->db);
        return opening;
    }
    sqlite3* db = impl->db;
    sqlite3_busy_timeout(db, lockWaitMs);
    sqlite3_extended_result_codes(db, 1);
    // WAL lets the window read while the writer writes; FULL makes every batch reach the disk
    // before its transaction ends.
    bool wal = false;
    {
        Statement mode(db, "PRAGMA journal_mode = WAL");
        wal = mode.step() == SQLITE_ROW && mode.text(0) == "wal";
    }
    // Deleted messages are overwritten where they lay, so that forgetting them leaves no
    // readable text in the file's free pages.
    if (!wal || !exec(db, "PRAGMA synchronous = FULL; PRAGMA secure_delete = ON")) {
        opening.held = isLockCode(sqlite3_extended_errcode(db));
        opening.error =
            opening.held ? heldText(path, db) : "Cannot set up the history file " + path + ": " + errorText(db);
        return opening;
    }
    if (std::string error = migrate(db, path, examined, &opening.held); !error.empty()) {
        opening.error = std::move(error);
        return opening;
    }
    sqlite3_busy_timeout(db, kLockWaitMs);
    opening.store.reset(new HistoryStore(std::move(impl)));
    return opening;
}

HistoryOpening HistoryStore::openToRead(const std::string& path, int lockWaitMs) {
    HistoryOpening opening;
    if (std::string refusal = openingRefusal(path); !refusal.empty()) {
        opening.error = std::move(refusal);
        return opening;
    }
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->readOnly = true;
    impl->db = readExisting(path, lockWaitMs, opening);
    if (!impl->db)
        return opening;
    sqlite3_busy_timeout(impl->db, kLockWaitMs);
    opening.store.reset(new HistoryStore(std::move(impl)));
    return opening;
}

std::string HistoryStore::defaultPath() { return dataFolderPath() + "history.db"; }

bool HistoryStore::exists(const std::string& path) {
    struct stat file {};
    return ::stat(path.c_str(), &file) == 0 && (file.st_size > 0 || !S_ISREG(file.st_mode));
}

}  // namespace quorvel
