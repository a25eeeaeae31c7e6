// The main window on this desktop: its default and least sizes hold their texts, the
// split keeps both text boxes readable at any size while the user's choice is kept, a
// placement from another screen layout comes back on screen, and status texts too long
// for one line of their pane go on in further lines, never cut.
#include <memory>
#include <optional>

#include <QApplication>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "core/net/CReceiveThread.h"
#include "core/platform/ProfileStore.h"
#include "core/platform/SendReport.h"
#include "core/settings/ProfileValues.h"
#include "gui/app/CMainFrame.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/FontScale.h"
#include "gui/desktop/QtUiPort.h"
#include "gui/desktop/Resources.h"
#include "gui/desktop/ScreenPlacement.h"
#include "gui/desktop/TrayController.h"
#include "gui/view/CZx20View.h"
#include "gui/widgets/CommandPictures.h"
#include "gui/widgets/ElidingLabel.h"
#include "gui/widgets/WrappingLabel.h"
#include "support/SeamGuard.h"

using namespace quorvel;

namespace {

// A fresh store and the real window (frame and view) on it, started when show() is called.
struct Window {
    QTemporaryDir dir;
    std::unique_ptr<ProfileStore> store =
        ProfileStore::open((dir.path() + QStringLiteral("/registry.db")).toStdString());
    Profile profile{*store};
    QtUiPort ui;
    std::unique_ptr<CMainFrame> frame;

    CMainFrame& create() {
        frame = std::make_unique<CMainFrame>(profile, ui);
        frame->setListenerStarter([] { return std::shared_ptr<ReceiveThreadControl>(); });
        frame->setView(new CZx20View(profile, ui));
        return *frame;
    }
    void show() {
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    }
    template <typename T>
    T* child(const char* name) const {
        return frame->findChild<T*>(QString::fromLatin1(name));
    }
};

// Whether the text box shows at least this many lines of its text.
bool showsLines(const QPlainTextEdit* box, int lines) {
    const int margin = int(box->document()->documentMargin());
    return box->viewport()->height() - 2 * margin >= lines * QFontMetrics(box->font()).lineSpacing();
}

}  // namespace

class WindowLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { initResources(); }
    void init() {
        m_seams.emplace();
        test::SeamGuard::setTrayAvailable(true);
    }
    void cleanup() {
        QApplication::setFont(m_defaultFont);
        m_seams.reset();
    }

    void defaultSizeHoldsItsTexts_data();
    void defaultSizeHoldsItsTexts();
    void statusTextsAreNeverCut_data();
    void statusTextsAreNeverCut();
    void splitKeepsBothBoxesReadable_data();
    void splitKeepsBothBoxesReadable();
    void placementComesBackOnScreen_data();
    void placementComesBackOnScreen();
    void windowPlacedBeyondTheScreenOpensOnIt();

private:
    std::optional<test::SeamGuard> m_seams;
    QFont m_defaultFont = QApplication::font();
};

void WindowLayoutTest::defaultSizeHoldsItsTexts_data() {
    QTest::addColumn<qreal>("pointSize");
    QTest::newRow("the desktop's font") << 0.0;
    QTest::newRow("a larger font") << 12.0;
}

// The default window and the time pane grow with the desktop's text, so that the texts
// they held on the desktop they were drawn for fit here too.
void WindowLayoutTest::defaultSizeHoldsItsTexts() {
    QFETCH(qreal, pointSize);
    if (pointSize > 0) {
        QFont larger = QApplication::font();
        larger.setPointSizeF(pointSize);
        QApplication::setFont(larger);
    }
    Window w;
    CMainFrame& frame = w.create();
    QCOMPARE(frame.size(), fontscale::size(305, 460).expandedTo(frame.minimumSize()));
    QVERIFY(frame.width() >= 305 && frame.height() >= 460);
    w.show();

    auto* message = w.child<WrappingLabel>("messagePane");
    auto* time = w.child<ElidingLabel>("timePane");
    QVERIFY(message && time);
    const QString sent = QStringLiteral("Message has been send succesfully!");
    frame.setMessageText(sent);
    QCOMPARE(message->shownLines(), QStringList{sent});
    frame.setPaneText(1, QStringLiteral("Time: 10,00sec"));
    QCOMPARE(time->shownText(), QStringLiteral("Time: 10,00sec"));
}

