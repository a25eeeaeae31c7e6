// The main view's form: layout around the split, dragging the split, the elapsed-time
// display, caption and tray icon by message count, the edit commands, the settings it
// keeps until it closes.
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "core/settings/ProfileValues.h"
#include "gui/desktop/ProgramFonts.h"
#include "gui/widgets/CommandIds.h"
#include "support/SeamGuard.h"
#include "support/ViewFixture.h"

using quorvel::CZx20View;
using quorvel::test::TestBoxes;
using quorvel::test::ViewFixture;

namespace {

QImage iconImage(const QIcon& icon) { return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32); }

bool isRed(QRgb pixel) { return qRed(pixel) > 150 && qGreen(pixel) < 60 && qBlue(pixel) < 60; }
bool isYellow(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) < 80; }

// Whether the text box shows at least this many lines of its text.
bool showsLines(const QPlainTextEdit* box, int lines) {
    const int margin = int(box->document()->documentMargin());
    return box->viewport()->height() - 2 * margin >= lines * QFontMetrics(box->font()).lineSpacing();
}

int countPixels(const QImage& image, bool (*test)(QRgb)) {
    int found = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            found += test(image.pixel(x, y)) ? 1 : 0;
        }
    }
    return found;
}

}  // namespace

// Takes the addresses the program asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void open(const QUrl& url) { opened.append(url); }
    QList<QUrl> opened;
};

class MainViewTest : public QObject {
    Q_OBJECT

private slots:
    void controlsHaveNamesTipsAndTabOrder();
    void startUpRunsOnceWithCaption();
    void layoutByWidth_data();
    void layoutByWidth();
    void lowViewKeepsThreeLinesInEachBox();
    void dragKeepsSplitWithinLimits();
    void elapsedTimeText();
    void earlierSendsReportKeepsTheLaterSendTimed();
    void countIcons();
    void countDisplaySignal();
    void editCommandsInReadOnlyDisplay();
    void editCommandsInComposeBox();
    void popupWrittenOnlyAtClose();
    void visitWebSiteOpensTheAddress();
    void etchedLinesFollowThePalette_data();
    void etchedLinesFollowThePalette();
};

void MainViewTest::controlsHaveNamesTipsAndTabOrder() {
    ViewFixture f;
    CZx20View& view = f.makeView();
    auto* send = f.control<QPushButton>("sendButton");
    auto* destination = f.control<QComboBox>("destinationCombo");
    auto* compose = f.control<QPlainTextEdit>("composeEdit");
    auto* autoAnswer = f.control<QCheckBox>("autoAnswerCheck");
    auto* display = f.control<QPlainTextEdit>("displayEdit");
    QVERIFY(send && destination && compose && autoAnswer && display);
    QCOMPARE(send->text(), QStringLiteral("&Send Message"));
    QCOMPARE(send->toolTip(), QStringLiteral("Press this button to send message (Alt+Enter)"));
    QCOMPARE(destination->toolTip(), QStringLiteral("Select or enter message destination(s)"));
    QCOMPARE(autoAnswer->text(), QStringLiteral("&AutoAnswer"));
    QVERIFY(autoAnswer->isEnabled());
    QCOMPARE(autoAnswer->toolTip(), QStringLiteral("Toggle AutoAnswer mode"));
    QVERIFY(display->isReadOnly());
    QVERIFY(!(display->focusPolicy() & Qt::TabFocus));
    QVERIFY(destination->isEditable());

    // Tab walks destination box, AutoAnswer box, compose box, Send button, and round again
    // (passing over the AutoAnswer box while it is off).
    for (const bool autoAnswerOn : {false, true}) {
        autoAnswer->setEnabled(autoAnswerOn);
        destination->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(destination));
        QList<QWidget*> expected{compose, send, destination};
        if (autoAnswerOn)
            expected.prepend(autoAnswer);
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }
    Q_UNUSED(view);
}

