// The main frame driven as a user would: closing, minimising, menus, guards, suspend.
#include <atomic>
#include <memory>
#include <optional>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "core/net/CReceiveThread.h"
#include "core/net/WireFormat.h"
#include "core/platform/ProfileStore.h"
#include "core/settings/ProfileValues.h"
#include "gui/app/CMainFrame.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/FontScale.h"
#include "gui/desktop/QtUiPort.h"
#include "gui/desktop/Resources.h"
#include "gui/desktop/Sound.h"
#include "gui/desktop/TrayController.h"
#include "gui/view/CZx20View.h"
#include "gui/widgets/CommandIds.h"
#include "gui/widgets/CommandPictures.h"
#include "gui/widgets/ShortenedName.h"
#include "support/FrameFixture.h"
#include "support/SeamGuard.h"

using namespace quorvel;
using quorvel::test::FrameFixture;
using quorvel::test::SeamGuard;
using quorvel::test::TestBoxes;
using Answer = AppMessageBox::Answer;

namespace {

// Maps each action to the integer in its data, with 0 for a separator, so a toolbar or menu order
// can be compared as one list of ids. An action with no integer data also gives 0, because
// QVariant::toInt() returns 0 when there is nothing to convert.
QList<int> actionIds(const QList<QAction*>& actions) {
    QList<int> ids;
    for (const QAction* action : actions)
        ids.append(action->isSeparator() ? 0 : action->data().toInt());
    return ids;
}

// The timer that adds the tray icon again (the shell may have recreated its tray).
QTimer* trayRefreshTimer(const CMainFrame& frame) {
    // The timer is picked out by its 120000 ms (two-minute) interval alone; the first child timer
    // with that interval wins, and nullptr comes back when the frame holds none.
    for (QTimer* timer : frame.findChildren<QTimer*>())
        if (timer->interval() == 120000)
            return timer;
    return nullptr;
}

// Counts the dialogs TestBoxes recorded under this name; each comparison adds 1 for a match and 0
// otherwise.
int dialogsShown(const QString& name) {
    int count = 0;
    for (const auto& shown : TestBoxes::shown())
        count += shown.dialog == name;
    return count;
}

}  // namespace

// Each private slot is a Qt Test function, and a slot ending in _data supplies the rows for the
// slot of the same name. init and cleanup run around every test function, rows included.
class FrameTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test function.
    void initTestCase() { initResources(); }
    void init() {
        // A new SeamGuard for every test function, so whatever one test sets through it does not
        // reach the next.
        m_seams.emplace();
        // Tray available is the default; tests that need no tray set it again before building
        // their frame.
        SeamGuard::setTrayAvailable(true);
    }
    // Ends the guard made in init, so each guard lives exactly one test function.
    void cleanup() { m_seams.reset(); }

    void closeBehaviour_data();
    void closeBehaviour();
    void exitWritesPlacementWithoutAsking();
    void placementIsReadAndBounded();
    void minimise_data();
    void minimise();
    void escClosesAnOpenListOnly();
    void trayMenu();
    void trayTipSaysWhetherItListens();
    void menusHoldTheirCommands();
    void toolBarOrderAndState();
    void commandStatesFollowChangesAtOnce();
    void groupMenu_data();
    void groupMenu();
    void longGroupNameShortenedInTheMenu();
    void reentryGuards();
    void suspendAndResumeRestartTheListener();
    void listenerThatEndedByItselfIsDropped();
    void mainViewStartsBackgroundWork();
    void trayIconIsAddedAgainEveryTwoMinutes();
    void trayThatComesLaterGetsTheIcon();

private:
    // Held in an optional so init and cleanup can build and destroy it once per test, rather than
    // once for the whole object.
    std::optional<test::SeamGuard> m_seams;
};

void FrameTest::closeBehaviour_data() {
    QTest::addColumn<int>("closeAsk");
    QTest::addColumn<bool>("trayAvailable");
    // A row with answer -1 gets no queued answer, and no box may appear for it.
    QTest::addColumn<int>("answer");  // -1: no box expected
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("minimised");

    // CloseAsk 0 asks before closing, 1 minimises, and 2 closes at once. The row with 5 shows that
    // a value outside these behaves like 0.
    QTest::newRow("ask, Yes") << 0 << true << int(Answer::Yes) << true << false << false;
    QTest::newRow("ask, No") << 0 << true << int(Answer::No) << false << true << false;
    QTest::newRow("unknown value asks, Yes") << 5 << true << int(Answer::Yes) << true << false << false;
    // With a tray, minimising hides the window entirely, so it ends neither visible nor minimised;
    // only the tray icon stays.
    QTest::newRow("minimise to tray") << 1 << true << -1 << false << false << false;
    // Without a tray the same setting leaves the window visible and minimised, so it can still be
    // reached from the task bar.
    QTest::newRow("minimise without tray") << 1 << false << -1 << false << true << true;
    QTest::newRow("close without asking") << 2 << true << -1 << true << false << false;
}

