#pragma once
// What the address book takes as the name of a user or a group and as a host, and the
// name a new group starts with. The store refuses the same inputs; these checks say why,
// so that the user can be told before anything is written.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

enum class ItemKind { User, Group };

enum class NameCheck {
    Valid,
    Empty,
    ForbiddenCharacter,  // one of AddressBookStore::kForbiddenCharacters
    TooLong,             // more than maxNameLength(kind) bytes
    Taken,               // another item of the same kind has it, or it names the root level
};

enum class HostCheck {
    Valid,
    InvalidCharacter,  // see AddressBookStore::isValidHost
    TooLong,           // more than AddressBookStore::kMaxNameLength bytes
};

// A user's name shares its stored value name with the activity flag, so it is one byte
// shorter than a group's.
std::size_t maxNameLength(ItemKind kind);

// A name for a new item of that kind.
NameCheck checkName(ItemKind kind, std::string_view name);
// A new name for an item; others holds the names of the other items of the same kind at
// that level, which the new name may not repeat in any letter case.
NameCheck checkRename(ItemKind kind, std::string_view newName, const std::vector<std::string>& others);
HostCheck checkHost(std::string_view host);

// The first of "My Group", "My Group1", ..., "My Group1023" that no name in use has, in
// any letter case; none when all 1,024 are taken.
std::optional<std::string> nextNewGroupName(const std::vector<std::string>& namesInUse);

}  // namespace quorvel