void MainViewTest::startUpRunsOnceWithCaption() {
    ViewFixture f;
    f.view = std::make_unique<CZx20View>(*f.profile, f.ui, nullptr, f.clock);
    QSignalSpy firstUpdate(f.view.get(), &CZx20View::firstUpdateDone);
    f.view->resize(305, 400);
    f.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    f.view->hide();
    f.view->show();
    QCOMPARE(firstUpdate.count(), 1);
    QCOMPARE(f.view->windowTitle(), QStringLiteral("QuorvelMessenger v2.0"));
    QCOMPARE(quorvel::ProgramFonts::bold().weight(), QFont::Bold);
    QCOMPARE(quorvel::ProgramFonts::regular().family(), QStringLiteral("Verdana"));
    // Verdana resolves to the font the system puts in its place: no warning.
    QVERIFY(TestBoxes::shown().isEmpty());
}

void MainViewTest::layoutByWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("destinationWidth");
    QTest::addColumn<int>("autoAnswerX");
    QTest::newRow("400 wide") << 400 << 250 << 265;
    QTest::newRow("449 wide") << 449 << 299 << 314;
    QTest::newRow("450 wide") << 450 << 300 << 315;
    QTest::newRow("800 wide") << 800 << 300 << 315;
    QTest::newRow("305 wide") << 305 << 155 << 170;
}

void MainViewTest::layoutByWidth() {
    QFETCH(int, width);
    QFETCH(int, destinationWidth);
    QFETCH(int, autoAnswerX);
    ViewFixture f;
    f.makeView(width, 460);
    const int split = 150;  // the default display height
    const int height = 460;

    auto* display = f.control<QWidget>("displayEdit");
    QCOMPARE(display->geometry(), QRect(0, 0, width, split));
    QCOMPARE(f.control<QWidget>("sendButton")->geometry(), QRect(0, height - 30, width, 30));
    QCOMPARE(f.control<QWidget>("composeEdit")->geometry(), QRect(0, split + 40, width, height - split - 70));
    // The AutoAnswer box is 130 wide and at least 15 high (as high as its text needs),
    // centred in the destination row.
    const QRect autoAnswer = f.control<QWidget>("autoAnswerCheck")->geometry();
    QCOMPARE(autoAnswer.left(), autoAnswerX);
    QCOMPARE(autoAnswer.width(), 130);
    QVERIFY(autoAnswer.height() >= 15);
    QVERIFY2(qAbs(autoAnswer.center().y() - (split + 20)) <= 1, qPrintable(QString::number(autoAnswer.center().y())));
    const QRect destination = f.control<QWidget>("destinationCombo")->geometry();
    QCOMPARE(destination.topLeft(), QPoint(0, split + 7));
    QCOMPARE(destination.width(), destinationWidth);
    // The box fits between the two etched lines (split .. split + 4 and split + 37 .. split + 40).
    QVERIFY2(destination.bottom() < split + 37, qPrintable(QString::number(destination.bottom())));
}

// However low the view is made, it keeps three lines in each box; the split the user chose
// comes back once there is room for it.
void MainViewTest::lowViewKeepsThreeLinesInEachBox() {
    ViewFixture f;
    CZx20View& view = f.makeView(305, 400);
    auto* display = f.control<QPlainTextEdit>("displayEdit");
    auto* compose = f.control<QPlainTextEdit>("composeEdit");
    QCOMPARE(display->height(), 150);

    view.resize(305, 60);
    QTRY_COMPARE(view.height(), view.minimumHeight());
    QVERIFY(view.minimumHeight() > 60);
    QVERIFY2(showsLines(display, 3), qPrintable(QString::number(display->height())));
    QVERIFY2(showsLines(compose, 3), qPrintable(QString::number(compose->height())));
    QVERIFY(compose->geometry().bottom() < f.control<QWidget>("sendButton")->y());

    view.resize(305, 400);
    QTRY_COMPARE(view.height(), 400);
    QCOMPARE(display->height(), 150);
}