void FrameTest::closeBehaviour() {
    QFETCH(int, closeAsk);
    QFETCH(bool, trayAvailable);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, visible);
    QFETCH(bool, minimised);

    // Set before the fixture builds the frame, so the frame is created with this tray
    // availability.
    SeamGuard::setTrayAvailable(trayAvailable);
    FrameFixture env;
    // Written before create(), so the new frame starts with this close setting.
    settings::CloseAsk.write(env.profile, closeAsk);
    env.create();
    env.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(env.frame.get()));
    // The geometry is set after showing, so the placement saved on close has the known size 420 by
    // 330 that the checks below expect.
    env.frame->setGeometry(140, 120, 420, 330);
    // Counts closedForGood; it must fire exactly once, and only in the rows where the window
    // really closes.
    QSignalSpy ended(env.frame.get(), &CMainFrame::closedForGood);
    // The answer is queued only when a question box is expected; TestBoxes then returns it in
    // place of a user's click.
    if (answer >= 0)
        TestBoxes::setNextAnswer(Answer(answer));

    env.frame->close();
    // Whatever closing left queued (hiding to the tray comes a moment later) runs now.
    QCoreApplication::processEvents();

    if (answer >= 0) {
        // Exactly one box, so closing asks only once.
        QCOMPARE(TestBoxes::shown().size(), 1);
        const auto& box = TestBoxes::shown().first();
        QCOMPARE(box.caption, QStringLiteral("Close QuorvelMessenger?"));
        QCOMPARE(box.text, QStringLiteral(
                               "Do you wish close QuorvelMessenger\r\nand stop receiving messages from your friends?"));
        QCOMPARE(box.icon, AppMessageBox::Icon::Question);
        QCOMPARE(box.buttons, AppMessageBox::Buttons::YesNo);
    } else {
        QVERIFY(TestBoxes::shown().isEmpty());
    }
    // A real close emits closedForGood and takes the tray icon away; every other outcome leaves
    // the icon shown.
    QCOMPARE(ended.size(), closed ? 1 : 0);
    QCOMPARE(env.frame->isVisible(), visible);
    QCOMPARE(env.frame->isMinimized(), minimised);
    QCOMPARE(env.frame->tray().isShown(), !closed);

    // The placement is written in every case.
    QCOMPARE(initialization::Width.read(env.profile), 420);
    QCOMPARE(initialization::Height.read(env.profile), 330);
    // The position is compared with pos() and not with 140,120: setGeometry places the client
    // area, while pos() includes the window frame the window manager adds.
    QCOMPARE(initialization::HorizPos.read(env.profile), env.frame->pos().x());
    QCOMPARE(initialization::VertPos.read(env.profile), env.frame->pos().y());
    // The bar state is read straight from the store, as a binary value named State under
    // Initialization\BarState, and must be present and non-empty.
    const auto barState = env.store->value(Profile::keyOf("Initialization\\BarState"), "State");
    QVERIFY(barState && barState->type == ValueType::Binary && !barState->data.empty());
}

void FrameTest::exitWritesPlacementWithoutAsking() {
    FrameFixture env;
    env.create();
    env.frame->show();
    env.frame->setGeometry(110, 90, 460, 380);
    QSignalSpy ended(env.frame.get(), &CMainFrame::closedForGood);
    // Exit goes through the command action, as a menu click would, and must neither ask nor
    // minimise to the tray.
    env.frame->commandAction(command::Exit)->trigger();
    QCOMPARE(ended.size(), 1);
    // isExiting stays true after Exit; the reentry and listener tests rely on Exit ending the
    // frame for good.
    QVERIFY(env.frame->isExiting());
    QVERIFY(TestBoxes::shown().isEmpty());
    QVERIFY(!env.frame->tray().isShown());
    QVERIFY(!env.frame->isVisible());
    QCOMPARE(initialization::Width.read(env.profile), 460);
    QCOMPARE(initialization::Height.read(env.profile), 380);
}

void FrameTest::placementIsReadAndBounded() {
    FrameFixture env;
    initialization::HorizPos.write(env.profile, 30);
    initialization::VertPos.write(env.profile, 40);
    initialization::Width.write(env.profile, 100);  // below the minimum
    initialization::Height.write(env.profile, 500);
    env.create();
    QCOMPARE(env.frame->pos(), QPoint(30, 40));
    // The least window holds what it did on the desktop it was drawn for.
    QCOMPARE(env.frame->minimumWidth(), fontscale::width(305));
    QVERIFY(env.frame->minimumHeight() >= fontscale::height(185));
    // The stored width of 100 is raised to the minimum width, while the height of 500 is above its
    // minimum and is kept as stored.
    QCOMPARE(env.frame->size(), QSize(env.frame->minimumWidth(), 500));
}

void FrameTest::minimise_data() {
    QTest::addColumn<bool>("trayAvailable");
    QTest::addColumn<bool>("byEsc");
    // Each of the two ways to minimise is tried with and without a tray.
    QTest::newRow("button, tray") << true << false;
    QTest::newRow("Esc, tray") << true << true;
    QTest::newRow("button, no tray") << false << false;
    QTest::newRow("Esc, no tray") << false << true;
}

void FrameTest::minimise() {
    QFETCH(bool, trayAvailable);
    QFETCH(bool, byEsc);
    SeamGuard::setTrayAvailable(trayAvailable);
    FrameFixture env;
    env.create();
    env.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(env.frame.get()));

    if (byEsc)
        QTest::keyClick(env.frame.get(), Qt::Key_Escape);
    else
        env.frame->showMinimized();

    if (trayAvailable) {
        // QTRY because hiding to the tray happens only after the event loop has run.
        QTRY_VERIFY(!env.frame->isVisible());
        QVERIFY(env.frame->tray().isShown());
        // Only the tray brings it back.
        env.frame->tray().click();
        QVERIFY(env.frame->isVisible());
        QVERIFY(!env.frame->isMinimized());
    } else {
        // Without a tray the window must stay reachable: minimised, not hidden.
        QTRY_VERIFY(env.frame->isMinimized());
        // Lets any queued hide run first, so the visibility check proves the window was only
        // minimised and not hidden later.
        QCoreApplication::processEvents();
        QVERIFY(env.frame->isVisible());
    }
}

