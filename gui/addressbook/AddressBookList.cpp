/*
 * Shows the dialog's rows in a flat two-column QTreeWidget. Each row keeps its kind and state in
 * item data roles, which the delegate and the dialog read. Presses on a state mark are handled
 * apart from selection. Keys and double clicks become signals that the dialog carries out. Sorting
 * reorders the existing items through sortedRows and keeps the selection and the current row.
 */
#include "gui/addressbook/AddressBookList.h"

#include <vector>

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "core/addressbook/AddressBookSort.h"
#include "core/platform/AsciiCase.h"
#include "gui/addressbook/AddressBookItemDelegate.h"
#include "gui/desktop/TextConversion.h"
#include "gui/widgets/OnlineMark.h"

namespace quorvel {
namespace {

// The "online" mark: a small green dot.
QIcon onlineMark() {
    // The 16-pixel pixmap matches the list's icon size; the 8-pixel dot at offset 4 sits in its
    // centre.
    QPixmap dot(16, 16);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(widgets::onlineMarkColor());
    painter.drawEllipse(QRect(4, 4, 8, 8));
    return QIcon(dot);
}

}  // namespace

AddressBookList::AddressBookList(QWidget* parent)
    : QTreeWidget(parent),
      m_delegate(new AddressBookItemDelegate(this)),
      m_userIcon(QStringLiteral(":/destinations/user.svg")),
      m_groupIcon(QStringLiteral(":/destinations/group.svg")),
      m_onlineIcon(onlineMark()) {
    setItemDelegate(m_delegate);
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("User"), QStringLiteral("Host")});
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Double click is left out of the edit triggers, because a double click opens the row instead.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setIconSize(QSize(AddressBookItemDelegate::kMarkSize, AddressBookItemDelegate::kMarkSize));
    // Hot tracking: the row under the mouse is highlighted where the style does so.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);

    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(m_sortColumn, Qt::AscendingOrder);
    connect(header(), &QHeaderView::sectionClicked, this, &AddressBookList::onHeaderClicked);
}

QTreeWidgetItem* AddressBookList::addRow(ItemKind kind, const QString& name, const QString& host, bool active,
                                         int row) {
    auto* item = new QTreeWidgetItem({name, host});
    // A group is stored as 1 and a user as 0 in kKindRole.
    item->setData(0, kKindRole, kind == ItemKind::Group ? 1 : 0);
    item->setIcon(0, kind == ItemKind::Group ? m_groupIcon : m_userIcon);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    setActive(item, active);
    // The online mark is set only for users with a non-empty host, and only when setPresence has
    // given a callback. It is decided once, when the row is added.
    if (kind == ItemKind::User && m_online && !host.isEmpty() && m_online(toBytes(host))) {
        item->setData(1, kOnlineRole, true);
        item->setIcon(1, m_onlineIcon);
        item->setToolTip(1, QStringLiteral("online"));
    }
    // A row outside 0 to count is appended. Example: in a 5-row list, -1 or 7 both go last.
    if (row < 0 || row > topLevelItemCount())
        addTopLevelItem(item);
    else
        insertTopLevelItem(row, item);
    return item;
}

ItemKind AddressBookList::kindOf(const QTreeWidgetItem* item) {
    // Any value other than 1 reads as a user, including a missing one, since toInt then gives 0.
    return item->data(0, kKindRole).toInt() == 1 ? ItemKind::Group : ItemKind::User;
}

bool AddressBookList::isActive(const QTreeWidgetItem* item) { return item->data(0, kActiveRole).toBool(); }

void AddressBookList::setActive(QTreeWidgetItem* item, bool active) { item->setData(0, kActiveRole, active); }

QList<QTreeWidgetItem*> AddressBookList::rows() const {
    QList<QTreeWidgetItem*> all;
    for (int i = 0; i < topLevelItemCount(); ++i)
        all.append(topLevelItem(i));
    return all;
}

QList<QTreeWidgetItem*> AddressBookList::selectedRows() const {
    // Rows come in list order, not in the order they were selected.
    QList<QTreeWidgetItem*> selected;
    for (QTreeWidgetItem* item : rows())
        if (item->isSelected())
            selected.append(item);
    return selected;
}

QTreeWidgetItem* AddressBookList::findRow(ItemKind kind, const QString& name, const QTreeWidgetItem* except) const {
    // Names are compared as bytes with ASCII case ignored, so "Ann" finds "ANN". The first match
    // in list order is returned.
    for (QTreeWidgetItem* item : rows())
        if (item != except && kindOf(item) == kind && sameIgnoringAsciiCase(toBytes(nameOf(item)), toBytes(name)))
            return item;
    return nullptr;
}

void AddressBookList::selectOnly(QTreeWidgetItem* item) {
    clearSelection();
    if (!item)
        return;
    setCurrentItem(item);
    item->setSelected(true);
    scrollToItem(item);
}

