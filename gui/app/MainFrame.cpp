/*
 * The main window builds its menus, tool bar, status bar and tray icon, and restores its placement
 * and bar layout. Commands run either in its own handlers or in the FrameView handed over later
 * through setView. QtUiPort's signals bring network and send reports, which show in boxes and the
 * status bar and set the tray tip, and bring arrived messages, which go to the view. Background
 * work means the listener plus the tray refresh timer. It starts on the view's first update, stops
 * in a suspend or at the end, and starts again on resume or after a port change in Preferences.
 * Closing the window hides it to the tray, asks first, or ends the program, as CloseAsk says.
 */
#include "app/MainFrame.h"

#include "addressbook/AddressBookStore.h"
#include "app/AboutBox.h"
#include "app/CommandIds.h"
#include "app/FrameView.h"
#include "app/InvalidAddressesDialog.h"
#include "net/ReceiveThread.h"
#include "platform/AppMessageBox.h"
#include "platform/FontScale.h"
#include "platform/QtUiPort.h"
#include "platform/ScreenPlacement.h"
#include "platform/Sound.h"
#include "settings/ProfileValues.h"
#include "ui/HelpLauncher.h"
#include "widgets/CommandPictures.h"
#include "widgets/ElidingLabel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace quorvel {
namespace {

// Base width of the time pane; fontscale::width adapts it to this desktop's font before use.
constexpr int kTimePaneWidth = 90;
// Profile key and value name under which saveState() of the tool bar and window layout is kept as
// binary data.
const char* const kBarStateKey = "Initialization\\BarState";
const char* const kBarStateValue = "State";

const QString kSendOk = QStringLiteral("Message has been send succesfully!");
const QString kSendNotOk = QStringLiteral("Message has NOT been send to some host!");
const QString kIncompatible = QStringLiteral(
    "Incompatible type of remote receive program!\r\nRemote user accepted your message, but may be with some errors!");

}  // namespace

// The tray tip while nothing else is to be said; updateTrayTip compares the count tip with it to
// choose how a not-listening tip reads.
const QString CMainFrame::kTrayTip = QStringLiteral("QuorvelMessenger. Listening");

