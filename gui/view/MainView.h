#pragma once
// The main window's form: the message display on top, the destination row between two
// etched lines, the compose box and the Send button below, laid out around a split the
// user drags. It owns the list of held messages, caches the settings the other parts of
// the view need and keeps caption and tray icon in step with the number of messages.
//
// How the main frame uses it (everything the frame needs is here):
//  - construct it with the profile, the UI port the network workers report through, and
//    the frame as parent; make it the central widget. Its start-up runs at its first show:
//    it emits firstUpdateDone() (start the listener and the timers then) and sets the
//    window title to "QuorvelMessenger v2.0".
//  - connect statusMessage (idle pane 0), startupNotice (pane 0 too, kept until the user's
//    next status text), elapsedText (pane 1), countDisplayChanged (the
//    tray icon and its tip; the view sets the window title itself),
//    addSenderGroupsChanged (rebuild "&Add sender to..." from the address book) and
//    popUpRequested (a message arrived with pop-up on: restore, raise and flash the window)
//    and minimizeRequested (the last message was deleted with "MinOnDelLast" on).
//  - give arrivalDesk() to the UI port the listener reports through: the desk decides every
//    record on the listener's thread, and the view presents what it decided.
//  - call stopElapsedTimer() with a send's closing report, endSplitDrag() after the send-result
//    box, reloadSettings() when Preferences closes, reloadDestinations() when the Address
//    Book closes, onGroupCommand(id) for ids 20000 up to 20000 + groupIdCount().
//  - route the edit commands (Undo, Cut, Copy, Paste, Select All of CommandIds.h) through
//    isEditCommandEnabled() / runEditCommand(), the message commands (Previous, Next,
//    Delete, Discard all, "&Outside Any Group", "&Junk Senders List") through
//    isMessageCommandEnabled() / runMessageCommand(), and "P&op up on message receipt" through
//    togglePopup() / popupOnReceipt(), "&Visit QuorvelMessenger Web Site" to visitWebSite().
//  - the view handles Send itself (button, Alt+Enter, Enter outside the compose box).
#include <QElapsedTimer>
#include <QIcon>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/addressbook/DestinationSnapshot.h"
#include "core/messages/ArrivalDesk.h"
#include "core/messages/ComposeState.h"
#include "core/messages/CountDisplay.h"
#include "core/messages/MessageList.h"
#include "core/messages/OutgoingMessage.h"
#include "core/platform/Clock.h"
#include "core/platform/UiPort.h"
#include "gui/view/FormLayout.h"

class QCheckBox;
class QFont;
class QPlainTextEdit;
class QTimer;
class CDestinationCombo;
class CQCoolButton;

namespace quorvel {
class Profile;
}

class CZx20View : public QWidget {
    Q_OBJECT

public:
    // Control ids; Send and AutoAnswer are also the ids of their commands.
    static constexpr int kAutoAnswerId = 11180;
    static constexpr int kDisplayId = 11191;
    static constexpr int kComposeId = 11192;
    static constexpr int kSendButtonId = 11193;
    static constexpr int kDestinationId = 11199;

    static constexpr int kArrivalLimit = quorvel::MessageList::kArrivalLimit;

    // The clock gives the elapsed send time and the arrival time, the formatter the arrival
    // date line of every message; tests pass their own.
    CZx20View(quorvel::Profile& profile, quorvel::UiPort& ui, QWidget* parent = nullptr,
              const quorvel::Clock& clock = quorvel::SystemClock::instance(),
              const quorvel::DateTimeFormatter& formatter = localeFormatter());
    ~CZx20View() override;

    // The regular view font (Verdana) and its bold copy, shared by the whole program
    // (the Preferences pages use them too); available once a view has been shown.
    static const QFont& regularFont();
    static const QFont& boldFont();

    bool isEditCommandEnabled(int commandId) const;
    void runEditCommand(int commandId);
    static bool isMessageCommand(int commandId);
    bool isMessageCommandEnabled(int commandId) const;
    void runMessageCommand(int commandId);
    bool autoAnswer() const { return m_bAutoAnswer; }
    bool popupOnReceipt() const { return m_bPopup; }
    // Whether a web site address is set for "&Visit QuorvelMessenger Web Site".
    bool hasWebSite() const { return !m_strUrl.empty(); }

    // What the last ReloadDestinations read from the address book.
    const quorvel::DestinationSnapshot& destinations() const { return m_destinations; }
    int groupIdCount() const { return m_destinations.groupIdCount(); }

    int messageCount() const { return m_desk->count(); }
    int currentMessage() const { return m_desk->current(); }
    // Held message k, 1 <= k <= messageCount().
    quorvel::StoredMessage storedMessage(int k) const { return m_desk->message(k); }
    // Where received records are decided; shared with the UI port the listener calls.
    const std::shared_ptr<quorvel::ArrivalDesk>& arrivalDesk() const { return m_desk; }

