// Menus as the main frame builds them: command pictures by id (group commands share the
// first group's picture), right-aligned shortcuts, disabled items readable on light and
// dark menus and engraved only where the engraving shows, the bold default item and
// mnemonics.
#include <algorithm>
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QSignalSpy>
#include <QtTest>

#include "gui/desktop/Resources.h"
#include "gui/widgets/CommandIds.h"
#include "gui/widgets/CommandPictures.h"
#include "gui/widgets/IconMenuStyle.h"

using quorvel::widgets::CommandPictures;
using quorvel::widgets::IconMenuStyle;

namespace {

// Adds an item whose data holds the command id, where the picture tests expect it to be looked up
// and where the mnemonic test reads it back with data().toInt().
QAction* addCommand(QMenu* menu, const QString& text, int id) {
    QAction* action = menu->addAction(text);
    action->setData(id);
    return action;
}

// Two icons count as the same picture when their 16-by-16 renderings compare equal pixel for
// pixel, which is how commandsShowTheirPictures and the group test compare them.
QImage pictureOf(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

// Any pixel whose grey value is under 128 counts as ink; for example (80, 80, 80) does, and the
// mid-grey (150, 150, 150) does not.
bool isInk(QRgb pixel) { return qGray(pixel) < 128; }

// Leftmost and rightmost columns with dark pixels inside a part of the image.
QPair<int, int> inkColumns(const QImage& image, const QRect& area) {
    // Both stay -1 when the area holds no ink, so callers get {-1, -1} for an empty area.
    int left = -1;
    int right = -1;
    // The scan goes column by column and leaves a column at its first ink pixel, because only
    // whether a column holds ink matters; right keeps moving to the last inked column.
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (isInk(image.pixel(x, y))) {
                if (left < 0)
                    left = x;
                right = x;
                break;
            }
    return {left, right};
}

// Pixels where the magenta engraving shows.
int countEngraving(const QImage& image, const QRect& area) {
    // The loop counts every pixel whose red and blue both exceed green by more than 60. The test's
    // light colour (255, 170, 255) passes with 255 > 230, while greys such as (150, 150, 150) and
    // (80, 80, 80) never do.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += (qRed(p) > qGreen(p) + 60 && qBlue(p) > qGreen(p) + 60) ? 1 : 0;
        }
    return count;
}

// Each channel is turned from sRGB into linear light and the three are weighted into one
// luminance, so white gives 1.0 and black gives 0.0.
double luminance(QRgb pixel) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(pixel)) + 0.7152 * linear(qGreen(pixel)) + 0.0722 * linear(qBlue(pixel));
}

// 1 for equal luminance, 21 for black on white.
double contrastRatio(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 added to both sides keeps black from dividing by zero: black on white gives (1 +
    // 0.05) / (0 + 0.05) = 21. Taking max and min makes the order of the two arguments irrelevant.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Holds what inkOf finds in one menu row, where the disabled-text test compares enabled and
// disabled rows.
struct Ink {
    QRgb background = 0;
    QRgb text = 0;   // the commonest colour that stands out from the background
    int beyond = 0;  // pixels well beyond the two: an engraving, a halo
};

// What a menu row is painted with, away from its edges.
Ink inkOf(const QImage& image, const QRect& row) {
    // Builds a histogram of exact colours in the row, which is why shown() converts images to one
    // pixel format first.
    QHash<QRgb, int> counts;
    // Stepping in one pixel keeps the row's border pixels out of the counts.
    const QRect inside = row.adjusted(1, 1, -1, -1);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    Ink ink;
    // The commonest colour is taken as the background. On a tie the first colour the hash yields
    // wins, because the comparison is strict.
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ink.background = it.key();
        }
    // The text is the commonest colour that differs from the background by a ratio above 1.5. If
    // no colour does, text stays 0, which is black.
    most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (contrastRatio(it.key(), ink.background) > 1.5 && it.value() > most) {
            most = it.value();
            ink.text = it.key();
        }
    // Shades of the text itself (the glyphs' edges, the underline) are no copy of it.
    const QRgb darker = luminance(ink.text) < luminance(ink.background) ? ink.text : ink.background;
    // Only colours darker than the darker of text and background, or lighter than the lighter one,
    // by a ratio above 1.2 are added to beyond. Anti-aliased shades that fall between the two are
    // not counted. For example, a white copy under grey text on a dark menu would land beyond the
    // lighter end.
    const QRgb lighter = darker == ink.text ? ink.background : ink.text;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double l = luminance(it.key());
        if ((l < luminance(darker) && contrastRatio(it.key(), darker) > 1.2) ||
            (l > luminance(lighter) && contrastRatio(it.key(), lighter) > 1.2))
            ink.beyond += it.value();
    }
    return ink;
}

