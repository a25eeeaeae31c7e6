/*
 * Builds the main window around the view and routes commands and reports through it. Actions from
 * FrameCommands arrive in runCommand, which passes view-rule ids to the view and handles the
 * frame's own ids itself. updateCommandStates recomputes the enabled and checked states whenever
 * the focus, an opening menu, the view or the given dialogs change. Listener, network and status
 * reports come in as QtUiPort signals and become status texts or boxes. Background work (listener,
 * tray refresh, mail, discovery) starts only once the view has done its first update, pauses
 * around suspend, and ends in endProgram, which m_ended keeps to a single run for close, Exit and
 * the destructor alike.
 */
#include "gui/app/CMainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "core/addressbook/AddressBookStore.h"
#include "core/net/CReceiveThread.h"
#include "core/net/SendReportTexts.h"
#include "core/settings/ProfileValues.h"
#include "gui/app/AboutBox.h"
#include "gui/app/CommandTable.h"
#include "gui/app/EditStateWatcher.h"
#include "gui/app/FrameCommands.h"
#include "gui/app/FrameDiscovery.h"
#include "gui/app/FrameMail.h"
#include "gui/app/FrameNotices.h"
#include "gui/app/FrameTray.h"
#include "gui/app/Notice.h"
#include "gui/app/SendReportBox.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/FontScale.h"
#include "gui/desktop/QtUiPort.h"
#include "gui/desktop/TextConversion.h"
#include "gui/discovery/PeersWindow.h"
#include "gui/ui/HelpLauncher.h"
#include "gui/view/FrameView.h"
#include "gui/widgets/CommandIds.h"
#include "gui/widgets/ElidingLabel.h"
#include "gui/widgets/ShortenedName.h"
#include "gui/widgets/WrappingLabel.h"

