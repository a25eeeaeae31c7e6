#pragma once
// What the Address Book dialogs decide and say, apart from their widgets: the caption,
// the questions before a removal, the row selected after it, and the texts of refusals.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/addressbook/ItemNames.h"
#include "core/platform/ProfileStore.h"

namespace quorvel::bookdialog {

inline constexpr const char* kErrorRenamingItem = "Error Renaming Item";
inline constexpr const char* kNameTaken = "A item with the name you specified already exitst. Specify a different name";
inline constexpr const char* kConfirmMultipleDeleteTitle = "Confirm Multiple Item Delete";
inline constexpr const char* kConfirmUserDeleteTitle = "Confirm User Delete";
inline constexpr const char* kConfirmGroupDeleteTitle = "Confirm User Group Delete";
inline constexpr const char* kStoreFailedTitle = "Address Book";
inline constexpr const char* kEmptyHostQuestion =
    "The host of this user is empty: messages to it cannot be delivered.\r\nKeep the user without a host?";

// "Address Book [2 Groups, 5 Users]" at the root level with groups, else
// "Address Book [5 Users]".
std::string caption(bool rootLevel, std::size_t groups, std::size_t users);

// Why a name or host was refused, for a box titled kErrorRenamingItem; empty for Valid
// and Empty, which are no refusal to show.
std::string refusalText(ItemKind kind, NameCheck check);
std::string refusalText(HostCheck check);

// A user may be kept without a host, but every message to it fails as a host not found:
// storing one asks kEmptyHostQuestion first. Blanks alone are no host.
bool asksAboutEmptyHost(std::string_view host);

// The question a removal asks before the item goes.
enum class RemoveQuestion { None, User, Group };
// A group is always asked about; a user only when it is the one item selected (several
// items were confirmed together before).
RemoveQuestion removeQuestion(ItemKind kind, std::size_t selectedCount);
std::string confirmMultipleDeleteText(std::size_t count);
std::string confirmUserDeleteText(const std::string& name);
std::string confirmGroupDeleteText(const std::string& name);

// The row selected after a single item was removed from row `removed`, with rowsLeft rows
// remaining: the row that took its place; after the last row the new last row for a user
// and the first row for a group; none in an empty list.
std::optional<std::size_t> selectionAfterRemoval(std::size_t removed, std::size_t rowsLeft, ItemKind kind);

// A write the settings store did not take: where the store is, that nothing stored was
// lost, and what to do about a failure of that kind.
std::string storeFailedText(const std::string& storePath, StoreFailure failure = StoreFailure::Other);

}  // namespace quorvel::bookdialog
