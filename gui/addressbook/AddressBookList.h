#pragma once
// The Address Book dialog's list: one row per user or group of the level shown, name and
// host in two columns, each row with its state mark (active or inactive) and its icon.
// Groups stay above users; a click on a column header sorts by it (again: the other
// way). Mouse and keys become requests that the dialog carries out:
//
//   click on a state mark      stateMarkClicked      Delete        Remove
//   double-click, Enter        openRequested         Insert        AddUser
//   Space (without Ctrl)       ToggleSelected        Ctrl+Insert   AddGroup
//   Backspace                  UpOneLevel            F5            Refresh
//
// F2, or a click on the name of a selected row, starts an in-place rename; the delegate
// reports how it ended.
#include <functional>
#include <string>

#include <QIcon>
#include <QTreeWidget>

#include "core/addressbook/ItemNames.h"

namespace quorvel {

class AddressBookItemDelegate;

class AddressBookList : public QTreeWidget {
    Q_OBJECT
public:
    // Item data: the kind (1 a group, 0 a user) and the state mark of each row.
    static constexpr int kKindRole = Qt::UserRole;
    static constexpr int kActiveRole = Qt::UserRole + 1;
    static constexpr int kOnlineRole = Qt::UserRole + 2;  // of the host column

    enum class Request { ToggleSelected, Remove, AddUser, AddGroup, UpOneLevel, Refresh };

    explicit AddressBookList(QWidget* parent = nullptr);

    AddressBookItemDelegate* rowDelegate() const { return m_delegate; }

    // Tells whether a user's host answered discovery lately; rows added from then on carry
    // the "online" mark (a green dot before the host, "online" in its tip).
    void setPresence(std::function<bool(const std::string& host)> online) { m_online = std::move(online); }
    static bool isOnline(const QTreeWidgetItem* item) { return item->data(1, kOnlineRole).toBool(); }

    // A new row at `row` (-1: at the end).
    QTreeWidgetItem* addRow(ItemKind kind, const QString& name, const QString& host, bool active, int row = -1);
    static ItemKind kindOf(const QTreeWidgetItem* item);
    static bool isActive(const QTreeWidgetItem* item);
    static void setActive(QTreeWidgetItem* item, bool active);
    static QString nameOf(const QTreeWidgetItem* item) { return item->text(0); }
    static QString hostOf(const QTreeWidgetItem* item) { return item->text(1); }

    // The rows in list order.
    QList<QTreeWidgetItem*> rows() const;
    QList<QTreeWidgetItem*> selectedRows() const;
    // The row of that kind and name (ASCII letters in any case, as the store compares names)
    // other than `except`; null if none.
    QTreeWidgetItem* findRow(ItemKind kind, const QString& name, const QTreeWidgetItem* except = nullptr) const;
    // Makes the row the only selected one and the current one; null clears the selection.
    void selectOnly(QTreeWidgetItem* item);
    // The row Enter acts on: the current row when selected, else the first selected one.
    QTreeWidgetItem* rowToOpen() const;

    int sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_sortAscending; }
    // Sorts by column 0 (name) or 1 (host); selection and current row stay.
    void sortBy(int column, bool ascending);

    // Whether the point of the viewport is on a row's state mark; that row or null.
    QTreeWidgetItem* markAt(const QPoint& point) const;

signals:
    void stateMarkClicked(QTreeWidgetItem* item);
    // Double-click or Enter: on a row, or (null) on empty space or with nothing selected.
    void openRequested(QTreeWidgetItem* item);
    void requested(AddressBookList::Request request);
    void sortChanged();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void onHeaderClicked(int column);

    AddressBookItemDelegate* m_delegate;
    QIcon m_userIcon;
    QIcon m_groupIcon;
    QIcon m_onlineIcon;
    std::function<bool(const std::string& host)> m_online;
    int m_sortColumn = 0;
    bool m_sortAscending = true;
    QTreeWidgetItem* m_markPressed = nullptr;  // the row whose mark the left button went down on
};

}  // namespace quorvel