// Esc while the destination box's list is dropped down closes the list; only an Esc with
// no list open hides the window.
void FrameTest::escClosesAnOpenListOnly() {
    FrameFixture env;
    // The frame is built by hand here so a real CZx20View can be set on it. The listener starter
    // returns an empty pointer, so no receiving thread runs.
    env.frame = std::make_unique<CMainFrame>(env.profile, env.ui);
    env.frame->setListenerStarter([] { return std::shared_ptr<ReceiveThreadControl>(); });
    // The address book entry is written before the view is made, so the destination box holds it.
    env.store->writeString(Profile::keyOf("AddressBook"), "1Ann", "pc1");
    env.frame->setView(new CZx20View(env.profile, env.ui));
    env.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(env.frame.get()));
    // The window must be active for the popup and the key events below to go where the test
    // expects.
    env.frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(env.frame.get()));
    auto* combo = env.frame->findChild<QComboBox*>(QStringLiteral("destinationCombo"));
    QVERIFY(combo);
    combo->setFocus();

    combo->showPopup();
    // The list opens asynchronously, hence the QTRY.
    QTRY_VERIFY(combo->view()->isVisible());
    QVERIFY(QApplication::activePopupWidget());
    // The key comes in through the main window, as the X server delivers it while a list
    // is open: the window's shortcuts see it first.
    QTest::keyClick(env.frame->windowHandle(), Qt::Key_Escape);
    // The first Esc must close only the list.
    QTRY_VERIFY(!combo->view()->isVisible());
    // After the queued events have run, the window is still shown: that Esc did not also minimise
    // it.
    QCoreApplication::processEvents();
    QVERIFY(env.frame->isVisible());

    // Closing a popup does not give the activation back on every platform.
    env.frame->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(env.frame.get()));
    // With no list open, Esc reaches the Minimize shortcut, and the window hides to the tray.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!env.frame->isVisible());
    QVERIFY(env.frame->tray().isShown());
}

void FrameTest::trayMenu() {
    FrameFixture env;
    env.create();
    // A new frame reports that it is listening in its tray tip.
    QCOMPARE(env.frame->tray().tip(), QStringLiteral("QuorvelMessenger. Listening"));
    QVERIFY(env.frame->tray().isShown());
    QMenu* menu = env.frame->trayMenu();
    // The tray icon uses the same menu object the frame hands out.
    QCOMPARE(env.frame->tray().menu(), menu);
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    QCOMPARE(texts, (QStringList{QStringLiteral("&Restore"), QStringLiteral("&About QuorvelMessenger..."),
                                 QStringLiteral("&Preferences"), QStringLiteral("P&op up on message receipt"),
                                 QStringLiteral("&Who is on the network..."), QStringLiteral("E&xit")}));
    // Restore, the first item, is the default action, the one a tray activation runs.
    QCOMPARE(menu->defaultAction(), menu->actions().first());

    // Restore brings a hidden window back.
    env.frame->show();
    env.frame->hide();
    menu->actions().first()->trigger();
    QVERIFY(env.frame->isVisible());

    // The tip is cut to what the notification area takes.
    env.frame->tray().setTip(QString(100, QLatin1Char('x')));
    // A 100-character tip is cut down to 63 characters.
    QCOMPARE(env.frame->tray().tip().size(), 63);
}

// A copy whose port is taken cannot receive: its tray tip says so, and why, until a
// listener starts after all (another port chosen, a resume).
void FrameTest::trayTipSaysWhetherItListens() {
    FrameFixture env;
    env.create();
    QCOMPARE(env.frame->tray().tip(), QStringLiteral("QuorvelMessenger. Listening"));

    // The report carries the port as text. The tip changes after the report is handled through the
    // event loop, hence the QTRY.
    env.ui.netReport(report::PortBusy, "7777");
    QTRY_COMPARE(env.frame->tray().tip(), QStringLiteral("QuorvelMessenger. Not listening: port 7777 busy"));
    // The message count goes with it, the reason on a line of its own.
    emit env.view->countDisplayChanged(QStringLiteral("QuorvelMessenger [ 5 messages ]"),
                                       QStringLiteral("QuorvelMessenger [ 5 messages ]"), QIcon());
    QCOMPARE(env.frame->tray().tip(), QStringLiteral("QuorvelMessenger [ 5 messages ]\nNot listening: port 7777 busy"));
    emit env.view->countDisplayChanged(QStringLiteral("QuorvelMessenger [ 100 messages ]"),
                                       QStringLiteral("QuorvelMessenger [ 100 messages ]"), QIcon());
    // Where the whole reason would not fit the tip, it says the main thing.
    QCOMPARE(env.frame->tray().tip(),
             QStringLiteral("QuorvelMessenger [ 100 messages ]\nNot listening: port 7777 busy"));
    // A five-digit port makes the same tip 64 characters, one over the limit. Only "Not listening"
    // is kept, and the port is dropped.
    env.ui.netReport(report::PortBusy, "65535");
    QTRY_COMPARE(env.frame->tray().tip(), QStringLiteral("QuorvelMessenger [ 100 messages ]\nNot listening"));

    // A Listening report clears the reason, and the tip shows the count alone.
    env.ui.netReport(report::Listening, "7778");
    QTRY_COMPARE(env.frame->tray().tip(), QStringLiteral("QuorvelMessenger [ 100 messages ]"));
}