CMainFrame::CMainFrame(Profile& profile, QtUiPort& ui, QWidget* parent)
    : QMainWindow(parent), m_profile(profile), m_ui(ui) {
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(QStringLiteral("QuorvelMessenger"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/quorvel.svg")));
    // Every listener start goes through this one callable: background work, resume and a port
    // change in Preferences.
    m_listenerStarter = [this] { return CReceiveThread::start(m_ui, m_profile); };

    // The order matters. createToolBar takes its actions from m_actions, which createMenus fills.
    // restoreBarState needs the named tool bar. readPlacement uses the minimum size that
    // updateMinimumSize sets.
    createMenus();
    createToolBar();
    createStatusBar();
    createTray();
    restoreBarState();
    updateMinimumSize();
    readPlacement();
    // Needs m_addSenderMenu from createMenus; it adds the address book's groups after the two
    // fixed entries.
    RebuildAddSenderMenu();

    m_ui.setBoxParent(this);
    // netReportArrived has two receivers: OnNetReport shows the report, and followListener sets
    // the tray tip. The lambda calls OnNetReport with two arguments, leaving incompatible at its
    // default.
    connect(&m_ui, &QtUiPort::netReportArrived, this,
            [this](int code, const QString& text) { OnNetReport(code, text); });
    connect(&m_ui, &QtUiPort::netReportArrived, this, &CMainFrame::followListener);
    connect(&m_ui, &QtUiPort::sendReportArrived, this, &CMainFrame::OnNetReport);
    connect(&m_ui, &QtUiPort::statusTextChanged, this, &CMainFrame::setMessageText);
    // Messages that arrive before setView has given a view are not passed on.
    connect(&m_ui, &QtUiPort::messagesArrived, this, [this](const std::vector<MessageHandOver::Item>& batch) {
        if (m_view)
            m_view->receiveMessages(batch);
    });

    // Commands whose state depends on the view's state and the focus are brought up to
    // date while the window is idle, so the tool bar always shows what can be done.
    m_commandUpdateTimer = new QTimer(this);
    // 250 ms between refreshes; menus opening and view commands also refresh at once.
    m_commandUpdateTimer->setInterval(250);
    connect(m_commandUpdateTimer, &QTimer::timeout, this, &CMainFrame::updateCommandStates);
    m_commandUpdateTimer->start();
}

// Asks a running listener to stop and releases it, so it does not outlive the window.
CMainFrame::~CMainFrame() { StopListener(); }

QAction* CMainFrame::addCommand(int commandId, const QString& text, const QString& objectName,
                                const QList<QKeySequence>& shortcuts) {
    // The action is parented to the window, so it lives as long as the window.
    auto* action = new QAction(text, this);
    action->setObjectName(objectName);
    action->setData(commandId);
    if (!shortcuts.isEmpty())
        action->setShortcuts(shortcuts);
    // The tip is the menu text without its shortcut part, mnemonic marks and trailing dots. For
    // example, "D&iscard all messages\tShift+Alt+Del" gives "Discard all messages", and "Address
    // &Book..." gives "Address Book".
    QString tip = text.section(QLatin1Char('\t'), 0, 0);
    tip.remove(QLatin1Char('&'));
    if (tip.endsWith(QLatin1String("...")))
        tip.chop(3);
    action->setToolTip(tip);
    // Keyed by command id; createToolBar, updateCommandStates and setPreferencesSheet all look
    // their actions up here.
    m_actions.insert(commandId, action);
    return action;
}

void CMainFrame::createMenus() {
    using namespace command;
    const auto place = [](QMenu* menu, QAction* action) {
        menu->addAction(action);
        return action;
    };
    // Registering the id in m_viewCommands lets updateCommandStates enable the action only when
    // the view handles it. Triggering goes through runViewCommand, which checks again before
    // running.
    const auto viewCommand = [this](QAction* action) {
        const int id = action->data().toInt();
        m_viewCommands.insert(id);
        connect(action, &QAction::triggered, this, [this, id] { runViewCommand(id); });
        return action;
    };

    QMenu* message = menuBar()->addMenu(QStringLiteral("&Message"));
    message->setObjectName(QStringLiteral("messageMenu"));
    message->addAction(viewCommand(addCommand(Previous, QStringLiteral("&Previous\tAlt+Left Arrow"),
                                              QStringLiteral("actionPrevious"), {QKeySequence(Qt::ALT | Qt::Key_Left)})));
    message->addAction(viewCommand(addCommand(Next, QStringLiteral("&Next\tAlt+Right Arrow"),
                                              QStringLiteral("actionNext"), {QKeySequence(Qt::ALT | Qt::Key_Right)})));
    message->addAction(viewCommand(addCommand(Delete, QStringLiteral("&Delete\tAlt+Del"), QStringLiteral("actionDelete"),
                                              {QKeySequence(Qt::ALT | Qt::Key_Delete)})));
    message->addAction(viewCommand(addCommand(DiscardAll, QStringLiteral("D&iscard all messages\tShift+Alt+Del"),
                                              QStringLiteral("actionDiscardAll"),
                                              {QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Delete)})));
    m_addSenderMenu = message->addMenu(QStringLiteral("&Add sender to..."));
    m_addSenderMenu->setObjectName(QStringLiteral("addSenderMenu"));
    // These two fixed entries are the first actions of the submenu; RebuildAddSenderMenu keeps
    // exactly the first two and replaces everything after them.
    m_addSenderMenu->addAction(viewCommand(
        addCommand(AddToOutsideAnyGroup, QStringLiteral("&Outside Any Group"), QStringLiteral("actionOutsideAnyGroup"))));
    m_addSenderMenu->addAction(viewCommand(
        addCommand(AddToJunkSenders, QStringLiteral("&Junk Senders List"), QStringLiteral("actionJunkSenders"))));
    message->addSeparator();
    QAction* exit = place(message, addCommand(Exit, QStringLiteral("E&xit"), QStringLiteral("actionExit")));
    connect(exit, &QAction::triggered, this, &CMainFrame::OnExit);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    edit->addAction(viewCommand(
        addCommand(Undo, QStringLiteral("&Undo\tCtrl+Z"), QStringLiteral("actionUndo"), {QKeySequence(Qt::CTRL | Qt::Key_Z)})));
    edit->addSeparator();
    edit->addAction(viewCommand(addCommand(Cut, QStringLiteral("Cu&t\tCtrl+X"), QStringLiteral("actionCut"),
                                           {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)})));
    edit->addAction(viewCommand(addCommand(Copy, QStringLiteral("&Copy\tCtrl+C"), QStringLiteral("actionCopy"),
                                           {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)})));
    edit->addAction(viewCommand(addCommand(Paste, QStringLiteral("&Paste\tCtrl+V"), QStringLiteral("actionPaste"),
                                           {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)})));
    edit->addSeparator();
    edit->addAction(viewCommand(addCommand(SelectAll, QStringLiteral("Select &All\tCtrl+A"), QStringLiteral("actionSelectAll"),
                                           {QKeySequence(Qt::CTRL | Qt::Key_A)})));

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("toolsMenu"));
    QAction* book = place(tools, 
        addCommand(AddressBook, QStringLiteral("Address &Book..."), QStringLiteral("actionAddressBook")));
    connect(book, &QAction::triggered, this, &CMainFrame::OnAddressBook);
    QAction* preferences = place(tools, 
        addCommand(Preferences, QStringLiteral("&Preferences..."), QStringLiteral("actionPreferences")));
    connect(preferences, &QAction::triggered, this, &CMainFrame::OnPreferences);
    tools->addSeparator();
    QAction* popup = place(tools, viewCommand(
        addCommand(PopUpOnReceipt, QStringLiteral("P&op up on message receipt"), QStringLiteral("actionPopUp"))));
    popup->setCheckable(true);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    QAction* contents = place(help, addCommand(HelpContents, QStringLiteral("&Contents and Index\tF1"),
                                               QStringLiteral("actionHelpContents"), {QKeySequence(Qt::Key_F1)}));
    connect(contents, &QAction::triggered, this, [this] { showHelpContents(this); });
    help->addAction(viewCommand(addCommand(VisitWebSite, QStringLiteral("&Visit QuorvelMessenger Web Site"),
                                           QStringLiteral("actionVisitWebSite"))));
    help->addSeparator();
    QAction* about = place(help, 
        addCommand(About, QStringLiteral("&About QuorvelMessenger..."), QStringLiteral("actionAbout")));
    connect(about, &QAction::triggered, this, &CMainFrame::OnAbout);

    // Esc hides the window like the minimise button (an open list or menu takes the key
    // for itself and closes).
    QAction* minimize = addCommand(Minimize, QStringLiteral("Minimize"), QStringLiteral("actionMinimize"),
                                   {QKeySequence(Qt::Key_Escape)});
    minimize->setShortcutContext(Qt::WindowShortcut);
    addAction(minimize);
    connect(minimize, &QAction::triggered, this, &CMainFrame::minimizeToTray);

    // The Preferences sheet and the Address Book come later: their commands are off until
    // they are there.
    preferences->setEnabled(false);
    book->setEnabled(false);

    // Each menu brings its commands up to date just before it opens, so a menu never waits for the
    // next timer tick.
    for (QMenu* menu : {message, edit, tools, help})
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::updateCommandStates);
    connect(m_addSenderMenu, &QMenu::aboutToShow, this, &CMainFrame::updateCommandStates);
    widgets::CommandPictures::apply(menuBar());
}

