/*
 * A proxy style that changes only menu items. drawControl recolours disabled items, lets the base
 * style draw each item without its tab-separated shortcut and paints that shortcut itself;
 * sizeFromContents widens bold default items; styleHint answers the etching question for menus.
 * The colour choices rest on luminance and contrast ratios against the palette's disabled window
 * and base colours, since a menu may be painted on either. drawControl asks styleHint through
 * proxy(), so its own shortcut etching follows the same engraves decision as the base style's
 * text.
 */
#include "gui/widgets/IconMenuStyle.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace quorvel::widgets {

namespace {

bool isMenu(const QWidget* widget) { return qobject_cast<const QMenu*>(widget) != nullptr; }

// Relative luminance of an sRGB colour: 0 for black, 1 for white.
double luminance(const QColor& colour) {
    const auto linear = [](double channel) {
        // Each channel is linearised before weighting; white gives 1 per channel and a luminance
        // of 1.
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// The argument order does not matter; equal luminances give 1.
double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The menu's background, as luminances: styles paint menus with the window or the base
// colour.
struct Background {
    double window;
    double base;

    explicit Background(const QPalette& palette)
        : window(luminance(palette.color(QPalette::Disabled, QPalette::Window))),
          base(luminance(palette.color(QPalette::Disabled, QPalette::Base))) {}
    // The contrast of a colour on the background where it is weakest.
    double contrastOf(double colour) const { return std::min(contrast(colour, window), contrast(colour, base)); }
    // -1 darker than both, 1 lighter than both, 0 in between.
    int sideOf(double colour) const {
        // With window 0.9 and base 1.0, a colour at 0.2 gives -1 and one at 0.95 gives 0.
        if (colour < std::min(window, base))
            return -1;
        return colour > std::max(window, base) ? 1 : 0;
    }
};

// Channels blend linearly in sRGB values and alpha is not carried over, so the result is always
// opaque.
QColor mixed(const QColor& from, const QColor& to, double share) {
    const auto channel = [share](float a, float b) { return a + (b - a) * share; };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()));
}

QFont itemFont(const QStyleOptionMenuItem& item) {
    QFont font = item.font;
    // The bold font serves both to paint a default item's shortcut and to measure its extra width.
    if (item.menuItemType == QStyleOptionMenuItem::DefaultItem)
        font.setBold(true);
    return font;
}

}  // namespace

QColor IconMenuStyle::disabledTextColour(const QPalette& palette) {
    const QColor disabled = palette.color(QPalette::Disabled, QPalette::Text);
    const QColor enabled = palette.color(QPalette::Active, QPalette::Text);
    const Background background(palette);
    constexpr int kSteps = 20;
    for (int step = 0; step < kSteps; ++step) {
        // Shares run 0, 0.05 … 0.95: step 0 is the disabled colour itself, so a readable one comes
        // back unchanged, and the first share reaching the contrast wins.
        const QColor colour = mixed(disabled, enabled, double(step) / kSteps);
        if (background.contrastOf(luminance(colour)) >= kDisabledTextContrast)
            return colour;
    }
    return enabled;
}

bool IconMenuStyle::engraves(const QPalette& palette) {
    const Background background(palette);
    const double light = luminance(palette.color(QPalette::Disabled, QPalette::Light));
    const int lightSide = background.sideOf(light);
    // Light above both backgrounds (side 1) with disabled text below both (side -1) engraves; text
    // lying between the backgrounds has side 0 and never engraves.
    return background.contrastOf(light) >= kEngravingContrast && lightSide != 0 &&
           lightSide == -background.sideOf(luminance(disabledTextColour(palette)));
}

IconMenuStyle::IconMenuStyle() = default;

IconMenuStyle::IconMenuStyle(const QString& baseStyleName) : QProxyStyle(QStyleFactory::create(baseStyleName)) {}

void IconMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
    const auto* given = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // Separators, other elements and options that are not menu items go straight to the base
    // style.
    if (element != CE_MenuItem || !given || given->menuItemType == QStyleOptionMenuItem::Separator) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The copy is edited so the caller's option stays untouched.
    QStyleOptionMenuItem readable(*given);
    if (!(given->state & State_Enabled)) {
        // Whichever of these the base style writes disabled text in.
        const QColor text = disabledTextColour(given->palette);
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            readable.palette.setColor(QPalette::Disabled, role, text);
    }
    const QStyleOptionMenuItem* item = &readable;
    const qsizetype tab = item->text.indexOf(QLatin1Char('\t'));
    // No tab means no shortcut; the base style draws the recoloured item whole.
    if (tab < 0) {
        QProxyStyle::drawControl(element, item, painter, widget);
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
    // The margin is cut from the logical right edge; visualRect and visualAlignment mirror both
    // for right-to-left menus.
    const QRect logical = item->rect.adjusted(0, 0, -kShortcutRightMargin, 0);
    const QRect area = visualRect(item->direction, item->rect, logical);
    const int flags = Qt::AlignVCenter | int(visualAlignment(item->direction, Qt::AlignRight)) | Qt::TextSingleLine |
                      Qt::TextDontClip;

    // save and restore keep the font and pen changes from reaching later painting with this
    // painter.
    painter->save();
    painter->setFont(itemFont(*item));
    // The light copy is drawn only for unselected disabled items, and only when the etch hint,
    // asked through proxy() and so through this class's styleHint, says so.
    if (!enabled && !selected && proxy()->styleHint(SH_EtchDisabledText, item, widget)) {
        painter->setPen(item->palette.color(QPalette::Light));
        painter->drawText(area.translated(1, 1), flags, shortcut);
    }
    // This colour is the one disabledTextColour put into the copy above.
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
        // A negative difference is dropped so the item never shrinks.
        result.rwidth() += qMax(0, extra);
    }
    return result;
}

int IconMenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const {
    if (hint == SH_EtchDisabledText && isMenu(widget))
        return engraves(option ? option->palette : widget->palette()) ? 1 : 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace quorvel::widgets
