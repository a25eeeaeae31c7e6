#pragma once
// How menus paint what the platform style leaves out: the shortcut after a tab
// ("&Previous\tAlt+Left Arrow") right-aligned at the item's right edge, disabled items
// in a text colour that can be read on the menu, engraved (a light copy one pixel right
// and down under the text) where that light copy shows as an engraving, and the default
// item (QMenu::setDefaultAction) bold with room for its bold text. Everything else
// (pictures, check marks, mnemonics, highlight) is the base style's.
//
// The program installs it once for the whole application, wrapping the platform style:
//   QApplication::setStyle(new quorvel::widgets::IconMenuStyle);
// It changes nothing outside menus.

#include <QPalette>
#include <QProxyStyle>

namespace quorvel::widgets {

class IconMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    // The shortcut text ends this far inside the item's right edge.
    static constexpr int kShortcutRightMargin = 10;
    // Luminance contrast ratios against the menu's background (1 for none, 21 for black on
    // white): a disabled item's text needs this much to be read ...
    static constexpr double kDisabledTextContrast = 3.0;
    // ... and the engraving's light copy this much to show at all.
    static constexpr double kEngravingContrast = 1.5;

    // The text colour of a disabled item: the palette's disabled text colour, moved toward
    // the enabled text colour only as far as it takes to reach kDisabledTextContrast on
    // the menu's background (the palette's window and base colours, whichever styles paint
    // menus with).
    static QColor disabledTextColour(const QPalette& palette);
    // Whether disabled items are engraved: the palette's light colour stands out from the
    // background and lies on the other side of it from the text, as a highlight under a
    // groove does. Not on a light menu (white on white), nor on a dark one (a light copy
    // under light text only blurs it).
    static bool engraves(const QPalette& palette);

    // Wraps the application's default style, or the named one (e.g. "Fusion").
    IconMenuStyle();
    explicit IconMenuStyle(const QString& baseStyleName);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

}  // namespace quorvel::widgets