namespace quorvel {
namespace {

constexpr int kTimePaneWidth = 90;

}  // namespace

CMainFrame::CMainFrame(Profile& profile, QtUiPort& ui, QWidget* parent)
    : QMainWindow(parent), m_profile(profile), m_ui(ui), m_placement(profile), m_listener([this] {
          return CReceiveThread::start(m_ui, m_profile);
      }) {
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(QStringLiteral("QuorvelMessenger"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/quorvel.svg")));

    // The commands come first: createTray below takes its menu from m_commands, and the status bar
    // and helpers follow.
    m_commands = new FrameCommands(*this);
    m_addSenderMenu = m_commands->addSenderMenu();
    connect(m_commands, &FrameCommands::triggered, this, &CMainFrame::runCommand);
    createStatusBar();
    createTray();
    m_mail = new FrameMail(m_profile, m_ui, this);
    m_notices = new FrameNotices(*this, m_profile);
    connect(m_mail, &FrameMail::preferencesWanted, this, &CMainFrame::onPreferences);
    m_discovery = new FrameDiscovery(m_profile, this);
    discovery::DiscoveryService& service = m_discovery->service();
    // The defaults ask the discovery service; setPeerSource replaces both.
    m_peers = [&service] { return service.peers(); };
    // A copy that does not answer itself listens only while it asks.
    m_probe = [&service] { service.probe(); };
    // Bars are restored before the minimum size is computed and the geometry last, so the minimum
    // already counts the tool bar when the saved placement is applied.
    m_placement.restoreBars(*this);
    toolBar()->show();
    updateMinimumSize();
    m_placement.restore(*this);
    rebuildAddSenderMenu();

    // Boxes the port raises get this window as their parent.
    m_ui.setBoxParent(this);
    connect(&m_ui, &QtUiPort::netReportArrived, this,
            [this](int code, const QString& text) { OnNetReport(code, text); });
    // The same report also reaches the tray, which follows the listener's state from it.
    connect(&m_ui, &QtUiPort::netReportArrived, m_tray, &FrameTray::followListener);
    connect(&m_ui, &QtUiPort::sendReportArrived, this, [this](const SendReport& report) { OnNetReport(report); });
    connect(&m_ui, &QtUiPort::statusTextChanged, this, &CMainFrame::setReportText);

    // The commands follow what they depend on as it changes: the focus and the focused
    // text field, the clipboard (here), the view's state (connectView), the dialogs given.
    m_editWatcher = new EditStateWatcher(this);
    connect(m_editWatcher, &EditStateWatcher::changed, this, &CMainFrame::updateCommandStates);
    // An opening menu is brought up to date as well, so its items show the states of the moment it
    // opens.
    connect(m_commands, &FrameCommands::menuAboutToShow, this, &CMainFrame::updateCommandStates);
}

CMainFrame::~CMainFrame() {
    // The focus leaves the window's text fields as they go: nothing is to reach the commands
    // from now on.
    delete m_editWatcher;
    // Signals the commands and the view send while the children are destroyed no longer reach this
    // frame's slots.
    m_commands->disconnect(this);
    if (m_view)
        m_view->disconnect(this);
    // The listener is only told to end; the destructor does not wait for it.
    stopListener();
}

QAction* CMainFrame::commandAction(int commandId) const { return m_commands->action(commandId); }
QMenu* CMainFrame::addSenderMenu() const { return m_commands->addSenderMenu(); }
QMenu* CMainFrame::trayMenu() const { return m_commands->trayMenu(); }
QToolBar* CMainFrame::toolBar() const { return m_commands->toolBar(); }

void CMainFrame::createStatusBar() {
    // The message pane's texts are warnings as often as not: they are never cut, but go on
    // in further lines and the bar grows to hold them. The time pane keeps its width.
    m_messagePane = new WrappingLabel(this);
    m_messagePane->setObjectName(QStringLiteral("messagePane"));
    m_timePane = new ElidingLabel(QStringLiteral("Time:"), this);
    m_timePane->setObjectName(QStringLiteral("timePane"));
    // kTimePaneWidth is a width at the original desktop's font; fontscale::width scales it to the
    // current one.
    m_timePane->setFixedWidth(fontscale::width(kTimePaneWidth));
    m_timePane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_timePane->setFrameShape(QFrame::StyledPanel);
    m_timePane->setFrameShadow(QFrame::Sunken);
    // Stretch 1 gives the message pane all the width left over; the permanent time pane sits at
    // the right.
    statusBar()->addWidget(m_messagePane, 1);
    statusBar()->addPermanentWidget(m_timePane);
}

void CMainFrame::createTray() {
    m_tray = new FrameTray(trayMenu(), this);
    connect(m_tray, &FrameTray::restoreRequested, this, &CMainFrame::onRestore);
    // A listener that ended by itself (its port was busy) is of no further use.
    connect(m_tray, &FrameTray::refreshed, this, [this] {
        // dropEnded is true only when a listener had ended and was dropped, and only then is the
        // tray told the listener is gone.
        if (m_listener.dropEnded())
            m_tray->listenerGone();
    });
}

// At least the least window of the original desktop, scaled to this one's font, and room
// for everything the window holds (the view keeps three lines in each of its text boxes).
void CMainFrame::updateMinimumSize() {
    // Each dimension takes the larger value: a scaled 305×185 against a layout needing 280×240
    // gives 305×240.
    const QSize least = fontscale::size(kMinWidth, kMinHeight).expandedTo(layout()->totalMinimumSize());
    // Setting it only when it changed keeps each layout request from applying the same size again.
    if (least != minimumSize())
        setMinimumSize(least);
}

bool CMainFrame::event(QEvent* event) {
    // The base class handles the event first, so the layout has done its work before the minimum
    // is read again.
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::LayoutRequest)
        updateMinimumSize();
    return handled;
}

void CMainFrame::savePlacement() { m_placement.save(*this); }

void CMainFrame::setView(FrameView* view) {
    m_view = view;
    setCentralWidget(view);
    m_ui.setArrivalSink(view->arrivalSink());
    // Presence and announced ports are answered by the discovery service, reached through the
    // pointer each lambda captures.
    view->setPresence([service = &m_discovery->service()](const std::string& host) { return service->online(host); });
    view->setAnnouncedPorts(
        [service = &m_discovery->service()](const std::string& address) { return service->portOf(address); });
    // With the view connected, the minimum size and the command states are computed again to
    // include it.
    connectView();
    updateMinimumSize();
    updateCommandStates();
}

void CMainFrame::connectView() {
    connect(m_view, &FrameView::statusMessage, this, &CMainFrame::setMessageText);
    connect(m_view, &FrameView::startupNotice, this, &CMainFrame::setStartupNotice);
    connect(m_view, &FrameView::statusWithdrawn, this, &CMainFrame::withdrawText);
    connect(m_view, &FrameView::elapsedText, this, [this](const QString& text) { setPaneText(1, text); });
    connect(m_view, &FrameView::countDisplayChanged, m_tray,
            [tray = m_tray](const QString&, const QString& tip, const QIcon& icon) { tray->showCount(tip, icon); });
    // Background work waits for the view's first update, not for setView.
    connect(m_view, &FrameView::firstUpdateDone, this, &CMainFrame::startBackgroundWork);
    connect(m_view, &FrameView::addSenderGroupsChanged, this, &CMainFrame::rebuildAddSenderMenu);
    connect(m_view, &FrameView::popUpRequested, this, &CMainFrame::popUp);
    connect(m_view, &FrameView::messagesArrived, m_notices, &FrameNotices::onMessagesArrived);
    connect(m_view, &FrameView::minimizeRequested, this, &CMainFrame::minimizeToTray);
    connect(m_view, &FrameView::commandStatesChanged, this, &CMainFrame::updateCommandStates);
}

void CMainFrame::runCommand(int commandId) {
    using namespace command;
    const CommandRow* row = commands::find(commandId);
    // An id missing from the command table counts as a view command, as does any row with the View
    // rule; the switch below handles only the frame's own commands.
    if (!row || row->rule == CommandRule::View) {
        runViewCommand(commandId);
        return;
    }
    switch (commandId) {
    case Exit:
        onExit();
        break;
    case About:
        onAbout();
        break;
    case Preferences:
        onPreferences();
        break;
    case AddressBook:
        onAddressBook();
        break;
    case WhoIsOn:
        onWhoIsOn();
        break;
    case HelpContents:
        showHelpContents(this);
        break;
    case Minimize:
        minimizeToTray();
        break;
    case Restore:
        onRestore();
        break;
    default:
        break;
    }
}

// A command the view does not handle (yet) stays off rather than doing nothing.
bool CMainFrame::isCommandEnabled(int commandId) const {
    const CommandRow* row = commands::find(commandId);
    // A missing row falls under the View rule, so its command is enabled only if the view claims
    // and allows it.
    switch (row ? row->rule : CommandRule::View) {
    case CommandRule::Always:
        return true;
    case CommandRule::View:
        return m_view && m_view->handlesCommand(commandId) && m_view->isCommandEnabled(commandId);
    case CommandRule::PreferencesSheet:
        // The command is enabled once a sheet has been given; the dialog rule below works the same
        // way.
        return static_cast<bool>(m_preferencesSheet);
    case CommandRule::AddressBookDialog:
        return static_cast<bool>(m_addressBookDialog);
    }
    return false;
}

bool CMainFrame::isCommandChecked(int commandId) const {
    // PopUpOnReceipt is the only command with a checked state, and it follows the view.
    return commandId == command::PopUpOnReceipt && m_view && m_view->popupOnReceipt();
}

void CMainFrame::updateCommandStates() {
    m_commands->updateStates([this](int id) { return isCommandEnabled(id); },
                             [this](int id) { return isCommandChecked(id); });
}

void CMainFrame::runViewCommand(int commandId) {
    // The check is repeated here because an action can be triggered before its state has caught
    // up; states are refreshed after, as the command may have changed them.
    if (m_view && m_view->handlesCommand(commandId) && m_view->isCommandEnabled(commandId))
        m_view->runCommand(commandId);
    updateCommandStates();
}

void CMainFrame::rebuildAddSenderMenu() {
    const QList<QAction*> items = m_addSenderMenu->actions();
    // Items from index 2 on are removed and deleted, so the separator and group items of the last
    // build are not doubled; the two fixed items stay.
    for (int i = 2; i < items.size(); ++i) {
        m_addSenderMenu->removeAction(items[i]);
        delete items[i];
    }
    const DestinationSnapshot destinations = AddressBookStore(m_profile).readDestinations();
    bool separated = false;
    for (const AddSenderGroup& group : destinations.addSenderGroups()) {
        const int id = command::FirstGroup + group.index;
        // The loop stops at the first group whose id would pass LastGroup, so that group and any
        // after it get no item.
        if (id > command::LastGroup)
            break;
        const QString name = toText(group.name);
        // The separator is added once, and only when at least one group gets an item.
        if (!separated) {
            m_addSenderMenu->addSeparator();
            separated = true;
        }
        // A "&" in a group name is part of the name, not a mnemonic. A long name is shown
        // shortened, whole in the item's tip; the command files under the stored name.
        const QString shown = widgets::shortenedName(name);
        QAction* action = m_addSenderMenu->addAction(QString(shown).replace(QLatin1Char('&'), QLatin1String("&&")));
        if (shown != name)
            action->setToolTip(name);
        action->setData(id);
        // Group items go through runViewCommand, so they act only when the view handles their id.
        connect(action, &QAction::triggered, this, [this, id] { runViewCommand(id); });
    }
    // States are refreshed so the new actions take their enabled state at once.
    updateCommandStates();
}

void CMainFrame::setMessageText(const QString& text) {
    // After setStartupNotice("A") and setReportText("B") pane 0 shows "A\nB"; setMessageText("C")
    // then drops A and shows just "C".
    m_startupNotice.clear();
    m_messagePane->setText(text);
}

void CMainFrame::setStartupNotice(const QString& text) {
    m_startupNotice = text;
    m_messagePane->setText(text);
}

void CMainFrame::setReportText(const QString& text) {
    m_messagePane->setText(m_startupNotice.isEmpty() ? text : m_startupNotice + QLatin1Char('\n') + text);
}

void CMainFrame::withdrawText(const QString& text) {
    if (m_startupNotice == text)
        m_startupNotice.clear();
    // Only whole lines equal to text are removed: withdrawing "B" from "A\nB" leaves "A", and a
    // text not shown leaves the pane unchanged.
    QStringList lines = m_messagePane->text().split(QLatin1Char('\n'));
    if (lines.removeAll(text) > 0)
        m_messagePane->setText(lines.join(QLatin1Char('\n')));
}

QString CMainFrame::paneText(int pane) const { return pane == 0 ? m_messagePane->text() : m_timePane->text(); }

void CMainFrame::setPaneText(int pane, const QString& text) {
    if (pane == 0) {
        m_messagePane->setText(text);
        // repaint paints at once instead of on a later event-loop pass.
        m_messagePane->repaint();
    } else {
        m_timePane->setText(text);
        m_timePane->repaint();
    }
}

void CMainFrame::startTimers() { m_tray->startRefresh(); }

void CMainFrame::startBackgroundWork() {
    // Without a view, or once ended, nothing is started; a second call while running goes through
    // the same starts again.
    if (!m_view || m_ended)
        return;
    m_listener.start();
    startTimers();
    m_mail->start();
    m_discovery->start();
}

void CMainFrame::stopListener() { m_listener.stopListener(); }

void CMainFrame::onRestore() {
    showNormal();
    raise();
    activateWindow();
}

void CMainFrame::popUp() {
    // A window the user keeps open stays as it is (maximised, say); a hidden or minimised
    // one comes back in its normal size.
    if (!isVisible() || isMinimized())
        showNormal();
    raise();
    activateWindow();
    QApplication::alert(this);
}

void CMainFrame::minimizeToTray() {
    // Without a tray icon a hidden window could not be brought back, so it is minimised instead.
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
            if (isMinimized())
                hide();
        });
    } else if (event->type() == QEvent::ApplicationFontChange) {
        rebuildAddSenderMenu();
    }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (m_ended) {
        event->accept();
        return;
    }
    // The event is always refused while running: ending goes through endProgram, which hides the
    // window and emits closedForGood, and once m_ended is set later closes are accepted above.
    event->ignore();
    savePlacement();
    // CloseAsk 1 minimises to the tray, 2 ends without asking, and any other value asks first,
    // with No as the default answer.
    const int closeAsk = settings::CloseAsk.read(m_profile);
    if (closeAsk == 1) {
        minimizeToTray();
        return;
    }
    if (closeAsk != 2) {
        const auto answer = AppMessageBox::show(
            this,
            QStringLiteral("Do you wish close QuorvelMessenger\r\nand stop receiving messages from your friends?"),
            QStringLiteral("Close QuorvelMessenger?"), AppMessageBox::Icon::Question, AppMessageBox::Buttons::YesNo,
            AppMessageBox::Answer::No);
        if (answer != AppMessageBox::Answer::Yes)
            return;
    }
    endProgram();
}

