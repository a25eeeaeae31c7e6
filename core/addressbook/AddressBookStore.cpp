#include "core/addressbook/AddressBookStore.h"

#include <cerrno>
#include <stdio.h>
#include <unistd.h>
#include <utility>

#include "core/destination/CopyFiles.h"
#include "core/platform/AsciiCase.h"

namespace quorvel {
namespace {

constexpr const char* kAddressBookSection = "AddressBook";
constexpr const char* kDisableGroupSection = "DisableGroup";

std::string valueName(bool active, const std::string& user) { return (active ? "1" : "0") + user; }

// The user value's name (flag and user name) and its host each within the limit.
bool fitsLimits(const std::string& name, const std::string& host) {
    return name.size() + 1 <= AddressBookStore::kMaxNameLength && host.size() <= AddressBookStore::kMaxNameLength;
}

}  // namespace

AddressBookStore::AddressBookStore(Profile& profile, std::string dataFolder)
    : m_profile(profile), m_dataFolder(std::move(dataFolder)) {
    if (!m_dataFolder.empty() && m_dataFolder.back() != '/')
        m_dataFolder += '/';
}

bool AddressBookStore::isRootLevel(const std::string& group) {
    return group.empty() || sameIgnoringAsciiCase(group, kRootLevelName);
}

bool AddressBookStore::IsValidItemName(const std::string& name) {
    return name.find_first_of(kForbiddenCharacters) == std::string::npos;
}

bool AddressBookStore::isValidHost(const std::string& host) {
    for (const char c : host) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == ';' || c == '/' || byte < 0x20 || byte == 0x7f)
            return false;
    }
    return true;
}

bool AddressBookStore::isValidGroupName(const std::string& name) {
    return !isRootLevel(name) && name.size() <= kMaxNameLength && IsValidItemName(name);
}

std::string AddressBookStore::GroupKeyPath(const std::string& group) const {
    const std::string book = Profile::keyOf(kAddressBookSection);
    return isRootLevel(group) ? book : book + "\\" + group;
}

std::string AddressBookStore::disableGroupKey() const { return Profile::keyOf(kDisableGroupSection); }

// A level users can be written to: the root level or a group with a valid name (a name
// with a backslash would reach into another key).
bool AddressBookStore::canHoldUsers(const std::string& group) const {
    return isRootLevel(group) || isValidGroupName(group);
}

// A level that may be read or deleted: whatever name a group key can have, which is any
// name without the key separator.
bool AddressBookStore::canReach(const std::string& group) {
    return isRootLevel(group) || group.find('\\') == std::string::npos;
}

std::vector<GroupEntry> AddressBookStore::ListGroups() const {
    // The inactive marks are read once for the whole listing.
    const std::vector<ProfileValue> marks = store().values(disableGroupKey());
    std::vector<GroupEntry> groups;
    for (std::string& name : store().subkeys(GroupKeyPath({}))) {
        bool active = true;
        for (const ProfileValue& mark : marks) {
            if (sameIgnoringAsciiCase(mark.name, name))
                active = false;
        }
        groups.push_back({std::move(name), active});
    }
    return groups;
}

std::size_t AddressBookStore::groupCount() const { return store().subkeyCount(GroupKeyPath({})); }

std::vector<UserEntry> AddressBookStore::ListUsers(const std::string& group) const {
    std::vector<UserEntry> users;
    if (!canReach(group))
        return users;
    for (ProfileValue& value : store().values(GroupKeyPath(group))) {
        // Only string values are users; anything else in the key is not part of the book.
        if (value.type != ValueType::String || value.name.empty())
            continue;
        users.push_back({value.name.substr(1), std::move(value.data), value.name[0] == '1'});
    }
    return users;
}

DestinationSnapshot AddressBookStore::readDestinations() const { return DestinationSnapshot::read(*this); }

std::optional<UserEntry> AddressBookStore::findUser(const std::string& group, const std::string& name) const {
    if (!canReach(group))
        return std::nullopt;
    for (const bool active : {true, false}) {
        const auto value = store().value(GroupKeyPath(group), valueName(active, name));
        if (value && value->type == ValueType::String)
            return UserEntry{value->name.substr(1), value->data, active};
    }
    return std::nullopt;
}

bool AddressBookStore::IsGroupActive(const std::string& group) const {
    return isRootLevel(group) || !store().value(disableGroupKey(), group);
}

bool AddressBookStore::SetGroupActive(const std::string& group, bool active) {
    if (!isValidGroupName(group))
        return false;
    if (active) {
        store().deleteValue(disableGroupKey(), group);
        return !store().value(disableGroupKey(), group);
    }
    return store().writeDword(disableGroupKey(), group, 0);
}

bool AddressBookStore::createBook() { return store().createKey(GroupKeyPath({})); }

bool AddressBookStore::CreateGroup(const std::string& name) {
    return isValidGroupName(name) && store().createKey(GroupKeyPath(name));
}

std::string AddressBookStore::storedGroupName(const std::string& group) const {
    for (const std::string& stored : store().subkeys(GroupKeyPath({}))) {
        if (sameIgnoringAsciiCase(stored, group))
            return stored;
    }
    return group;
}

std::optional<std::string> AddressBookStore::copyFilePath(const std::string& storedGroup) const {
    const std::optional<std::string> fileName = groupCopyFileName(storedGroup);
    if (!fileName)
        return std::nullopt;
    return m_dataFolder + *fileName;
}