    // Caption, tray tip and tray icon for the current message count.
    void UpdateCountDisplay();
    // Empties the list, the display and the destination (and an untouched compose box);
    // deletes the messages' store files.
    void ClearMessageList();
    // Moving through the held messages, deleting them, filing the shown one's sender.
    void OnPrevious();
    void OnNext();
    void OnDelete();
    void OnDiscardAll();
    // Files the shown message's sender into group (empty: the root level).
    void AddSenderToGroup(const std::string& group);
    void OnJunkSenders();
    // Switches auto-answer mode; the AutoAnswer box's own click has flipped its mark.
    void ToggleAutoAnswer();
    // Re-reads every cached setting except "Popup" and "BottomRecText".
    void ReloadSettings();
    // Rebuilds the destination box, the address lists and the "Add sender to..." groups
    // from the address book; leaves the destination box's text empty.
    void ReloadDestinations();

    // The icon shown in the tray while count messages are held.
    QIcon trayIconFor(int count) const;

signals:
    void statusMessage(const QString& text);
    // What the start-up found that the user must know of (stored messages left unread): a
    // notice that stays until the user's next doing replaces it.
    void startupNotice(const QString& text);
    void elapsedText(const QString& text);
    void countDisplayChanged(const QString& caption, const QString& trayTip, const QIcon& icon);
    void firstUpdateDone();
    void addSenderGroupsChanged();
    // A message was taken while pop-up on receipt is on: bring the main window forward.
    void popUpRequested();
    // The last message was deleted and the user wants the window out of the way.
    void minimizeRequested();
    // The message on display changed: Previous, Next and the rest are to be brought up to date.
    void commandStatesChanged();

public slots:
    void send();
    // A send ended: the elapsed time stops if that send is the one being timed.
    void stopElapsedTimer(quorvel::SendRequestId requestId);
    void reloadSettings();
    void reloadDestinations();
    void endSplitDrag();
    void onGroupCommand(int commandId);
    // Decides a record on this thread and presents the outcome at once, for callers on the
    // window's thread (the tests); true when it would be acknowledged.
    bool receiveMessage(const quorvel::IncomingMessage& message, bool remote);
    void togglePopup();
    void visitWebSite();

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
    static const quorvel::DateTimeFormatter& localeFormatter();

    // Presenting what the desk decided: at most ten times a second.
    void onArrivalsDecided();
    void refuseWhenFull(const quorvel::ArrivalNews& news);
    void tellFilterLogFailure(const std::string& path);
    void tellStoreFailure(const std::string& text);
    void LoadStoredMessages();
    // Brings message k into the display and prepares the reply to it.
    void moveTo(int k);
    void prepareReply(int k);
    void presentArrivals();
    void popUpOnArrival();
    void refreshComposeFromCurrent();
    void playArrivalSound();

    void showMessage(int k);
    void createControls();
    void initialUpdate();
    FormLayout formLayout() const;
    void placeControls();
    void redrawSplitBand();
    void onElapsedTick();
    void onDestinationSelected(int index);
    void onComposeChanged();
    void setComposeText(const QString& text);
    void focusComposeSelectAll();
    // What the destination box's text names: the entry the box finds for it, if any.
    quorvel::Destination currentDestination() const;
    // Tells the user why a send does not go out.
    void presentRefusal(const quorvel::OutgoingMessage& refused);
    // Writes the copy of a sent text; false (after telling the user) when it cannot be written.
    bool writeCopyFile(const std::string& fileName, const std::string& text);

    quorvel::Profile& m_profile;
    quorvel::UiPort& m_ui;
    const quorvel::Clock& m_clock;

    CQCoolButton* m_sendButton = nullptr;
    CDestinationCombo* m_destinationCombo = nullptr;
    QPlainTextEdit* m_composeEdit = nullptr;
    QCheckBox* m_autoAnswerCheck = nullptr;
    QPlainTextEdit* m_displayEdit = nullptr;
    QTimer* m_elapsedTimer = nullptr;

    std::shared_ptr<quorvel::ArrivalDesk> m_desk;

    // Cached settings.
    quorvel::SenderDetails m_sender;
    bool m_bStoreAndLoad = false;
    bool m_bMinOnDelLast = false;
    bool m_bEnableSound = true;
    std::string m_strSoundFile;
    std::string m_strStoreFailure;  // why messages cannot be kept now; empty while they can
    std::string m_strUrl;

    bool m_bPopup = false;
    int m_nSplitPos = 150;  // the display height the user chose; applied where it fits
    bool m_bAutoAnswer = false;
    quorvel::ComposeState m_compose;
    bool m_bSettingComposeText = false;  // the program, not the user, changes the compose box
    std::int64_t m_dwSendStart = 0;
    quorvel::SendRequestId m_nTimedSendId = 0;  // the send the elapsed time counts

    quorvel::DestinationSnapshot m_destinations;

    // Drawn when first shown: drawing them all would hold up the start for icons most
    // sessions never show.
    mutable std::array<QIcon, quorvel::kCountIconCount> m_hTrayIcons;

    // When the last presentation of arrivals was.
    static constexpr qint64 kPresentIntervalMs = 100;
    QTimer* m_presentTimer = nullptr;
    QElapsedTimer m_lastPresented;

    bool m_bDragging = false;
    bool m_bLayoutReady = false;
    bool m_bInitialUpdateDone = false;
    FormGeometry m_form;  // the controls' places at the last layout
    QRect m_clientRect;
};