void CMainFrame::onExit() {
    // m_bExiting is set first so a Preferences or Address Book dialog still open skips its
    // follow-up work when it returns.
    m_bExiting = true;
    tray().hide();
    savePlacement();
    endProgram();
}

void CMainFrame::endProgram() {
    // The guard lets close, Exit and suspend paths meet here without ending things twice.
    if (m_ended)
        return;
    m_ended = true;
    tray().hide();
    m_tray->stopRefresh();
    m_mail->end();
    m_discovery->end();
    m_listener.end();
    // The peers window is hidden along with the frame.
    if (m_peersWindow)
        m_peersWindow->hide();
    hide();
    emit closedForGood();
}

void CMainFrame::setPreferencesSheet(ModalCommand sheet) {
    m_preferencesSheet = std::move(sheet);
    updateCommandStates();
}

void CMainFrame::setAddressBookDialog(ModalCommand dialog) {
    m_addressBookDialog = std::move(dialog);
    updateCommandStates();
}

void CMainFrame::onPreferences() {
    // m_bInPreferences refuses a second sheet while one is open.
    if (m_bInPreferences || !m_preferencesSheet)
        return;
    m_bInPreferences = true;
    // The port is read before the sheet so a change can be detected afterwards.
    const int portBefore = settings::TcpPort.read(m_profile);
    m_preferencesSheet(*this);
    m_bInPreferences = false;
    // Exit chosen while the sheet was open skips the reloads below.
    if (m_bExiting)
        return;
    m_mail->afterPreferences();
    m_discovery->afterPreferences();
    if (m_view)
        m_view->ReloadSettings();
    updateCommandStates();
    // A new port takes a new listener, also where the old one ended by itself because its
    // port was busy (not before background work starts, nor in a suspend).
    if (m_view)
        m_listener.portChanged(portBefore, settings::TcpPort.read(m_profile));
}

