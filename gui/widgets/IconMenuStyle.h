#pragma once
// How menus paint what the platform style leaves out: the shortcut after a tab
// ("&Previous\tAlt+Left Arrow") right-aligned at the item's right edge, disabled items
// engraved (a light copy one pixel right and down under the gray text) unless selected,
// and the default item (QMenu::setDefaultAction) bold with room for its bold text.
// Everything else (pictures, check marks, mnemonics, highlight) is the base style's.
//
// The program installs it once for the whole application, wrapping the platform style:
//   QApplication::setStyle(new quorvel::widgets::IconMenuStyle);
// It changes nothing outside menus.

#include <QProxyStyle>

namespace quorvel::widgets {

class IconMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    // The shortcut text ends this far inside the item's right edge.
    static constexpr int kShortcutRightMargin = 10;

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
