#pragma once
// The Address Book: one level of the address book at a time, the root level with its
// groups or the users of one group, edited in place. Every change is written to the
// store at once; there is nothing to confirm on closing. "&Close" ends the dialog with
// OK, Esc with Cancel. A write the store does not take is reported in a box and the
// list stays as the store is, with the user's input kept where there is one.
//
// Column widths and the sort are restored from the profile and written back when the
// dialog goes.
#include <functional>
#include <string>

#include <QDialog>

#include "core/addressbook/AddressBookStore.h"

class QComboBox;
class QTreeWidgetItem;

namespace quorvel {

class CQCoolButton;
class AddressBookList;
class Profile;

class AddressBookDialog : public QDialog {
    Q_OBJECT
public:
    static const QString kTitle;
    static const QString kRootLevel;

    // online, when given, tells which users' hosts answered discovery lately: they carry
    // the "online" mark.
    explicit AddressBookDialog(Profile& profile, QWidget* parent = nullptr,
                               std::function<bool(const std::string& host)> online = {});
    ~AddressBookDialog() override;

    AddressBookList* list() const { return m_list; }
    // The level shown: a group's name, or "Outside Any Group" for the root level.
    QString level() const { return m_level; }
    bool isRootLevel() const;

    // The level names the group combo offers: "Outside Any Group" first, then the groups.
    QStringList levelNames() const;

    // What the buttons, keys and mouse do.
    void showRootLevel();
    void enterGroup(const QString& group);
    void addNewGroup();
    void addNewUser();
    void removeSelected();
    void toggleItems(const QList<QTreeWidgetItem*>& items);
    // A state mark was clicked: that row, or all selected rows when it is one of several.
    void toggleFromMark(QTreeWidgetItem* item);
    void open(QTreeWidgetItem* item);

    // The "Add or modify user" dialog's work: false (after a box) when the store did not
    // take the change.
    bool addUser(const QString& group, const QString& name, const QString& host);
    bool modifyUser(QTreeWidgetItem* item, const QString& group, const QString& name, const QString& host);

private:
    void buildControls();
    void restoreViewState();
    void saveViewState();
    void fillCombo(const std::vector<GroupEntry>& groups);
    void listLevel(const std::vector<UserEntry>& users, const std::vector<GroupEntry>& groups);
    void updateCaption();
    void updateButtons();
    bool isShown(const QString& group) const;
    // The combo entry of a group, named as the store compares names; -1 if none.
    int comboIndexOf(const QString& group) const;
    void finishRename(QTreeWidgetItem* item, const QString& text);
    void reopenEditor(QTreeWidgetItem* item, const QString& text);
    bool stillStored(QTreeWidgetItem* item) const;
    void reportStoreFailure();

    Profile& m_profile;
    AddressBookStore m_book;
    QString m_level;
    std::size_t m_groupCount = 0;
    std::size_t m_userCount = 0;

    QComboBox* m_groupCombo = nullptr;
    CQCoolButton* m_upButton = nullptr;
    CQCoolButton* m_addUserButton = nullptr;
    CQCoolButton* m_addGroupButton = nullptr;
    CQCoolButton* m_removeButton = nullptr;
    CQCoolButton* m_closeButton = nullptr;
    AddressBookList* m_list = nullptr;
};

}  // namespace quorvel
