#pragma once
// The address book: users (a name and the host messages to them go to) in named groups,
// each user and each group active or inactive. It lives in the profile store below the
// program's key, and this class is the one place that knows the layout:
//
//   AddressBook              one string value per user of the root level; one subkey per group
//   AddressBook\<group>      one string value per user of that group
//   DisableGroup             one DWORD value (0) per inactive group, named like the group
//
// A user value is named by its activity flag ('1' active, '0' inactive) followed by the
// user name, and holds the host: an active Bob at pc12 is the value 1Bob = "pc12".
// Names compare without regard to ASCII case, as the store does.
//
// Nothing is cached: every call reads or writes the store at that moment, so a change
// made by one window is seen by the next read anywhere. A group argument that is empty or
// equals "Outside Any Group" means the root level. Writers return false when they refused
// the input or the store failed; the store then holds what it held before.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/addressbook/DestinationSnapshot.h"
#include "core/platform/Paths.h"
#include "core/platform/ProfileStore.h"

namespace quorvel {

struct UserEntry {
    std::string name;  // without the activity flag
    std::string host;
    bool active = true;
};

struct GroupEntry {
    std::string name;
    bool active = true;
};

// What AddSenderToGroup did.
enum class AddSenderResult {
    Added,        // the sender was new at that level and is stored active
    Replaced,     // the sender existed; the user agreed and the host was replaced, flag kept
    Kept,         // the sender existed; the user declined, nothing changed
    InvalidName,  // a forbidden character, a name or host too long, or a group that cannot hold users
    InvalidHost,  // the host holds a character that would split or redirect an address
    EmptyName,    // the sender has no name; nothing stored
    NotWritten,   // the store refused the write
};

class AddressBookStore {
public:
    // How every window shows the root level; never stored anywhere.
    static constexpr const char* kRootLevelName = "Outside Any Group";
    // The group that collects senders the user wants ignored; always kept inactive by
    // whoever adds to it.
    static constexpr const char* kJunkSendersGroup = "Junk Senders";
    // Forbidden in user and group names: key paths and address lists use them.
    static constexpr const char* kForbiddenCharacters = "\\/:*?\"<>|;";
    // Longest group name, user value name (flag and user name together) and host, in bytes.
    static constexpr std::size_t kMaxNameLength = 255;
    // Why a host was refused, for the user.
    static constexpr const char* kInvalidHostText =
        "A host may not contain a semicolon (;), a slash (/) or control characters such as line breaks or tabs.";

    // dataFolder holds the per-group copy files ("<group>.qrk") that DeleteGroup removes.
    explicit AddressBookStore(Profile& profile, std::string dataFolder = dataFolderPath());

    // True for the empty name and for "Outside Any Group" (in any letter case).
    static bool isRootLevel(const std::string& group);
    // False when name contains any of kForbiddenCharacters.
    static bool IsValidItemName(const std::string& name);
    // False when host holds ";" (it would end the address in a list), "/" (only what
    // follows it would be connected to) or a control character (CR and LF split lists).
    static bool isValidHost(const std::string& host);
    // A name a new or renamed group may take: valid, not empty, not the root level's
    // name, at most kMaxNameLength bytes.
    static bool isValidGroupName(const std::string& name);

    // Absolute key path of the group, or of "AddressBook" itself for the root level.
    std::string GroupKeyPath(const std::string& group) const;

    // All groups in enumeration order, each with its active state.
    std::vector<GroupEntry> ListGroups() const;
    std::size_t groupCount() const;
    // The users of one level in enumeration order; a missing group gives none.
    std::vector<UserEntry> ListUsers(const std::string& group) const;
    // Everything the destination box, the filters and "Add sender to..." need, in one
    // reading: every active root-level user (name/host), "< All users >" once two of them
    // are there, every active group ("< name >"); the address lists hold active users
    // only, "name/host;" each.
    DestinationSnapshot readDestinations() const;
    // The user of that name at that level, whichever its flag.
    std::optional<UserEntry> findUser(const std::string& group, const std::string& name) const;

    // True unless "DisableGroup" holds a value named like the group; the root level is
    // always active.
    bool IsGroupActive(const std::string& group) const;
    bool SetGroupActive(const std::string& group, bool active);

    // Creates the address book's own key where it does not exist yet, so that every
    // reader of the profile finds it; true also when it exists already.
    bool createBook();
    // Creates the empty group; true also when it exists already.
    bool CreateGroup(const std::string& name);
    // Renames the group with its users, its inactive mark and its copy file; it keeps its
    // place in the enumeration. Refused when another group already has the new name. Name
    // and mark change in one transaction: on false the store holds what it held before.
    bool RenameGroup(const std::string& oldName, const std::string& newName);
    // Deletes the group with all its users, its inactive mark and its copy file. A group
    // whose stored name holds a forbidden character (it came in by other means) can be
    // listed and deleted too. Only the group's own copy file is ever touched: a name that
    // can have none (see groupCopyFileName) leaves every file alone.
    bool DeleteGroup(const std::string& name);

    // Stores the user at that level (creating the group key when needed) and removes the
    // variant under the other flag, so a user is never stored twice in one level. Writers
    // of a user refuse an invalid name or host.
    bool WriteUser(const std::string& group, const std::string& name, const std::string& host, bool active);
    // Deletes the value of the user under the given flag.
    bool DeleteUser(const std::string& group, const std::string& name, bool active);
    // Stores the user under the flag `active` and removes it under the other one.
    bool SetUserActive(const std::string& group, const std::string& name, const std::string& host, bool active);
    // Renames the user, keeping its flag. Refused when another user at that level already
    // has the new name.
    bool RenameUser(const std::string& group, const std::string& oldName, const std::string& newName,
                    const std::string& host, bool active);
    // Gives a user a new name and host, or moves it to another level, keeping its flag: it
    // is stored under the new name at toGroup, replacing a user of that name there, and
    // removed from fromGroup, in one transaction. On false the store holds what it held.
    bool moveUser(const std::string& fromGroup, const std::string& oldName, bool active, const std::string& toGroup,
                  const std::string& newName, const std::string& host);

    // Files a message's sender (name and host) into a group or the root level. When a user
    // of that name is already stored there active with a host, or inactive with or without
    // one, confirmReplace is asked; on true the host is replaced and the user keeps its flag.
    AddSenderResult AddSenderToGroup(const std::string& group, const std::string& name, const std::string& host,
                                     const std::function<bool()>& confirmReplace);

private:
    ProfileStore& store() const { return m_profile.store(); }
    std::string disableGroupKey() const;
    bool canHoldUsers(const std::string& group) const;
    static bool canReach(const std::string& group);
    // The group's name as stored, which the caller's spelling may differ from in case.
    std::string storedGroupName(const std::string& group) const;
    std::optional<std::string> copyFilePath(const std::string& storedGroup) const;

    Profile& m_profile;
    std::string m_dataFolder;
};

}  // namespace quorvel
