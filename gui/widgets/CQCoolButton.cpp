/*
 * Paints a push button by hand on top of QPushButton's behaviour. paintEvent draws the face, one
 * of three frames, a picture and caption centred together, the focus rectangle and the outer
 * borders, using the hover flag that the enter, leave and change events keep up to date. sizeHint
 * measures the same caption (the text up to its first line feed) and picture with the same gap, so
 * the hint matches what is painted. A disabled button paints an embossed copy of its picture,
 * built from the picture's dark pixels, and draws its caption twice, light then dark. The
 * setPicture overloads and setFocusable store state through QPushButton and request a repaint.
 */
#include "gui/widgets/CQCoolButton.h"

#include <QBitmap>
#include <QDialog>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

namespace quorvel {

namespace {

// The disabled form of a picture, as the classic desktop embosses it: the dark pixels
// of the picture become a shadow-coloured shape with a light copy one pixel right and
// down beneath it; light and transparent pixels leave the button face showing.
QPixmap embossed(const QPixmap& picture, const QPalette& palette) {
    // Converting to 32-bit ARGB lets each scan line be read as QRgb values whatever the pixmap's
    // own format.
    const QImage source = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    QImage ink(source.size(), QImage::Format_ARGB32);
    ink.fill(Qt::transparent);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(ink.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            // Only pixels with alpha of at least 128 and a grey level below 176 become ink: an
            // opaque pixel of grey 100 turns into opaque black ink, while grey 200 stays
            // transparent.
            if (qAlpha(in[x]) >= 128 && qGray(in[x]) < 176)
                out[x] = qRgba(0, 0, 0, 255);
        }
    }
    // SourceIn keeps each ink pixel's alpha and replaces its colour, so one mask yields both the
    // light and the dark copy.
    auto tinted = [&ink](const QColor& colour) {
        QImage copy = ink;
        QPainter painter(&copy);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(copy.rect(), colour);
        return copy;
    };
    // One extra column and row make room for the light copy drawn one pixel right and down.
    QImage result(source.width() + 1, source.height() + 1, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        // The light copy goes down first so the dark copy at the origin covers it where they
        // overlap, leaving light only along the lower-right edges.
        painter.drawImage(1, 1, tinted(palette.color(QPalette::Light)));
        painter.drawImage(0, 0, tinted(palette.color(QPalette::Dark)));
    }
    QPixmap pixmap = QPixmap::fromImage(result);
    // Keeping the source's ratio lets paintEvent read the embossed picture's size in logical
    // units.
    pixmap.setDevicePixelRatio(picture.devicePixelRatio());
    return pixmap;
}

// The caption is the button text up to its first line feed.
QString captionOf(const QString& text) { return text.section(QLatin1Char('\n'), 0, 0); }

}  // namespace

// Buttons start flat, which selects the thin-border look in paintEvent until hovered or pressed.
CQCoolButton::CQCoolButton(QWidget* parent) : QPushButton(parent) { setFlat(true); }

// The dialog is the parent and so owns the button; as default button it gets the border drawn in
// paintEvent.
CQCoolButton* CQCoolButton::createOkButton(QDialog* dialog) {
    auto* ok = new CQCoolButton(dialog);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setText(QStringLiteral("OK"));
    ok->setPicture(QIcon(QStringLiteral(":/buttons/ok.svg")));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    return ok;
}

// A null icon returns false and leaves the current icon unchanged.
bool CQCoolButton::setPicture(const QIcon& picture) {
    if (picture.isNull())
        return false;
    setIcon(picture);
    update();
    return true;
}

// An invalid colour skips masking, so the bitmap is used as it is.
bool CQCoolButton::setPicture(const QPixmap& bitmap, QColor transparent) {
    if (bitmap.isNull())
        return false;
    QPixmap masked = bitmap;
    if (transparent.isValid())
        masked.setMask(bitmap.createMaskFromColor(transparent, Qt::MaskInColor));
    // The icon size is in logical pixels: a 32 by 32 bitmap with device pixel ratio 2 gives 16 by
    // 16.
    setIconSize(masked.deviceIndependentSize().toSize());
    return setPicture(QIcon(masked));
}

// Turning focus off also clears default and auto-default, so the default border goes; turning it
// back on does not restore them.
void CQCoolButton::setFocusable(bool focusable) {
    m_focusable = focusable;
    setFocusPolicy(focusable ? Qt::StrongFocus : Qt::NoFocus);
    if (!focusable) {
        setAutoDefault(false);
        setDefault(false);
    }
    update();
}