bool AddressBookStore::RenameGroup(const std::string& oldName, const std::string& newName) {
    if (!isValidGroupName(oldName) || !isValidGroupName(newName) || !store().keyExists(GroupKeyPath(oldName)))
        return false;
    const std::string storedOld = storedGroupName(oldName);
    if (storedOld == newName)
        return true;
    // Name and inactive mark change together or not at all.
    const bool renamed = store().transaction([&] {
        // The key is renamed in place, so its users and its place among the groups stay
        // and a change of letter case alone works too.
        if (!store().renameKey(GroupKeyPath(oldName), newName))
            return false;
        // The new name takes over the old one's state, whatever a stale mark of that name said.
        if (store().value(disableGroupKey(), oldName))
            return store().deleteValue(disableGroupKey(), oldName) && store().writeDword(disableGroupKey(), newName, 0);
        store().deleteValue(disableGroupKey(), newName);
        return !store().value(disableGroupKey(), newName);
    });
    if (!renamed)
        return false;

    // The copy of the last text follows the group, so that a new group of the old name
    // starts without it. A copy the new name cannot have is dropped; where the group had
    // no copy, a leftover file of the new name is no copy of this group either.
    const std::optional<std::string> oldCopy = copyFilePath(storedOld);
    const std::optional<std::string> newCopy = copyFilePath(newName);
    if (oldCopy && newCopy) {
        if (::rename(oldCopy->c_str(), newCopy->c_str()) != 0 && errno == ENOENT)
            ::unlink(newCopy->c_str());
    } else if (oldCopy) {
        ::unlink(oldCopy->c_str());
    } else if (newCopy) {
        ::unlink(newCopy->c_str());
    }
    return true;
}

bool AddressBookStore::DeleteGroup(const std::string& name) {
    if (isRootLevel(name) || !canReach(name))
        return false;
    // The copy of the last text sent to the group goes with it; a missing file is fine.
    // The file carries the group's stored spelling, which the caller's may differ from.
    if (const std::optional<std::string> copy = copyFilePath(storedGroupName(name)))
        ::unlink(copy->c_str());
    const bool deleted = store().deleteKey(GroupKeyPath(name));
    store().deleteValue(disableGroupKey(), name);
    return deleted;
}

bool AddressBookStore::WriteUser(const std::string& group, const std::string& name, const std::string& host,
                                 bool active) {
    if (!canHoldUsers(group) || name.empty() || !IsValidItemName(name) || !isValidHost(host) || !fitsLimits(name, host))
        return false;
    const std::string key = GroupKeyPath(group);
    const std::string wanted = valueName(active, name);
    // Writing over an existing value keeps its spelling; a new spelling needs a new value.
    if (const auto existing = store().value(key, wanted); existing && existing->name != wanted)
        store().deleteValue(key, wanted);
    // The new value is written before the other variant goes, so no moment lacks the user.
    if (!store().writeString(key, wanted, host))
        return false;
    store().deleteValue(key, valueName(!active, name));
    return true;
}

bool AddressBookStore::DeleteUser(const std::string& group, const std::string& name, bool active) {
    return canReach(group) && store().deleteValue(GroupKeyPath(group), valueName(active, name));
}

bool AddressBookStore::SetUserActive(const std::string& group, const std::string& name, const std::string& host,
                                     bool active) {
    return WriteUser(group, name, host, active);
}

bool AddressBookStore::RenameUser(const std::string& group, const std::string& oldName, const std::string& newName,
                                  const std::string& host, bool active) {
    if (!canHoldUsers(group) || newName.empty() || !IsValidItemName(newName) || !isValidHost(host) ||
        !fitsLimits(newName, host))
        return false;
    if (sameIgnoringAsciiCase(oldName, newName))
        return WriteUser(group, newName, host, active);
    if (findUser(group, newName))
        return false;
    if (!WriteUser(group, newName, host, active))
        return false;
    store().deleteValue(GroupKeyPath(group), valueName(active, oldName));
    return true;
}

bool AddressBookStore::moveUser(const std::string& fromGroup, const std::string& oldName, bool active,
                                const std::string& toGroup, const std::string& newName, const std::string& host) {
    if (!canReach(fromGroup))
        return false;
    // The same level and name in another spelling is one value, which the write replaces.
    const bool sameValue = sameIgnoringAsciiCase(GroupKeyPath(fromGroup), GroupKeyPath(toGroup)) &&
                           sameIgnoringAsciiCase(oldName, newName);
    return store().transaction([&] {
        if (!WriteUser(toGroup, newName, host, active))
            return false;
        if (sameValue)
            return true;
        const std::string key = GroupKeyPath(fromGroup);
        store().deleteValue(key, valueName(active, oldName));
        return !store().value(key, valueName(active, oldName));
    });
}

AddSenderResult AddressBookStore::AddSenderToGroup(const std::string& group, const std::string& name,
                                                   const std::string& host,
                                                   const std::function<bool()>& confirmReplace) {
    if (!IsValidItemName(name) || !canHoldUsers(group) || !fitsLimits(name, host))
        return AddSenderResult::InvalidName;
    if (name.empty())
        return AddSenderResult::EmptyName;
    if (!isValidHost(host))
        return AddSenderResult::InvalidHost;
    // A stored user is only replaced on the user's word, keeping its flag: an active one
    // that has a host, an inactive one in any case (writing it active would undo the
    // user's choice). An active user without a host simply gets one.
    for (const bool active : {true, false}) {
        const auto value = store().value(GroupKeyPath(group), valueName(active, name));
        if (!value || value->type != ValueType::String || (active && value->data.empty()))
            continue;
        if (!confirmReplace())
            return AddSenderResult::Kept;
        return WriteUser(group, name, host, active) ? AddSenderResult::Replaced : AddSenderResult::NotWritten;
    }
    return WriteUser(group, name, host, true) ? AddSenderResult::Added : AddSenderResult::NotWritten;
}

}  // namespace quorvel