void WindowLayoutTest::statusTextsAreNeverCut_data() {
    QTest::addColumn<int>("source");  // 0 the text itself, 1 a busy port, 2 a send not confirmed
    QTest::addColumn<QString>("text");
    QTest::newRow("port busy") << 1 << QStringLiteral("Port 7777 is busy! Receiving don't possibly!");
    QTest::newRow("not sent") << 2 << QStringLiteral("Message has NOT been send to some host!");
    QTest::newRow("long, with a line break")
        << 0
        << QStringLiteral("This message is too large to send: it takes 2000000 bytes, and a receiver takes at most "
                          "1048576 bytes (1 MiB).\r\nShorten the text and send it again.");
    QTest::newRow("one long word") << 0 << QStringLiteral("Contacting host ") + QString(80, QLatin1Char('h'));
}

// At the default window size a warning is read whole: it goes on in further lines of the
// message pane, the status bar grows to hold them, and the time pane keeps its place.
void WindowLayoutTest::statusTextsAreNeverCut() {
    QFETCH(int, source);
    QFETCH(QString, text);
    Window w;
    CMainFrame& frame = w.create();
    w.show();
    auto* message = w.child<WrappingLabel>("messagePane");
    auto* time = w.child<ElidingLabel>("timePane");
    QVERIFY(message && time);
    const int oneLineBar = frame.statusBar()->height();

    if (source == 1) {
        frame.OnNetReport(report::PortBusy, QStringLiteral("7777"));
    } else if (source == 2) {
        SendReport report;
        report.kind = SendReport::Kind::NotConfirmed;
        report.unconfirmed = {"pc9"};
        frame.OnNetReport(report);
    } else {
        frame.setMessageText(text);
    }
    QCOMPARE(frame.paneText(0), text);

    // Every line fits the pane, and together the lines hold every character of the text.
    QTRY_VERIFY(message->height() >= int(message->shownLines().size()) * message->fontMetrics().lineSpacing());
    const QStringList lines = message->shownLines();
    QVERIFY2(lines.size() >= 2, qPrintable(lines.join(QLatin1Char('|'))));
    for (const QString& line : lines)
        QVERIFY2(message->fontMetrics().horizontalAdvance(line) <= message->contentsRect().width(), qPrintable(line));
    QString whole = text;
    whole.remove(QRegularExpression(QStringLiteral("\\s")));
    QCOMPARE(lines.join(QString()).remove(QRegularExpression(QStringLiteral("\\s"))), whole);
    QVERIFY(frame.statusBar()->height() > oneLineBar);
    QVERIFY(message->geometry().right() < time->geometry().left());
    QVERIFY(frame.statusBar()->rect().contains(time->geometry()));

    // A short text takes one line again.
    frame.setMessageText(QStringLiteral("Ready."));
    QTRY_COMPARE(frame.statusBar()->height(), oneLineBar);
}

void WindowLayoutTest::splitKeepsBothBoxesReadable_data() {
    QTest::addColumn<int>("savedSplit");
    QTest::addColumn<bool>("leastSize");
    QTest::newRow("320, default size") << 320 << false;
    QTest::newRow("320, least size") << 320 << true;
    QTest::newRow("10000, default size") << 10000 << false;
    QTest::newRow("10000, least size") << 10000 << true;
    QTest::newRow("-5, default size") << -5 << false;
}

