#pragma once
// What the program's SQLite files (the settings store, the message history) share: a
// statement that finalizes itself, running statement text, a connection's last error in
// words, and opening a file only to read it.
#include <cstdint>
#include <string>
#include <string_view>

#include <sqlite3.h>

namespace quorvel::sqlite {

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
    Statement& bind(int index, std::string_view text) {
        sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bindBlob(int index, std::string_view bytes) {
        sqlite3_bind_blob(m_stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bindNull(int index) {
        sqlite3_bind_null(m_stmt, index);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code: the preparation's where it failed (a lock
    // that kept the schema from being read, say).
    int step() { return ok() ? sqlite3_step(m_stmt) : m_status != SQLITE_OK ? m_status : SQLITE_ERROR; }
    bool run() { return step() == SQLITE_DONE; }
    void reset() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

    std::int64_t integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    bool isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    std::string text(int column) const {
        const void* bytes = sqlite3_column_blob(m_stmt, column);
        const int size = sqlite3_column_bytes(m_stmt, column);
        return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size)) : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_status = SQLITE_ERROR;
};

inline bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The connection's last error, as SQLite words it.
inline std::string errorText(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// Whether an SQLite result code says that another connection holds a lock on the file.
inline bool isLockCode(int code) { return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED; }

// The lock that another process holds on the SQLite file at path, as " (process 4242 holds
// a write lock)": found in SQLite's lock bytes of the file (a rollback journal's locks) or
// of its shared index (WAL mode). Empty when none is found (a lock this process holds is not).
std::string lockHolder(const std::string& path);

// The path as an SQLite file URI.
std::string fileUri(const std::string& path);

// A connection to path that only reads, or null with error set ("Cannot open the "
// fileName " " path ": " why).
sqlite3* openForReading(const std::string& path, int busyTimeoutMs, std::string_view fileName, std::string* error);

}  // namespace quorvel::sqlite
