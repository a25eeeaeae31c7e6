// Menus as the main frame builds them: command pictures by id (group commands share the
// first group's picture), right-aligned shortcuts, engraved disabled items, the bold
// default item and mnemonics.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QtTest>

#include "gui/widgets/CommandIds.h"
#include "gui/desktop/Resources.h"
#include "gui/widgets/CommandPictures.h"
#include "gui/widgets/IconMenuStyle.h"

using quorvel::widgets::CommandPictures;
using quorvel::widgets::IconMenuStyle;

namespace {

QAction* addCommand(QMenu* menu, const QString& text, int id) {
    QAction* action = menu->addAction(text);
    action->setData(id);
    return action;
}

QImage pictureOf(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

bool isInk(QRgb pixel) { return qGray(pixel) < 128; }

// Leftmost and rightmost columns with dark pixels inside a part of the image.
QPair<int, int> inkColumns(const QImage& image, const QRect& area) {
    int left = -1;
    int right = -1;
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

// Pixels where the magenta engraving shows, also blended into the text's edges.
int countEngraving(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += (qRed(p) > qGreen(p) + 60 && qBlue(p) > qGreen(p) + 60) ? 1 : 0;
        }
    return count;
}

// Opens the menu and returns what it shows.
QImage shown(QMenu& menu) {
    menu.popup(QPoint(10, 10));
    if (!QTest::qWaitForWindowExposed(&menu))
        return {};
    return menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class IconMenuTest : public QObject {
    Q_OBJECT

private:
    IconMenuStyle* m_style = nullptr;

private slots:
    void initTestCase() {
        quorvel::initResources();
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
        QMenuBar bar;
        QMenu* message = bar.addMenu(QStringLiteral("&Message"));
        QMenu* addTo = message->addMenu(QStringLiteral("&Add sender to..."));
        QAction* action = addCommand(addTo, QStringLiteral("Friends"), commandId);
        QAction* separator = addTo->addSeparator();

        CommandPictures::apply(&bar);

        QVERIFY(separator->icon().isNull());
        if (picture.isEmpty()) {
            QVERIFY(action->icon().isNull());
            QVERIFY(CommandPictures::forCommand(commandId).isNull());
            return;
        }
        QVERIFY(QFile::exists(picture));
        QVERIFY(!action->icon().isNull());
        QCOMPARE(pictureOf(action->icon()), pictureOf(QIcon(picture)));
    }

    void actionsAddedLaterGetTheirPictureWhenTheMenuOpens() {
        QMenu menu;
        QMenu* addTo = menu.addMenu(QStringLiteral("&Add sender to..."));
        addCommand(addTo, QStringLiteral("Friends"), quorvel::command::FirstGroup);
        CommandPictures::apply(&menu);
        CommandPictures::apply(&menu);

        // The group list is rebuilt from the address book after the pictures were set.
        addTo->clear();
        QAction* family = addCommand(addTo, QStringLiteral("Family"), quorvel::command::FirstGroup + 3);
        QVERIFY(family->icon().isNull());
        addTo->popup(QPoint(0, 0));
        QVERIFY(!family->icon().isNull());
        QCOMPARE(pictureOf(family->icon()), pictureOf(CommandPictures::forCommand(quorvel::command::FirstGroup)));
        addTo->hide();
    }

    void shortcutsAreRightAligned_data() {
        QTest::addColumn<int>("direction");
        QTest::newRow("left to right") << int(Qt::LeftToRight);
        QTest::newRow("right to left, mirrored") << int(Qt::RightToLeft);
    }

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
        for (int i = 0; i < 3; ++i) {
            const QRect row = menu.actionGeometry(items[i]);
            const QRect textArea(row.left() + 1, row.top() + 1, row.width() / 2, row.height() - 2);
            const QRect shortcutArea(row.center().x(), row.top() + 1, row.right() - row.center().x(), row.height() - 2);
            textStarts << inkColumns(image, textArea).first;
            shortcutEnds << inkColumns(image, shortcutArea).second;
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
            QCOMPARE(textStarts[1], textStarts[0]);
            QCOMPARE(textStarts[2], textStarts[0]);
        }
        menu.hide();
    }

    void disabledItemsAreEngraved() {
        QMenu menu;
        QPalette palette = menu.palette();
        const QColor engraving(255, 0, 255);
        palette.setColor(QPalette::Light, engraving);
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
        menu.setPalette(palette);
        QAction* copy = addCommand(&menu, QStringLiteral("&Copy\tCtrl+C"), quorvel::command::Copy);
        QAction* paste = addCommand(&menu, QStringLiteral("&Paste\tCtrl+V"), quorvel::command::Paste);
        paste->setEnabled(false);
        const QImage image = shown(menu);
        QVERIFY(!image.isNull());

        const QRect enabledRow = menu.actionGeometry(copy);
        const QRect disabledRow = menu.actionGeometry(paste);
        const auto leftHalf = [](QRect row) { return row.adjusted(0, 0, -row.width() / 2, 0); };
        const auto rightHalf = [](QRect row) { return row.adjusted(row.width() / 2, 0, 0, 0); };
        QCOMPARE(countEngraving(image, enabledRow), 0);
        QVERIFY(countEngraving(image, leftHalf(disabledRow)) > 5);
        QVERIFY(countEngraving(image, rightHalf(disabledRow)) > 5);
        menu.hide();
    }

    void defaultItemIsBoldAndFits() {
        QMenu plain;
        QMenu tray;
        addCommand(&plain, QStringLiteral("&Restore"), quorvel::command::Restore);
        QAction* restore = addCommand(&tray, QStringLiteral("&Restore"), quorvel::command::Restore);
        tray.setDefaultAction(restore);

        const QImage plainImage = shown(plain);
        const QImage trayImage = shown(tray);
        QVERIFY(!plainImage.isNull() && !trayImage.isNull());
        const QRect plainRow = plain.actionGeometry(plain.actions().first());
        const QRect trayRow = tray.actionGeometry(restore);
        const auto plainInk = inkColumns(plainImage, plainRow.adjusted(1, 1, -1, -1));
        const auto trayInk = inkColumns(trayImage, trayRow.adjusted(1, 1, -1, -1));
        QVERIFY2(trayInk.second - trayInk.first > plainInk.second - plainInk.first,
                 "the default item is drawn wider, in bold");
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
        QMenu menu;
        addCommand(&menu, QStringLiteral("&Restore"), quorvel::command::Restore);
        addCommand(&menu, QStringLiteral("&Previous\tAlt+Left Arrow"), quorvel::command::Previous);
        menu.addSeparator();
        addCommand(&menu, QStringLiteral("E&xit"), quorvel::command::Exit);
        CommandPictures::apply(&menu);
        QSignalSpy triggered(&menu, &QMenu::triggered);

        QVERIFY(!shown(menu).isNull());
        QTest::keyClick(&menu, Qt::Key(key));

        QCOMPARE(triggered.count(), 1);
        QCOMPARE(triggered.first().first().value<QAction*>()->data().toInt(), commandId);
        QTRY_VERIFY(!menu.isVisible());
    }
};

QTEST_MAIN(IconMenuTest)
#include "icon_menu_test.moc"