// However the saved split and the window size meet, the display box and the compose box
// each show three lines; the saved split is the user's wish, applied where it fits and
// saved again unchanged.
void WindowLayoutTest::splitKeepsBothBoxesReadable() {
    QFETCH(int, savedSplit);
    QFETCH(bool, leastSize);
    Window w;
    initialization::BottomRecText.write(w.profile, savedSplit);
    CMainFrame& frame = w.create();
    if (leastSize)
        frame.resize(frame.minimumSize());
    w.show();
    if (leastSize)
        QTRY_COMPARE(frame.size(), frame.minimumSize());

    auto* display = w.child<QPlainTextEdit>("displayEdit");
    auto* compose = w.child<QPlainTextEdit>("composeEdit");
    auto* send = w.child<QWidget>("sendButton");
    auto* view = w.child<QWidget>("mainView");
    QVERIFY2(showsLines(display, 3), qPrintable(QString::number(display->height())));
    QVERIFY2(showsLines(compose, 3), qPrintable(QString::number(compose->height())));
    QVERIFY(compose->geometry().bottom() < send->y());
    QCOMPARE(send->geometry().bottom(), view->height() - 1);

    // Shrinking to the least size and back keeps the boxes readable, then restores the wish.
    frame.resize(frame.minimumSize());
    QTRY_COMPARE(frame.size(), frame.minimumSize());
    QVERIFY(showsLines(display, 3));
    QVERIFY(showsLines(compose, 3));
    frame.resize(frame.width(), 900);
    QTRY_COMPARE(frame.height(), 900);
    if (savedSplit == 320) {
        QCOMPARE(display->height(), 320);
    } else {
        QVERIFY(showsLines(display, 3));
        QVERIFY(showsLines(compose, 3));
    }

    w.frame.reset();
    QCOMPARE(initialization::BottomRecText.read(w.profile), savedSplit);
}

void WindowLayoutTest::placementComesBackOnScreen_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("expected");
    const QSize least(377, 260);
    const QRect left(0, 0, 1920, 1050);
    const QRect right(1920, 0, 1280, 994);
    QTest::newRow("inside stays") << QRect(100, 100, 400, 500) << QList<QRect>{left} << QRect(100, 100, 400, 500);
    QTest::newRow("partly below") << QRect(100, 900, 400, 500) << QList<QRect>{left} << QRect(100, 550, 400, 500);
    QTest::newRow("partly left") << QRect(-150, 10, 400, 500) << QList<QRect>{left} << QRect(0, 10, 400, 500);
    QTest::newRow("on a removed third monitor: the nearest")
        << QRect(3500, 100, 400, 500) << QList<QRect>{left, right} << QRect(2800, 100, 400, 500);
    QTest::newRow("mostly on the second")
        << QRect(1800, 200, 400, 500) << QList<QRect>{left, right} << QRect(1920, 200, 400, 500);
    QTest::newRow("larger than a smaller monitor: shrunk")
        << QRect(200, 100, 1600, 1000) << QList<QRect>{QRect(0, 0, 1024, 738)} << QRect(0, 0, 1024, 738);
    QTest::newRow("scale factor 2") << QRect(1200, 700, 400, 520) << QList<QRect>{QRect(0, 0, 960, 515)}
                                    << QRect(560, 0, 400, 515);
    QTest::newRow("screen below the least size")
        << QRect(50, 50, 400, 500) << QList<QRect>{QRect(0, 0, 320, 240)} << QRect(0, 0, least.width(), least.height());
    QTest::newRow("no screen known") << QRect(5000, 5000, 400, 500) << QList<QRect>{} << QRect(5000, 5000, 400, 500);
}

void WindowLayoutTest::placementComesBackOnScreen() {
    QFETCH(QRect, frame);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, expected);
    QCOMPARE(fitOnScreens(frame, screens, QSize(377, 260)), expected);
}

// A saved placement off the screen and larger than it opens on the screen, shrunk to fit.
void WindowLayoutTest::windowPlacedBeyondTheScreenOpensOnIt() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QPoint& saved : {QPoint(screen.right() + 500, screen.bottom() + 500), QPoint(-50000, 90000)}) {
        Window w;
        initialization::HorizPos.write(w.profile, saved.x());
        initialization::VertPos.write(w.profile, saved.y());
        initialization::Width.write(w.profile, screen.width() + 300);
        initialization::Height.write(w.profile, screen.height() + 300);
        CMainFrame& frame = w.create();
        QVERIFY2(
            screen.contains(frame.geometry()),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        QVERIFY(frame.width() >= frame.minimumWidth() && frame.height() >= frame.minimumHeight());
    }
}

QTEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
