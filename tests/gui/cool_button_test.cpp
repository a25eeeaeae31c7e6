// The flat picture button driven as a user would: hovering, disabling, default button,
// keyboard focus and keys, and what it paints in each state.
#include <functional>

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include "gui/desktop/Resources.h"
#include "gui/widgets/CQCoolButton.h"
#include "gui/widgets/CommandPictures.h"

using quorvel::CQCoolButton;

namespace {

// Converting to RGB32 gives every snapshot the same opaque format, so two snapshots compare with
// == and pixel() values compare with QColor::rgb(), which is opaque too.
QImage snapshot(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The enter event is sent straight to the widget and handled before sendEvent returns, so
// isHovered() can be checked on the next line without a real pointer; (3,3) lies inside any button
// these tests size.
void hoverIn(QWidget& widget) {
    const QPointF local(3, 3);
    QEnterEvent enter(local, local, widget.mapToGlobal(local));
    QApplication::sendEvent(&widget, &enter);
}

void hoverOut(QWidget& widget) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &leave);
}

// Saturation and value are on a 0–255 scale. Greys have saturation 0, so palette greys, black and
// embossed shades never count. Pure red (255,0,0) has saturation 255 and value 255, so it counts.
bool isColourful(QRgb pixel) { return QColor(pixel).hsvSaturation() > 80 && QColor(pixel).value() > 60; }

