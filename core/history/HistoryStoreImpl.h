#pragma once
// Inside the history store, shared by its two source files (HistoryStoreOpening.cpp opens,
// examines and creates the file; HistoryStore.cpp reads and writes entries): the SQLite
// statement wrapper and the connection. Nothing else includes it.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "core/history/HistoryStore.h"
#include "core/platform/SqliteFile.h"

namespace quorvel::history {

using sqlite::errorText;
using sqlite::exec;
using sqlite::isLockCode;
using sqlite::Statement;

}  // namespace quorvel::history

namespace quorvel {

struct HistoryStore::Impl {
    ~Impl() { sqlite3_close_v2(db); }

    std::string path;
    sqlite3* db = nullptr;
    // One connection serves every thread; the mutex keeps a transaction's statements together.
    mutable std::mutex mutex;
    bool readOnly = false;
    std::atomic<int> defaultPort = kHistoryDefaultPort;
};

}  // namespace quorvel
