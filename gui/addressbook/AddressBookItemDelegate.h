#pragma once
// Draws an Address Book list row's first cell as state mark, icon and name, and hands a
// finished in-place rename to the dialog instead of writing it into the list: the dialog
// decides whether the new name is taken.
#include <QIcon>
#include <QStyledItemDelegate>

namespace quorvel {

class AddressBookItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kMarkSize = 16;
    static constexpr int kMarkGap = 3;

    explicit AddressBookItemDelegate(QObject* parent = nullptr);

    // Where the state mark sits in a first cell.
    static QRect markRect(const QRect& cell);
    // The mark shown for an active or inactive item.
    QIcon markIcon(bool active) const { return active ? m_active : m_inactive; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    // Emits renameCommitted; the list keeps its text until the dialog accepts the name.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

signals:
    // The user ended an in-place edit with Enter or by leaving it (not with Esc).
    void renameCommitted(const QModelIndex& index, const QString& text);

private:
    static QStyleOptionViewItem besideMark(const QStyleOptionViewItem& option);

    QIcon m_active;
    QIcon m_inactive;
};

}  // namespace quorvel
