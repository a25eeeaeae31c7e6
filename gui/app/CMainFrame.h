#pragma once
// The main window: menus, tool bar, status bar and tray icon around the view. It decides
// what closing and minimising mean (the program normally keeps running hidden in the
// tray, listening), starts and stops the listener and the timers, handles suspend and
// resume, and turns the network workers' reports into texts, boxes and sounds.
// Its parts: the commands (FrameCommands, built from the command table), the tray icon
// (FrameTray), the mail checks and icons (FrameMail), the window placement
// (WindowPlacement), the listener's lifetime and the boxes of a send's report
// (SendReportBox).
#include <functional>
#include <memory>
#include <vector>

#include <QMainWindow>

#include "core/discovery/PeerTable.h"
#include "core/net/ListenerLifetime.h"
#include "gui/app/FrameTray.h"
#include "gui/app/WindowPlacement.h"

class QMenu;
class QToolBar;

namespace quorvel {

class ElidingLabel;
class WrappingLabel;
class EditStateWatcher;
class FrameCommands;
class FrameDiscovery;
class FrameMail;
class FrameNotices;
class FrameView;
class PeersWindow;
class Profile;
class QtUiPort;
struct SendReport;
class ReceiveThreadControl;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 305;
    static constexpr int kMinHeight = 185;
    static constexpr int kNoticeMs = 2500;

    using ListenerStarter = ListenerLifetime::Starter;
    using ModalCommand = std::function<void(CMainFrame&)>;

    CMainFrame(Profile& profile, QtUiPort& ui, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Puts the view in the middle of the window; the frame owns it from now on.
    void setView(FrameView* view);
    FrameView* view() const { return m_view; }

    // Starts the listener, the timer that re-adds the tray icon and, while it is on, mail
    // checking. The view calls it once it is ready.
    void startBackgroundWork();
    // Ends the current listener, if any; does not wait for it.
    void stopListener();
    std::shared_ptr<ReceiveThreadControl> listener() const { return m_listener.listener(); }
    // How a listener is started; the default listens on the profile's "TCP Port".
    void setListenerStarter(ListenerStarter starter) { m_listener.setStarter(std::move(starter)); }

    // A listener's report (report::Listening or report::PortBusy of UiPort.h) with its
    // port; other codes are ignored.
    void OnNetReport(int code, const QString& text);
    // A send's closing report: the elapsed time of that send stops, and the outcome is told
    // in the status bar and in a box, a sound or the list of unconfirmed addresses. The box
    // and the list offer "Resend" when the view can send again to those addresses.
    void OnNetReport(const SendReport& report);

    // Commands of the frame.
    void onRestore();
    // A message arrived with pop-up on receipt: show the window, raise it and flash it.
    void popUp();
    void onExit();
    void onAbout();
    void onPreferences();
    void onAddressBook();
    // "Who is on the network": shows the window, made at its first use.
    void onWhoIsOn();
    void minimizeToTray();
    void onSuspend();
    void onResume();
    // Fills "&Add sender to..." with the address book groups after its two fixed items.
    void rebuildAddSenderMenu();

    // The Preferences sheet and the Address Book dialog; their commands stay disabled
    // until they are given.
    void setPreferencesSheet(ModalCommand sheet);
    void setAddressBookDialog(ModalCommand dialog);
    // What "Who is on the network" lists and how it asks the network; the default is the
    // discovery service's (tests feed their own, so no probe leaves the machine).
    void setPeerSource(std::function<std::vector<discovery::Peer>()> peers, std::function<void()> probe);
    // How long the suspend and resume notices stay (tests shorten it).
    void setNoticeDuration(int ms) { m_noticeMs = ms; }

    // The action of a command id (CommandIds.h) in the menus and tool bar.
    QAction* commandAction(int commandId) const;
    QMenu* addSenderMenu() const;
    QMenu* trayMenu() const;
    PeersWindow* peersWindow() const { return m_peersWindow; }
    QToolBar* toolBar() const;
    TrayController& tray() { return m_tray->controller(); }
    FrameMail& mail() const { return *m_mail; }
    FrameNotices& notices() const { return *m_notices; }
    FrameDiscovery& discovery() const { return *m_discovery; }

    // Status bar: pane 0 is the message pane, pane 1 the elapsed-time pane.
    // A status text the user caused (a send's outcome, a mode switched): it replaces what
    // pane 0 shows, a start-up notice too.
    void setMessageText(const QString& text);
    // What the start-up found for the user to know; it stays in pane 0 until the user causes
    // the next status text.
    void setStartupNotice(const QString& text);
    // A status text the program gives of itself (the listener, the delivery workers): it
    // replaces the last such text and follows a start-up notice, so both are read.
    void setReportText(const QString& text);
    // Takes text back where pane 0 still shows it, as a start-up notice or as a status text:
    // what it told of is over (a failure recovered).
    void withdrawText(const QString& text);
    QString paneText(int pane) const;
    void setPaneText(int pane, const QString& text);

    bool inPreferences() const { return m_bInPreferences; }
    bool inAbout() const { return m_bInAbout; }
    bool inAddressBook() const { return m_bInAddressBook; }
    bool isExiting() const { return m_bExiting; }

    // Writes the window placement and the tool bar state.
    void savePlacement();

signals:
    // The program is to end: closed and confirmed, or Exit.
    void closedForGood();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void createStatusBar();
    void createTray();
    void updateMinimumSize();
    void connectView();
    // Commands: what each does, whether it can be used now, and bringing the actions in
    // line whenever something they depend on changes.
    void runCommand(int commandId);
    bool isCommandEnabled(int commandId) const;
    bool isCommandChecked(int commandId) const;
    void updateCommandStates();
    void runViewCommand(int commandId);
    void endProgram();
    void showNotice(const QString& text);
    void startTimers();

    Profile& m_profile;
    QtUiPort& m_ui;
    FrameView* m_view = nullptr;

    FrameCommands* m_commands = nullptr;
    EditStateWatcher* m_editWatcher = nullptr;
    QMenu* m_addSenderMenu = nullptr;
    WindowPlacement m_placement;
    WrappingLabel* m_messagePane = nullptr;
    ElidingLabel* m_timePane = nullptr;
    FrameTray* m_tray = nullptr;
    FrameMail* m_mail = nullptr;
    FrameNotices* m_notices = nullptr;
    FrameDiscovery* m_discovery = nullptr;
    PeersWindow* m_peersWindow = nullptr;

    ListenerLifetime m_listener;
    ModalCommand m_preferencesSheet;
    ModalCommand m_addressBookDialog;
    std::function<std::vector<discovery::Peer>()> m_peers;
    std::function<void()> m_probe;
    int m_noticeMs = kNoticeMs;

    QString m_startupNotice;  // shown in pane 0 until the user causes a status text

    bool m_bInPreferences = false;
    bool m_bInAbout = false;
    bool m_bInAddressBook = false;
    bool m_bExiting = false;
    bool m_ended = false;
};

}  // namespace quorvel