void MainViewTest::dragKeepsSplitWithinLimits() {
    ViewFixture f;
    CZx20View& view = f.makeView(305, 400);
    auto* display = f.control<QWidget>("displayEdit");
    auto* destination = f.control<QWidget>("destinationCombo");

    QTest::mouseMove(&view, QPoint(100, 152));
    QCOMPARE(view.cursor().shape(), Qt::SplitVCursor);
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 152));
    QTest::mouseMove(&view, QPoint(100, 100));
    QCOMPARE(display->height(), 100);
    QCOMPARE(destination->y(), 107);
    // Beyond the boxes' least heights the split stops at them.
    QTest::mouseMove(&view, QPoint(100, -1));
    const int highest = display->height();
    QVERIFY(showsLines(f.control<QPlainTextEdit>("displayEdit"), 3));
    QVERIFY(!showsLines(f.control<QPlainTextEdit>("displayEdit"), 4));
    QTest::mouseMove(&view, QPoint(100, 0));
    QCOMPARE(display->height(), highest);
    QTest::mouseMove(&view, QPoint(100, 5000));
    auto* compose = f.control<QPlainTextEdit>("composeEdit");
    QVERIFY(showsLines(compose, 3));
    QVERIFY(!showsLines(compose, 4));
    QCOMPARE(compose->geometry().bottom() + 1, f.control<QWidget>("sendButton")->y());
    QTest::mouseMove(&view, QPoint(100, 200));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(100, 200));
    QCOMPARE(display->height(), 200);

    // Moves after the release do not drag.
    QTest::mouseMove(&view, QPoint(100, 250));
    QCOMPARE(display->height(), 200);

    // Nothing is written while the view lives; the last position is saved when it closes.
    QCOMPARE(quorvel::initialization::BottomRecText.read(*f.profile), 150);
    QVERIFY(!f.store->value(quorvel::Profile::keyOf("Initialization"), "BottomRecText"));
    f.view.reset();
    QCOMPARE(quorvel::initialization::BottomRecText.read(*f.profile), 200);

    // The next start restores it.
    f.makeView(305, 400);
    QCOMPARE(f.control<QWidget>("displayEdit")->height(), 200);
}

void MainViewTest::elapsedTimeText() {
    ViewFixture f;
    CZx20View& view = f.makeView();
    QSignalSpy elapsed(&view, &CZx20View::elapsedText);
    auto* destination = f.control<QComboBox>("destinationCombo");
    // Nothing listens on port 1 of this machine: the send fails fast.
    destination->setEditText(QStringLiteral("127.0.0.1:1"));
    f.clock.tick = 1000;
    QTest::mouseClick(f.control<QPushButton>("sendButton"), Qt::LeftButton);
    QVERIFY(!elapsed.isEmpty());
    QCOMPARE(elapsed.first().first().toString(), QStringLiteral("Time: 0,00sec"));

    const auto lastText = [&elapsed] { return elapsed.last().first().toString(); };
    f.clock.tick = 1000 + 1050;
    QTRY_COMPARE(lastText(), QStringLiteral("Time: 1,05sec"));
    f.clock.tick = 1000 + 3070;
    QTRY_COMPARE(lastText(), QStringLiteral("Time: 3,07sec"));
    f.clock.tick = 1000 + 61009;
    QTRY_COMPARE(lastText(), QStringLiteral("Time: 61,00sec"));

    // The send's closing report stops the count: no tick is left to come.
    QTRY_COMPARE(int(f.ui.sendReports().size()), 1);
    QCOMPARE(f.ui.sendReports().front().kind, quorvel::SendReport::Kind::NotConfirmed);
    auto* timer = view.findChild<QTimer*>(QStringLiteral("elapsedTimer"));
    QVERIFY(timer);
    view.stopElapsedTimer(f.ui.sendReports().front().requestId);
    QVERIFY(!timer->isActive());
    QCoreApplication::processEvents();
    const int emitted = int(elapsed.count());
    f.clock.tick = 1000 + 70000;
    QCoreApplication::processEvents();
    QCOMPARE(int(elapsed.count()), emitted);
}

// Each send is timed from its start: a report of an earlier send that comes in after a
// later one started leaves the later one's time running.
void MainViewTest::earlierSendsReportKeepsTheLaterSendTimed() {
    ViewFixture f;
    CZx20View& view = f.makeView();
    auto* timer = view.findChild<QTimer*>(QStringLiteral("elapsedTimer"));
    QVERIFY(timer);
    // Nothing listens on port 1 of this machine: each send fails fast.
    f.control<QComboBox>("destinationCombo")->setEditText(QStringLiteral("127.0.0.1:1"));
    view.send();
    QTRY_COMPARE(int(f.ui.sendReports().size()), 1);
    const quorvel::SendRequestId first = f.ui.sendReports().front().requestId;

    view.send();
    QVERIFY(timer->isActive());
    view.stopElapsedTimer(first);
    QVERIFY(timer->isActive());
    QTRY_COMPARE(int(f.ui.sendReports().size()), 2);
    const quorvel::SendRequestId second = f.ui.sendReports().back().requestId;
    QVERIFY(second != first);
    view.stopElapsedTimer(second);
    QVERIFY(!timer->isActive());
}