// A default, null area means the whole image. The loops include bottom() and right(), because
// QRect's bottom() is top+height-1.
int countPixels(const QImage& image, const std::function<bool(QRgb)>& test, QRect area = {}) {
    if (area.isNull())
        area = image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += test(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// The box around every pixel inside the border that differs from the button face.
QRect contentBox(const QImage& image, QRgb face) {
    // Scanning starts two pixels in to skip the border frame. Uniting 1×1 rects with an empty
    // QRect builds the bounding box, which stays null when every pixel is the face colour.
    QRect box;
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            if (image.pixel(x, y) != face)
                box |= QRect(x, y, 1, 1);
    return box;
}

QRgb colour(const QWidget& widget, QPalette::ColorRole role) { return widget.palette().color(role).rgb(); }

}  // namespace

class CoolButtonTest : public QObject {
    Q_OBJECT

private slots:
    // Registers the resources so the ":/buttons/..." paths resolve before any test loads a
    // picture.
    void initTestCase() { quorvel::initResources(); }

    void hoverShowsFullFrameAndLeaveRestoresThinBorder() {
        CQCoolButton button;
        button.setText(QStringLiteral("&Send Message"));
        // setPicture reports whether a picture was taken, so this also checks that the SVG
        // resource loaded.
        QVERIFY(button.setPicture(QIcon(QStringLiteral(":/buttons/send.svg"))));
        button.resize(140, 32);

        const QImage flat = snapshot(button);
        // At rest the 140×32 button draws a thin border: Light at the top-left corner (0,0), Dark
        // at the bottom-right corner (139,31).
        QCOMPARE(flat.pixel(0, 0), colour(button, QPalette::Light));
        QCOMPARE(flat.pixel(139, 31), colour(button, QPalette::Dark));

        hoverIn(button);
        QVERIFY(button.isHovered());
        const QImage hovered = snapshot(button);
        QVERIFY(hovered != flat);
        // The hover frame must change at least one of the two corner pixels.
        QVERIFY(hovered.pixel(0, 0) != colour(button, QPalette::Light) ||
                hovered.pixel(139, 31) != colour(button, QPalette::Dark));

        hoverOut(button);
        QVERIFY(!button.isHovered());
        // Leaving must restore the resting image pixel for pixel.
        QCOMPARE(snapshot(button), flat);
    }

    void pressedButtonShowsFrameEvenWithoutHover() {
        CQCoolButton button;
        button.setText(QStringLiteral("OK"));
        button.resize(80, 28);
        const QImage flat = snapshot(button);
        // setDown alone, with no hover, must still draw the frame.
        button.setDown(true);
        QVERIFY(snapshot(button) != flat);
    }

    void disabledButtonKeepsThinBorderAndEmbossesPictureAndCaption() {
        CQCoolButton button;
        button.setText(QStringLiteral("&Send Message"));
        button.setPicture(QIcon(QStringLiteral(":/buttons/send.svg")));
        button.setIconSize(QSize(20, 20));
        button.resize(140, 32);

        const QImage enabled = snapshot(button);
        QVERIFY2(countPixels(enabled, isColourful) > 10, "the enabled picture shows its colours");

        button.setEnabled(false);
        hoverIn(button);
        // A disabled button ignores the enter event.
        QVERIFY(!button.isHovered());
        const QImage disabled = snapshot(button);
        QCOMPARE(disabled.pixel(0, 0), colour(button, QPalette::Light));
        QCOMPARE(disabled.pixel(139, 31), colour(button, QPalette::Dark));
        // No saturated pixel may remain once disabled, so the picture's colours are gone.
        QCOMPARE(countPixels(disabled, isColourful), 0);

        // Engraved: a shadow-coloured shape over a light copy, in the picture and the caption.
        const QRgb light = colour(button, QPalette::Light);
        const QRgb dark = colour(button, QPalette::Dark);
        const QRect inside = disabled.rect().adjusted(1, 1, -1, -1);
        // The picture is 20 pixels wide and starts at the content box's left. If that left is 50,
        // middle is 71: the picture area spans columns 1–70, and the caption area spans 72–138 of
        // the inside rect (1..138).
        const int middle = contentBox(disabled, colour(button, QPalette::Button)).left() + 21;
        const QRect pictureArea(inside.left(), inside.top(), middle - inside.left(), inside.height());
        const QRect captionArea(middle + 1, inside.top(), inside.right() - middle, inside.height());
        // Each half must show more than five Light and more than five Dark pixels, so both the
        // picture and the caption are engraved.
        for (const QRect& area : {pictureArea, captionArea}) {
            QVERIFY(countPixels(
                        disabled, [&](QRgb p) { return p == light; }, area) > 5);
            QVERIFY(countPixels(
                        disabled, [&](QRgb p) { return p == dark; }, area) > 5);
        }

        // Enabled again with the mouse still over it: the hover frame comes back at once.
        button.setEnabled(true);
        // The enter event sent while disabled is remembered: re-enabling shows hover with no new
        // event. After leaving, the image matches the first enabled snapshot.
        QVERIFY(button.isHovered());
        hoverOut(button);
        QCOMPARE(snapshot(button), enabled);
    }

    void defaultButtonHasBlackBorderThatMovesWithTheDefault() {
        QDialog dialog;
        auto* layout = new QHBoxLayout(&dialog);
        auto* ok = new CQCoolButton(&dialog);
        auto* cancel = new CQCoolButton(&dialog);
        ok->setText(QStringLiteral("OK"));
        cancel->setText(QStringLiteral("Cancel"));
        layout->addWidget(ok);
        layout->addWidget(cancel);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        ok->setDefault(true);
        // The default button's corner takes the ButtonText colour; the other button keeps the
        // Light corner.
        QCOMPARE(snapshot(*ok).pixel(0, 0), colour(*ok, QPalette::ButtonText));
        QCOMPARE(snapshot(*cancel).pixel(0, 0), colour(*cancel, QPalette::Light));

        // Inside a QDialog, making one button default clears the flag on the other, which the next
        // line checks.
        cancel->setDefault(true);
        QVERIFY(!ok->isDefault());
        QCOMPARE(snapshot(*ok).pixel(0, 0), colour(*ok, QPalette::Light));
        QCOMPARE(snapshot(*cancel).pixel(0, 0), colour(*cancel, QPalette::ButtonText));
    }

    void tabSkipsNonFocusableButtons() {
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* add = new CQCoolButton(&window);
        auto* remove = new CQCoolButton(&window);
        auto* close = new CQCoolButton(&window);
        add->setText(QStringLiteral("Add"));
        remove->setText(QStringLiteral("Remove"));
        close->setText(QStringLiteral("Close"));
        // A button that is not focusable is left out of the Tab chain, so Tab from add lands on
        // close.
        remove->setFocusable(false);
        layout->addWidget(add);
        layout->addWidget(remove);
        layout->addWidget(close);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        add->setFocus();
        QTRY_VERIFY(add->hasFocus());
        QTest::keyClick(add, Qt::Key_Tab);
        QTRY_VERIFY(close->hasFocus());
        QTest::keyClick(close, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(add->hasFocus());

        // A mouse click must not give focus to it, and it must not become autoDefault.
        QTest::mouseClick(remove, Qt::LeftButton);
        QVERIFY(!remove->hasFocus());
        QVERIFY(!remove->autoDefault());

        remove->setFocusable(true);
        // Making it focusable again restores StrongFocus.
        QCOMPARE(remove->focusPolicy(), Qt::StrongFocus);
    }

    void keysClickTheButton_data() {
        QTest::addColumn<bool>("focusOnButton");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("space on the focused button") << true << int(Qt::Key_Space) << int(Qt::NoModifier);
        QTest::newRow("return on the focused button") << true << int(Qt::Key_Return) << int(Qt::NoModifier);
        // Enter in the line edit clicks the dialog's default button.
        QTest::newRow("enter in a field clicks the default") << false << int(Qt::Key_Enter) << int(Qt::NoModifier);
        // Alt+S matches the "&S" mnemonic of "&Send Message".
        QTest::newRow("mnemonic from anywhere") << false << int(Qt::Key_S) << int(Qt::AltModifier);
    }

    void keysClickTheButton() {
        QFETCH(bool, focusOnButton);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QDialog dialog;
        auto* layout = new QHBoxLayout(&dialog);
        auto* field = new QLineEdit(&dialog);
        auto* send = new CQCoolButton(&dialog);
        send->setText(QStringLiteral("&Send Message"));
        layout->addWidget(field);
        layout->addWidget(send);
        send->setDefault(true);
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The cast gives both branches of ?: the same type.
        QWidget* target = focusOnButton ? static_cast<QWidget*>(send) : field;
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());

        QSignalSpy clicked(send, &QAbstractButton::clicked);
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // QTRY allows for a click that arrives later, as a mnemonic's animated click does.
        QTRY_COMPARE(clicked.count(), 1);

        send->setEnabled(false);
        // The same key, sent while the button is disabled, must neither click it nor leave it held
        // down.
        QTest::keyClick(field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // A click on its way (a mnemonic's animated one) holds the button down meanwhile.
        QCoreApplication::processEvents();
        QVERIFY(!send->isDown());
        QCOMPARE(clicked.count(), 1);
    }

    void pictureAndCaptionAreCentredTogether_data() {
        QTest::addColumn<QString>("caption");
        QTest::newRow("picture only") << QString();
        QTest::newRow("picture and caption") << QStringLiteral("&Send Message");
    }

    void pictureAndCaptionAreCentredTogether() {
        QFETCH(QString, caption);
        CQCoolButton button;
        button.setText(caption);
        button.setPicture(QIcon(QStringLiteral(":/buttons/ok.svg")));
        button.setIconSize(QSize(20, 20));
        // With 161×41, the exact centre pixel is (80,20), which the checks below allow to miss by
        // 2.
        button.resize(161, 41);
        const QImage image = snapshot(button);
        const QRect box = contentBox(image, colour(button, QPalette::Button));
        QVERIFY(!box.isEmpty());
        QVERIFY2(qAbs(box.center().x() - 80) <= 2, qPrintable(QString::number(box.center().x())));
        if (caption.isEmpty()) {
            QVERIFY(qAbs(box.center().y() - 20) <= 2);
            // A picture alone is about 20 pixels wide; one extra column is allowed.
            QVERIFY(box.width() <= 21);
        } else {
            // With a caption, the content must be wider than the picture plus the gap.
            QVERIFY(box.width() > 20 + CQCoolButton::kPictureGap);
        }
        // sizeHint must leave room for all the painted content.
        QVERIFY(button.sizeHint().width() >= box.width());
    }

    void bitmapPicturesLeaveOutLightGrey() {
        QPixmap bitmap(16, 16);
        // The background is the colour that bitmap pictures leave out; an 8×8 black square is
        // painted on it.
        bitmap.fill(QColor(CQCoolButton::kTransparentColour));
        {
            QPainter painter(&bitmap);
            painter.fillRect(4, 4, 8, 8, Qt::black);
        }
        CQCoolButton button;
        // A null pixmap is refused.
        QVERIFY(!button.setPicture(QPixmap()));
        QVERIFY(button.setPicture(bitmap));
        // The icon size is taken from the bitmap's own size.
        QCOMPARE(button.iconSize(), QSize(16, 16));
        button.resize(40, 30);
        const QImage image = snapshot(button);
        // Masking with 0xFFFFFF drops alpha. No pixel of the left-out colour may appear, and
        // exactly 64 black pixels means the square was drawn at 8×8, unscaled.
        QCOMPARE(countPixels(image, [](QRgb p) { return (p & 0xFFFFFF) == CQCoolButton::kTransparentColour; }), 0);
        QCOMPARE(countPixels(image, [](QRgb p) { return (p & 0xFFFFFF) == 0; }), 64);
    }
};

// QTEST_MAIN creates the QApplication that the widgets need and runs each private slot as a test.
QTEST_MAIN(CoolButtonTest)
#include "cool_button_test.moc"
