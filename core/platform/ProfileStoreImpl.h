#pragma once
// Inside the settings store, shared by its two source files (ProfileStoreOpening.cpp opens,
// examines and migrates the file; ProfileStore.cpp reads and writes keys and values): the
// SQLite statement wrapper, key paths and the connection. Nothing else includes it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "core/platform/ProfileStore.h"
#include "core/platform/SqliteFile.h"

namespace quorvel::profilestore {

// A writer that still finds the file locked after this reports failure instead of hanging.
inline constexpr int kBusyTimeoutMs = ProfileStore::kDefaultBusyTimeoutMs;

// What ProfileStore::lastFailure() tells the calling thread.
inline thread_local StoreFailure t_lastFailure = StoreFailure::None;

// The kind of the connection's last failure, from SQLite's result code.
inline StoreFailure failureOf(sqlite3* db) {
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreFailure::Locked;
    case SQLITE_READONLY:
        return StoreFailure::ReadOnly;
    default:
        return StoreFailure::Other;
    }
}

inline constexpr std::int64_t kRootKeyId = 1;

inline std::string folded(const std::string& name) {
    std::string result = name;
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// Splits a backslash path into its key names; nullopt when a name is empty ("A\\B", "A\").
inline std::optional<std::vector<std::string>> splitPath(const std::string& path) {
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

using sqlite::errorText;
using sqlite::exec;
using sqlite::Statement;

}  // namespace quorvel::profilestore

namespace quorvel {

using namespace profilestore;

struct ProfileStore::Impl {
    std::string path;
    sqlite3* db = nullptr;
    // One connection serves every thread; the mutex also keeps a transaction's statements
    // together. It is taken again by the store's own calls inside transaction().
    mutable std::recursive_mutex mutex;
    int depth = 0;               // transactions open on the connection, under the mutex
    bool readOnly = false;       // opened only to read: every write fails at once
    bool checkpointDue = false;  // asked for inside a transaction: done once it is over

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
    // Every write notes in t_lastFailure whether and why it failed.
    template <typename Body>
    bool writeTransaction(Body body) {
        std::lock_guard lock(mutex);
        if (readOnly) {
            t_lastFailure = StoreFailure::ReadOnly;
            return false;
        }
        const bool outermost = depth == 0;
        if (!exec(db, outermost ? "BEGIN IMMEDIATE" : "SAVEPOINT inner")) {
            t_lastFailure = failureOf(db);
            return false;
        }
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
        t_lastFailure = StoreFailure::None;
        if (!body()) {
            // A write of the body that failed has said why already.
            if (t_lastFailure == StoreFailure::None)
                t_lastFailure = failureOf(db);
            return false;
        }
        open.finished = exec(db, outermost ? "COMMIT" : "RELEASE inner");
        t_lastFailure = open.finished ? StoreFailure::None : failureOf(db);
        // A checkpoint asked for inside the transaction, now that its writes are committed.
        if (open.finished && outermost && checkpointDue)
            checkpointNow();
        return open.finished;
    }

    // Copies the journal into the file and empties it; under the mutex, with no transaction
    // of the connection's open.
    bool checkpointNow() {
        checkpointDue = false;
        int logFrames = -1;
        int copiedFrames = -1;
        return sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copiedFrames) ==
               SQLITE_OK;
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

}  // namespace quorvel