void CMainFrame::createToolBar() {
    using namespace command;
    m_toolBar = new QToolBar(QStringLiteral("QuorvelMessenger ToolBar"), this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setIconSize(QSize(22, 20));
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_toolBar->setMovable(true);
    m_toolBar->setFloatable(true);
    // Tight spacing and buttons of 29 x 26 keep the whole bar visible at the window's
    // default width.
    m_toolBar->setStyleSheet(QStringLiteral("QToolBar { spacing: 0px; } QToolBar::separator { width: 7px; height: 7px; }"));
    // 0 stands for a separator. Every other id must already be in m_actions from createMenus, as
    // its action is used directly.
    const int order[] = {Previous, Next, Delete, 0, Cut, Copy, Paste, 0, AddressBook, Preferences, 0, About};
    for (int id : order) {
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = m_actions.value(id);
        action->setIcon(widgets::CommandPictures::forCommand(id));
        m_toolBar->addAction(action);
        // widgetForAction has a button only once the action is on the bar, so the size is fixed
        // after addAction.
        m_toolBar->widgetForAction(action)->setFixedSize(29, 26);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void CMainFrame::createStatusBar() {
    // Texts longer than their pane end in "..." and show whole as the pane's tip.
    m_messagePane = new ElidingLabel(this);
    m_messagePane->setObjectName(QStringLiteral("messagePane"));
    m_timePane = new ElidingLabel(QStringLiteral("Time:"), this);
    m_timePane->setObjectName(QStringLiteral("timePane"));
    m_timePane->setFixedWidth(fontscale::width(kTimePaneWidth));
    m_timePane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_timePane->setFrameShape(QFrame::StyledPanel);
    m_timePane->setFrameShadow(QFrame::Sunken);
    // The message pane gets stretch 1 and takes all free width; the time pane stays fixed on the
    // right.
    statusBar()->addWidget(m_messagePane, 1);
    statusBar()->addPermanentWidget(m_timePane);
}

void CMainFrame::createTray() {
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("trayMenu"));
    QAction* restore = m_trayMenu->addAction(QStringLiteral("&Restore"), this, &CMainFrame::OnRestore);
    restore->setData(command::Restore);
    restore->setObjectName(QStringLiteral("trayRestore"));
    m_trayMenu->setDefaultAction(restore);
    m_trayMenu->addAction(QStringLiteral("&About QuorvelMessenger..."), this, &CMainFrame::OnAbout)
        ->setData(command::About);
    QAction* preferences = m_trayMenu->addAction(QStringLiteral("&Preferences"), this, &CMainFrame::OnPreferences);
    preferences->setData(command::Preferences);
    preferences->setObjectName(QStringLiteral("trayPreferences"));
    // Off until setPreferencesSheet gives a sheet; it finds this action by its object name.
    preferences->setEnabled(false);
    m_trayPopupAction = m_trayMenu->addAction(QStringLiteral("P&op up on message receipt"), this,
                                              [this] { runViewCommand(command::PopUpOnReceipt); });
    m_trayPopupAction->setData(command::PopUpOnReceipt);
    m_trayPopupAction->setCheckable(true);
    m_trayMenu->addAction(QStringLiteral("E&xit"), this, &CMainFrame::OnExit)->setData(command::Exit);
    connect(m_trayMenu, &QMenu::aboutToShow, this, &CMainFrame::updateCommandStates);
    widgets::CommandPictures::apply(m_trayMenu);

    m_tray.setIcon(QIcon(QStringLiteral(":/icons/quorvel.svg")));
    updateTrayTip();
    m_tray.setMenu(m_trayMenu);
    connect(&m_tray, &TrayController::leftClicked, this, &CMainFrame::OnRestore);
    m_trayAdapter = new TrayIconAdapter(m_tray, this);
    m_tray.show();

    m_trayTimer = new QTimer(this);
    m_trayTimer->setInterval(kTrayRefreshMs);
    connect(m_trayTimer, &QTimer::timeout, this, [this] {
        // An emptied tip is set back to kTrayTip before the icon is added again.
        m_tray.setTip(m_tray.tip().isEmpty() ? kTrayTip : m_tray.tip());
        m_tray.reAdd();
        // A listener that ended by itself (its port was busy) is of no further use.
        if (m_pReceiveThread && m_pReceiveThread->ended()) {
            m_pReceiveThread.reset();
            if (m_notListening.isEmpty())
                setNotListening(QStringLiteral("Not listening"));
        }
    });
}

// The default size holds the texts it was made for on this desktop's font, and a saved
// placement that lies off the screens now (another monitor, another scale) is brought onto
// the nearest one, shrunk to fit it.
void CMainFrame::readPlacement() {
    using namespace initialization;
    // A missing width or height falls back to the default scaled to this font, and the size is
    // never below the minimum.
    const QPoint position(HorizPos.read(m_profile), VertPos.read(m_profile));
    const QSize client =
        QSize(m_profile.readInt(Width.section, Width.name, fontscale::width(Width.defaultValue)),
              m_profile.readInt(Height.section, Height.name, fontscale::height(Height.defaultValue)))
            .expandedTo(minimumSize());
    // The window manager's decoration is not known before the window is shown: the style's
    // caption height and a thin border stand in for it.
    const int border = 4;
    const QMargins decoration(border, style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border);
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    // fitOnScreens works on the whole frame and returns it, and resize takes the client size, so
    // the margins are taken off again. For example, with a 20 px title bar the margins are 4, 24,
    // 4 and 4, so a 600 x 400 client is fitted as a 608 x 428 frame.
    const QRect frame = fitOnScreens(QRect(position, client.grownBy(decoration)), screens,
                                     minimumSize().grownBy(decoration));
    move(frame.topLeft());
    resize(frame.size().shrunkBy(decoration));
}

// At least the least window of the original desktop, scaled to this one's font, and room
// for everything the window holds (the view keeps three lines in each of its text boxes).
void CMainFrame::updateMinimumSize() {
    // layout()->totalMinimumSize() includes the central widget, so the view's own minimum is
    // honoured once it is set.
    const QSize least = fontscale::size(kMinWidth, kMinHeight).expandedTo(layout()->totalMinimumSize());
    // Set only when it differs, so layout requests that change nothing leave the window's minimum
    // alone.
    if (least != minimumSize())
        setMinimumSize(least);
}

bool CMainFrame::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    // The base handles the event first; the minimum is then worked out again from the layout as it
    // now stands.
    if (event->type() == QEvent::LayoutRequest)
        updateMinimumSize();
    return handled;
}

void CMainFrame::restoreBarState() {
    // Only a binary value is restored; a missing value or one of another type leaves the default
    // layout.
    if (const auto state = m_profile.store().value(Profile::keyOf(kBarStateKey), kBarStateValue);
        state && state->type == ValueType::Binary)
        restoreState(QByteArray::fromStdString(state->data));
    // The tool bar is shown whatever the saved state says of it.
    m_toolBar->show();
}

void CMainFrame::SavePlacement() {
    // A minimised, maximised or full-screen window saves normalGeometry(), the size it returns to,
    // rather than its present one.
    const bool normal = !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    const QRect client = normal ? geometry() : normalGeometry();
    // Placement is kept as the frame's position and the client size, as it is read back.
    const QPoint decoration = geometry().topLeft() - pos();
    initialization::HorizPos.write(m_profile, client.left() - decoration.x());
    initialization::VertPos.write(m_profile, client.top() - decoration.y());
    initialization::Width.write(m_profile, client.width());
    initialization::Height.write(m_profile, client.height());
    m_profile.store().writeBinary(Profile::keyOf(kBarStateKey), kBarStateValue, saveState().toStdString());
}

// view must not be null; the window takes it as a child and shows its widget as the central
// widget.
void CMainFrame::setView(FrameView* view) {
    m_view = view;
    view->setParent(this);
    setCentralWidget(view->widget());
    connectView();
    updateMinimumSize();
    updateCommandStates();
}

void CMainFrame::connectView() {
    connect(m_view, &FrameView::statusMessage, this, &CMainFrame::setMessageText);
    connect(m_view, &FrameView::elapsedText, this, [this](const QString& text) { setPaneText(1, text); });
    connect(m_view, &FrameView::countDisplayChanged, this,
            [this](const QString&, const QString& tip, const QIcon& icon) {
                m_countTip = tip;
                updateTrayTip();
                m_tray.setIcon(icon);
            });
    connect(m_view, &FrameView::firstUpdateDone, this, &CMainFrame::StartBackgroundWork);
    connect(m_view, &FrameView::addSenderGroupsChanged, this, &CMainFrame::RebuildAddSenderMenu);
    connect(m_view, &FrameView::popUpRequested, this, &CMainFrame::PopUp);
}

void CMainFrame::updateCommandStates() {
    // A command the view does not handle (yet) stays off rather than doing nothing.
    for (const int id : std::as_const(m_viewCommands))
        m_actions.value(id)->setEnabled(m_view && m_view->handlesCommand(id) && m_view->isCommandEnabled(id));
    const bool popupHandled = m_view && m_view->handlesCommand(command::PopUpOnReceipt);
    // The menu's action and the tray's action share one state: they are enabled when the view
    // handles the command, and checked only if the view also says pop-up is on.
    for (QAction* popup : {m_actions.value(command::PopUpOnReceipt), m_trayPopupAction}) {
        popup->setEnabled(popupHandled);
        popup->setChecked(popupHandled && m_view->popupOnReceipt());
    }
    // The whole submenu is grey while there is no sender to add.
    m_addSenderMenu->menuAction()->setEnabled(m_actions.value(command::AddToOutsideAnyGroup)->isEnabled());
    // Only group items are set here; the two fixed entries are view commands and were set in the
    // first loop.
    for (QAction* group : m_addSenderMenu->actions())
        if (const int id = group->data().toInt(); id >= command::FirstGroup && id <= command::LastGroup)
            group->setEnabled(m_view && m_view->handlesCommand(id) && m_view->isCommandEnabled(id));
}

void CMainFrame::runViewCommand(int commandId) {
    // The same checks guard the run, so a command the view cannot take now does nothing. States
    // are refreshed afterwards, as running a command may change them.
    if (m_view && m_view->handlesCommand(commandId) && m_view->isCommandEnabled(commandId))
        m_view->runCommand(commandId);
    updateCommandStates();
}

void CMainFrame::RebuildAddSenderMenu() {
    const QList<QAction*> items = m_addSenderMenu->actions();
    // Everything after the two fixed entries goes: the separator and every group action. Each is
    // deleted, not just removed.
    for (int i = 2; i < items.size(); ++i) {
        m_addSenderMenu->removeAction(items[i]);
        delete items[i];
    }
    const DestinationSnapshot destinations = AddressBookStore(m_profile).ReadDestinations();
    bool separated = false;
    for (const AddSenderGroup& group : destinations.addSenderGroups()) {
        // The command id comes from the group's index. The first group past LastGroup stops the
        // loop, so it and every later group get no item.
        const int id = command::FirstGroup + group.index;
        if (id > command::LastGroup)
            break;
        const QString name = QtUiPort::toText(group.name);
        // The separator appears only above the first group, so an address book without groups adds
        // none.
        if (!separated) {
            m_addSenderMenu->addSeparator();
            separated = true;
        }
        // A "&" in a group name is part of the name, not a mnemonic.
        QAction* action = m_addSenderMenu->addAction(QString(name).replace(QLatin1Char('&'), QLatin1String("&&")));
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { runViewCommand(id); });
    }
    updateCommandStates();
}