// Every menu item as the user sees and reaches it: text, shortcuts, and the object name by
// which the tests find it; "-" is a separator, "> title" a submenu.
void FrameTest::menusHoldTheirCommands() {
    using Keys = QList<QKeySequence>;
    // Text includes the tab and shortcut hint exactly as the QAction holds them; a separator is
    // "-", and a submenu's text is prefixed with "> ".
    struct Item {
        const char* text;
        const char* objectName;
        Keys shortcuts;
    };
    struct Menu {
        const char* title;
        const char* objectName;
        QList<Item> items;
    };
    // The four menus, in menu bar order, each with its items in order.
    const QList<Menu> expected{
        {"&Message",
         "messageMenu",
         {{"&Previous\tAlt+Left Arrow", "actionPrevious", Keys{QKeySequence(Qt::ALT | Qt::Key_Left)}},
          {"&Next\tAlt+Right Arrow", "actionNext", Keys{QKeySequence(Qt::ALT | Qt::Key_Right)}},
          {"&Delete\tAlt+Del", "actionDelete", Keys{QKeySequence(Qt::ALT | Qt::Key_Delete)}},
          {"D&iscard all messages\tShift+Alt+Del", "actionDiscardAll",
           Keys{QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Delete)}},
          {"> &Add sender to...", "addSenderMenu", {}},
          {"-", "", {}},
          {"&History...\tCtrl+H", "actionHistory", Keys{QKeySequence(Qt::CTRL | Qt::Key_H)}},
          {"-", "", {}},
          {"E&xit", "actionExit", {}}}},
        {"&Edit",
         "editMenu",
         {{"&Undo\tCtrl+Z", "actionUndo", Keys{QKeySequence(Qt::CTRL | Qt::Key_Z)}},
          {"-", "", {}},
          {"Cu&t\tCtrl+X", "actionCut",
           Keys{QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}},
          {"&Copy\tCtrl+C", "actionCopy",
           Keys{QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}},
          {"&Paste\tCtrl+V", "actionPaste",
           Keys{QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
          {"-", "", {}},
          {"Select &All\tCtrl+A", "actionSelectAll", Keys{QKeySequence(Qt::CTRL | Qt::Key_A)}}}},
        {"&Tools",
         "toolsMenu",
         {{"Address &Book...", "actionAddressBook", {}},
          {"&Preferences...", "actionPreferences", {}},
          {"&Who is on the network...\tCtrl+W", "actionWhoIsOn", Keys{QKeySequence(Qt::CTRL | Qt::Key_W)}},
          {"-", "", {}},
          {"P&op up on message receipt", "actionPopUp", {}}}},
        {"&Help",
         "helpMenu",
         {{"&Contents and Index\tF1", "actionHelpContents", Keys{QKeySequence(Qt::Key_F1)}},
          {"&Visit QuorvelMessenger Web Site", "actionVisitWebSite", {}},
          {"-", "", {}},
          {"&About QuorvelMessenger...", "actionAbout", {}}}},
    };

    FrameFixture env;
    env.create();
    const QList<QAction*> menus = env.frame->menuBar()->actions();
    QCOMPARE(menus.size(), expected.size());
    for (int m = 0; m < expected.size(); ++m) {
        // Each menu bar entry is an action that owns its QMenu.
        const QMenu* menu = menus[m]->menu();
        QCOMPARE(menus[m]->text(), QString::fromUtf8(expected[m].title));
        QCOMPARE(menu->objectName(), QString::fromUtf8(expected[m].objectName));
        const QList<QAction*> items = menu->actions();
        QCOMPARE(items.size(), expected[m].items.size());
        for (int i = 0; i < items.size(); ++i) {
            const Item& want = expected[m].items[i];
            const QAction* item = items[i];
            // Separators and submenus are turned into the table's "-" and "> " forms, so one
            // string comparison covers all three kinds of item.
            const QString text = item->isSeparator() ? QStringLiteral("-")
                                 : item->menu()      ? QStringLiteral("> ") + item->text()
                                                     : item->text();
            QCOMPARE(text, QString::fromUtf8(want.text));
            // A submenu is identified by its QMenu's object name, and every other item by its
            // action's object name.
            QCOMPARE(item->menu() ? item->menu()->objectName() : item->objectName(),
                     QString::fromUtf8(want.objectName));
            // The whole ordered shortcut list is compared, so an extra, missing or reordered key
            // fails; Cut, Copy and Paste each carry a second key.
            QCOMPARE(item->shortcuts(), want.shortcuts);
        }
    }
    // Pop up is a checkable item, so it can show its state with a check mark.
    QVERIFY(env.frame->commandAction(command::PopUpOnReceipt)->isCheckable());
    // Esc, in no menu, hides the window.
    QCOMPARE(env.frame->commandAction(command::Minimize)->shortcuts(), Keys{QKeySequence(Qt::Key_Escape)});
    // The Minimize action is added to the frame itself. A QAction's shortcut works only while the
    // action belongs to a widget, and this is how Esc hides the window with no menu open.
    QVERIFY(env.frame->actions().contains(env.frame->commandAction(command::Minimize)));
}

void FrameTest::toolBarOrderAndState() {
    using namespace command;
    FrameFixture env;
    env.create();
    QToolBar* bar = env.frame->toolBar();
    QCOMPARE(bar->windowTitle(), QStringLiteral("QuorvelMessenger ToolBar"));
    // Each 0 in the expected list stands for a separator, as actionIds maps them.
    QCOMPARE(actionIds(bar->actions()),
             (QList<int>{Previous, Next, Delete, 0, Cut, Copy, Paste, 0, AddressBook, WhoIsOn, Preferences, 0, About}));
    // Every button that is not a separator has an icon.
    for (QAction* action : bar->actions())
        QVERIFY(action->isSeparator() || !action->icon().isNull());
    // Status pane 1 holds the "Time:" label.
    QCOMPARE(env.frame->paneText(1), QStringLiteral("Time:"));
    // Commands the view does not carry out are off, and so is the empty sender submenu.
    for (int id : {Previous, Next, Delete, DiscardAll, Cut, Copy, Paste, VisitWebSite, AddToOutsideAnyGroup})
        QVERIFY2(!env.frame->commandAction(id)->isEnabled(), qPrintable(QString::number(id)));
    QVERIFY(!env.frame->addSenderMenu()->menuAction()->isEnabled());
    QVERIFY(env.frame->commandAction(About)->isEnabled());

    // Docking state survives a restart.
    env.frame->show();
    // The bar is moved to the left area before Exit, so the state saved on exit differs from the
    // default.
    env.frame->addToolBar(Qt::LeftToolBarArea, bar);
    env.frame->commandAction(Exit)->trigger();
    // The old frame is destroyed, and a new one is made from the same profile. It can only find
    // the bar on the left by reading the state Exit saved.
    env.frame.reset();
    env.create();
    QCOMPARE(env.frame->toolBarArea(env.frame->toolBar()), Qt::LeftToolBarArea);
}

// Every check follows its change without a pass of the event loop: the commands are
// brought up to date by the change itself, never by a timer.
void FrameTest::commandStatesFollowChangesAtOnce() {
    using namespace command;
    FrameFixture env;
    // Built by hand, with a real view and no listener, so edits, focus and arrivals drive the
    // commands for real.
    env.frame = std::make_unique<CMainFrame>(env.profile, env.ui);
    env.frame->setListenerStarter([] { return std::shared_ptr<ReceiveThreadControl>(); });
    env.frame->setNoticeDuration(10);
    // The Friends group holds one entry, so the sender submenu ends with a Friends item.
    env.store->writeString(Profile::keyOf("AddressBook\\Friends"), "1Ann", "pc1");
    env.frame->setView(new CZx20View(env.profile, env.ui));
    env.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(env.frame.get()));
    env.frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(env.frame.get()));
    auto* compose = env.frame->findChild<QPlainTextEdit*>(QStringLiteral("composeEdit"));
    auto* display = env.frame->findChild<QPlainTextEdit*>(QStringLiteral("displayEdit"));
    auto* destination = env.frame->findChild<QComboBox*>(QStringLiteral("destinationCombo"));
    QVERIFY(compose && display && destination);
    // Reads a command's enabled state at the moment of the call, with no event processing in
    // between.
    const auto on = [&](int id) { return env.frame->commandAction(id)->isEnabled(); };
    // The clipboard starts empty, so Paste begins disabled.
    QGuiApplication::clipboard()->clear();

    // The compose box: typing, selecting, undoing.
    compose->setFocus();
    compose->clear();
    QVERIFY(!on(SelectAll) && !on(Copy) && !on(Cut) && !on(Paste));
    // Typed text makes Select All and Undo available. Nothing is selected yet, so Copy and Cut
    // stay off.
    QTest::keyClicks(compose, QStringLiteral("hello"));
    QVERIFY(on(SelectAll) && on(Undo));
    QVERIFY(!on(Copy) && !on(Cut));
    compose->selectAll();
    QVERIFY(on(Copy) && on(Cut));
    // Moving the cursor drops the selection, and with it Copy and Cut.
    compose->moveCursor(QTextCursor::End);
    QVERIFY(!on(Copy) && !on(Cut));
    // One undo takes back the whole typed word, leaving the box empty again, so both Undo and
    // Select All turn off.
    compose->undo();
    QVERIFY(!on(Undo) && !on(SelectAll));

    // The clipboard, whoever fills it.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    QVERIFY(on(Paste));
    QGuiApplication::clipboard()->clear();
    QVERIFY(!on(Paste));
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));

    // The focus moving: the read-only display takes no text and gives none up by cutting.
    display->setPlainText(QStringLiteral("shown"));
    display->setFocus();
    QVERIFY(!on(Paste) && !on(Undo) && on(SelectAll));
    display->selectAll();
    QVERIFY(on(Copy) && !on(Cut));

    // The destination box's line.
    destination->setFocus();
    QVERIFY(on(Paste) && !on(Copy));
    QTest::keyClicks(destination->lineEdit(), QStringLiteral("pc1"));
    QVERIFY(on(Undo) && !on(Copy));
    destination->lineEdit()->selectAll();
    QVERIFY(on(Copy) && on(Cut) && on(Undo));

    // A message arriving gives the group commands a sender to file.
    QAction* friends = env.frame->addSenderMenu()->actions().last();
    QCOMPARE(friends->text(), QStringLiteral("Friends"));
    QVERIFY(!friends->isEnabled());
    QVERIFY(!env.frame->addSenderMenu()->menuAction()->isEnabled());
    QVERIFY(env.ui.incomingMessage({wire::encode("Alice", "Hello", "pc1", ""), "127.0.0.2", {}}, true));
    // QTRY here, because the arrival is shown through the event loop. Once it is shown, the
    // commands are already up to date.
    QTRY_VERIFY(friends->isEnabled());
    QVERIFY(env.frame->addSenderMenu()->menuAction()->isEnabled());
    QVERIFY(on(Delete) && on(DiscardAll) && on(AddToOutsideAnyGroup) && on(AddToJunkSenders));
    // With a single message there is nothing before it or after it.
    QVERIFY(!on(Previous) && !on(Next));

    // A second message (shown with the next presentation of arrivals): the shown one can go
    // back, and on again.
    QVERIFY(env.ui.incomingMessage({wire::encode("Alice", "Hello again", "pc1", ""), "127.0.0.2", {}}, true));
    // The second message appears with the next presentation of arrivals, and Previous becomes
    // available then.
    QTRY_VERIFY(on(Previous));
    env.frame->commandAction(Previous)->trigger();
    // Each move updates Previous and Next in the same call.
    QVERIFY(!on(Previous) && on(Next));
    env.frame->commandAction(Next)->trigger();
    QVERIFY(on(Previous) && !on(Next));

    // Emptying the list shows no message in its place: the count alone turns the commands off.
    auto* view = qobject_cast<CZx20View*>(env.frame->view());
    QVERIFY(view);
    // Only the message list is emptied, and the commands follow in the same call.
    view->ClearMessageList();
    QVERIFY(!on(Delete) && !on(DiscardAll) && !on(Previous) && !on(AddToOutsideAnyGroup));
    QVERIFY(!friends->isEnabled());

    // A web site set in Preferences can be visited as soon as the sheet closes.
    QVERIFY(!on(VisitWebSite));
    // The sheet given here writes a web address, as a user would in Preferences. onPreferences
    // runs it and updates VisitWebSite as soon as it returns.
    env.frame->setPreferencesSheet([&](CMainFrame&) { settings::Url.write(env.profile, "www.example.org"); });
    env.frame->onPreferences();
    QVERIFY(on(VisitWebSite));

    // The frame is ended through Exit, which stops the frame's work before it is destroyed.
    env.frame->onExit();
}

