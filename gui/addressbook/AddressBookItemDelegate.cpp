/*
 * Paints each row's first cell as a state mark from the resource icons, followed by the style's
 * own icon and name, and widens that column's size hint to make room. It moves the rename editor
 * to sit beside the mark. A finished edit is never written to the model: setModelData only emits
 * renameCommitted with the editor's text, and the dialog then accepts or refuses it.
 */
#include "gui/addressbook/AddressBookItemDelegate.h"

#include <algorithm>

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

#include "gui/addressbook/AddressBookList.h"

namespace quorvel {

AddressBookItemDelegate::AddressBookItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent),
      m_active(QStringLiteral(":/addressbook/active.svg")),
      m_inactive(QStringLiteral(":/addressbook/inactive.svg")) {}

QRect AddressBookItemDelegate::markRect(const QRect& cell) {
    // The mark sits 2 pixels from the cell's left edge and is centred vertically. Example: a
    // 24-pixel-high cell starting at y 100 puts the mark's top at 104.
    return {cell.left() + 2, cell.top() + (cell.height() - kMarkSize) / 2, kMarkSize, kMarkSize};
}

QStyleOptionViewItem AddressBookItemDelegate::besideMark(const QStyleOptionViewItem& option) {
    QStyleOptionViewItem shifted(option);
    // The rest of the cell starts just right of the mark plus the gap. Example: for a cell at x 0
    // the mark spans 2 to 17, so the rest starts at 21.
    shifted.rect.setLeft(markRect(option.rect).right() + 1 + kMarkGap);
    return shifted;
}

void AddressBookItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    if (index.column() != 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The selection covers the mark too; icon, name and focus frame follow beside it.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
    // The mark's state comes from kActiveRole, the role the list sets through setActive.
    const bool active = index.data(AddressBookList::kActiveRole).toBool();
    markIcon(active).paint(painter, markRect(cell.rect));
    const QStyleOptionViewItem rest = besideMark(cell);
    // The item is drawn in the shifted rectangle, so its icon, text and focus frame come after the
    // mark.
    style->drawControl(QStyle::CE_ItemViewItem, &rest, painter, widget);
}

QSize AddressBookItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.column() == 0)
        size = QSize(size.width() + kMarkSize + 2 + kMarkGap, std::max(size.height(), kMarkSize + 2));
    return size;
}

QWidget* AddressBookItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setObjectName(QStringLiteral("renameEditor"));
    return editor;
}

void AddressBookItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                   const QModelIndex& index) const {
    // Only editors in the first column are shifted past the mark.
    QStyledItemDelegate::updateEditorGeometry(editor, index.column() == 0 ? besideMark(option) : option, index);
}

// The model is left untouched. The const_cast lets this const override emit the signal. An editor
// that is not a QLineEdit commits nothing.
void AddressBookItemDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        emit const_cast<AddressBookItemDelegate*>(this)->renameCommitted(index, line->text());
}

}  // namespace quorvel