void CMainFrame::setMessageText(const QString& text) { m_messagePane->setText(text); }

void CMainFrame::followListener(int code, const QString& port) {
    // Listening clears the reason, and a busy port names the port; any other code leaves the tip
    // as it is.
    if (code == report::Listening)
        setNotListening({});
    else if (code == report::PortBusy)
        setNotListening(QStringLiteral("Not listening: port ") + port + QStringLiteral(" busy"));
}

void CMainFrame::setNotListening(const QString& reason) {
    m_notListening = reason;
    updateTrayTip();
}

// The tip says whether the program can receive: "QuorvelMessenger. Listening" or the
// message count, with the reason on a second line while nothing listens.
void CMainFrame::updateTrayTip() {
    if (m_notListening.isEmpty()) {
        m_tray.setTip(m_countTip);
        return;
    }
    // For example, while the count tip is kTrayTip and the port is busy, the tip reads
    // "QuorvelMessenger. Not listening: port 4000 busy". Otherwise the reason goes on a second
    // line under the count.
    QString tip = m_countTip == kTrayTip ? QStringLiteral("QuorvelMessenger. ") + m_notListening
                                         : m_countTip + QLatin1Char('\n') + m_notListening;
    // Too long for the tray: the detailed reason gives way to a plain "Not listening".
    if (tip.size() > TrayController::kMaxTipLength)
        tip = m_countTip + QStringLiteral("\nNot listening");
    m_tray.setTip(tip);
}

