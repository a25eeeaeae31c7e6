// The settings store opening a file that holds hostile rows: a store file of the current
// schema is filled with key and value rows made from the input (parents that are missing
// or form loops, names that clash, fold wrongly or hold backslashes and NULs, values of
// unknown types and data of any length), then opened as the program opens it and walked.
// The walk is bounded in depth and count, so a loop in the rows cannot hold it.
//
// Input: the rows, read field by field.
#include <filesystem>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include "core/platform/ProfileStore.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace quorvel;
namespace fs = std::filesystem;

const fs::path& folder() { return fuzz::runFolder("quorvel-fuzz-profile"); }

// The schema as the store's first migration makes it, with the root key.
constexpr const char* kSchema = "CREATE TABLE keys (id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,"
                                "  name TEXT NOT NULL, folded TEXT NOT NULL, UNIQUE (parent, folded));"
                                "CREATE TABLE key_values (id INTEGER PRIMARY KEY, key INTEGER NOT NULL,"
                                "  name TEXT NOT NULL, folded TEXT NOT NULL, type INTEGER NOT NULL,"
                                "  data BLOB NOT NULL, UNIQUE (key, folded));"
                                "PRAGMA user_version = 1;";

std::string foldedAscii(std::string name) {
    for (char& c : name)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return name;
}

// A name from a few letters (so that names clash and fold together), or any bytes.
std::string nameFrom(FuzzedDataProvider& input) {
    if (input.ConsumeBool())
        return input.ConsumeRandomLengthString(12);
    static constexpr const char* kNames[] = {"", "a", "A", "b", "Software", "SOFTWARE", "Settings", "a\\b", "x"};
    return kNames[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kNames) - 1)];
}

std::string foldedFrom(FuzzedDataProvider& input, const std::string& name) {
    return input.ConsumeIntegralInRange(0, 7) == 0 ? nameFrom(input) : foldedAscii(name);
}

void buildStore(const std::string& path, FuzzedDataProvider& input) {
    sqlite3* db = nullptr;
    FUZZ_CHECK(sqlite3_open(path.c_str(), &db) == SQLITE_OK);
    FUZZ_CHECK(sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr) ==
               SQLITE_OK);
    FUZZ_CHECK(sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK);
    sqlite3_stmt* key = nullptr;
    sqlite3_stmt* value = nullptr;
    FUZZ_CHECK(sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO keys VALUES (?1, ?2, ?3, ?4)", -1, &key, nullptr) ==
               SQLITE_OK);
    FUZZ_CHECK(sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO key_values VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1, &value,
                                  nullptr) == SQLITE_OK);
    const bool withRoot = input.ConsumeIntegralInRange(0, 7) != 0;
    if (withRoot)
        sqlite3_exec(db, "INSERT INTO keys VALUES (1, 0, '', '')", nullptr, nullptr, nullptr);
    for (int rows = 0; rows < 64 && input.remaining_bytes() > 0; ++rows) {
        const bool isKey = input.ConsumeBool();
        sqlite3_stmt* row = isKey ? key : value;
        // Small ids, so that rows point at each other; now and then any number.
        const auto id = [&input] {
            return input.ConsumeIntegralInRange(0, 15) == 0 ? input.ConsumeIntegral<std::int64_t>()
                                                            : input.ConsumeIntegralInRange<std::int64_t>(0, 12);
        };
        sqlite3_bind_int64(row, 1, id());
        sqlite3_bind_int64(row, 2, id());
        const std::string name = nameFrom(input);
        const std::string folded = foldedFrom(input, name);
        sqlite3_bind_text(row, 3, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(row, 4, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
        if (!isKey) {
            sqlite3_bind_int64(row, 5, input.ConsumeIntegralInRange<std::int64_t>(-1, 5));
            const std::string data = input.ConsumeRandomLengthString(16);
            sqlite3_bind_blob(row, 6, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(row);
        sqlite3_reset(row);
    }
    sqlite3_finalize(key);
    sqlite3_finalize(value);
    FUZZ_CHECK(sqlite3_close(db) == SQLITE_OK);
}

// Every key below key, to depth levels and count keys in all. Rows whose folded names do
// not match their names cannot be found by name, so only the counts are checked.
void walk(ProfileStore& store, const std::string& key, int depth, int& count) {
    if (depth == 0 || count <= 0)
        return;
    store.keyExists(key);
    const std::vector<ProfileValue> values = store.values(key);
    FUZZ_CHECK(values.size() == store.valueCount(key));
    for (const ProfileValue& value : values)
        store.value(key, value.name);
    const std::vector<std::string> subkeys = store.subkeys(key);
    FUZZ_CHECK(subkeys.size() == store.subkeyCount(key));
    for (const std::string& subkey : subkeys) {
        if (--count <= 0)
            return;
        walk(store, key.empty() ? subkey : key + "\\" + subkey, depth - 1, count);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string path = (folder() / "registry.db").string();
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(path + suffix);
    buildStore(path, input);

    std::string error;
    const std::unique_ptr<ProfileStore> store = ProfileStore::open(path, &error, 100);
    if (!store) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    int count = 200;
    walk(*store, "", 6, count);
    Profile profile(*store);
    profile.readInt("Settings", "x", 0);
    profile.readString("Settings", "a", "");
    // A write into the hostile tree either succeeds and reads back, or fails cleanly.
    if (store->writeString("a\\b\\Settings", "x", "value")) {
        const std::optional<ProfileValue> written = store->value("a\\b\\Settings", "X");
        FUZZ_CHECK(written && written->data == "value");
    }
    return 0;
}
