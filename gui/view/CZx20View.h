#pragma once
// The main window's form: the message display on top, the destination row between two
// etched lines, the compose box and the Send button below, laid out around a split the
// user drags. It owns the controls and the arrival desk that holds the messages, caches the
// settings its parts need, keeps caption and tray icon in step with the number of messages,
// and wires its parts together: the layout (FormSplitter), the composer (Composer), the
// arrival presenter (ArrivalPresenter), moving through the messages (MessageNavigation),
// filing senders (SenderFiler) and auto-answer mode (AutoAnswer).
//
// How the main frame uses it, beyond the FrameView calls: construct it with the profile and
// the UI port the network workers report through, and make it the central widget. Its
// start-up runs at its first show: it emits firstUpdateDone() (start the listener and the
// timers then) and sets the window title to "QuorvelMessenger v2.0". The view handles Send
// itself (button, Alt+Enter, Enter outside the compose box).
#include <array>
#include <memory>
#include <string>

#include <QIcon>

#include "core/addressbook/DestinationSnapshot.h"
#include "core/messages/ArrivalDesk.h"
#include "core/messages/CountDisplay.h"
#include "core/platform/Clock.h"
#include "gui/view/FrameView.h"
#include "gui/view/ViewControls.h"

namespace quorvel {

class ArrivalPresenter;
class AutoAnswer;
class Composer;
class FormSplitter;
class MessageNavigation;
class Profile;
class SenderFiler;
class HistoryViewer;
class ViewCommands;

class CZx20View final : public FrameView {
    Q_OBJECT

public:
    // Control ids; Send and AutoAnswer are also the ids of their commands.
    static constexpr int kAutoAnswerId = 11180;
    static constexpr int kDisplayId = 11191;
    static constexpr int kComposeId = 11192;
    static constexpr int kSendButtonId = 11193;
    static constexpr int kDestinationId = 11199;

    static constexpr int kArrivalLimit = MessageList::kArrivalLimit;

    // The clock gives the elapsed send time and the arrival time, the formatter the arrival
    // date line of every message; tests pass their own.
    CZx20View(Profile& profile, UiPort& ui, QWidget* parent = nullptr, const Clock& clock = SystemClock::instance(),
              const DateTimeFormatter& formatter = localeFormatter());
    ~CZx20View() override;

    // The frame's seam.
    bool handlesCommand(int commandId) const override;
    bool isCommandEnabled(int commandId) const override;
    void runCommand(int commandId) override;
    bool popupOnReceipt() const override;
    void stopElapsedTimer(SendRequestId requestId) override;
    void recordSendReport(const SendReport& report) override;
    bool canResend(const SendReport& report) const override;
    void sendReportClosed(const SendReport& report, bool resend) override;
    void endSplitDrag() override;
    // Re-reads every cached setting except "Popup" and "BottomRecText".
    void ReloadSettings() override;
    void reloadDestinationsKeepingSender() override;
    void showHeldMessage(int k) override;
    void setDestinationText(const QString& text) override;
    void setAnnouncedPorts(const discovery::PortLookup& portOf) override;
    void setPresence(const std::function<bool(const std::string& host)>& online) override;
    std::shared_ptr<ArrivalSink> arrivalSink() override { return m_desk; }

    bool autoAnswer() const;
    // The program's history writer, which arrivals and sends are recorded through while
    // "KeepHistory" is on; null records nothing.
    void setHistory(std::shared_ptr<HistoryWriter> history);
    void togglePopup();
    // Opens the web site address for "&Visit QuorvelMessenger Web Site", if one is set.
    void visitWebSite();

    // What the last ReloadDestinations read from the address book.
    const DestinationSnapshot& destinations() const { return m_destinations; }
    int groupIdCount() const { return m_destinations.groupIdCount(); }

    int messageCount() const { return m_desk->count(); }
    int currentMessage() const { return m_desk->current(); }
    // Held message k, 1 <= k <= messageCount().
    StoredMessage storedMessage(int k) const { return m_desk->message(k); }
    // Where received records are decided; shared with the UI port the listener calls.
    const std::shared_ptr<ArrivalDesk>& arrivalDesk() const { return m_desk; }
    // Decides a record on this thread and presents the outcome at once, for callers on the
    // window's thread (the tests); true when it would be acknowledged.
    bool receiveMessage(const IncomingMessage& message, bool remote);

    void send();
    // Caption, tray tip and tray icon for the current message count.
    void UpdateCountDisplay();
    // Empties the list, the display and the destination (and an untouched compose box);
    // deletes the messages' store files.
    void ClearMessageList();
    // Files the shown message's sender into group (empty: the root level).
    void AddSenderToGroup(const std::string& group);
    // Switches auto-answer mode; the AutoAnswer box's own click has flipped its mark.
    void ToggleAutoAnswer();
    // Rebuilds the destination box, the address lists and the "Add sender to..." groups
    // from the address book; leaves the destination box's text empty.
    void ReloadDestinations();

    // The icon shown in the tray while count messages are held.
    QIcon trayIconFor(int count) const;
    // The History window's keeper (Ctrl+H).
    HistoryViewer& historyViewer() const { return *m_historyViewer; }

signals:
    // "KeepHistory" was turned on while the program has no history writer: start one and
    // hand it over with setHistory.
    void historyWanted();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static const DateTimeFormatter& localeFormatter();

    void createControls();
    void initialUpdate();
    // The two halves of ReloadDestinations: reading the address book (which the filters of
    // arriving messages need) and filling the destination box and the group commands.
    void readDestinations();
    void fillDestinations();
    void useProgramFonts();
    void LoadStoredMessages();

    Profile& m_profile;
    std::shared_ptr<ArrivalDesk> m_desk;
    std::shared_ptr<HistoryWriter> m_history;
    bool m_keepHistory = false;  // "KeepHistory" as last read
    DestinationSnapshot m_destinations;
    ViewControls m_controls;

    // The parts, children of the view.
    Composer* m_composer = nullptr;
    AutoAnswer* m_autoAnswer = nullptr;
    MessageNavigation* m_navigation = nullptr;
    SenderFiler* m_filer = nullptr;
    ArrivalPresenter* m_presenter = nullptr;
    HistoryViewer* m_historyViewer = nullptr;
    std::unique_ptr<ViewCommands> m_commands;
    std::unique_ptr<FormSplitter> m_splitter;

    bool m_initialUpdateDone = false;

    // Drawn when first shown: drawing them all would hold up the start for icons most
    // sessions never show.
    mutable std::array<QIcon, kCountIconCount> m_hTrayIcons;
};

}  // namespace quorvel