QString CMainFrame::paneText(int pane) const { return pane == 0 ? m_messagePane->text() : m_timePane->text(); }

void CMainFrame::setPaneText(int pane, const QString& text) {
    // Pane 0 is the message pane; any other number means the time pane.
    ElidingLabel* label = pane == 0 ? m_messagePane : m_timePane;
    label->setText(text);
    // repaint() paints at once, before control goes back to the event loop, so the text shows even
    // while the caller keeps the thread busy.
    label->repaint();
}

void CMainFrame::startTimers() { m_trayTimer->start(); }

void CMainFrame::StartBackgroundWork() {
    if (!m_view || m_ended)
        return;
    // The listener and the tray timer start together; both stop together in endProgram and
    // OnSuspend.
    m_pReceiveThread = m_listenerStarter();
    startTimers();
}

void CMainFrame::StopListener() {
    // A stop is asked for before the pointer is released, so the listener is told to end, not just
    // let go.
    if (m_pReceiveThread)
        m_pReceiveThread->requestStop();
    m_pReceiveThread.reset();
}

void CMainFrame::OnRestore() {
    showNormal();
    raise();
    activateWindow();
}

void CMainFrame::PopUp() {
    // A window the user keeps open stays as it is (maximised, say); a hidden or minimised
    // one comes back in its normal size.
    if (!isVisible() || isMinimized())
        showNormal();
    raise();
    activateWindow();
    // Draws the user's attention to the window as well as raising it.
    QApplication::alert(this);
}