void MainViewTest::countIcons() {
    ViewFixture f;
    CZx20View& view = f.makeView();
    // No message: the program's own icon, which is no red disc.
    const QImage none = iconImage(view.trayIconFor(0));
    QVERIFY(!none.isNull());
    QVERIFY(!isRed(none.pixel(3, 16)));

    QList<QImage> numbered;
    for (int count = 1; count <= 11; ++count) {
        const QImage image = iconImage(view.trayIconFor(count));
        QVERIFY2(isRed(image.pixel(3, 16)), qPrintable(QStringLiteral("disc for %1").arg(count)));
        QVERIFY2(countPixels(image, isYellow) > 20, qPrintable(QStringLiteral("mark for %1").arg(count)));
        for (const QImage& earlier : numbered) {
            QVERIFY2(image != earlier, qPrintable(QStringLiteral("icon %1 repeats another").arg(count)));
        }
        numbered.append(image);
    }
    // More than ten all share the star.
    for (int count : {12, 50, 105}) {
        QCOMPARE(iconImage(view.trayIconFor(count)), numbered.last());
    }
}

void MainViewTest::countDisplaySignal() {
    ViewFixture f;
    CZx20View& view = f.makeView();
    QSignalSpy changed(&view, &CZx20View::countDisplayChanged);
    view.setWindowTitle(QStringLiteral("something else"));
    view.UpdateCountDisplay();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toString(), QStringLiteral("QuorvelMessenger v2.0"));
    QCOMPARE(changed.first().at(1).toString(), QStringLiteral("QuorvelMessenger v2.0"));
    QCOMPARE(iconImage(changed.first().at(2).value<QIcon>()), iconImage(view.trayIconFor(0)));
    QCOMPARE(view.windowTitle(), QStringLiteral("QuorvelMessenger v2.0"));
}

void MainViewTest::editCommandsInReadOnlyDisplay() {
    using namespace quorvel::command;
    ViewFixture f;
    CZx20View& view = f.makeView();
    auto* display = f.control<QPlainTextEdit>("displayEdit");
    display->setPlainText(QStringLiteral("Thursday, 1 May 2025, 10:00:15\nHello there"));
    QApplication::clipboard()->setText(QStringLiteral("from the clipboard"));
    display->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(display));

    QVERIFY(!view.isCommandEnabled(Copy));
    QVERIFY(!view.isCommandEnabled(Cut));
    QVERIFY(!view.isCommandEnabled(Paste));
    QVERIFY(!view.isCommandEnabled(Undo));
    QVERIFY(view.isCommandEnabled(SelectAll));

    view.runCommand(SelectAll);
    QVERIFY(display->textCursor().hasSelection());
    QVERIFY(view.isCommandEnabled(Copy));
    QVERIFY(!view.isCommandEnabled(Cut));
    QVERIFY(!view.isCommandEnabled(Paste));

    view.runCommand(Copy);
    QCOMPARE(QApplication::clipboard()->text(), display->toPlainText());
    view.runCommand(Cut);  // refused: the text stays
    view.runCommand(Paste);
    QCOMPARE(display->toPlainText(), QStringLiteral("Thursday, 1 May 2025, 10:00:15\nHello there"));

    // Outside an edit field no edit command is enabled.
    f.control<QWidget>("sendButton")->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), f.control<QWidget>("sendButton"));
    for (int command : {Undo, Cut, Copy, Paste, SelectAll}) {
        QVERIFY(!view.isCommandEnabled(command));
    }
}

