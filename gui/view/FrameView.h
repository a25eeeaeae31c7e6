#pragma once
// What the main frame needs of the view in its middle: the commands the view handles,
// the reports it must hear of, and the signals through which it drives the status bar,
// the tray icon and the start of background work. The frame shows it as its central widget.
#include <functional>
#include <memory>
#include <string>

#include <QIcon>
#include <QString>
#include <QWidget>

#include "core/discovery/AnnouncedPorts.h"
#include "core/messages/StoredMessage.h"
#include "core/platform/UiPort.h"

namespace quorvel {

class FrameView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Commands of the menus and tool bar that the view handles (CommandIds.h, and the
    // group commands command::FirstGroup + i).
    virtual bool handlesCommand(int commandId) const = 0;
    virtual bool isCommandEnabled(int commandId) const = 0;
    virtual void runCommand(int commandId) = 0;
    virtual bool popupOnReceipt() const = 0;

    // A send ended: stop counting its time, unless a later send is being timed by now.
    virtual void stopElapsedTimer(SendRequestId requestId) = 0;
    // A send's report came: the view records the send with its result in the history.
    virtual void recordSendReport(const SendReport&) {}
    // Whether the send of a report can go again to the addresses that did not confirm it:
    // it is one of the view's, and some address did not confirm.
    virtual bool canResend(const SendReport&) const { return false; }
    // The user closed a send's report; with resend, the send's text goes again to the
    // addresses that did not confirm it. Either way the view lets go of that send.
    virtual void sendReportClosed(const SendReport&, bool /*resend*/) {}
    // A box interrupted whatever the mouse was doing in the view.
    virtual void endSplitDrag() = 0;
    // The Preferences sheet closed: the settings the view keeps are read again.
    virtual void ReloadSettings() = 0;
    // The Address Book dialog closed: the destinations are read again, and the destination
    // box names the shown message's sender again.
    virtual void reloadDestinationsKeepingSender() = 0;

    // Brings held message k (1-based) into the display; the last one when k is past the end.
    virtual void showHeldMessage(int) {}
    // Puts text into the destination box, as if typed, and the focus into the compose box.
    virtual void setDestinationText(const QString&) {}
    // The ports that discovery knows copies listen on, for sends to their addresses.
    virtual void setAnnouncedPorts(const discovery::PortLookup&) {}
    // Whether a user's host answered discovery lately, for the "online" mark.
    virtual void setPresence(const std::function<bool(const std::string& host)>&) {}

    // Where the listener's records are decided; the view presents the outcome itself.
    virtual std::shared_ptr<ArrivalSink> arrivalSink() = 0;

signals:
    // A status text the user caused; it replaces whatever pane 0 shows.
    void statusMessage(const QString& text);
    // A notice of the start-up that stays until the user causes the next status text.
    void startupNotice(const QString& text);
    // A status text told before is over: it goes where it is still shown.
    void statusWithdrawn(const QString& text);
    void elapsedText(const QString& text);
    void countDisplayChanged(const QString& caption, const QString& trayTip, const QIcon& icon);
    // The view is on screen and ready: start the listener and the timers.
    void firstUpdateDone();
    void addSenderGroupsChanged();
    // A message arrived and the user wants to see it: bring the window forward.
    void popUpRequested();
    // count messages were taken, the latest of them held in slot; after any pop-up.
    void messagesArrived(const quorvel::StoredMessage& latest, int slot, int count);
    // The last message was deleted with "MinOnDelLast" on: minimise the window.
    void minimizeRequested();
    // Something the view's commands depend on changed (the messages held, the one shown):
    // their states are to be brought up to date.
    void commandStatesChanged();
};

}  // namespace quorvel
