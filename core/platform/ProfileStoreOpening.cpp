// Opening the settings store: the file made private before SQLite sees it, examined
// before anything is written, switched to WAL and migrated to the current schema; or opened
// only for reading.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "core/platform/Paths.h"
#include "core/platform/ProfileStoreImpl.h"

namespace quorvel {
namespace {

// Schema changes are new steps appended here, never edits of old ones. The file's
// user_version is the number of steps applied.
constexpr const char* kMigrations[] = {
    // 1: keys form a tree below the root row 1; rowids give creation order, the folded
    // name makes look-ups case-insensitive while `name` keeps the spelling.
    "CREATE TABLE keys ("
    "  id INTEGER PRIMARY KEY,"
    "  parent INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  folded TEXT NOT NULL,"
    "  UNIQUE (parent, folded));"
    "INSERT INTO keys (id, parent, name, folded) VALUES (1, 0, '', '');"
    "CREATE TABLE key_values ("
    "  id INTEGER PRIMARY KEY,"
    "  key INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  folded TEXT NOT NULL,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  UNIQUE (key, folded));",
};
constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));
using Deadline = std::chrono::steady_clock::time_point;

// One wait for the whole opening. Every step that finds the file locked (reading it to
// examine it, switching it to WAL, migrating it) waits only for what is left of it: a file
// that another program keeps locked is refused after the same short wait whether it keeps
// a write-ahead or a rollback journal, where in the latter even reading has to wait.
int waitUntilDeadline(void* deadline, int /*attempts*/) {
    const auto left = *static_cast<const Deadline*>(deadline) - std::chrono::steady_clock::now();
    if (left <= Deadline::duration::zero())
        return 0;
    std::this_thread::sleep_for(std::min<Deadline::duration>(left, std::chrono::milliseconds(5)));
    return 1;
}