void CMainFrame::minimizeToTray() {
    // Without a notification area a hidden window could not be brought back, so it is minimised
    // instead.
    if (TrayController::available())
        hide();
    else
        showMinimized();
}

void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && TrayController::available()) {
        // Hide once the minimise has been handled; restoring comes from the tray icon,
        // the "Restore" command or a second start.
        QTimer::singleShot(0, this, [this] {
            // The zero-delay call runs after the state change is done. It checks again, so a
            // window restored in the meantime is not hidden.
            if (isMinimized())
                hide();
        });
    } else if (event->type() == QEvent::ApplicationFontChange) {
        RebuildAddSenderMenu();
    }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // After endProgram has run, the close goes through.
    if (m_ended) {
        event->accept();
        return;
    }
    // Every other close is refused as an event. Ending the program goes through endProgram, which
    // hides the window and emits closedForGood.
    event->ignore();
    SavePlacement();
    // A CloseAsk of 1 hides to the tray, and 2 ends without asking. Any other value asks, with No
    // as the default answer.
    const int closeAsk = settings::CloseAsk.read(m_profile);
    if (closeAsk == 1) {
        minimizeToTray();
        return;
    }
    if (closeAsk != 2) {
        const auto answer = AppMessageBox::show(
            this, QStringLiteral("Do you wish close QuorvelMessenger\r\nand stop receiving messages from your friends?"),
            QStringLiteral("Close QuorvelMessenger?"), AppMessageBox::Icon::Question, AppMessageBox::Buttons::YesNo,
            AppMessageBox::Answer::No);
        if (answer != AppMessageBox::Answer::Yes)
            return;
    }
    endProgram();
}

