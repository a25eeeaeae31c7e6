#pragma once
// Inside the history store, shared by its two source files (HistoryStoreOpening.cpp opens,
// examines and creates the file; HistoryStore.cpp reads and writes entries): the SQLite
// statement wrapper and the connection. Nothing else includes it.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "core/history/HistoryStore.h"

namespace quorvel::history {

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
    Statement& bindNull(int index) {
        sqlite3_bind_null(m_stmt, index);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return ok() ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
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

inline std::string sqliteError(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

}  // namespace quorvel::history

namespace quorvel {

struct HistoryStore::Impl {
    ~Impl() { sqlite3_close_v2(db); }

    std::string path;
    sqlite3* db = nullptr;
    // One connection serves every thread; the mutex keeps a transaction's statements together.
    mutable std::mutex mutex;
    bool readOnly = false;
};

}  // namespace quorvel