QSize CQCoolButton::sizeHint() const {
    // Polishing first makes fontMetrics and iconSize reflect the style before anything is
    // measured.
    ensurePolished();
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, captionOf(this->text()));
    const QSize picture = icon().isNull() ? QSize() : iconSize();
    int width = picture.width() + text.width();
    // A 16 by 16 picture with a 40 by 14 caption gives contents of 59 by 16 before the style adds
    // its margins.
    if (!picture.isEmpty() && !text.isEmpty())
        width += kPictureGap;
    const QSize contents(width, qMax(picture.height(), text.height()));
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, this);
}

void CQCoolButton::setHover(bool hover) {
    if (m_hover == hover)
        return;
    m_hover = hover;
    update();
}

// A disabled button ignores entry; changeEvent catches up if it becomes enabled while the mouse is
// still over it.
void CQCoolButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    if (isEnabled())
        setHover(true);
}

void CQCoolButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    // Leaving always clears hover, enabled or not.
    setHover(false);
}

void CQCoolButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // Hover is recomputed from the mouse position, so a button enabled under the cursor shows its
    // full frame at once.
    if (event->type() == QEvent::EnabledChange)
        setHover(isEnabled() && underMouse());
    else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
}

void CQCoolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const bool disabled = !isEnabled();
    const QPalette& pal = palette();
    QRect r = rect();

    // Background and frame.
    if (isDefault()) {
        // The default border takes the outermost pixel ring; everything after paints inside the
        // rectangle shrunk by one pixel each side.
        painter.setPen(pal.color(QPalette::ButtonText));
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    painter.fillRect(r, pal.color(QPalette::Button));
    QStyleOptionButton frame = option;
    frame.rect = r;
    // Clearing Flat makes the style draw a full panel even though the button itself is flat.
    frame.features &= ~QStyleOptionButton::Flat;
    if (isDown()) {
        frame.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &frame, &painter, this);
    } else if (isFlat() && (!m_hover || disabled)) {
        painter.setPen(pal.color(QPalette::Light));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(pal.color(QPalette::Dark));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    } else {
        // Sunken and On are cleared so a hovered or non-flat button is painted raised even when
        // checked.
        frame.state &= ~(QStyle::State_Sunken | QStyle::State_On);
        frame.state |= QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &frame, &painter, this);
    }

    // Layout: picture and caption side by side, centred together; each centred vertically.
    const QString caption = captionOf(text());
    QPixmap picture;
    if (!icon().isNull()) {
        picture = icon().pixmap(iconSize(), devicePixelRatioF());
        if (disabled)
            picture = embossed(picture, pal);
    }
    const QSize pictureSize = picture.isNull() ? QSize(0, 0) : picture.deviceIndependentSize().toSize();
    const QSize captionSize = fontMetrics().size(Qt::TextShowMnemonic, caption);
    QRect captionRect = r;
    if (!picture.isNull()) {
        const int total =
            caption.isEmpty() ? pictureSize.width() : pictureSize.width() + kPictureGap + captionSize.width();
        // With a 100-pixel face, a 16-pixel picture, the 3-pixel gap and a 40-pixel caption, the
        // block is 59 wide and starts 20 pixels in; the caption box begins 19 pixels after that.
        const int left = r.left() + (r.width() - total) / 2;
        painter.drawPixmap(left, r.top() + (r.height() - pictureSize.height()) / 2, picture);
        // Without a picture the caption keeps the whole face and AlignCenter centres it.
        captionRect = QRect(left + pictureSize.width() + kPictureGap, r.top(), captionSize.width(), r.height());
    }

    if (!caption.isEmpty()) {
        int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
        if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
            flags |= Qt::TextHideMnemonic;
        if (disabled) {
            painter.setPen(pal.color(QPalette::Light));
            // A disabled caption is engraved like the picture: a light copy one pixel right and
            // down, then dark text over it.
            painter.drawText(captionRect.translated(1, 1), flags, caption);
            painter.setPen(pal.color(QPalette::Dark));
        } else {
            painter.setPen(pal.color(QPalette::ButtonText));
        }
        painter.drawText(captionRect, flags, caption);
    }

    if (hasFocus() && m_focusable) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(kFocusInset, kFocusInset, -kFocusInset, -kFocusInset);
        // The focus rectangle follows the face down by one pixel while pressed.
        if (isDown())
            focus.rect.translate(1, 1);
        focus.backgroundColor = pal.color(QPalette::Button);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    // Drawn last, this border lies over the frame painted above.
    if (!isFlat()) {
        painter.setPen(pal.color(QPalette::ButtonText));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

}  // namespace quorvel