// Opens the menu and returns what it shows.
QImage shown(QMenu& menu) {
    // If the menu is never exposed, an empty image is returned, and every caller checks for it
    // with isNull.
    menu.popup(QPoint(10, 10));
    if (!QTest::qWaitForWindowExposed(&menu))
        return {};
    // With RGB32, every pixel is stored opaque, so equal colours give equal QRgb keys in inkOf's
    // histogram.
    return menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class IconMenuTest : public QObject {
    Q_OBJECT

private:
    // Created once in initTestCase and installed as the application style; QApplication takes
    // ownership of it. The data function of disabledTextCanBeRead reads its standard palette.
    IconMenuStyle* m_style = nullptr;

private slots:
    void initTestCase() {
        quorvel::initResources();
        // The style is installed before any test builds a menu, so every menu in this class is
        // painted by it over the Fusion base.
        m_style = new IconMenuStyle(QStringLiteral("Fusion"));
        QApplication::setStyle(m_style);
    }

    // Every picture other parts of the program load by path, rendered at the sizes used:
    // menus, tool bar, and large icons.
    void everyPictureRenders_data() {
        QTest::addColumn<QString>("path");
        for (const char* path :
             {":/icons/quorvel.svg",       ":/icons/mail.svg",          ":/icons/mail-error.svg",
              ":/toolbar/previous.svg",    ":/toolbar/next.svg",        ":/toolbar/delete.svg",
              ":/toolbar/cut.svg",         ":/toolbar/copy.svg",        ":/toolbar/paste.svg",
              ":/toolbar/addressbook.svg", ":/toolbar/preferences.svg", ":/toolbar/about.svg",
              ":/toolbar/group.svg",       ":/buttons/send.svg",        ":/buttons/ok.svg",
              ":/destinations/user.svg",   ":/destinations/group.svg",  ":/destinations/allusers.svg",
              ":/addressbook/up.svg",      ":/addressbook/adduser.svg", ":/addressbook/addgroup.svg",
              ":/addressbook/remove.svg",  ":/icons/mail-second.svg"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }

    // At each size the pixmap must have exactly that size, and more than an eighth of its pixels
    // must have alpha above 128. That is more than 32 of 256 pixels at 16, and more than 288 of
    // 2304 at 48.
    void everyPictureRenders() {
        QFETCH(QString, path);
        const QIcon icon(path);
        for (int size : {16, 22, 48}) {
            const QImage image = icon.pixmap(size, size).toImage();
            QCOMPARE(image.size(), QSize(size, size));
            int opaque = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    opaque += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
            QVERIFY2(opaque > size * size / 8, qPrintable(QStringLiteral("%1 px: %2 opaque").arg(size).arg(opaque)));
        }
    }

    // Ids from 20000 to 21024 inclusive all expect the group picture, and 19999 and 21025 check
    // both edges of that range. An empty picture means the command must get no picture at all.
    void commandsShowTheirPictures_data() {
        QTest::addColumn<int>("commandId");
        QTest::addColumn<QString>("picture");
        const QString group = QStringLiteral(":/toolbar/group.svg");
        QTest::newRow("first group") << 20000 << group;
        QTest::newRow("second group") << 20001 << group;
        QTest::newRow("group 17") << 20017 << group;
        QTest::newRow("last group") << 21024 << group;
        QTest::newRow("past the groups") << 21025 << QString();
        QTest::newRow("before the groups") << 19999 << QString();
        QTest::newRow("previous") << 32771 << QStringLiteral(":/toolbar/previous.svg");
        QTest::newRow("next") << 32772 << QStringLiteral(":/toolbar/next.svg");
        QTest::newRow("delete") << 32773 << QStringLiteral(":/toolbar/delete.svg");
        QTest::newRow("cut") << 57635 << QStringLiteral(":/toolbar/cut.svg");
        QTest::newRow("copy") << 57634 << QStringLiteral(":/toolbar/copy.svg");
        QTest::newRow("paste") << 57637 << QStringLiteral(":/toolbar/paste.svg");
        QTest::newRow("address book") << 32780 << QStringLiteral(":/toolbar/addressbook.svg");
        QTest::newRow("preferences") << 32776 << QStringLiteral(":/toolbar/preferences.svg");
        QTest::newRow("about") << 57664 << QStringLiteral(":/toolbar/about.svg");
        QTest::newRow("exit has none") << 32790 << QString();
        QTest::newRow("junk senders has none") << 32816 << QString();
    }

    void commandsShowTheirPictures() {
        QFETCH(int, commandId);
        QFETCH(QString, picture);
        // The item sits inside a submenu of a menu of a bar, so apply on the bar must reach nested
        // menus.
        QMenuBar bar;
        QMenu* message = bar.addMenu(QStringLiteral("&Message"));
        QMenu* addTo = message->addMenu(QStringLiteral("&Add sender to..."));
        QAction* action = addCommand(addTo, QStringLiteral("Friends"), commandId);
        QAction* separator = addTo->addSeparator();

        CommandPictures::apply(&bar);

        // A separator never gets a picture, even though it is an action in the same menu.
        QVERIFY(separator->icon().isNull());
        if (picture.isEmpty()) {
            QVERIFY(action->icon().isNull());
            QVERIFY(CommandPictures::forCommand(commandId).isNull());
            return;
        }
        QVERIFY(QFile::exists(picture));
        QVERIFY(!action->icon().isNull());
        // The rendered images are compared rather than the QIcon objects, so any icon that draws
        // the same picture passes.
        QCOMPARE(pictureOf(action->icon()), pictureOf(QIcon(picture)));
    }

    void actionsAddedLaterGetTheirPictureWhenTheMenuOpens() {
        QMenu menu;
        QMenu* addTo = menu.addMenu(QStringLiteral("&Add sender to..."));
        addCommand(addTo, QStringLiteral("Friends"), quorvel::command::FirstGroup);
        CommandPictures::apply(&menu);
        // apply is called twice on the same menu, and the checks below must still hold afterwards.
        CommandPictures::apply(&menu);

        // The group list is rebuilt from the address book after the pictures were set.
        addTo->clear();
        QAction* family = addCommand(addTo, QStringLiteral("Family"), quorvel::command::FirstGroup + 3);
        // An action added after apply has no picture yet; it gets one only when its menu pops up.
        QVERIFY(family->icon().isNull());
        addTo->popup(QPoint(0, 0));
        QVERIFY(!family->icon().isNull());
        // Group id FirstGroup + 3 must show the same picture as the first group.
        QCOMPARE(pictureOf(family->icon()), pictureOf(CommandPictures::forCommand(quorvel::command::FirstGroup)));
        addTo->hide();
    }

    void shortcutsAreRightAligned_data() {
        QTest::addColumn<int>("direction");
        QTest::newRow("left to right") << int(Qt::LeftToRight);
        QTest::newRow("right to left, mirrored") << int(Qt::RightToLeft);
    }

    // The text area is the left half of the row; the shortcut area runs from the row's centre to
    // its right edge.
    void shortcutsAreRightAligned() {
        QFETCH(int, direction);
        // No pictures here, so that the first dark column of a row is its text.
        QMenu menu;
        menu.setLayoutDirection(Qt::LayoutDirection(direction));
        QList<QAction*> items = {
            menu.addAction(QStringLiteral("&Previous\tAlt+Left Arrow")),
            menu.addAction(QStringLiteral("&Next\tAlt+Right Arrow")),
            menu.addAction(QStringLiteral("&Delete\tDel")),
            menu.addAction(QStringLiteral("E&xit")),
        };
        QImage image = shown(menu);
        QVERIFY(!image.isNull());
        // Rows span the whole menu, so a mirrored image reads like a left-to-right one.
        if (direction == Qt::RightToLeft)
            image = image.mirrored(true, false);

        QList<int> textStarts;
        QList<int> shortcutEnds;
        // Only the first three rows are measured, because "E&xit" has no shortcut.
        for (int i = 0; i < 3; ++i) {
            const QRect row = menu.actionGeometry(items[i]);
            const QRect textArea(row.left() + 1, row.top() + 1, row.width() / 2, row.height() - 2);
            const QRect shortcutArea(row.center().x(), row.top() + 1, row.right() - row.center().x(), row.height() - 2);
            textStarts << inkColumns(image, textArea).first;
            shortcutEnds << inkColumns(image, shortcutArea).second;
            // The shortcut's last ink column must lie between 2 pixels inside the margin and the
            // margin itself. With a row ending at 199 and a margin of m, it must fall within 197 -
            // m to 199 - m.
            QVERIFY2(
                shortcutEnds.last() <= row.right() - IconMenuStyle::kShortcutRightMargin &&
                    shortcutEnds.last() >= row.right() - IconMenuStyle::kShortcutRightMargin - 2,
                qPrintable(QStringLiteral("row %1 ends at %2 of %3").arg(i).arg(shortcutEnds.last()).arg(row.right())));
        }
        // One pixel of play for the glyphs' own side bearings.
        QVERIFY(qAbs(shortcutEnds[1] - shortcutEnds[0]) <= 1);
        QVERIFY(qAbs(shortcutEnds[2] - shortcutEnds[0]) <= 1);
        // The texts start in one column; "Del" is much shorter, so only right alignment
        // makes all three shortcuts end together.
        if (direction == Qt::LeftToRight) {
            // Text starts are compared only left to right, where the image has not been mirrored.
            QCOMPARE(textStarts[1], textStarts[0]);
            QCOMPARE(textStarts[2], textStarts[0]);
        }
        menu.hide();
    }

    void disabledItemsAreEngravedOnAGreyMenu() {
        // The engraving shows where its light copy stands out from a mid-grey menu under
        // darker text; here the light copy is a light magenta, to be told from the rest.
        QMenu menu;
        QPalette palette = menu.palette();
        palette.setColor(QPalette::Window, QColor(150, 150, 150));
        palette.setColor(QPalette::Base, QColor(150, 150, 150));
        palette.setColor(QPalette::Light, QColor(255, 170, 255));
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(80, 80, 80));
        menu.setPalette(palette);
        QAction* copy = addCommand(&menu, QStringLiteral("&Copy\tCtrl+C"), quorvel::command::Copy);
        QAction* paste = addCommand(&menu, QStringLiteral("&Paste\tCtrl+V"), quorvel::command::Paste);
        paste->setEnabled(false);
        const QImage image = shown(menu);
        QVERIFY(!image.isNull());

        const QRect enabledRow = menu.actionGeometry(copy);
        const QRect disabledRow = menu.actionGeometry(paste);
        // Each lambda keeps the row's full height and takes half of its width.
        const auto leftHalf = [](QRect row) { return row.adjusted(0, 0, -row.width() / 2, 0); };
        const auto rightHalf = [](QRect row) { return row.adjusted(row.width() / 2, 0, 0, 0); };
        // The enabled row must show no magenta at all. The disabled row must show more than 5
        // magenta pixels in each half, so both the text on the left and the shortcut on the right
        // are engraved.
        QCOMPARE(countEngraving(image, enabledRow), 0);
        QVERIFY(countEngraving(image, leftHalf(disabledRow)) > 5);
        QVERIFY(countEngraving(image, rightHalf(disabledRow)) > 5);
        menu.hide();
    }

    void disabledTextCanBeRead_data() {
        QTest::addColumn<QPalette>("palette");
        // The light row uses the style's own standard palette as it stands.
        QTest::newRow("light") << m_style->standardPalette();
        // A dark palette whose light colour is white: copied under the text it would blur it.
        QPalette dark(QColor(53, 53, 53), QColor(53, 53, 53));
        dark.setColor(QPalette::Base, QColor(42, 42, 42));
        // Text, WindowText and ButtonText are all set, for the active, inactive and disabled
        // states. The disabled grey (80, 80, 80) on (53, 53, 53) has a contrast of only about 1.5.
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
            dark.setColor(QPalette::Active, role, Qt::white);
            dark.setColor(QPalette::Inactive, role, Qt::white);
            dark.setColor(QPalette::Disabled, role, QColor(80, 80, 80));
        }
        dark.setColor(QPalette::Light, Qt::white);
        QTest::newRow("dark") << dark;
    }

    // The text of a disabled item stands out from the menu enough to be read, less than an
    // enabled item's, and without a light copy beyond it.
    void disabledTextCanBeRead() {
        QFETCH(QPalette, palette);
        QMenu menu;
        menu.setPalette(palette);
        QAction* copy = addCommand(&menu, QStringLiteral("&Copy\tCtrl+C"), quorvel::command::Copy);
        QAction* paste = addCommand(&menu, QStringLiteral("&Paste\tCtrl+V"), quorvel::command::Paste);
        paste->setEnabled(false);
        const QImage image = shown(menu);
        QVERIFY(!image.isNull());

        // Each row is measured as a whole, with its text and its shortcut together.
        const Ink enabled = inkOf(image, menu.actionGeometry(copy));
        const Ink disabled = inkOf(image, menu.actionGeometry(paste));
        const double readable = contrastRatio(disabled.text, disabled.background);
        // A ratio of 3.0 is the floor for reading. The disabled row must also stand out less than
        // the enabled one, and beyond must be 0, so no light copy shows past the text.
        QVERIFY2(readable >= 3.0,
                 qPrintable(QStringLiteral("contrast %1 of %2 on %3")
                                .arg(readable)
                                .arg(QColor(disabled.text).name(), QColor(disabled.background).name())));
        QVERIFY(readable < contrastRatio(enabled.text, enabled.background));
        QCOMPARE(disabled.beyond, 0);
        menu.hide();
    }

    void defaultItemIsBoldAndFits() {
        QMenu plain;
        QMenu tray;
        addCommand(&plain, QStringLiteral("&Restore"), quorvel::command::Restore);
        QAction* restore = addCommand(&tray, QStringLiteral("&Restore"), quorvel::command::Restore);
        // Only the tray menu has the item as its default, so the two menus differ in that alone.
        tray.setDefaultAction(restore);

        const QImage plainImage = shown(plain);
        const QImage trayImage = shown(tray);
        QVERIFY(!plainImage.isNull() && !trayImage.isNull());
        const QRect plainRow = plain.actionGeometry(plain.actions().first());
        const QRect trayRow = tray.actionGeometry(restore);
        const auto plainInk = inkColumns(plainImage, plainRow.adjusted(1, 1, -1, -1));
        const auto trayInk = inkColumns(trayImage, trayRow.adjusted(1, 1, -1, -1));
        // Bold glyphs make the inked span from the first to the last dark column wider than in the
        // plain menu.
        QVERIFY2(trayInk.second - trayInk.first > plainInk.second - plainInk.first,
                 "the default item is drawn wider, in bold");
        // The gap right of the bold text may shrink by at most one pixel. If the plain gap is 40,
        // the tray gap must be at least 39, so the row grows to fit the bold text.
        QVERIFY(trayRow.right() - trayInk.second >= plainRow.right() - plainInk.second - 1);
        plain.hide();
        tray.hide();
    }

    void mnemonicExecutesItsItem_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("commandId");
        QTest::newRow("x executes E&xit") << int(Qt::Key_X) << quorvel::command::Exit;
        QTest::newRow("r executes &Restore") << int(Qt::Key_R) << quorvel::command::Restore;
        QTest::newRow("p executes &Previous with its picture") << int(Qt::Key_P) << quorvel::command::Previous;
    }

    void mnemonicExecutesItsItem() {
        QFETCH(int, key);
        QFETCH(int, commandId);
        // Restore, Previous (which gets its picture from apply), a separator and Exit give each
        // mnemonic a different kind of item.
        QMenu menu;
        addCommand(&menu, QStringLiteral("&Restore"), quorvel::command::Restore);
        addCommand(&menu, QStringLiteral("&Previous\tAlt+Left Arrow"), quorvel::command::Previous);
        menu.addSeparator();
        addCommand(&menu, QStringLiteral("E&xit"), quorvel::command::Exit);
        CommandPictures::apply(&menu);
        // The spy is set up before the menu opens, so a trigger caused by the key press cannot be
        // missed.
        QSignalSpy triggered(&menu, &QMenu::triggered);

        QVERIFY(!shown(menu).isNull());
        QTest::keyClick(&menu, Qt::Key(key));

        // Exactly one item fires, and the command id is read back from the first argument of that
        // signal. The menu may close after the signal, hence the QTRY.
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(triggered.first().first().value<QAction*>()->data().toInt(), commandId);
        QTRY_VERIFY(!menu.isVisible());
    }
};

QTEST_MAIN(IconMenuTest)
#include "icon_menu_test.moc"
