#include "gui/widgets/IconMenuStyle.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace quorvel::widgets {

namespace {

bool isMenu(const QWidget* widget) { return qobject_cast<const QMenu*>(widget) != nullptr; }

QFont itemFont(const QStyleOptionMenuItem& item) {
    QFont font = item.font;
    if (item.menuItemType == QStyleOptionMenuItem::DefaultItem)
        font.setBold(true);
    return font;
}

}  // namespace

IconMenuStyle::IconMenuStyle() = default;

IconMenuStyle::IconMenuStyle(const QString& baseStyleName) : QProxyStyle(QStyleFactory::create(baseStyleName)) {}

void IconMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    const qsizetype tab = item ? item->text.indexOf(QLatin1Char('\t')) : -1;
    if (element != CE_MenuItem || tab < 0 || item->menuItemType == QStyleOptionMenuItem::Separator) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }

    // The base style paints the item without its shortcut; the shortcut is painted here,
    // flush with the right edge, so that the shortcuts of a menu line up on their right.
    QStyleOptionMenuItem withoutShortcut(*item);
    withoutShortcut.text = item->text.left(tab);
    QProxyStyle::drawControl(element, &withoutShortcut, painter, widget);

    const QString shortcut = item->text.mid(tab + 1);
    const bool enabled = item->state & State_Enabled;
    const bool selected = item->state & State_Selected;
    const QRect logical = item->rect.adjusted(0, 0, -kShortcutRightMargin, 0);
    const QRect area = visualRect(item->direction, item->rect, logical);
    const int flags = Qt::AlignVCenter | int(visualAlignment(item->direction, Qt::AlignRight)) | Qt::TextSingleLine |
                      Qt::TextDontClip;

    painter->save();
    painter->setFont(itemFont(*item));
    if (!enabled && !selected && proxy()->styleHint(SH_EtchDisabledText, option, widget)) {
        painter->setPen(item->palette.color(QPalette::Light));
        painter->drawText(area.translated(1, 1), flags, shortcut);
    }
    if (!enabled)
        painter->setPen(item->palette.color(QPalette::Disabled, QPalette::Text));
    else if (selected)
        painter->setPen(item->palette.color(QPalette::HighlightedText));
    else
        painter->setPen(item->palette.color(QPalette::Text));
    painter->drawText(area, flags, shortcut);
    painter->restore();
}

QSize IconMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                      const QWidget* widget) const {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type == CT_MenuItem && item && item->menuItemType == QStyleOptionMenuItem::DefaultItem) {
        // The menu measured the text in its regular font; bold needs more room.
        const QString text = item->text.left(item->text.indexOf(QLatin1Char('\t')));
        const int extra = QFontMetrics(itemFont(*item)).size(Qt::TextShowMnemonic, text).width() -
                          QFontMetrics(item->font).size(Qt::TextShowMnemonic, text).width();
        result.rwidth() += qMax(0, extra);
    }
    return result;
}

int IconMenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const {
    if (hint == SH_EtchDisabledText && isMenu(widget))
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace quorvel::widgets