void CMainFrame::onAddressBook() {
    // The Address Book works the same way: one dialog at a time, and on return, unless exiting,
    // the view reloads its destinations and keeps the sender.
    if (m_bInAddressBook || !m_addressBookDialog)
        return;
    m_bInAddressBook = true;
    m_addressBookDialog(*this);
    m_bInAddressBook = false;
    if (!m_bExiting && m_view)
        m_view->reloadDestinationsKeepingSender();
}

void CMainFrame::setPeerSource(std::function<std::vector<discovery::Peer>()> peers, std::function<void()> probe) {
    m_peers = std::move(peers);
    m_probe = std::move(probe);
}

void CMainFrame::onWhoIsOn() {
    // The window is made at the first use and kept; later calls only show and raise it.
    if (!m_peersWindow) {
        m_peersWindow = new PeersWindow(m_profile, m_peers, m_probe, this);
        m_peersWindow->setSwitchOn([this] { return m_discovery->switchOn(); });
        connect(m_peersWindow, &PeersWindow::destinationChosen, this, [this](const QString& destination) {
            if (m_view)
                m_view->setDestinationText(destination);
        });
        connect(m_peersWindow, &PeersWindow::addressBookChanged, this, [this] {
            if (m_view)
                m_view->reloadDestinationsKeepingSender();
        });
    }
    // A copy that does not answer itself has heard nobody yet: it asks each time.
    if (!m_discovery->service().running() && m_probe)
        m_probe();
    m_peersWindow->show();
    m_peersWindow->raise();
    m_peersWindow->activateWindow();
}