void FrameTest::groupMenu_data() {
    QTest::addColumn<QStringList>("groups");    // created in this order
    QTest::addColumn<QStringList>("expected");  // "id text" after the two fixed items
    QTest::newRow("none") << QStringList{} << QStringList{};
    // Ids follow creation order. Junk Senders is left out of the menu but keeps its id, so Work
    // gets 20002 rather than 20001.
    QTest::newRow("junk senders left out, ids keep their gap")
        << QStringList{QStringLiteral("Friends"), QStringLiteral("Junk Senders"), QStringLiteral("Work")}
        << QStringList{QStringLiteral("20000 Friends"), QStringLiteral("20002 Work")};
    // The match on Junk Senders ignores case. The & in "A&B" is doubled, so Qt shows it as a
    // literal ampersand and not as a mnemonic.
    QTest::newRow("junk senders first, any case") << QStringList{QStringLiteral("junk senders"), QStringLiteral("A&B")}
                                                  << QStringList{QStringLiteral("20001 A&&B")};
    // When the only group is Junk Senders, no separator appears and the menu keeps just its two
    // fixed items.
    QTest::newRow("only junk senders") << QStringList{QStringLiteral("Junk Senders")} << QStringList{};
}

void FrameTest::groupMenu() {
    QFETCH(QStringList, groups);
    QFETCH(QStringList, expected);
    FrameFixture env;
    // A group present when the frame is made is deleted before the rebuild; the rebuilt menu must
    // no longer list it.
    env.store->createKey(Profile::keyOf("AddressBook\\Stale"));
    env.create();
    env.store->deleteKey(Profile::keyOf("AddressBook\\Stale"));
    for (const QString& group : groups)
        QVERIFY(env.store->createKey(Profile::keyOf("AddressBook\\" + group.toStdString())));
    // Rebuilds from the groups stored now, not from those present when the frame was made.
    env.frame->rebuildAddSenderMenu();

    const QList<QAction*> items = env.frame->addSenderMenu()->actions();
    QCOMPARE(items.at(0)->text(), QStringLiteral("&Outside Any Group"));
    QCOMPARE(items.at(0)->data().toInt(), command::AddToOutsideAnyGroup);
    QCOMPARE(items.at(1)->text(), QStringLiteral("&Junk Senders List"));
    QCOMPARE(items.at(1)->data().toInt(), command::AddToJunkSenders);
    QStringList found;
    // Index 2 must be the single separator; every later item is a group, written as "id text".
    for (int i = 2; i < items.size(); ++i) {
        if (i == 2) {
            QVERIFY2(items.at(i)->isSeparator(), "one separator before the groups");
            continue;
        }
        QVERIFY(!items.at(i)->isSeparator());
        found << QString::number(items.at(i)->data().toInt()) + QLatin1Char(' ') + items.at(i)->text();
    }
    QCOMPARE(found, expected);
    // Two fixed items when there are no groups; otherwise those two, a separator and the groups,
    // so two groups make 5 items.
    QCOMPARE(items.size(), expected.isEmpty() ? 2 : expected.size() + 3);

    // A group item runs the view's group command with its id.
    if (!expected.isEmpty()) {
        items.last()->trigger();
        // The view records the command ids it is given. The id expected here is the leading number
        // of the last "id text" entry.
        QCOMPARE(env.view->commands, QList<int>{expected.last().section(QLatin1Char(' '), 0, 0).toInt()});
    }
}

