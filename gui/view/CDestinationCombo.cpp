#include "gui/view/CDestinationCombo.h"

#include <algorithm>
#include <utility>

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include "core/net/AddressList.h"
#include "gui/desktop/QtUiPort.h"
#include "gui/desktop/TextConversion.h"
#include "gui/widgets/OnlineMark.h"
#include "gui/widgets/ShortenedName.h"

namespace quorvel {

namespace {

constexpr int kValueRole = Qt::UserRole;
constexpr int kOnlineRole = Qt::UserRole + 1;
constexpr int kIconSize = 16;
constexpr int kTextLeft = 20;

// Every item 17 pixels high: the 16-pixel icon at its left top corner, the text 20 pixels
// from the left and one pixel below the top, on the highlight colour when selected.
class DestinationItemDelegate final : public QStyledItemDelegate {
public:
    explicit DestinationItemDelegate(CDestinationCombo* combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QString text = shownText(index);
        return {kTextLeft + option.fontMetrics.horizontalAdvance(text) + 4, CDestinationCombo::kItemHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->save();
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        const QIcon icon = m_combo->iconFor(index.data(kValueRole).toInt());
        icon.paint(painter, QRect(option.rect.left(), option.rect.top(), kIconSize, kIconSize));
        if (index.data(kOnlineRole).toBool()) {
            // The "online" mark: a green dot in the icon's lower right corner.
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(palette.base().color(), 1));
            painter->setBrush(widgets::onlineMarkColor());
            painter->drawEllipse(QRect(option.rect.left() + kIconSize - 7, option.rect.top() + kIconSize - 7, 7, 7));
        }
        painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        painter->setFont(option.font);
        const QRect textRect(option.rect.left() + kTextLeft, option.rect.top() + 1, option.rect.width() - kTextLeft,
                             option.rect.height() - 1);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shownText(index));
        painter->restore();
    }

    // A long name is drawn shortened (its tip holds it whole); the item's text stays whole.
    static QString shownText(const QModelIndex& index) {
        return widgets::shortenedName(index.data(Qt::DisplayRole).toString());
    }

private:
    CDestinationCombo* m_combo;
};

}  // namespace

CDestinationCombo::CDestinationCombo(QWidget* parent)
    : QComboBox(parent),
      m_userIcon(QStringLiteral(":/destinations/user.svg")),
      m_allUsersIcon(QStringLiteral(":/destinations/allusers.svg")),
      m_groupIcon(QStringLiteral(":/destinations/group.svg")) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Completion is our own (see onEditUpdate); Qt's completer would fight it.
    setCompleter(nullptr);
    setItemDelegate(new DestinationItemDelegate(this));
    installEventFilter(this);
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, &CDestinationCombo::onEditUpdate);
}

QIcon CDestinationCombo::iconFor(int value) const {
    if (value == kAllUsersValue) {
        return m_allUsersIcon;
    }
    return value >= kFirstGroupValue ? m_groupIcon : m_userIcon;
}

void CDestinationCombo::setDestinations(const std::vector<DestinationEntry>& entries) {
    clear();
    clearEditText();
    std::vector<std::pair<QString, int>> items;
    items.reserve(entries.size());
    for (const DestinationEntry& entry : entries) {
        items.emplace_back(toText(entry.text), entry.value);
    }
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    QList<QStandardItem*> rows;
    rows.reserve(qsizetype(items.size()));
    for (const auto& [text, value] : items) {
        auto* row = new QStandardItem(text);
        row->setData(value, kValueRole);
        if (widgets::shortenedName(text) != text) {
            row->setData(text, Qt::ToolTipRole);
        }
        rows.append(row);
    }
    // One insertion of all rows into the box's own model, rather than one per item, each of
    // which the box and its list would take up on their own.
    if (!rows.isEmpty()) {
        static_cast<QStandardItemModel*>(model())->invisibleRootItem()->appendRows(rows);
    }
    setCurrentIndex(-1);
    clearEditText();
}

void CDestinationCombo::updateOnlineMarks() {
    for (int i = 0; i < count(); ++i) {
        if (itemValue(i) != kUserValue) {
            continue;
        }
        const std::string host(hostPartOf(toBytes(itemText(i))));
        const bool online = m_online && m_online(host);
        if (itemData(i, kOnlineRole).toBool() == online) {
            continue;
        }
        setItemData(i, online, kOnlineRole);
        const QString whole = widgets::shortenedName(itemText(i)) != itemText(i) ? itemText(i) : QString();
        const QString tip =
            online ? (whole.isEmpty() ? QStringLiteral("online") : whole + QStringLiteral(" (online)")) : whole;
        setItemData(i, tip.isEmpty() ? QVariant() : QVariant(tip), Qt::ToolTipRole);
    }
}

bool CDestinationCombo::isMarkedOnline(int index) const { return itemData(index, kOnlineRole).toBool(); }

void CDestinationCombo::showPopup() {
    updateOnlineMarks();
    QAbstractItemView* list = view();
    QStyleOptionViewItem option;
    option.initFrom(list);
    int widest = 0;
    for (int i = 0; i < count(); ++i) {
        widest = std::max(widest, itemDelegate()->sizeHint(option, model()->index(i, modelColumn())).width());
    }
    widest += 2 * list->frameWidth();
    if (count() > maxVisibleItems()) {
        widest += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    }
    // Never wider than the screen the box is on.
    if (const QScreen* shown = screen()) {
        widest = std::min(widest, shown->availableGeometry().width());
    }
    list->setMinimumWidth(widest > width() ? widest : 0);
    QComboBox::showPopup();
    // Esc closes the open list and nothing else: the key must not go on to the window's
    // shortcuts (there, Esc hides the whole window).
    if (QWidget* popup = list->window(); popup != window() && !m_watchedPopup) {
        m_watchedPopup = popup;
        popup->installEventFilter(this);
        list->installEventFilter(this);
    }
}

int CDestinationCombo::itemValue(int index) const {
    if (index < 0 || index >= count()) {
        return -1;
    }
    return itemData(index, kValueRole).toInt();
}

int CDestinationCombo::findPrefix(const QString& prefix) const {
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).startsWith(prefix, Qt::CaseInsensitive)) {
            return i;
        }
    }
    return -1;
}

bool CDestinationCombo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        view()->isVisible()) {
        event->accept();
        hidePopup();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        m_bAutoComplete = key != Qt::Key_Backspace && key != Qt::Key_Delete;
    }
    return QComboBox::eventFilter(watched, event);
}

void CDestinationCombo::onEditUpdate(const QString& text) {
    if (!m_bAutoComplete || text.isEmpty()) {
        return;
    }
    const int index = findPrefix(text);
    if (index < 0) {
        return;
    }
    // Selecting an item that is already current leaves the edit text alone: set it too.
    setCurrentIndex(index);
    const QString completed = itemText(index);
    setEditText(completed);
    lineEdit()->setSelection(int(text.size()), int(completed.size() - text.size()));
}

}  // namespace quorvel