void CMainFrame::onAbout() {
    if (m_bInAbout)
        return;
    m_bInAbout = true;
    // The box lives on the stack for the modal run; m_bInAbout refuses a second one meanwhile.
    AboutBox box(m_profile, this);
    AppMessageBox::execDialog(box);
    m_bInAbout = false;
}

void CMainFrame::showNotice(const QString& text) { quorvel::showNotice(*this, text, m_noticeMs); }

void CMainFrame::onSuspend() {
    // Suspend stops the listener, the tray refresh, mail and discovery before showing the notice.
    m_listener.suspend();
    m_tray->stopRefresh();
    m_mail->suspend();
    m_discovery->suspend();
    showNotice(QStringLiteral("QuorvelMessenger is preparing to go suspend.\r\nStopping active processes..."));
}

void CMainFrame::onResume() {
    // Work resumes only if it could have started (a view, not ended); the notice is shown either
    // way.
    if (m_view && !m_ended) {
        m_listener.resume();
        startTimers();
        m_mail->resume();
        m_discovery->resume();
    }
    showNotice(QStringLiteral("QuorvelMessenger is resume after suspend.\n\rStarting background processes..."));
}

void CMainFrame::OnNetReport(int code, const QString& text) {
    using Box = AppMessageBox;
    switch (code) {
    case report::Listening:
        // For the listener's reports, text is the port.
        setReportText(QStringLiteral("Port ") + text + QStringLiteral(" listening"));
        return;
    case report::PortBusy:
        Box::show(this,
                  QStringLiteral("Port ") + text +
                      QStringLiteral(" busy by another application!\r\nClose another application or change default "
                                     "port and restart QuorvelMessenger!\r\n\r\nIt possible to continue work, but you "
                                     "cannot receive incoming messages!"),
                  QStringLiteral("Error creating socket!"), Box::Icon::Critical);
        // The listener that ended on the busy port is dropped here.
        m_listener.dropEnded();
        if (!m_bExiting)
            setReportText(QStringLiteral("Port ") + text + QStringLiteral(" is busy! Receiving don't possibly!"));
        return;
    default:
        break;
    }
}

void CMainFrame::OnNetReport(const SendReport& report) {
    if (m_view) {
        // The elapsed time of that request stops before the report is recorded.
        m_view->stopElapsedTimer(report.requestId);
        m_view->recordSendReport(report);
    }
    const SendReportTexts texts = describeSendReport(report);
    setMessageText(toText(texts.status));
    // A send that some address did not confirm may go again to those addresses, as a new
    // send whose report comes like this one's.
    const bool offerResend = m_view && m_view->canResend(report);
    // Resend holds only when the box returned true and a resend had been offered.
    const bool resend =
        showSendReport(this, report, texts, settings::DisplaySendOK.read(m_profile) != 0, offerResend) && offerResend;
    if (m_view)
        m_view->sendReportClosed(report, resend && !m_bExiting);
    if (!m_bExiting && m_view)
        m_view->endSplitDrag();
}

}  // namespace quorvel