void CMainFrame::OnExit() {
    // Set first so that a Preferences sheet or Address Book still open skips its follow-up work
    // when it returns.
    m_bExiting = 1;
    m_tray.hide();
    SavePlacement();
    endProgram();
}

void CMainFrame::endProgram() {
    // A second call does nothing, so Exit followed by a close, or the other way round, ends only
    // once.
    if (m_ended)
        return;
    m_ended = true;
    m_tray.hide();
    m_trayTimer->stop();
    StopListener();
    hide();
    emit closedForGood();
}

void CMainFrame::setPreferencesSheet(ModalCommand sheet) {
    m_preferencesSheet = std::move(sheet);
    // An empty callable turns off Preferences in both the menu and the tray; the tray's action is
    // found by the name createTray gave it.
    const bool available = static_cast<bool>(m_preferencesSheet);
    m_actions.value(command::Preferences)->setEnabled(available);
    m_trayMenu->findChild<QAction*>(QStringLiteral("trayPreferences"))->setEnabled(available);
}

void CMainFrame::setAddressBookDialog(ModalCommand dialog) {
    m_addressBookDialog = std::move(dialog);
    m_actions.value(command::AddressBook)->setEnabled(static_cast<bool>(m_addressBookDialog));
}

void CMainFrame::OnPreferences() {
    // Also guards against opening the sheet again from the tray while it is already open.
    if (m_bInPreferences || !m_preferencesSheet)
        return;
    m_bInPreferences = 1;
    // Read before the sheet so a changed port can be told afterwards.
    const int portBefore = settings::TcpPort.read(m_profile);
    m_preferencesSheet(*this);
    m_bInPreferences = 0;
    if (m_bExiting)
        return;
    if (m_view)
        m_view->reloadSettings();
    // A new port takes a new listener, also where the old one ended by itself because its
    // port was busy; the old one is stopped at the port it listens on. The refresh timer
    // runs exactly while background work runs (not before it starts, nor in a suspend).
    if (m_view && m_trayTimer->isActive() && settings::TcpPort.read(m_profile) != portBefore) {
        StopListener();
        m_pReceiveThread = m_listenerStarter();
    }
}

void CMainFrame::OnAddressBook() {
    if (m_bInAddressBook || !m_addressBookDialog)
        return;
    m_bInAddressBook = 1;
    // The dialog runs to its end here; the view reloads the destinations afterwards unless the
    // program is exiting.
    m_addressBookDialog(*this);
    m_bInAddressBook = 0;
    if (!m_bExiting && m_view)
        m_view->reloadDestinations();
}

void CMainFrame::OnAbout() {
    if (m_bInAbout)
        return;
    // Guards against a second About box while one is open.
    m_bInAbout = 1;
    AboutBox box(m_profile, this);
    AppMessageBox::execDialog(box);
    m_bInAbout = 0;
}

