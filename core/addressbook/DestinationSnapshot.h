#pragma once
// Everything the program derives from the address book for sending and filtering, read in
// one go: the entries of the destination box, the address list behind "< All users >" and
// behind each group, the senders the filters treat as inactive, and the groups that
// "Add sender to..." offers. Between two readings the program works from the last one, so
// a change of the book shows after the next reading.
#include <string>
#include <string_view>
#include <vector>

#include "core/destination/Destination.h"

namespace quorvel {

class AddressBookStore;

// One entry of the destination box: its text and its value.
struct DestinationEntry {
    // A user of the root level, "< All users >", and the group with enumeration index i as
    // kFirstGroupValue + i.
    static constexpr int kUserValue = 0;
    static constexpr int kAllUsersValue = 9;
    static constexpr int kFirstGroupValue = 10;

    std::string text;
    int value = kUserValue;
};

// A group that "Add sender to..." offers.
struct AddSenderGroup {
    int index = 0;  // its enumeration index among the groups
    std::string name;
};

class DestinationSnapshot {
public:
    static constexpr const char* kAllUsersText = "< All users >";

    // An empty address book; AddressBookStore::readDestinations reads the real one.
    DestinationSnapshot() = default;

    // In address book order; the box sorts them for showing.
    const std::vector<DestinationEntry>& entries() const { return m_entries; }
    // The active root-level users.
    const std::string& allUsers() const { return m_strAllUsers; }
    // One list per group, by enumeration index, and one spare; empty for an inactive group.
    const std::vector<std::string>& groupMembers() const { return m_arrGroupMembers; }
    // "name/;" for every inactive user anywhere, and the member list of every inactive
    // group followed by one more ";".
    const std::string& disabledSenders() const { return m_strDisabledSenders; }
    // Every group but "Junk Senders", in enumeration order.
    const std::vector<AddSenderGroup>& addSenderGroups() const { return m_addSenderGroups; }
    // The number of groups plus one: the group commands' range.
    int groupIdCount() const { return m_nGroupIdCount; }

    // What a destination text names, given the value of the box's entry it stands for (-1
    // for none): "< All users >" itself with that entry, the group of a group entry (by
    // whatever spelling found it), and otherwise the text as its own address list.
    Destination destinationFor(std::string_view text, int entryValue) const;

private:
    friend class AddressBookStore;
    static DestinationSnapshot read(const AddressBookStore& book);

    std::vector<DestinationEntry> m_entries;
    std::string m_strAllUsers;
    std::vector<std::string> m_arrGroupMembers;
    std::vector<std::string> m_groupNames;  // by enumeration index
    std::string m_strDisabledSenders;
    std::vector<AddSenderGroup> m_addSenderGroups;
    int m_nGroupIdCount = 0;
};

}  // namespace quorvel
