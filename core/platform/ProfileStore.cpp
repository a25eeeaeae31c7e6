/*
 * Implements the settings store's public calls on top of its private implementation, which holds
 * the SQLite connection, a mutex, the transaction depth and the helpers for finding keys and
 * writing values. Reads take the mutex themselves and look a key up by path before querying its
 * rows. Every write goes through writeTransaction(), and when its body returns false nothing of it
 * is kept. Key and value names are matched through their folded form, so look-ups ignore case
 * while the stored name keeps its spelling. Profile maps sections onto subkeys of the program's
 * key and checks value types on reading.
 */
#include "core/platform/ProfileStoreImpl.h"

namespace quorvel {

ProfileStore::ProfileStore(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
ProfileStore::~ProfileStore() = default;

const std::string& ProfileStore::path() const { return m_impl->path; }

void ProfileStore::setBusyTimeout(int ms) {
    // The connection is shared by every thread, so even changing how long it waits happens under
    // the mutex.
    std::lock_guard lock(m_impl->mutex);
    sqlite3_busy_timeout(m_impl->db, ms);
}

// Reads the failure recorded for the calling thread, not one for this store.
StoreFailure ProfileStore::lastFailure() { return t_lastFailure; }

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
        // A missing key and the root key give false, and a false body keeps nothing of the delete.
        if (!id || *id == kRootKeyId)
            return false;
        // Values first: their keys are found through the tree that the second delete removes.
        // The walk takes each key once (UNION keeps no row twice) and never the root, so a
        // loop in the tree that appeared after opening ends it instead of holding it for ever.
        constexpr const char* below = "WITH RECURSIVE below(id) AS (SELECT ?1 UNION "
                                      "SELECT keys.id FROM keys JOIN below ON keys.parent = below.id "
                                      "WHERE keys.id <> 1) ";
        Statement removeValues(m_impl->db, (std::string(below) + "DELETE FROM key_values WHERE key IN below").c_str());
        Statement removeKeys(m_impl->db, (std::string(below) + "DELETE FROM keys WHERE id IN below").c_str());
        // Both deletes must succeed for true; if the first runs and the second fails, the false
        // body undoes the first as well.
        return removeValues.bind(1, *id).run() && removeKeys.bind(1, *id).run();
    });
}

bool ProfileStore::renameKey(const std::string& key, const std::string& newName) {
    // A backslash would split the name into two path levels and an empty name would name no key,
    // so both are refused.
    if (newName.empty() || newName.find('\\') != std::string::npos)
        return false;
    return m_impl->writeTransaction([&] {
        const auto id = m_impl->findKey(key);
        if (!id || *id == kRootKeyId)
            return false;
        // The unique (parent, folded) pair refuses a sibling's name; the key's own folded
        // name is allowed, so a change of spelling works.
        Statement rename(m_impl->db, "UPDATE keys SET name = ?2, folded = ?3 WHERE id = ?1");
        // Only name and folded change; id, parent and values stay, so the key keeps its place
        // among its siblings and everything below it.
        return rename.bind(1, *id).bind(2, newName).bind(3, folded(newName)).run();
    });
}

std::vector<std::string> ProfileStore::subkeys(const std::string& key) const {
    std::lock_guard lock(m_impl->mutex);
    std::vector<std::string> names;
    const auto id = m_impl->findKey(key);
    if (!id)
        return names;
    // Ordering by id gives the stable enumeration order. A missing key gives an empty list, as it
    // does for values().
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
    // Both counts look one level down only: at direct subkeys here, and at the key's own values in
    // valueCount().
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
    // Matching on the folded name finds the value whatever case name is written in.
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
    // The number is stored as its four bytes in this machine's byte order; the Dword type tells it
    // apart from binary data of the same length.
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
        // A missing key is no failure of the transaction, only nothing removed, so the call still
        // returns false.
        if (!id)
            return true;
        Statement remove(m_impl->db, "DELETE FROM key_values WHERE key = ?1 AND folded = ?2");
        if (!remove.bind(1, *id).bind(2, folded(name)).run())
            return false;
        // sqlite3_changes counts the rows the last statement changed, which is 0 when no value had
        // that name.
        removed = sqlite3_changes(m_impl->db) > 0;
        return true;
    });
    return done && removed;
}

bool ProfileStore::transaction(const std::function<bool()>& body) { return m_impl->writeTransaction(body); }

bool ProfileStore::checkpoint() {
    std::lock_guard lock(m_impl->mutex);
    // A store opened only to read cannot write its file, so it gives false without trying.
    if (m_impl->readOnly)
        return false;
    // Inside a transaction what is to be overwritten is not yet committed: done at its end.
    if (m_impl->depth > 0) {
        m_impl->checkpointDue = true;
        return true;
    }
    return m_impl->checkpointNow();
}

int Profile::readInt(const std::string& section, const std::string& name, int defaultValue) const {
    const auto found = m_store.value(keyOf(section), name);
    // A value of another type, such as a string under an int's name, gives the default as if it
    // were missing.
    if (!found || found->type != ValueType::Dword)
        return defaultValue;
    // Together with writeInt's cast, negative numbers round-trip: -1 is stored as 0xFFFFFFFF and
    // read back as -1.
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
    // The key path comes from keyOf(): section "Main" writes under Software\Quorvel
    // International\QuorvelMessenger\Main, which the store creates with its parents when missing.
    return m_store.writeString(keyOf(section), name, value);
}

}  // namespace quorvel
