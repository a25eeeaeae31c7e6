// The Address Book dialog's edits: state marks, new groups, in-place renames, removal,
// and the users the "Add or modify user" dialog adds or changes. The store is written
// first; the list follows only what the store took.
#include <QComboBox>
#include <QLineEdit>

#include "core/addressbook/BookDialogRules.h"
#include "core/platform/AsciiCase.h"
#include "gui/addressbook/AddressBookDialog.h"
#include "gui/addressbook/AddressBookList.h"
#include "gui/addressbook/UserEditDialog.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/TextConversion.h"

namespace quorvel {
namespace {

// Shows a Yes/No question and returns the button chosen. Removal passes a different default per
// case: No for several items and for a group, Yes for a single user.
AppMessageBox::Answer ask(QWidget* parent, const std::string& text, const char* caption,
                          AppMessageBox::Answer defaultAnswer) {
    return AppMessageBox::show(parent, toText(text), QString::fromLatin1(caption), AppMessageBox::Icon::Question,
                               AppMessageBox::Buttons::YesNo, defaultAnswer);
}

}  // namespace

// Puts the store's path together with ProfileStore::lastFailure() in the message. Each caller
// invokes it right after a store call has returned false.
void AddressBookDialog::reportStoreFailure() {
    AppMessageBox::show(this,
                        toText(bookdialog::storeFailedText(m_profile.store().path(), ProfileStore::lastFailure())),
                        QString::fromLatin1(bookdialog::kStoreFailedTitle), AppMessageBox::Icon::Critical);
}

// A mark click on one of several selected rows toggles every selected row. Otherwise only the
// clicked row is toggled. Example: with A, B and C selected, a click on B's mark flips all three,
// and a click on D's mark flips only D.
void AddressBookDialog::toggleFromMark(QTreeWidgetItem* item) {
    const QList<QTreeWidgetItem*> selected = m_list->selectedRows();
    toggleItems(selected.size() > 1 && selected.contains(item) ? selected : QList<QTreeWidgetItem*>{item});
}

// Flips each item's state. The store is written first, and the list mark changes only once the
// store accepted. The loop stops at the first refusal, so earlier items keep their new state and
// later ones keep the old.
void AddressBookDialog::toggleItems(const QList<QTreeWidgetItem*>& items) {
    for (QTreeWidgetItem* item : items) {
        const bool active = !AddressBookList::isActive(item);
        const std::string name = toBytes(AddressBookList::nameOf(item));
        // Groups are written by name alone; users also by the level shown and their host.
        const bool written =
            AddressBookList::kindOf(item) == ItemKind::Group
                ? m_book.SetGroupActive(name, active)
                : m_book.SetUserActive(toBytes(m_level), name, toBytes(AddressBookList::hostOf(item)), active);
        if (!written) {
            reportStoreFailure();
            return;
        }
        AddressBookList::setActive(item, active);
    }
}

// Does nothing unless the root level is shown. The names of all listed rows, users and groups
// alike, go to nextNewGroupName. When it returns no name, nothing is created.
void AddressBookDialog::addNewGroup() {
    if (!isRootLevel())
        return;
    std::vector<std::string> names;
    for (const QTreeWidgetItem* item : m_list->rows())
        names.push_back(toBytes(AddressBookList::nameOf(item)));
    const std::optional<std::string> name = nextNewGroupName(names);
    if (!name)
        return;
    if (!m_book.CreateGroup(*name)) {
        reportStoreFailure();
        return;
    }
    // The new group goes in as row 0, the top of the list, and is marked active. It also joins the
    // group combo, and the group count is raised before updateCaption runs.
    QTreeWidgetItem* item = m_list->addRow(ItemKind::Group, toText(*name), QString(), true, 0);
    m_groupCombo->addItem(toText(*name));
    ++m_groupCount;
    updateCaption();
    // The user names the new group at once.
    m_list->setFocus();
    // selectOnly makes it the only selected row and the current one, so editItem opens the editor
    // on that row's name.
    m_list->selectOnly(item);
    m_list->editItem(item, 0);
}

// Brings the in-place editor back after a refused or failed rename. Focus, sole selection and
// editItem come first, so that currentIndex() points at the edited cell when its widget is looked
// up. If that widget is no QLineEdit, the editor keeps the stored name.
void AddressBookDialog::reopenEditor(QTreeWidgetItem* item, const QString& text) {
    m_list->setFocus();
    m_list->selectOnly(item);
    m_list->editItem(item, 0);
    // The editor opens on the stored name; it shows what the user typed instead.
    if (auto* editor = qobject_cast<QLineEdit*>(m_list->indexWidget(m_list->currentIndex()))) {
        editor->setText(text);
        editor->selectAll();
    }
}

// Runs when the delegate reports a finished rename, while the row still shows the old name. An
// unchanged text does nothing. Only rows of the same kind are passed to checkRename as names
// already taken.
void AddressBookDialog::finishRename(QTreeWidgetItem* item, const QString& text) {
    if (!item)
        return;
    const QString old = AddressBookList::nameOf(item);
    if (text == old)
        return;
    const ItemKind kind = AddressBookList::kindOf(item);
    std::vector<std::string> others;
    for (const QTreeWidgetItem* row : m_list->rows())
        if (row != item && AddressBookList::kindOf(row) == kind)
            others.push_back(toBytes(AddressBookList::nameOf(row)));
    const NameCheck check = checkRename(kind, toBytes(text), others);
    if (check == NameCheck::Empty)
        return;  // the old name stays
    // Any other refusal shows its reason and reopens the editor on the typed text, so the user can
    // correct it.
    if (check != NameCheck::Valid) {
        AppMessageBox::show(this, toText(bookdialog::refusalText(kind, check)),
                            QString::fromLatin1(bookdialog::kErrorRenamingItem), AppMessageBox::Icon::Critical);
        reopenEditor(item, text);
        return;
    }

    // A user is renamed within the level shown, with its host and current state; a group by name
    // alone.
    const bool renamed = kind == ItemKind::User ? m_book.RenameUser(toBytes(m_level), toBytes(old), toBytes(text),
                                                                    toBytes(AddressBookList::hostOf(item)),
                                                                    AddressBookList::isActive(item))
                                                : m_book.RenameGroup(toBytes(old), toBytes(text));
    if (!renamed) {
        reportStoreFailure();
        reopenEditor(item, text);
        return;
    }
    // The row shows the new name only after the store took it.
    item->setText(0, text);
    if (kind == ItemKind::Group) {
        // The combo entry is found by the old name. Only an index above 0 is renamed.
        const int index = comboIndexOf(old);
        if (index > 0)
            m_groupCombo->setItemText(index, text);
    }
}

// Asks the store whether the row's item is still there. Users are found through findUser in the
// level shown. Groups are found by comparing each stored group name with ASCII case ignored, so
// "Team" matches a stored "TEAM".
bool AddressBookDialog::stillStored(QTreeWidgetItem* item) const {
    const std::string name = toBytes(AddressBookList::nameOf(item));
    if (AddressBookList::kindOf(item) == ItemKind::User)
        return m_book.findUser(toBytes(m_level), name).has_value();
    for (const GroupEntry& group : m_book.ListGroups())
        if (sameIgnoringAsciiCase(group.name, name))
            return true;
    return false;
}

// With more than one row, a single question (default No) covers them all. After that,
// removeQuestion decides for each row, from its kind and the count, whether it gets a question of
// its own.
void AddressBookDialog::removeSelected() {
    const QList<QTreeWidgetItem*> selected = m_list->selectedRows();
    if (selected.isEmpty())
        return;
    const auto count = static_cast<std::size_t>(selected.size());
    if (count > 1 && ask(this, bookdialog::confirmMultipleDeleteText(count), bookdialog::kConfirmMultipleDeleteTitle,
                         AppMessageBox::Answer::No) != AppMessageBox::Answer::Yes)
        return;

    // These remember the last row actually removed, so that a single removal can move the
    // selection to a neighbour.
    int removed = 0;
    int lastRow = -1;
    ItemKind lastKind = ItemKind::User;
    for (QTreeWidgetItem* item : selected) {
        const ItemKind kind = AddressBookList::kindOf(item);
        const QString name = AddressBookList::nameOf(item);
        // Declining an item's own question skips just that item; the loop goes on with the next.
        switch (bookdialog::removeQuestion(kind, count)) {
        case bookdialog::RemoveQuestion::User:
            if (ask(this, bookdialog::confirmUserDeleteText(toBytes(name)), bookdialog::kConfirmUserDeleteTitle,
                    AppMessageBox::Answer::Yes) != AppMessageBox::Answer::Yes)
                continue;
            break;
        case bookdialog::RemoveQuestion::Group:
            if (ask(this, bookdialog::confirmGroupDeleteText(toBytes(name)), bookdialog::kConfirmGroupDeleteTitle,
                    AppMessageBox::Answer::No) != AppMessageBox::Answer::Yes)
                continue;
            break;
        case bookdialog::RemoveQuestion::None:
            break;
        }
        const bool deleted = kind == ItemKind::User
                                 ? m_book.DeleteUser(toBytes(m_level), toBytes(name), AddressBookList::isActive(item))
                                 : m_book.DeleteGroup(toBytes(name));
        // An item that another window removed meanwhile goes from the list all the same.
        if (!deleted && stillStored(item)) {
            // A refusal for an item still in the store stops the loop. That row and all later
            // selected rows stay.
            reportStoreFailure();
            break;
        }
        // The row index is read before delete, because deleting the item also takes it out of the
        // list.
        lastRow = m_list->indexOfTopLevelItem(item);
        lastKind = kind;
        ++removed;
        delete item;
        if (kind == ItemKind::User) {
            --m_userCount;
        } else {
            --m_groupCount;
            // The combo entry is found by name; only an index above 0 is removed.
            const int index = comboIndexOf(name);
            if (index > 0)
                m_groupCombo->removeItem(index);
        }
    }
    updateCaption();
    // Only a lone removal moves the selection. lastRow now indexes the row that followed the
    // removed one. selectionAfterRemoval picks from that index, the new row count and the kind,
    // and a null result clears the selection. Example: removing row 3 of 5 calls it with 3 and 4.
    if (removed == 1) {
        const std::optional<std::size_t> row = bookdialog::selectionAfterRemoval(
            static_cast<std::size_t>(lastRow), static_cast<std::size_t>(m_list->topLevelItemCount()), lastKind);
        m_list->selectOnly(row ? m_list->topLevelItem(static_cast<int>(*row)) : nullptr);
    }
    updateButtons();
}

// A group row opens that group. A user row, or null from addNewUser, opens the user dialog. Both
// callbacks come back into this dialog, so the store and the list change while that dialog is
// still open. The modify callback keeps the row it was opened on.
void AddressBookDialog::open(QTreeWidgetItem* item) {
    if (item && AddressBookList::kindOf(item) == ItemKind::Group) {
        enterGroup(AddressBookList::nameOf(item));
        return;
    }
    UserEditDialog dialog(
        levelNames(), m_level,
        [this](const QString& g, const QString& n, const QString& h) { return addUser(g, n, h); },
        [this, item](const QString& g, const QString& n, const QString& h) { return modifyUser(item, g, n, h); }, this);
    // Only an existing user fills the fields, and setUser also enables Modify.
    if (item)
        dialog.setUser(AddressBookList::nameOf(item), AddressBookList::hostOf(item));
    AppMessageBox::execDialog(dialog);
}

void AddressBookDialog::addNewUser() { open(nullptr); }

// Writes the user, active, into the chosen group before anything else. The list changes only if
// that group is the level shown. A listed user of the same name (ASCII case ignored) takes the
// typed spelling, the host and the active mark. Only when there is none is a row added and the
// user count raised. Returns false only when the store refuses.
bool AddressBookDialog::addUser(const QString& group, const QString& name, const QString& host) {
    if (!m_book.WriteUser(toBytes(group), toBytes(name), toBytes(host), true)) {
        reportStoreFailure();
        return false;
    }
    if (!isShown(group))
        return true;
    if (QTreeWidgetItem* listed = m_list->findRow(ItemKind::User, name)) {
        listed->setText(0, name);
        listed->setText(1, host);
        AddressBookList::setActive(listed, true);
        return true;
    }
    m_list->addRow(ItemKind::User, name, host, true);
    ++m_userCount;
    updateCaption();
    return true;
}

bool AddressBookDialog::modifyUser(QTreeWidgetItem* item, const QString& group, const QString& name,
                                   const QString& host) {
    // Returns false without touching the store when the row is no longer in the list.
    if (!item || m_list->indexOfTopLevelItem(item) < 0)
        return false;
    const bool active = AddressBookList::isActive(item);
    // Passes the old level, the old name and the row's current state, then the new group, name and
    // host.
    if (!m_book.moveUser(toBytes(m_level), toBytes(AddressBookList::nameOf(item)), active, toBytes(group),
                         toBytes(name), toBytes(host))) {
        reportStoreFailure();
        return false;
    }
    // `other` is a different row that already holds the new name at the level shown.
    QTreeWidgetItem* other = isShown(group) ? m_list->findRow(ItemKind::User, name, item) : nullptr;
    // A user staying at this level with no clash is just updated in place.
    if (isShown(group) && !other) {
        item->setText(0, name);
        item->setText(1, host);
        return true;
    }
    // The user left this level, or took the place of the user of its new name here.
    if (other) {
        other->setText(0, name);
        other->setText(1, host);
        AddressBookList::setActive(other, active);
    }
    // The edited row goes in both remaining cases. When another row had the name, that row takes
    // the new spelling, the host and the moved user's state, so the user count drops by one.
    delete item;
    --m_userCount;
    updateCaption();
    updateButtons();
    return true;
}

}  // namespace quorvel
