#include "core/addressbook/DestinationSnapshot.h"

#include "core/addressbook/AddressBookStore.h"
#include "core/destination/CopyFiles.h"
#include "core/platform/AsciiCase.h"

namespace quorvel {
namespace {

std::string address(const UserEntry& user) { return user.name + "/" + user.host + ";"; }

}  // namespace

DestinationSnapshot DestinationSnapshot::read(const AddressBookStore& book) {
    DestinationSnapshot snapshot;
    int activeUsers = 0;
    for (const UserEntry& user : book.ListUsers({})) {
        if (!user.active) {
            snapshot.m_strDisabledSenders += user.name + "/;";
            continue;
        }
        snapshot.m_strAllUsers += address(user);
        snapshot.m_entries.push_back({user.name + "/" + user.host, DestinationEntry::kUserValue});
        // "< All users >" is offered once there are two active users to send to, wherever
        // inactive users stand between them.
        if (++activeUsers == 2)
            snapshot.m_entries.push_back({kAllUsersText, DestinationEntry::kAllUsersValue});
    }

    const std::vector<GroupEntry> groups = book.ListGroups();
    // A group's active members, its inactive ones going to the disabled senders.
    std::vector<std::vector<UserEntry>> users;
    users.reserve(groups.size());
    for (const GroupEntry& group : groups)
        users.push_back(book.ListUsers(group.name));
    const auto members = [&](std::size_t i) {
        std::string list;
        for (const UserEntry& user : users[i]) {
            if (user.active)
                list += address(user);
            else
                snapshot.m_strDisabledSenders += user.name + "/;";
        }
        return list;
    };
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (!groups[i].active)
            snapshot.m_strDisabledSenders += members(i) + ";";
    }
    snapshot.m_arrGroupMembers.assign(groups.size() + 1, std::string());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const GroupEntry& group = groups[i];
        const int index = static_cast<int>(i);
        snapshot.m_groupNames.push_back(group.name);
        if (group.active) {
            snapshot.m_entries.push_back({"< " + group.name + " >", DestinationEntry::kFirstGroupValue + index});
            snapshot.m_arrGroupMembers[i] = members(i);
        }
        // Names compare without regard to case, as the address book does.
        if (!sameIgnoringAsciiCase(group.name, AddressBookStore::kJunkSendersGroup))
            snapshot.m_addSenderGroups.push_back({index, group.name});
    }
    snapshot.m_nGroupIdCount = static_cast<int>(groups.size()) + 1;
    return snapshot;
}

Destination DestinationSnapshot::destinationFor(std::string_view text, int entryValue) const {
    Destination destination = addressDestination(text);
    if (destination.text == kAllUsersText && entryValue == DestinationEntry::kAllUsersValue) {
        destination.addresses = m_strAllUsers;
        destination.copyFileName = kAllUsersCopyFileName;
    } else if (entryValue >= DestinationEntry::kFirstGroupValue) {
        // The copy is named after the group found, so that picking the group brings it back
        // even when the user typed only the start of its name or other letter case.
        const auto index = static_cast<std::size_t>(entryValue - DestinationEntry::kFirstGroupValue);
        destination.addresses = index < m_arrGroupMembers.size() ? m_arrGroupMembers[index] : std::string();
        destination.copyFileName = index < m_groupNames.size() ? groupCopyFileName(m_groupNames[index]) : std::nullopt;
    }
    return destination;
}

}  // namespace quorvel
