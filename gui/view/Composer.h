#pragma once
// The main view's composer: the compose box and whether the program may replace its text,
// the copies of texts sent to groups coming back when a group is picked, and Send with its
// elapsed-time display. What a send goes out as is decided by the outgoing side of the
// core; the composer starts it, shows how long it has been under way until its report
// comes, tells the user of a refusal, records it in the history with its result, and
// sends it again to the addresses that did not confirm it when the user resends it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <QObject>
#include <QString>

#include "core/discovery/AnnouncedPorts.h"
#include "core/history/SendRecorder.h"
#include "core/messages/ComposeState.h"
#include "core/messages/OutgoingMessage.h"
#include "core/platform/UiPort.h"
#include "gui/view/ViewControls.h"

class QTimer;
class QWidget;

namespace quorvel {

class Clock;
class DestinationSnapshot;
class Profile;
struct StoredMessage;

class Composer : public QObject {
    Q_OBJECT
public:
    // The snapshot is the view's, read again whenever the address book changes; boxes are
    // shown over view.
    Composer(const ViewControls& controls, const DestinationSnapshot& destinations, Profile& profile, UiPort& ui,
             const Clock& clock, QWidget* view);

    // Who sends: the cached settings of the sender.
    void setSender(const SenderDetails& sender) { m_sender = sender; }
    // Where discovery knows the port a copy announced, a send to its address without a
    // port goes there.
    void setAnnouncedPorts(discovery::PortLookup portOf) { m_announcedPorts = std::move(portOf); }

    ComposeState& state() { return m_compose; }
    const ComposeState& state() const { return m_compose; }
    // Fills the box; the user's changes alone count as words of their own.
    void setText(const QString& text);
    // Fills the box with the quoted reply to message.
    void setQuoteOf(const StoredMessage& message);
    void focusSelectAll();
    // Whether nothing but white space has been written in the compose box.
    bool blank() const;

    void send();
    // A send ended: the elapsed time stops if that send is the one being timed.
    void stopElapsedTimer(SendRequestId requestId);
    // Where sends are recorded; null records none.
    void setHistory(std::shared_ptr<HistoryWriter> history) { m_sends.setWriter(std::move(history)); }
    // A send's report came: the send goes into the history with its result.
    void recordSendEnded(const SendReport& report);
    // Whether the report's send is one of these and some address did not confirm it.
    bool canResend(const SendReport& report) const;
    // The report was closed: with resend, the same record goes again to the addresses that
    // did not confirm it, as a send of its own; the send is let go either way.
    void sendReportClosed(const SendReport& report, bool resend);

signals:
    void statusMessage(const QString& text);
    void elapsedText(const QString& text);

private:
    void onComposeChanged();
    void onDestinationSelected(int index);
    void onElapsedTick();
    // What the destination box's text names: the entry the box finds for it, if any.
    Destination currentDestination() const;
    // Tells the user why a send does not go out.
    void presentRefusal(const OutgoingMessage& refused);
    // Writes the copy of a sent text; false (after telling the user) when it cannot be written.
    bool writeCopyFile(const std::string& fileName, const std::string& text);
    // Starts a send of record to an address list, timed and recorded as destination and text.
    void startSend(std::string addresses, std::string record, std::string destination, std::string text);

    ViewControls m_controls;
    const DestinationSnapshot& m_destinations;
    Profile& m_profile;
    UiPort& m_ui;
    const Clock& m_clock;
    QWidget* m_view;

    SenderDetails m_sender;
    discovery::PortLookup m_announcedPorts;
    ComposeState m_compose;
    bool m_settingComposeText = false;  // the program, not the user, changes the compose box
    QTimer* m_elapsedTimer = nullptr;
    std::int64_t m_dwSendStart = 0;
    SendRequestId m_timedSendId = 0;  // the send the elapsed time counts
    SendRecorder m_sends;
    // What went out, kept from the start of each send until its report is closed, so
    // that it can go again: a report that every address confirmed lets go at once.
    struct SentText {
        std::string record;
        std::string text;
    };
    std::map<SendRequestId, SentText> m_sent;
};

}  // namespace quorvel
