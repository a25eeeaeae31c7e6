#include "core/platform/ProfileStore.h"

#include "core/platform/Paths.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>

namespace quorvel {
namespace {

// Long enough for another copy of the program to finish a burst of writes; a writer that
// still finds the file locked after this reports failure instead of hanging.
constexpr int kBusyTimeoutMs = 10000;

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
constexpr std::int64_t kRootKeyId = 1;

std::string folded(const std::string& name) {
    std::string result = name;
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// Splits a backslash path into its key names; nullopt when a name is empty ("A\\B", "A\").
std::optional<std::vector<std::string>> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    if (path.empty())
        return parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('\\', start);
        std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty())
            return std::nullopt;
        parts.push_back(std::move(part));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) { m_status = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_status == SQLITE_OK && m_stmt; }
    Statement& bind(int index, std::int64_t number) {
        sqlite3_bind_int64(m_stmt, index, number);
        return *this;
    }
    Statement& bind(int index, const std::string& text) {
        sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bindBlob(int index, const std::string& bytes) {
        sqlite3_bind_blob(m_stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return ok() ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
    bool run() { return step() == SQLITE_DONE; }

    std::int64_t integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    std::string text(int column) const {
        const void* bytes = sqlite3_column_blob(m_stmt, column);
        const int size = sqlite3_column_bytes(m_stmt, column);
        return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size)) : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_status = SQLITE_ERROR;
};

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Switching a new file to WAL needs it to itself and does not wait for it: while other
// processes open the same new file at the same moment, try again until the busy time-out.
bool enableWal(sqlite3* db) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
        {
            Statement mode(db, "PRAGMA journal_mode = WAL");
            if (mode.step() == SQLITE_ROW && mode.text(0) == "wal")
                return true;
        }
        const int code = sqlite3_errcode(db) & 0xff;
        const bool busy = code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_OK || code == SQLITE_ROW;
        if (!busy || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

struct ProfileStore::Impl {
    std::string path;
    sqlite3* db = nullptr;
    // One connection serves every thread; the mutex also keeps a transaction's statements
    // together. It is taken again by the store's own calls inside transaction().
    mutable std::recursive_mutex mutex;
    int depth = 0;  // transactions open on the connection, under the mutex

    ~Impl() { sqlite3_close_v2(db); }

    // Rows that countSql (with ?1 = the key's id) counts for key; 0 for a missing key.
    std::size_t countBelow(const std::string& key, const char* countSql) const {
        std::lock_guard lock(mutex);
        const auto id = findKey(key);
        if (!id)
            return 0;
        Statement count(db, countSql);
        count.bind(1, *id);
        return count.step() == SQLITE_ROW ? static_cast<std::size_t>(count.integer(0)) : 0;
    }

    std::optional<std::int64_t> findKey(const std::string& key) const {
        const auto parts = splitPath(key);
        if (!parts)
            return std::nullopt;
        std::int64_t id = kRootKeyId;
        for (const std::string& part : *parts) {
            const auto child = childId(id, part);
            if (!child)
                return std::nullopt;
            id = *child;
        }
        return id;
    }

    // The subkey name of parent, whatever its letter case.
    std::optional<std::int64_t> childId(std::int64_t parent, const std::string& name) const {
        Statement find(db, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
        find.bind(1, parent).bind(2, folded(name));
        if (find.step() != SQLITE_ROW)
            return std::nullopt;
        return find.integer(0);
    }

    // Inside a write transaction: finds or creates the key and its missing parents.
    std::optional<std::int64_t> ensureKey(const std::string& key) {
        const auto parts = splitPath(key);
        if (!parts)
            return std::nullopt;
        std::int64_t id = kRootKeyId;
        for (const std::string& part : *parts) {
            Statement insert(db, "INSERT INTO keys (parent, name, folded) VALUES (?1, ?2, ?3) "
                                 "ON CONFLICT (parent, folded) DO NOTHING");
            if (!insert.bind(1, id).bind(2, part).bind(3, folded(part)).run())
                return std::nullopt;
            const auto child = childId(id, part);
            if (!child)
                return std::nullopt;
            id = *child;
        }
        return id;
    }

    // Runs body inside BEGIN IMMEDIATE ... COMMIT, so the busy time-out covers the whole
    // write and another process never sees half of it. Inside a transaction already open
    // it is a savepoint: its failure undoes its own writes only.
    template <typename Body>
    bool writeTransaction(Body body) {
        std::lock_guard lock(mutex);
        const bool outermost = depth == 0;
        if (!exec(db, outermost ? "BEGIN IMMEDIATE" : "SAVEPOINT inner"))
            return false;
        // Whatever way body leaves, a transaction it did not finish is undone.
        struct Open {
            Impl& impl;
            bool outermost;
            bool finished = false;
            ~Open() {
                --impl.depth;
                if (!finished)
                    impl.undo(outermost);
            }
        } open{*this, outermost};
        ++depth;
        if (!body())
            return false;
        open.finished = exec(db, outermost ? "COMMIT" : "RELEASE inner");
        return open.finished;
    }

    void undo(bool outermost) {
        if (outermost) {
            exec(db, "ROLLBACK");
        } else {
            exec(db, "ROLLBACK TO inner");
            exec(db, "RELEASE inner");
        }
    }

    bool writeValue(const std::string& key, const std::string& name, ValueType type, const std::string& data) {
        return writeTransaction([&] {
            const auto id = ensureKey(key);
            if (!id)
                return false;
            Statement upsert(db, "INSERT INTO key_values (key, name, folded, type, data) VALUES (?1, ?2, ?3, ?4, ?5) "
                                 "ON CONFLICT (key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
            return upsert.bind(1, *id)
                .bind(2, name)
                .bind(3, folded(name))
                .bind(4, static_cast<std::int64_t>(type))
                .bindBlob(5, data)
                .run();
        });
    }

    static ProfileValue toValue(const Statement& row) {
        ProfileValue value;
        value.name = row.text(0);
        const auto type = row.integer(1);
        std::string data = row.text(2);
        if (type == static_cast<std::int64_t>(ValueType::Dword)) {
            value.type = ValueType::Dword;
            std::uint32_t number = 0;
            std::memcpy(&number, data.data(), std::min(data.size(), sizeof number));
            value.dword = number;
        } else {
            value.type = type == static_cast<std::int64_t>(ValueType::Binary) ? ValueType::Binary : ValueType::String;
            value.data = std::move(data);
        }
        return value;
    }
};

namespace {

std::string sqliteError(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// Creates the file with mode 0600 before SQLite sees it (SQLite would create it 0644);
// the journal files SQLite creates beside it take the same mode. An existing file is not
// opened here: closing a descriptor of it would drop the locks that another connection of
// this process holds on it, and other processes would take that connection for gone.
bool createPrivateFile(const std::string& path, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST)
        return true;
    if (fd < 0) {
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

// Why the open file cannot be used as the store (damaged, foreign or newer), found by
// reading only; empty when it can.
std::string examine(sqlite3* db, const std::string& path) {
    {
        Statement check(db, "PRAGMA quick_check");
        const int status = check.step();
        if (status != SQLITE_ROW || check.text(0) != "ok")
            return "The settings file " + path + " is damaged or is not a settings store (" +
                   (status == SQLITE_ROW ? check.text(0) : sqliteError(db)) + "); it was left unchanged.";
    }
    Statement versionQuery(db, "PRAGMA user_version");
    if (versionQuery.step() != SQLITE_ROW)
        return "Cannot read the settings file " + path + ": " + sqliteError(db);
    return refusalOf(db, path, versionQuery.integer(0));
}

// The path as an SQLite file URI: every byte but the unreserved ones and "/" escaped.
std::string fileUri(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri.push_back(c);
        } else {
            uri.push_back('%');
            uri.push_back(hex[byte >> 4]);
            uri.push_back(hex[byte & 0xf]);
        }
    }
    return uri;
}

// A connection that only reads: it never merges a pending journal into the file, never
// removes one and takes no write lock. Where the store's folder is read-only too and no
// journal files exist, SQLite cannot set up its shared index; the file is then read as
// it lies, which is exact, since no writer can be at work there.
sqlite3* openForReading(const std::string& path, std::string* error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        sqlite3_extended_result_codes(db, 1);
        Statement probe(db, "SELECT count(*) FROM sqlite_master");
        const int status = probe.step();
        const int code = sqlite3_extended_errcode(db);
        const bool noIndex =
            code == SQLITE_READONLY_CANTINIT || code == SQLITE_READONLY_DIRECTORY || (code & 0xff) == SQLITE_CANTOPEN;
        if (status == SQLITE_ROW || !noIndex)
            return db;
    }
    sqlite3_close_v2(db);
    db = nullptr;
    const std::string uri = fileUri(path) + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr) !=
        SQLITE_OK) {
        *error = "Cannot open the settings file " + path + ": " + sqliteError(db);
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    return db;
}

bool migrate(sqlite3* db, const std::string& path, std::string* error) {
    if (!exec(db, "BEGIN IMMEDIATE")) {
        *error = "Cannot lock the settings file " + path + ": " + sqliteError(db);
        return false;
    }
    auto fail = [&](const std::string& what) {
        *error = what;
        exec(db, "ROLLBACK");
        return false;
    };
    // Read again inside the lock: another process may have migrated in the meantime.
    Statement versionQuery(db, "PRAGMA user_version");
    if (versionQuery.step() != SQLITE_ROW)
        return fail("Cannot read the settings file " + path + ": " + sqliteError(db));
    const auto version = versionQuery.integer(0);
    if (const std::string refusal = refusalOf(db, path, version); !refusal.empty())
        return fail(refusal);
    for (auto step = version; step < kSchemaVersion; ++step) {
        if (!exec(db, kMigrations[step]))
            return fail("Cannot update the settings file " + path + ": " + sqliteError(db));
    }
    if (version < kSchemaVersion && !exec(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str()))
        return fail("Cannot update the settings file " + path + ": " + sqliteError(db));
    if (!exec(db, "COMMIT"))
        return fail("Cannot update the settings file " + path + ": " + sqliteError(db));
    return true;
}

}  // namespace

std::unique_ptr<ProfileStore> ProfileStore::open(const std::string& path, std::string* error) {
    std::string ignored;
    if (!error)
        error = &ignored;
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !createFolders(path.substr(0, slash))) {
        *error = "Cannot create the folder of the settings file " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // A damaged, foreign or newer file is reported and kept as it is: the user may want to
    // recover it. It is examined by reading only, before anything opens it for writing,
    // since even opening a file for writing may merge its pending journal into it.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && existing.st_size > 0) {
        std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> reader(openForReading(path, error), &sqlite3_close_v2);
        if (!reader)
            return nullptr;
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
        *error = "Cannot open the settings file " + path + ": " + sqliteError(impl->db);
        return nullptr;
    }
    sqlite3* db = impl->db;
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);

    // WAL lets readers go on while another process writes; FULL makes every commit reach
    // the disk before the write call returns.
    if (!enableWal(db) || !exec(db, "PRAGMA synchronous = FULL")) {
        *error = "Cannot set up the settings file " + path + ": " + sqliteError(db);
        return nullptr;
    }
    // Refuses, inside the write lock, a file that another process filled in the meantime.
    if (!migrate(db, path, error))
        return nullptr;
    return std::unique_ptr<ProfileStore>(new ProfileStore(std::move(impl)));
}

std::unique_ptr<ProfileStore> ProfileStore::openReadOnly(const std::string& path, std::string* error) {
    std::string ignored;
    if (!error)
        error = &ignored;
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->db = openForReading(path, error);
    if (!impl->db)
        return nullptr;
    if (std::string refusal = examine(impl->db, path); !refusal.empty()) {
        *error = std::move(refusal);
        return nullptr;
    }
    return std::unique_ptr<ProfileStore>(new ProfileStore(std::move(impl)));
}

std::string ProfileStore::defaultPath() { return configFolderPath() + "/registry.db"; }

ProfileStore::ProfileStore(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
ProfileStore::~ProfileStore() = default;

const std::string& ProfileStore::path() const { return m_impl->path; }

bool ProfileStore::keyExists(const std::string& key) const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->findKey(key).has_value();
}

bool ProfileStore::createKey(const std::string& key) {
    return m_impl->writeTransaction([&] { return m_impl->ensureKey(key).has_value(); });
}

bool ProfileStore::deleteKey(const std::string& key) {
    return m_impl->writeTransaction([&] {
        const auto id = m_impl->findKey(key);
        if (!id || *id == kRootKeyId)
            return false;
        // Values first: their keys are found through the tree that the second delete removes.
        constexpr const char* below = "WITH RECURSIVE below(id) AS (SELECT ?1 UNION ALL "
                                      "SELECT keys.id FROM keys JOIN below ON keys.parent = below.id) ";
        Statement removeValues(m_impl->db, (std::string(below) + "DELETE FROM key_values WHERE key IN below").c_str());
        Statement removeKeys(m_impl->db, (std::string(below) + "DELETE FROM keys WHERE id IN below").c_str());
        return removeValues.bind(1, *id).run() && removeKeys.bind(1, *id).run();
    });
}

bool ProfileStore::renameKey(const std::string& key, const std::string& newName) {
    if (newName.empty() || newName.find('\\') != std::string::npos)
        return false;
    return m_impl->writeTransaction([&] {
        const auto id = m_impl->findKey(key);
        if (!id || *id == kRootKeyId)
            return false;
        // The unique (parent, folded) pair refuses a sibling's name; the key's own folded
        // name is allowed, so a change of spelling works.
        Statement rename(m_impl->db, "UPDATE keys SET name = ?2, folded = ?3 WHERE id = ?1");
        return rename.bind(1, *id).bind(2, newName).bind(3, folded(newName)).run();
    });
}

std::vector<std::string> ProfileStore::subkeys(const std::string& key) const {
    std::lock_guard lock(m_impl->mutex);
    std::vector<std::string> names;
    const auto id = m_impl->findKey(key);
    if (!id)
        return names;
    Statement list(m_impl->db, "SELECT name FROM keys WHERE parent = ?1 ORDER BY id");
    list.bind(1, *id);
    while (list.step() == SQLITE_ROW)
        names.push_back(list.text(0));
    return names;
}

std::vector<ProfileValue> ProfileStore::values(const std::string& key) const {
    std::lock_guard lock(m_impl->mutex);
    std::vector<ProfileValue> result;
    const auto id = m_impl->findKey(key);
    if (!id)
        return result;
    Statement list(m_impl->db, "SELECT name, type, data FROM key_values WHERE key = ?1 ORDER BY id");
    list.bind(1, *id);
    while (list.step() == SQLITE_ROW)
        result.push_back(Impl::toValue(list));
    return result;
}

std::size_t ProfileStore::subkeyCount(const std::string& key) const {
    return m_impl->countBelow(key, "SELECT count(*) FROM keys WHERE parent = ?1");
}

std::size_t ProfileStore::valueCount(const std::string& key) const {
    return m_impl->countBelow(key, "SELECT count(*) FROM key_values WHERE key = ?1");
}

std::optional<ProfileValue> ProfileStore::value(const std::string& key, const std::string& name) const {
    std::lock_guard lock(m_impl->mutex);
    const auto id = m_impl->findKey(key);
    if (!id)
        return std::nullopt;
    Statement find(m_impl->db, "SELECT name, type, data FROM key_values WHERE key = ?1 AND folded = ?2");
    find.bind(1, *id).bind(2, folded(name));
    if (find.step() != SQLITE_ROW)
        return std::nullopt;
    return Impl::toValue(find);
}

bool ProfileStore::writeString(const std::string& key, const std::string& name, const std::string& text) {
    return m_impl->writeValue(key, name, ValueType::String, text);
}

bool ProfileStore::writeDword(const std::string& key, const std::string& name, std::uint32_t number) {
    std::string bytes(sizeof number, '\0');
    std::memcpy(bytes.data(), &number, sizeof number);
    return m_impl->writeValue(key, name, ValueType::Dword, bytes);
}

bool ProfileStore::writeBinary(const std::string& key, const std::string& name, const std::string& bytes) {
    return m_impl->writeValue(key, name, ValueType::Binary, bytes);
}

bool ProfileStore::deleteValue(const std::string& key, const std::string& name) {
    bool removed = false;
    const bool done = m_impl->writeTransaction([&] {
        const auto id = m_impl->findKey(key);
        if (!id)
            return true;
        Statement remove(m_impl->db, "DELETE FROM key_values WHERE key = ?1 AND folded = ?2");
        if (!remove.bind(1, *id).bind(2, folded(name)).run())
            return false;
        removed = sqlite3_changes(m_impl->db) > 0;
        return true;
    });
    return done && removed;
}

bool ProfileStore::transaction(const std::function<bool()>& body) { return m_impl->writeTransaction(body); }

int Profile::readInt(const std::string& section, const std::string& name, int defaultValue) const {
    const auto found = m_store.value(keyOf(section), name);
    if (!found || found->type != ValueType::Dword)
        return defaultValue;
    return static_cast<int>(found->dword);
}

std::string Profile::readString(const std::string& section, const std::string& name,
                                const std::string& defaultValue) const {
    const auto found = m_store.value(keyOf(section), name);
    if (!found || found->type != ValueType::String)
        return defaultValue;
    return found->data;
}

bool Profile::writeInt(const std::string& section, const std::string& name, int value) {
    return m_store.writeDword(keyOf(section), name, static_cast<std::uint32_t>(value));
}

bool Profile::writeString(const std::string& section, const std::string& name, const std::string& value) {
    return m_store.writeString(keyOf(section), name, value);
}

}  // namespace quorvel
