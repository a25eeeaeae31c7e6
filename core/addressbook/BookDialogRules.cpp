/*
 * Turns counts, names and check results into the Address Book dialogs' caption, confirmation
 * questions and refusal texts. It also picks which removal question to ask and which row to select
 * afterwards; each function depends only on its arguments and the store's constants.
 */
#include "core/addressbook/BookDialogRules.h"

#include "core/addressbook/AddressBookStore.h"
#include "core/platform/ProgramStore.h"

namespace quorvel::bookdialog {

std::string caption(bool rootLevel, std::size_t groups, std::size_t users) {
    // Groups show only at the root level and only when there are some: (true, 0, 5) and (false, 2,
    // 5) both give "Address Book [5 Users]".
    if (rootLevel && groups > 0)
        return "Address Book [" + std::to_string(groups) + " Groups, " + std::to_string(users) + " Users]";
    return "Address Book [" + std::to_string(users) + " Users]";
}

std::string refusalText(ItemKind kind, NameCheck check) {
    switch (check) {
    case NameCheck::ForbiddenCharacter:
        return std::string("Item cannot contain any of the following characters\r\n\t\t\"") +
               AddressBookStore::kForbiddenCharacters + "\"";
    case NameCheck::TooLong:
        // The limit follows the kind, a user's name being one byte shorter than a group's.
        return "Item name is too long: it can have at most " + std::to_string(maxNameLength(kind)) +
               " bytes (a letter outside the English alphabet takes two or more).";
    case NameCheck::Taken:
        return kNameTaken;
    case NameCheck::Valid:
    case NameCheck::Empty:
        break;
    }
    // Valid, Empty and any value without a case of its own end here with an empty text.
    return {};
}

std::string refusalText(HostCheck check) {
    switch (check) {
    case HostCheck::InvalidCharacter:
        return AddressBookStore::kInvalidHostText;
    case HostCheck::TooLong:
        return "A host can have at most " + std::to_string(AddressBookStore::kMaxNameLength) + " bytes.";
    case HostCheck::Valid:
        break;
    }
    return {};
}

// An empty host counts too; only blanks are skipped, so a tab is taken as a host.
bool asksAboutEmptyHost(std::string_view host) { return host.find_first_not_of(' ') == std::string_view::npos; }

RemoveQuestion removeQuestion(ItemKind kind, std::size_t selectedCount) {
    if (kind == ItemKind::Group)
        return RemoveQuestion::Group;
    return selectedCount == 1 ? RemoveQuestion::User : RemoveQuestion::None;
}

std::string confirmMultipleDeleteText(std::size_t count) {
    return "Are you sure you want to delete these " + std::to_string(count) + " items?";
}

std::string confirmUserDeleteText(const std::string& name) {
    return "Are you sure you want to delete \"" + name + "\"?";
}

std::string confirmGroupDeleteText(const std::string& name) {
    return "Are you sure you want to remove the user group \"" + name + "\" and all its content?";
}

std::optional<std::size_t> selectionAfterRemoval(std::size_t removed, std::size_t rowsLeft, ItemKind kind) {
    if (rowsLeft == 0)
        return std::nullopt;
    if (removed < rowsLeft)
        return removed;
    // Reached only when the removed row was the last: removing row 3 of four leaves rowsLeft 3, so
    // a user selects row 2 and a group row 0.
    return kind == ItemKind::User ? rowsLeft - 1 : 0;
}

std::string storeFailedText(const std::string& storePath, StoreFailure failure) {
    if (failure == StoreFailure::Locked)
        return "The address book could not be changed. Nothing stored before was lost.\r\n\r\n" +
               storeWriteFailureText(storePath, failure);
    return "The address book could not be changed: the settings store\r\n" + storePath +
           "\r\ndid not take the change. Nothing stored before was lost.\r\n\r\n"
           "Check that the file and its folder belong to you and that the disk is not full.";
}

}  // namespace quorvel::bookdialog