void CMainFrame::showNotice(const QString& text) {
    QDialog notice(this, Qt::Dialog | Qt::FramelessWindowHint);
    notice.setObjectName(QStringLiteral("notice"));
    notice.setWindowIcon(windowIcon());
    auto* label = new QLabel(AppMessageBox::displayText(text), &notice);
    label->setObjectName(QStringLiteral("noticeText"));
    label->setMargin(16);
    auto* layout = new QVBoxLayout(&notice);
    layout->addWidget(label);
    notice.adjustSize();
    QRect place = notice.frameGeometry();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Centred on the window's screen, or the primary one, and lifted 100 px above the middle.
    if (screen)
        place.moveCenter(screen->availableGeometry().center() - QPoint(0, 100));
    notice.move(place.topLeft());
    notice.show();
    notice.repaint();
    // Keep painting while the notice stands; the time gives the workers room to end.
    QEventLoop wait;
    QTimer::singleShot(m_noticeMs, &wait, &QEventLoop::quit);
    // Paint and timer events still run during the wait, while clicks and key presses are held back
    // until the m_noticeMs delay ends.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

void CMainFrame::OnSuspend() {
    // The listener and the tray timer stop before the notice, so they get its whole time to end.
    StopListener();
    m_trayTimer->stop();
    showNotice(QStringLiteral("QuorvelMessenger is preparing to go suspend.\r\nStopping active processes..."));
}

void CMainFrame::OnResume() {
    if (m_view && !m_ended) {
        // Any listener still set is stopped first, so a resume never leaves two listeners.
        StopListener();
        m_pReceiveThread = m_listenerStarter();
        startTimers();
    }
    // The notice shows even when no view is set yet or the program has ended and nothing was
    // restarted.
    showNotice(QStringLiteral("QuorvelMessenger is resume after suspend.\n\rStarting background processes..."));
}

void CMainFrame::OnNetReport(int code, const QString& text, bool incompatible) {
    using Box = AppMessageBox;
    switch (code) {
    case report::AllConfirmed:
        if (m_view)
            m_view->stopElapsedTimer();
        setMessageText(kSendOk);
        // A non-zero DisplaySendOK plays only the default sound; zero shows a box instead.
        if (settings::DisplaySendOK.read(m_profile) != 0)
            Sound::playEvent(QStringLiteral(".Default"));
        else
            Box::show(this, kSendOk, QStringLiteral("Send OK!"), Box::Icon::Information);
        // Skipped when the program is exiting or no view is set.
        if (!m_bExiting && m_view)
            m_view->endSplitDrag();
        return;
    case 1:
        return;
    case report::Listening:
        setPaneText(0, QStringLiteral("Port ") + text + QStringLiteral(" listening"));
        return;
    case report::PortBusy:
        Box::show(this,
                  QStringLiteral("Port ") + text +
                      QStringLiteral(" busy by another application!\r\nClose another application or change default "
                                     "port and restart QuorvelMessenger!\r\n\r\nIt possible to continue work, but you "
                                     "cannot receive incoming messages!"),
                  QStringLiteral("Error creating socket!"), Box::Icon::Critical);
        // Only a listener that has already ended is released; one still running is kept.
        if (m_pReceiveThread && m_pReceiveThread->ended())
            m_pReceiveThread.reset();
        if (!m_bExiting)
            setPaneText(0, QStringLiteral("Port ") + text + QStringLiteral(" is busy! Receiving don't possibly!"));
        return;
    default:
        break;
    }
    // No worker sends codes 5 to 9 or below 0; they would count a negative number of hosts.
    if (code < report::NotConfirmedBase)
        return;
    if (m_view)
        m_view->stopElapsedTimer();
    setMessageText(kSendNotOk);
    // For example, NotConfirmedBase + 3 gives the title "3 host(s) not found!".
    const int count = code - report::NotConfirmedBase;
    const QString title = QString::number(count) + QStringLiteral(" host(s) not found!");
    // A receiver that answered wrongly is told in the same box as the list, so a send
    // never brings up a second box.
    const QString note = incompatible ? kIncompatible : QString();
    // Up to 10 addresses fit a message box; more go to the scrolling InvalidAddressesDialog, with
    // the same note.
    if (count <= 10) {
        Box::show(this,
                  QStringLiteral("The following addresse(s) possibly invalid\r\nor host(s) not respond:") +
                      QStringLiteral("\r\n") + text + (note.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + note),
                  title, Box::Icon::Warning);
    } else {
        InvalidAddressesDialog dialog(title, text, this, note);
        Box::execDialog(dialog, text, Box::Icon::Warning);
    }
    // As after a full confirmation, this is skipped when the program is exiting or there is no
    // view.
    if (!m_bExiting && m_view)
        m_view->endSplitDrag();
}

}  // namespace quorvel