void MainViewTest::editCommandsInComposeBox() {
    using namespace quorvel::command;
    ViewFixture f;
    CZx20View& view = f.makeView();
    auto* compose = f.control<QPlainTextEdit>("composeEdit");
    compose->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(compose));
    QApplication::clipboard()->clear();
    QVERIFY(!view.isCommandEnabled(SelectAll));
    QVERIFY(!view.isCommandEnabled(Paste));
    QVERIFY(!view.isCommandEnabled(Undo));

    QTest::keyClicks(compose, QStringLiteral("Hi Bob"));
    QVERIFY(view.isCommandEnabled(Undo));
    QVERIFY(!view.isCommandEnabled(Copy));
    view.runCommand(SelectAll);
    QVERIFY(view.isCommandEnabled(Cut));
    view.runCommand(Cut);
    QCOMPARE(compose->toPlainText(), QString());
    QVERIFY(view.isCommandEnabled(Paste));
    view.runCommand(Paste);
    view.runCommand(Paste);
    QCOMPARE(compose->toPlainText(), QStringLiteral("Hi BobHi Bob"));
    view.runCommand(Undo);
    QVERIFY(compose->toPlainText() != QStringLiteral("Hi BobHi Bob"));

    // The destination box's edit field counts as an edit field too.
    auto* destination = f.control<QComboBox>("destinationCombo");
    destination->setFocus();
    QTRY_VERIFY(destination->hasFocus());
    QVERIFY(!view.isCommandEnabled(SelectAll));
    QTest::keyClicks(destination, QStringLiteral("pc12"));
    QVERIFY(view.isCommandEnabled(SelectAll));
    view.runCommand(SelectAll);
    QVERIFY(view.isCommandEnabled(Cut));
}

void MainViewTest::popupWrittenOnlyAtClose() {
    ViewFixture f;
    CZx20View& view = f.makeView();
    QVERIFY(!view.popupOnReceipt());
    view.togglePopup();
    QVERIFY(view.popupOnReceipt());
    view.togglePopup();
    QVERIFY(!view.popupOnReceipt());
    view.togglePopup();
    QVERIFY(!f.store->value(quorvel::Profile::keyOf("Initialization"), "Popup"));
    f.view.reset();
    QCOMPARE(quorvel::initialization::Popup.read(*f.profile), 1);

    // Read back at the next start; toggling twice leaves it as it was.
    CZx20View& next = f.makeView();
    QVERIFY(next.popupOnReceipt());
    next.togglePopup();
    next.togglePopup();
    f.view.reset();
    QCOMPARE(quorvel::initialization::Popup.read(*f.profile), 1);
}

void MainViewTest::visitWebSiteOpensTheAddress() {
    ViewFixture f;
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    CZx20View& view = f.makeView();

    // Without an address the command is off and opens nothing.
    QVERIFY(view.handlesCommand(quorvel::command::VisitWebSite));
    QVERIFY(!view.isCommandEnabled(quorvel::command::VisitWebSite));
    view.visitWebSite();
    QVERIFY(catcher.opened.isEmpty());

    // Set in Preferences, it is on once the settings are read again.
    quorvel::settings::Url.write(*f.profile, "www.example.org/messenger");
    view.ReloadSettings();
    QVERIFY(view.isCommandEnabled(quorvel::command::VisitWebSite));
    view.runCommand(quorvel::command::VisitWebSite);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("http://www.example.org/messenger"))});
}

// The etched lines around the destination row come from the palette's light and dark, so
// they show on a dark theme as on a light one.
void MainViewTest::etchedLinesFollowThePalette_data() {
    QTest::addColumn<QColor>("window");
    QTest::newRow("light") << QColor(239, 239, 239);
    QTest::newRow("dark") << QColor(45, 45, 48);
}

void MainViewTest::etchedLinesFollowThePalette() {
    QFETCH(QColor, window);
    ViewFixture f;
    CZx20View& view = f.makeView(305, 400);
    QPalette palette(window);
    palette.setColor(QPalette::Light, window.lighter(180));
    palette.setColor(QPalette::Dark, window.darker(250));
    view.setPalette(palette);
    const QImage image = view.grab().toImage();
    // The first line lies on the split (4 pixels), the second just above the compose box (3).
    const int split = f.control<QWidget>("displayEdit")->height();
    const int compose = f.control<QWidget>("composeEdit")->y();
    // Away from the controls: right of the AutoAnswer box's column, left edge excluded.
    const int x = 300;
    for (const auto& [top, bottom] : {std::pair{split, split + 3}, std::pair{compose - 3, compose - 1}}) {
        QCOMPARE(image.pixelColor(x, top).rgb(), palette.color(QPalette::Light).rgb());
        QCOMPARE(image.pixelColor(x, bottom).rgb(), palette.color(QPalette::Dark).rgb());
    }
}

QTEST_MAIN(MainViewTest)
#include "main_view_test.moc"