// Switching a new file to WAL needs it to itself and does not wait for it: while other
// processes open the same new file at the same moment, try again until the deadline.
bool enableWal(sqlite3* db, Deadline deadline) {
    for (;;) {
        {
            Statement mode(db, "PRAGMA journal_mode = WAL");
            if (mode.step() == SQLITE_ROW && mode.text(0) == "wal")
                return true;
        }
        const int code = sqlite3_errcode(db) & 0xff;
        const bool busy = code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_OK || code == SQLITE_ROW;
        if (!busy || std::chrono::steady_clock::now() >= deadline) {
            t_lastFailure = busy ? StoreFailure::Locked : failureOf(db);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The kind of a failure that the system reported in errno.
StoreFailure failureOfErrno(int error) {
    return error == EROFS || error == EACCES || error == EPERM ? StoreFailure::ReadOnly : StoreFailure::Other;
}

// Creates the file with mode 0600 before SQLite sees it (SQLite would create it 0644);
// the journal files SQLite creates beside it take the same mode. An existing file is not
// opened here: closing a descriptor of it would drop the locks that another connection of
// this process holds on it, and other processes would take that connection for gone.
bool createPrivateFile(const std::string& path, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST)
        return true;
    if (fd < 0) {
        t_lastFailure = failureOfErrno(errno);
        *error = "Cannot create the settings file " + path + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

// Why the file at path cannot be used as this program's store, or empty when it can.
std::string refusalOf(sqlite3* db, const std::string& path, std::int64_t version) {
    if (version == 0) {
        Statement tables(db, "SELECT count(*) FROM sqlite_master");
        if (tables.step() != SQLITE_ROW || tables.integer(0) != 0)
            return "The file " + path +
                   " is a database of another program, not a settings store; it was left unchanged.";
    }
    if (version > kSchemaVersion)
        return "The settings file " + path + " was written by a newer version of the program (schema " +
               std::to_string(version) + "); it was left unchanged.";
    return {};
}

// What is wrong with the key tree, or empty when every key leads up to the root. SQLite's
// own checks pass a key that is its own ancestor or whose parent is gone; such a key would
// send every walk down the tree round in circles, so the file counts as damaged. The walk
// from the root visits each key once (UNION keeps no row twice) and never re-enters the root.
std::string treeDamage(sqlite3* db) {
    Statement tree(db, "WITH RECURSIVE reached(id) AS ("
                       "  SELECT id FROM keys WHERE id = 1 AND parent = 0"
                       "  UNION SELECT keys.id FROM keys JOIN reached ON keys.parent = reached.id"
                       "  WHERE keys.id <> 1) "
                       "SELECT (SELECT count(*) FROM keys), (SELECT count(*) FROM reached), "
                       "  (SELECT count(*) FROM keys WHERE id = 1 AND parent = 0)");
    if (tree.step() != SQLITE_ROW)
        return errorText(db);
    if (tree.integer(2) != 1)
        return "the root key is missing";
    if (tree.integer(0) != tree.integer(1))
        return "a key is its own ancestor or its parent is missing";
    return {};
}

// Why the open file cannot be used as the store (damaged, foreign or newer), found by
// reading only; empty when it can.
std::string examineContent(sqlite3* db, const std::string& path) {
    {
        Statement check(db, "PRAGMA quick_check");
        const int status = check.step();
        if (status != SQLITE_ROW || check.text(0) != "ok")
            return "The settings file " + path + " is damaged or is not a settings store (" +
                   (status == SQLITE_ROW ? check.text(0) : errorText(db)) + "); it was left unchanged.";
    }
    Statement versionQuery(db, "PRAGMA user_version");
    if (versionQuery.step() != SQLITE_ROW)
        return "Cannot read the settings file " + path + ": " + errorText(db);
    const auto version = versionQuery.integer(0);
    if (std::string refusal = refusalOf(db, path, version); !refusal.empty() || version == 0)
        return refusal;
    if (const std::string damage = treeDamage(db); !damage.empty())
        return "The settings file " + path + " is damaged or is not a settings store (" + damage +
               "); it was left unchanged.";
    return {};
}

// A file that another program keeps locked (in rollback-journal mode, even against
// readers) is locked, not damaged: said as such.
std::string examine(sqlite3* db, const std::string& path) {
    std::string refusal = examineContent(db, path);
    if (!refusal.empty() && sqlite::isLockCode(sqlite3_errcode(db))) {
        t_lastFailure = StoreFailure::Locked;
        return "Cannot read the settings file " + path + ": " + errorText(db) + sqlite::lockHolder(path);
    }
    return refusal;
}

bool migrate(sqlite3* db, const std::string& path, std::string* error) {
    if (!exec(db, "BEGIN IMMEDIATE")) {
        t_lastFailure = failureOf(db);
        *error = "Cannot lock the settings file " + path + ": " + errorText(db);
        return false;
    }
    auto fail = [&](const std::string& what) {
        t_lastFailure = failureOf(db);
        *error = what;
        exec(db, "ROLLBACK");
        return false;
    };
    // Read again inside the lock: another process may have migrated in the meantime.
    Statement versionQuery(db, "PRAGMA user_version");
    if (versionQuery.step() != SQLITE_ROW)
        return fail("Cannot read the settings file " + path + ": " + errorText(db));
    const auto version = versionQuery.integer(0);
    if (const std::string refusal = refusalOf(db, path, version); !refusal.empty())
        return fail(refusal);
    for (auto step = version; step < kSchemaVersion; ++step) {
        if (!exec(db, kMigrations[step]))
            return fail("Cannot update the settings file " + path + ": " + errorText(db));
    }
    if (version < kSchemaVersion && !exec(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str()))
        return fail("Cannot update the settings file " + path + ": " + errorText(db));
    if (!exec(db, "COMMIT"))
        return fail("Cannot update the settings file " + path + ": " + errorText(db));
    return true;
}

}  // namespace

std::unique_ptr<ProfileStore> ProfileStore::open(const std::string& path, std::string* error, int busyTimeoutMs) {
    std::string ignored;
    if (!error)
        error = &ignored;
    // Failures below that do not say otherwise are of no particular kind.
    t_lastFailure = StoreFailure::Other;
    Deadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs);
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !createFolders(path.substr(0, slash))) {
        t_lastFailure = failureOfErrno(errno);
        *error = "Cannot create the folder of the settings file " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // A damaged, foreign or newer file is reported and kept as it is: the user may want to
    // recover it. It is examined by reading only, before anything opens it for writing,
    // since even opening a file for writing may merge its pending journal into it.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && existing.st_size > 0) {
        std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> reader(
            sqlite::openForReading(path, busyTimeoutMs, "settings file", error), &sqlite3_close_v2);
        if (!reader)
            return nullptr;
        sqlite3_busy_handler(reader.get(), waitUntilDeadline, &deadline);
        if (std::string refusal = examine(reader.get(), path); !refusal.empty()) {
            *error = std::move(refusal);
            return nullptr;
        }
    }
    if (!createPrivateFile(path, error))
        return nullptr;

    auto impl = std::make_unique<Impl>();
    impl->path = path;
    if (sqlite3_open_v2(path.c_str(), &impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        t_lastFailure = failureOf(impl->db);
        *error = "Cannot open the settings file " + path + ": " + errorText(impl->db);
        return nullptr;
    }
    sqlite3* db = impl->db;
    sqlite3_busy_handler(db, waitUntilDeadline, &deadline);
    sqlite3_extended_result_codes(db, 1);

    // WAL lets readers go on while another process writes; FULL makes every commit reach
    // the disk before the write call returns; deleted and overwritten content is zeroed, so
    // that no old copy of a secret stays in the file's free space.
    if (!enableWal(db, deadline) || !exec(db, "PRAGMA synchronous = FULL") || !exec(db, "PRAGMA secure_delete = ON")) {
        if (t_lastFailure == StoreFailure::Other)
            t_lastFailure = failureOf(db);
        *error = "Cannot set up the settings file " + path + ": " + errorText(db);
        return nullptr;
    }
    // Refuses, inside the write lock, a file that another process filled in the meantime.
    if (!migrate(db, path, error))
        return nullptr;
    // From now on every write waits on its own.
    sqlite3_busy_timeout(db, busyTimeoutMs);
    t_lastFailure = StoreFailure::None;
    return std::unique_ptr<ProfileStore>(new ProfileStore(std::move(impl)));
}

std::unique_ptr<ProfileStore> ProfileStore::openReadOnly(const std::string& path, std::string* error) {
    std::string ignored;
    if (!error)
        error = &ignored;
    t_lastFailure = StoreFailure::Other;
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->readOnly = true;
    impl->db = sqlite::openForReading(path, kBusyTimeoutMs, "settings file", error);
    if (!impl->db)
        return nullptr;
    if (std::string refusal = examine(impl->db, path); !refusal.empty()) {
        *error = std::move(refusal);
        return nullptr;
    }
    t_lastFailure = StoreFailure::None;
    return std::unique_ptr<ProfileStore>(new ProfileStore(std::move(impl)));
}

std::string ProfileStore::defaultPath() { return configFolderPath() + "/registry.db"; }

}  // namespace quorvel
