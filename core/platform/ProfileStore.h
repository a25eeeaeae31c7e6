#pragma once
// The per-user settings store: a hierarchy of keys with typed, named values, kept in one
// SQLite file. Key paths are backslash-separated ("Software\Quorvel International\...").
// Key and value names compare case-insensitively (ASCII) but keep the spelling they were
// created with. Subkeys and values enumerate in creation order, stable between calls.
//
// Thread safety: one ProfileStore may be used from any number of threads at once; two
// processes may open the same file at once. Every write is its own transaction and is
// durable once the call returns true, unless it is made inside transaction() (below).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

enum class ValueType : int { String = 1, Binary = 3, Dword = 4 };  // REG_SZ, REG_BINARY, REG_DWORD

// Why the calling thread's last opening of a store, or its last write through one, failed.
enum class StoreFailure {
    None,
    Locked,    // another connection (another program) held the file's write lock for the whole wait
    ReadOnly,  // the file or its folder cannot be written, or the store was opened only to read
    Other,
};

struct ProfileValue {
    std::string name;
    ValueType type = ValueType::String;
    std::string data;         // REG_SZ text or REG_BINARY bytes
    std::uint32_t dword = 0;  // REG_DWORD
};

class ProfileStore {
public:
    // How long an opening, and by default each write, waits for a lock another connection
    // holds: long enough for another copy of the program to finish a burst of writes.
    static constexpr int kDefaultBusyTimeoutMs = 10000;

    // Opens (creating with mode 0600, and its folder with 0700) the store file at path.
    // Returns null and sets *error when the file cannot be opened or is not a store; such a
    // file is left exactly as it was, pending journal included.
    // busyTimeoutMs is how long the opening and then every write waits for a lock.
    static std::unique_ptr<ProfileStore> open(const std::string& path, std::string* error = nullptr,
                                              int busyTimeoutMs = kDefaultBusyTimeoutMs);
    // Opens an existing store only to read it: no file is created or changed, no write lock
    // is taken, and a store the user may only read opens all the same. Every write fails.
    static std::unique_ptr<ProfileStore> openReadOnly(const std::string& path, std::string* error = nullptr);
    // The store of this user: $XDG_CONFIG_HOME/QuorvelMessenger/registry.db.
    static std::string defaultPath();

    ~ProfileStore();
    ProfileStore(const ProfileStore&) = delete;
    ProfileStore& operator=(const ProfileStore&) = delete;

    const std::string& path() const;

    // How long a write waits for a lock that another connection holds before it fails.
    void setBusyTimeout(int ms);
    // Why this thread's last open() or openReadOnly(), or its last write through any store,
    // failed; None after one that succeeded. Like errno: read it right after the failure.
    static StoreFailure lastFailure();

    bool keyExists(const std::string& key) const;
    bool createKey(const std::string& key);  // with all missing parents; true if it exists after
    bool deleteKey(const std::string& key);  // with everything below it
    // Gives the key a new last name (also a new spelling of the same name); its values,
    // subkeys and place among its siblings stay. False when a sibling already has newName.
    bool renameKey(const std::string& key, const std::string& newName);
    std::vector<std::string> subkeys(const std::string& key) const;
    std::vector<ProfileValue> values(const std::string& key) const;
    std::size_t subkeyCount(const std::string& key) const;
    std::size_t valueCount(const std::string& key) const;

    std::optional<ProfileValue> value(const std::string& key, const std::string& name) const;
    // Writers create the key with its parents; writing an existing name replaces its type
    // and data but keeps its place in the enumeration order.
    bool writeString(const std::string& key, const std::string& name, const std::string& text);
    bool writeDword(const std::string& key, const std::string& name, std::uint32_t number);
    bool writeBinary(const std::string& key, const std::string& name, const std::string& bytes);
    bool deleteValue(const std::string& key, const std::string& name);

    // Runs body as one transaction: the writes it makes through this store are kept
    // together, and none of them is kept when body returns false (or throws) or the commit
    // fails. Another process never sees part of them; other threads of this process wait
    // until it has ended. Inside body every call of this store works as usual (a write
    // that fails undoes only itself) and reads see the writes made so far; a nested
    // transaction() keeps or undoes its own writes only. True once everything is durable.
    bool transaction(const std::function<bool()>& body);

    // Writes everything committed so far into the store file and empties its journal
    // beside it (the write-ahead log), so that a value overwritten or deleted before (a
    // secret given up) is found in neither file. Deleted content is overwritten with zeros
    // in the store file itself. False when another connection kept it from finishing (it
    // is then done at a later call, or when the last connection closes).
    bool checkpoint();

private:
    struct Impl;
    explicit ProfileStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// The application's profile: sections are subkeys of the program's key. Every read names
// its default, which is returned when the value is missing or has another type.
class Profile {
public:
    static constexpr const char* kRootKey = "Software\\Quorvel International\\QuorvelMessenger";

    explicit Profile(ProfileStore& store) : m_store(store) {}

    int readInt(const std::string& section, const std::string& name, int defaultValue) const;
    std::string readString(const std::string& section, const std::string& name, const std::string& defaultValue) const;
    bool writeInt(const std::string& section, const std::string& name, int value);
    bool writeString(const std::string& section, const std::string& name, const std::string& value);

    // Full key path of a section or subkey below the program's key.
    static std::string keyOf(const std::string& section) { return std::string(kRootKey) + "\\" + section; }

    ProfileStore& store() const { return m_store; }

private:
    ProfileStore& m_store;
};

}  // namespace quorvel