QTreeWidgetItem* AddressBookList::rowToOpen() const {
    if (currentItem() && currentItem()->isSelected())
        return currentItem();
    const QList<QTreeWidgetItem*> selected = selectedRows();
    return selected.isEmpty() ? nullptr : selected.first();
}

void AddressBookList::sortBy(int column, bool ascending) {
    // Any column other than 1 sorts by name.
    m_sortColumn = column == 1 ? 1 : 0;
    m_sortAscending = ascending;
    header()->setSortIndicator(m_sortColumn, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);

    const QList<QTreeWidgetItem*> before = rows();
    std::vector<ListRow> keys;
    keys.reserve(static_cast<std::size_t>(before.size()));
    for (const QTreeWidgetItem* item : before)
        keys.push_back({kindOf(item) == ItemKind::Group, toBytes(nameOf(item)), toBytes(hostOf(item))});
    const QList<QTreeWidgetItem*> selected = selectedRows();
    QTreeWidgetItem* current = currentItem();

    // takeChildren detaches the items without deleting them, and they go back in sorted order. The
    // selection and current row were captured beforehand and are restored afterwards.
    invisibleRootItem()->takeChildren();
    QList<QTreeWidgetItem*> sorted;
    for (const std::size_t i : sortedRows(keys, m_sortColumn, m_sortAscending))
        sorted.append(before[static_cast<qsizetype>(i)]);
    addTopLevelItems(sorted);

    if (current)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
}

void AddressBookList::onHeaderClicked(int column) {
    // Clicking the sorted column reverses its order; another column starts ascending.
    sortBy(column, column == m_sortColumn ? !m_sortAscending : true);
    emit sortChanged();
}

// Returns a row only when the point is inside the mark rectangle of its first cell. A point on the
// name text, or in the host column, gives null.
QTreeWidgetItem* AddressBookList::markAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid() || index.column() != 0)
        return nullptr;
    return AddressBookItemDelegate::markRect(visualRect(index)).contains(point) ? itemFromIndex(index) : nullptr;
}

bool AddressBookList::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Only names are edited in place: F2 on a row edits its name, a click on a host does not.
    if (index.isValid() && index.column() != 0) {
        // Returning false opens no editor.
        if (trigger == SelectedClicked)
            return false;
        if (trigger == EditKeyPressed)
            return QTreeWidget::edit(index.siblingAtColumn(0), trigger, event);
    }
    return QTreeWidget::edit(index, trigger, event);
}

void AddressBookList::keyPressEvent(QKeyEvent* event) {
    // Keys the in-place editor passes on (Enter among them) are no commands.
    if (state() == EditingState) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit openRequested(rowToOpen());
        return;
    case Qt::Key_Space:
        // Ctrl+Space falls through to the default handling.
        if (ctrl)
            break;
        emit requested(Request::ToggleSelected);
        return;
    case Qt::Key_Delete:
        emit requested(Request::Remove);
        return;
    case Qt::Key_Insert:
        emit requested(ctrl ? Request::AddGroup : Request::AddUser);
        return;
    case Qt::Key_Backspace:
        emit requested(Request::UpOneLevel);
        return;
    case Qt::Key_F5:
        emit requested(Request::Refresh);
        return;
    case Qt::Key_A:
        // Only Ctrl+A selects all rows; plain A goes to the default handling.
        if (!ctrl)
            break;
        selectAll();
        return;
    default:
        break;
    }
    QTreeWidget::keyPressEvent(event);
}

// A click on a state mark toggles without changing the selection, so that a mark of
// several selected rows toggles them all; the double-click of a mark is just its two clicks.
void AddressBookList::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // A press on a mark records the row and is accepted without the base handling, so the
        // selection and the current row stay as they were.
        if (QTreeWidgetItem* item = markAt(event->position().toPoint())) {
            m_markPressed = item;
            event->accept();
            return;
        }
    }
    m_markPressed = nullptr;
    QTreeWidget::mousePressEvent(event);
}

void AddressBookList::mouseReleaseEvent(QMouseEvent* event) {
    // Toggles only if the button comes up on the mark of the same row; releasing elsewhere
    // cancels. The pending row is cleared either way.
    if (m_markPressed) {
        QTreeWidgetItem* pressed = m_markPressed;
        m_markPressed = nullptr;
        if (event->button() == Qt::LeftButton && markAt(event->position().toPoint()) == pressed)
            emit stateMarkClicked(pressed);
        event->accept();
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

// A double click on a mark is stored as a press, so its release emits a second stateMarkClicked
// and the row toggles twice in all. Elsewhere the base handling runs first, then openRequested
// with the row under the pointer, or null on empty space.
void AddressBookList::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QTreeWidget::mouseDoubleClickEvent(event);
        return;
    }
    if (QTreeWidgetItem* item = markAt(event->position().toPoint())) {
        m_markPressed = item;
        event->accept();
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
    emit openRequested(itemAt(event->position().toPoint()));
}

}  // namespace quorvel
