#pragma once
// The push button of the whole user interface: a picture and its caption side by side,
// flat with a thin raised border until the mouse is over it, a full frame on hover and
// while pressed, picture and caption engraved when disabled, and a black border when it
// is the default button. Clicking, Space, Enter on a default or focused button and the
// "&" mnemonic of the caption are QPushButton's own.
//
//   auto* send = new CQCoolButton(this);
//   send->setText(tr("&Send Message"));
//   send->setPicture(QIcon(QStringLiteral(":/buttons/send.svg")));
//   send->setDefault(true);           // black default border; Enter in a dialog clicks it
//   tool->setFocusable(false);        // Tab passes over it (Address Book tool buttons)

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>

class QDialog;

namespace quorvel {

class CQCoolButton : public QPushButton {
    Q_OBJECT
public:
    // Light grey: the colour that bitmap pictures treat as transparent.
    static constexpr QRgb kTransparentColour = 0xC0C0C0;
    // Space between the picture and the caption.
    static constexpr int kPictureGap = 3;
    // The focus rectangle sits this far inside the button.
    static constexpr int kFocusInset = 3;

    explicit CQCoolButton(QWidget* parent = nullptr);

    // The "OK" button of a dialog: picture, default button, accepts the dialog.
    static CQCoolButton* createOkButton(QDialog* dialog);

    // A scalable picture (SVG) drawn at iconSize(). False for a null icon.
    bool setPicture(const QIcon& picture);
    // A bitmap whose pixels of the transparent colour are left out; the icon size becomes
    // the bitmap's size. False when the bitmap is null.
    bool setPicture(const QPixmap& bitmap, QColor transparent = QColor(kTransparentColour));

    // A non-focusable button takes no keyboard focus, is skipped by Tab and never becomes
    // the default button.
    void setFocusable(bool focusable);
    bool isFocusable() const { return m_focusable; }

    // The mouse is over the enabled button: it shows its full frame.
    bool isHovered() const { return m_hover; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHover(bool hover);

    bool m_hover = false;
    bool m_focusable = true;
};

}  // namespace quorvel
