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
//  - connect statusMessage (idle pane 0), elapsedText (pane 1), countDisplayChanged (the
//    tray icon and its tip; the view sets the window title itself),
//    addSenderGroupsChanged (rebuild "&Add sender to..." from addSenderGroups()) and
//    popUpRequested (a message arrived with pop-up on: restore, raise and flash the window).
//  - hand the received records to receiveMessages(), a batch at a time.
//  - call stopElapsedTimer() on reports 0 and 10+N, endSplitDrag() after the send-result
//    box, reloadSettings() when Preferences closes, reloadDestinations() when the Address
//    Book closes, onGroupCommand(id) for ids 20000 up to 20000 + groupIdCount().
//  - route the edit commands (Undo, Cut, Copy, Paste, Select All of CommandIds.h) through
//    isEditCommandEnabled() / runEditCommand(), and "P&op up on message receipt" through
//    togglePopup() / popupOnReceipt(), "&Visit QuorvelMessenger Web Site" to visitWebSite().
//  - the view handles Send itself (button, Alt+Enter, Enter outside the compose box).
#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "messages/StoredMessage.h"
#include "net/WireFormat.h"
#include "platform/Clock.h"
#include "platform/MessageHandOver.h"
#include "platform/UiPort.h"
#include "view/FormLayout.h"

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

    static constexpr int kMessageSlots = 105;  // slot 0 unused: messages live in 1..105
    static constexpr int kTrayIconCount = 12;  // index n for n held messages, 11 for more than ten
    static constexpr int kArrivalLimit = 100;  // arrivals are refused while this many are held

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
    bool popupOnReceipt() const { return m_bPopup != 0; }
    // Whether a web site address is set for "&Visit QuorvelMessenger Web Site".
    bool hasWebSite() const { return !m_strUrl.empty(); }

    // Groups of "&Add sender to..." after its two fixed items, in address book order, with
    // their command ids (20000 + enumeration index); "Junk Senders" is never among them.
    QList<QPair<int, QString>> addSenderGroups() const { return m_addSenderGroups; }
    int groupIdCount() const { return m_nGroupIdCount; }

    // Destination data of the last ReloadDestinations.
    const std::string& allUsers() const { return m_strAllUsers; }
    const std::string& disabledSenders() const { return m_strDisabledSenders; }
    const std::vector<std::string>& groupMemberLists() const { return m_arrGroupMembers; }

    int messageCount() const { return m_nMessageCount; }
    int currentMessage() const { return m_nCurrentMessage; }
    // Held message k, 1 <= k <= messageCount().
    const quorvel::StoredMessage& storedMessage(int k) const { return m_messages[std::size_t(k)]; }

    // Caption, tray tip and tray icon for the current message count.
    void UpdateCountDisplay();
    // Empties the list, the display and the destination (and an untouched compose box);
    // deletes the messages' store files.
    void ClearMessageList();
    // Re-reads every cached setting except "Popup" and "BottomRecText".
    void ReloadSettings();
    // Rebuilds the destination box, the address lists and the "Add sender to..." groups
    // from the address book; leaves the destination box's text empty.
    void ReloadDestinations();

    // The caption and tray tip for count held messages.
    static QString countDisplayText(int count);
    // The icon shown in the tray while count messages are held.
    QIcon trayIconFor(int count) const;

signals:
    void statusMessage(const QString& text);
    void elapsedText(const QString& text);
    void countDisplayChanged(const QString& caption, const QString& trayTip, const QIcon& icon);
    void firstUpdateDone();
    void addSenderGroupsChanged();
    // A message was taken while pop-up on receipt is on: bring the main window forward.
    void popUpRequested();

public slots:
    void send();
    void stopElapsedTimer();
    void reloadSettings();
    void reloadDestinations();
    void endSplitDrag();
    void onGroupCommand(int commandId);
    // A record the listener received; remote when it came from another machine.
    void receiveMessage(const quorvel::IncomingMessage& message, bool remote);
    // Records that arrived together, in order.
    void receiveMessages(const std::vector<quorvel::MessageHandOver::Item>& batch);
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

    // The steps of an arrival: taking it into the list, then presenting what arrived.
    void takeArrival(const quorvel::IncomingMessage& message, bool remote);
    void refuseWhenFull(const quorvel::IncomingMessage& arrival, bool remote);
    bool passesFilters(const quorvel::wire::Decoded& decoded) const;
    int acceptIntoList(const quorvel::wire::Decoded& decoded, const std::string& peerAddress);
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
    std::string GroupMembers(const std::string& group);
    // Writes the copy of a sent text; false (after telling the user) when it cannot be written.
    bool writeCopyFile(const std::optional<std::string>& path, const std::string& text);

    quorvel::Profile& m_profile;
    quorvel::UiPort& m_ui;
    const quorvel::Clock& m_clock;
    const quorvel::DateTimeFormatter& m_formatter;

    CQCoolButton* m_sendButton = nullptr;
    CDestinationCombo* m_destinationCombo = nullptr;
    QPlainTextEdit* m_composeEdit = nullptr;
    QCheckBox* m_autoAnswerCheck = nullptr;
    QPlainTextEdit* m_displayEdit = nullptr;
    QTimer* m_elapsedTimer = nullptr;

    std::array<quorvel::StoredMessage, kMessageSlots + 1> m_messages{};
    int m_nMessageCount = 0;
    int m_nCurrentMessage = 0;

    // Cached settings.
    std::string m_strFullName;
    std::string m_strSystemName;
    std::string m_strSignature;
    std::string m_strPop3Server1;
    int m_bStoreAndLoad = 0;
    int m_bMinOnDelLast = 0;
    int m_bOnlyKnowUsers = 0;
    int m_bDontDuplicate = 1;
    int m_bDontAutoLast = 0;
    int m_bEnableSound = 1;
    std::string m_strSoundFile;
    int m_bSaveDead = 1;
    std::string m_strDeadFileName;
    std::string m_strUrl;

    int m_bPopup = 0;
    int m_nSplitPos = 150;  // the display height the user chose; applied where it fits
    int m_bAutoAnswer = 0;
    int m_bComposeReplaceable = 1;
    bool m_settingComposeText = false;  // the program, not the user, changes the compose box
    std::time_t m_stArrival = 0;
    std::int64_t m_dwSendStart = 0;

    std::string m_strAllUsers;
    std::string m_strDisabledSenders;
    std::vector<std::string> m_arrGroupMembers;
    int m_nGroupIdCount = 0;
    QList<QPair<int, QString>> m_addSenderGroups;

    std::array<QIcon, kTrayIconCount> m_hTrayIcons;

    // What arrivals taken since the last presentation still have to show, and when the last
    // presentation was.
    static constexpr qint64 kPresentIntervalMs = 100;
    QTimer* m_presentTimer = nullptr;
    QElapsedTimer m_lastPresented;
    int m_nShowPending = 0;
    bool m_bArrivalPending = false;
    bool m_bComposeRefreshPending = false;
    bool m_bSoundPending = false;

    bool m_bDragging = false;
    bool m_bLayoutReady = false;
    bool m_initialUpdateDone = false;
    FormGeometry m_form;  // the controls' places at the last layout
    QRect m_clientRect;
};