// A long group name does not stretch the menu across the screen: shown shortened, whole
// in the item's tip; the item still runs the command of its group.
void FrameTest::longGroupNameShortenedInTheMenu() {
    FrameFixture env;
    env.create();
    // Cyrillic text, an emoji, 230 x's and "&Co" make a name far wider than a menu should be, with
    // an ampersand that must survive both the shortening and the escaping.
    const QString group =
        QStringLiteral("Группа друзей 🙂 ") + QString(230, QLatin1Char('x')) + QStringLiteral("&Co");
    QVERIFY(env.store->createKey(Profile::keyOf("AddressBook\\" + group.toStdString())));
    env.frame->rebuildAddSenderMenu();

    QMenu* menu = env.frame->addSenderMenu();
    QAction* item = menu->actions().last();
    // The shown text is the shortened name with & doubled, so it stays a literal character.
    QCOMPARE(item->text(), widgets::shortenedName(group).replace(QStringLiteral("&"), QStringLiteral("&&")));
    QVERIFY(item->text().contains(QStringLiteral("...")));
    // The tooltip holds the full name unescaped, and the menu must have tooltips turned on, since
    // QMenu shows none by default.
    QCOMPARE(item->toolTip(), group);
    QVERIFY(menu->toolTipsVisible());
    // The menu is narrower than half the width of the full name; the measured width is printed on
    // failure.
    QVERIFY2(menu->sizeHint().width() < menu->fontMetrics().horizontalAdvance(group) / 2,
             qPrintable(QString::number(menu->sizeHint().width())));
    item->trigger();
    // The only group gets the first group id.
    QCOMPARE(env.view->commands, QList<int>{command::FirstGroup});
}

void FrameTest::reentryGuards() {
    FrameFixture env;
    env.create();

    int aboutInside = 0;
    // The inspector runs while the About box is up, and from inside it tries About again, both
    // through the command and through tray menu item 1.
    TestBoxes::setDialogInspector([&](QDialog&) {
        QVERIFY(env.frame->inAbout());
        ++aboutInside;
        env.frame->commandAction(command::About)->trigger();
        env.frame->trayMenu()->actions().at(1)->trigger();
    });
    env.frame->commandAction(command::About)->trigger();
    // The inspector ran only once, so neither nested trigger opened a second box while the first
    // was up.
    QCOMPARE(aboutInside, 1);
    QCOMPARE(dialogsShown(QStringLiteral("aboutBox")), 1);
    // The guard is released once the box closes.
    QVERIFY(!env.frame->inAbout());

    // Without a sheet or a dialog their commands are off.
    QVERIFY(!env.frame->commandAction(command::Preferences)->isEnabled());
    QVERIFY(!env.frame->commandAction(command::AddressBook)->isEnabled());

    int sheets = 0;
    // The sheet triggers Preferences again from inside itself, and this nested trigger must not
    // run the sheet a second time.
    env.frame->setPreferencesSheet([&](CMainFrame& frame) {
        ++sheets;
        QVERIFY(frame.inPreferences());
        frame.commandAction(command::Preferences)->trigger();
    });
    // Setting a sheet enables the command.
    QVERIFY(env.frame->commandAction(command::Preferences)->isEnabled());
    env.frame->commandAction(command::Preferences)->trigger();
    QCOMPARE(sheets, 1);
    QVERIFY(!env.frame->inPreferences());
    // After the sheet closes, the view reloads its settings exactly once.
    QCOMPARE(env.view->settingsReloads, 1);

    int books = 0;
    env.frame->setAddressBookDialog([&](CMainFrame& frame) {
        ++books;
        QVERIFY(frame.inAddressBook());
        frame.commandAction(command::AddressBook)->trigger();
    });
    env.frame->commandAction(command::AddressBook)->trigger();
    QCOMPARE(books, 1);
    QVERIFY(!env.frame->inAddressBook());
    // After the address book dialog, the view reloads its destinations exactly once.
    QCOMPARE(env.view->destinationReloads, 1);

    // A dialog that ends after Exit leaves the view alone.
    env.frame->setAddressBookDialog([](CMainFrame& frame) { frame.onExit(); });
    env.frame->commandAction(command::AddressBook)->trigger();
    QCOMPARE(env.view->destinationReloads, 1);
}

void FrameTest::suspendAndResumeRestartTheListener() {
    FrameFixture env;
    env.create();
    // Port 0 lets the receiving thread take a port of its own; port() turns non-zero once it has
    // one, which the QTRY waits for.
    env.frame->setListenerStarter([&] { return CReceiveThread::start(env.ui, 0); });
    env.frame->startBackgroundWork();
    auto first = env.frame->listener();
    QVERIFY(first);
    QTRY_VERIFY(first->port() != 0);
    // Background work starts the two-minute tray refresh.
    QTimer* trayRefresh = trayRefreshTimer(*env.frame);
    QVERIFY(trayRefresh && trayRefresh->isActive());

    // The notice stands while the handler waits; its text is read from inside that wait.
    env.frame->setNoticeDuration(200);
    QString notice;
    // The read is queued 50 after the call, parented to the frame. It can only run while onSuspend
    // waits in its own event processing, so it sees the notice while that still stands.
    const auto readNotice = [&] {
        QTimer::singleShot(50, env.frame.get(), [&] {
            const auto* label = env.frame->findChild<QLabel*>(QStringLiteral("noticeText"));
            notice = label && label->isVisible() ? label->text() : QString();
        });
    };
    readNotice();
    env.frame->onSuspend();
    // The text was read while the notice was up; afterwards the label is gone.
    QCOMPARE(notice, QStringLiteral("QuorvelMessenger is preparing to go suspend.\nStopping active processes..."));
    QVERIFY(!env.frame->findChild<QLabel*>(QStringLiteral("noticeText")));
    QVERIFY(!env.frame->listener());
    // The suspended listener is dropped by the frame and ends on its own within the 5000 wait.
    QVERIFY(first->waitForEnd(5000));
    // Suspend also stops the tray refresh.
    QVERIFY(!trayRefresh->isActive());

    readNotice();
    // Resume shows its own notice, starts the refresh again and starts a new listener.
    env.frame->onResume();
    QCOMPARE(notice, QStringLiteral("QuorvelMessenger is resume after suspend.\nStarting background processes..."));
    QVERIFY(trayRefresh->isActive());
    auto second = env.frame->listener();
    QVERIFY(second && second != first);
    QTRY_VERIFY(second->port() != 0);
    // Status pane 0 names the new listener's port once it is bound.
    QTRY_COMPARE(env.frame->paneText(0), QStringLiteral("Port %1 listening").arg(second->port()));

    env.frame->commandAction(command::Exit)->trigger();
    // Exit stops the second listener too.
    QVERIFY(second->waitForEnd(5000));
}

void FrameTest::listenerThatEndedByItselfIsDropped() {
    FrameFixture env;
    env.create();
    // This thread holds a port, so a listener the frame starts on the same port cannot bind.
    auto holder = CReceiveThread::start(env.ui, 0);
    QTRY_VERIFY(holder->port() != 0);
    const int port = holder->port();
    env.frame->setListenerStarter([&] { return CReceiveThread::start(env.ui, port); });
    env.frame->startBackgroundWork();
    auto busy = env.frame->listener();
    QVERIFY(busy);
    // The frame's listener ends by itself, since its port is taken.
    QVERIFY(busy->waitForEnd(5000));
    QTRY_COMPARE(env.frame->paneText(0), QStringLiteral("Port %1 is busy! Receiving don't possibly!").arg(port));
    // The frame drops a listener that has ended, shows the busy port in pane 0 and reports the
    // error in a box.
    QVERIFY(!env.frame->listener());
    QCOMPARE(TestBoxes::shown().last().caption, QStringLiteral("Error creating socket!"));

    // Moving to another port, as the box advises, starts a listener there.
    env.frame->setListenerStarter([&] { return CReceiveThread::start(env.ui, 0); });
    // The stored port is the busy one. The sheet then moves it one higher, and that change is what
    // makes onPreferences start a new listener.
    settings::TcpPort.write(env.profile, port);
    env.frame->setPreferencesSheet([&](CMainFrame&) { settings::TcpPort.write(env.profile, port + 1); });
    env.frame->onPreferences();
    auto moved = env.frame->listener();
    QVERIFY(moved);
    QTRY_VERIFY(moved->port() != 0);
    env.frame->onExit();
    QVERIFY(moved->waitForEnd(5000));

    // The thread that held the port is stopped last: asked to stop, then waited for.
    holder->requestStop();
    QVERIFY(holder->waitForEnd(5000));
}

void FrameTest::mainViewStartsBackgroundWork() {
    FrameFixture env;
    // Built by hand, so the start can be counted from the moment the view is set.
    env.frame = std::make_unique<CMainFrame>(env.profile, env.ui);
    int started = 0;
    env.frame->setListenerStarter([&] {
        ++started;
        return CReceiveThread::start(env.ui, 0);
    });
    auto* view = new CZx20View(env.profile, env.ui);
    env.frame->setView(view);
    // Setting the view starts nothing by itself.
    QCOMPARE(started, 0);
    env.frame->show();
    // Showing the window starts the listener once.
    QTRY_COMPARE(started, 1);
    QCOMPARE(env.frame->windowTitle(), QStringLiteral("QuorvelMessenger v2.0"));
    QVERIFY(env.frame->commandAction(command::PopUpOnReceipt)->isEnabled());

    // Popup toggles through the view and shows checked in both menus.
    env.frame->commandAction(command::PopUpOnReceipt)->trigger();
    QVERIFY(view->popupOnReceipt());
    QVERIFY(env.frame->commandAction(command::PopUpOnReceipt)->isChecked());
    // Tray menu item 3 is the same toggle, and it turns the setting off again.
    env.frame->trayMenu()->actions().at(3)->trigger();
    QVERIFY(!view->popupOnReceipt());

    auto listener = env.frame->listener();
    QVERIFY(listener);
    // Exit ends the listener started by showing the window.
    env.frame->commandAction(command::Exit)->trigger();
    QVERIFY(listener->waitForEnd(5000));
}

void FrameTest::trayIconIsAddedAgainEveryTwoMinutes() {
    FrameFixture env;
    env.create();
    env.frame->startBackgroundWork();
    QTimer* trayRefresh = trayRefreshTimer(*env.frame);
    QVERIFY(trayRefresh && trayRefresh->isActive());
    QSignalSpy reAdded(&env.frame->tray(), &TrayController::reAddRequested);
    env.frame->tray().setTip(QStringLiteral("QuorvelMessenger: 2 messages"));
    // The timer's timeout signal is emitted by name, so the test need not wait two minutes.
    QVERIFY(QMetaObject::invokeMethod(trayRefresh, "timeout"));
    // One timeout asks the tray to add its icon again exactly once.
    QCOMPARE(reAdded.size(), 1);
    // The count the view put into the tip stays.
    QCOMPARE(env.frame->tray().tip(), QStringLiteral("QuorvelMessenger: 2 messages"));

    // After Exit there is no icon to bring back.
    env.frame->onExit();
    // Exit stops the refresh, and asking for a re-add by hand then emits nothing.
    QVERIFY(!trayRefresh->isActive());
    env.frame->tray().reAdd();
    QCOMPARE(reAdded.size(), 1);
}

// A panel that starts after the program (or restarts) gets the icon within moments, not at
// the next two-minute refresh; one that goes away takes the icon with it.
void FrameTest::trayThatComesLaterGetsTheIcon() {
    // A shared atomic flag, so the probe's copy of the pointer reads whatever value the test sets,
    // on whichever thread the probe runs.
    auto there = std::make_shared<std::atomic<bool>>(false);
    // The probe is installed before the frame is made, so the tray asks it whether a tray exists.
    TrayController::setAvailabilityProbe([there] { return there->load(); });
    FrameFixture env;
    env.create();
    env.frame->startBackgroundWork();
    QSystemTrayIcon* icon = nullptr;
    // The frame's own icon is the one whose context menu is the tray's menu.
    for (QSystemTrayIcon* any : env.frame->findChildren<QSystemTrayIcon*>())
        if (any->contextMenu() == env.frame->tray().menu())
            icon = any;
    // The tray counts its icon as shown while no panel is there, but the icon itself stays
    // invisible.
    QVERIFY(icon && env.frame->tray().isShown());
    QVERIFY(!icon->isVisible());

    *there = true;
    // Each change of the probe must reach the icon within 30 seconds, far short of the two-minute
    // refresh.
    QTRY_VERIFY_WITH_TIMEOUT(icon->isVisible(), 30000);
    *there = false;
    QTRY_VERIFY_WITH_TIMEOUT(!icon->isVisible(), 30000);
    *there = true;
    QTRY_VERIFY_WITH_TIMEOUT(icon->isVisible(), 30000);
}

// Creates the application object and runs every test function of FrameTest in turn.
QTEST_MAIN(FrameTest)
#include "frame_test.moc"
