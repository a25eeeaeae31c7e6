#pragma once
// Where a received record's fate is settled before its sender hears "yes". The listener's
// thread hands every record to receive(), which runs the incoming pipeline on the settings
// and the address book the window gave it last, writes the store file (flushed) when
// messages are kept, queues it for the history (never waiting for the disk), logs refusals,
// sends the automatic replies, and only then says whether to acknowledge. A message that
// cannot be kept, or that finds the list full, is not acknowledged, so its sender's report
// names it as not confirmed.
//
// The window presents what was decided (takeNews, after the wake-up it asked for) and
// works on the held messages through the calls below. Each takes the desk's lock only
// briefly: no file is written and nothing waits on the network while it is held.
//
// Thread-safe: receive() from one thread at a time (the listener), the rest from the window.
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/addressbook/DestinationSnapshot.h"
#include "core/messages/AutomaticReplies.h"
#include "core/messages/FilterLog.h"
#include "core/messages/IncomingPipeline.h"
#include "core/messages/MessageList.h"
#include "core/messages/OutgoingMessage.h"
#include "core/messages/StoreFiles.h"
#include "core/platform/Clock.h"
#include "core/platform/UiPort.h"

namespace quorvel {

class HistoryWriter;

// What the window has to present since it last asked.
struct ArrivalNews {
    int showSlot = 0;                         // an accepted message to bring into the display
    bool taken = false;                       // messages were taken: count, pop-up, reply, sound
    int takenCount = 0;                       // how many
    int lastTakenSlot = 0;                    // where the latest of them is held
    bool listFull = false;                    // messages were refused for a full list
    std::string listFullPeer;                 // the last of them from another machine
    bool autoAnswerEnded = false;             // the full list switched auto-answer mode off
    std::string answeredSender;               // the sender key last answered automatically
    std::string logFailure;                   // the outfiltered log that could not be written (told once)
    std::optional<std::string> storeFailure;  // the system's reason why messages cannot be kept
                                              // ("": they can again)

    bool empty() const {
        return showSlot == 0 && !taken && !listFull && !autoAnswerEnded && answeredSender.empty() &&
               logFailure.empty() && !storeFailure;
    }
};

// The settings the decision follows; the window gives them anew whenever they change.
struct ArrivalSettings {
    ArrivalRules rules;
    bool dontAutoLast = false;
    bool storeMessages = false;  // keep every accepted message in a store file
    std::string storeFolder;     // the messages folder
    bool saveDead = false;       // log refused messages
    std::string deadFileName;    // the outfiltered log
    SenderDetails sender;        // who automatic replies come from
    int replyPort = 0;           // port of reply destinations without one
    int replyDelayMs = 0;        // each automatic reply's budget
    bool keepHistory = false;    // record every accepted message in the history
    // The program's history writer; null when the history cannot be opened.
    std::shared_ptr<HistoryWriter> history;
};

// What the status bar and the tray tip say while accepted messages cannot be stored;
// reason is the system's.
std::string storeFailureText(const std::string& reason);
std::string storeFailureTip(const std::string& reason);

class ArrivalDesk final : public ArrivalSink {
public:
    // Automatic replies go out through ui's workers; the clock gives arrival times and the
    // formatter their date lines.
    ArrivalDesk(UiPort& ui, const Clock& clock, const DateTimeFormatter& formatter,
                AutomaticReplyLimits replyLimits = {});

    // ---- The listener's side.
    bool receive(const IncomingMessage& message, bool remote) override;

    // ---- The window's side.
    void configure(ArrivalSettings settings);
    // The destinations the sender tests search, as the address book holds them now.
    void setAddressBook(const DestinationSnapshot& book);
    // Auto-answer mode: on with the answer text, or off.
    void setAutoAnswer(std::optional<std::string> answerText);
    // Where an automatic reply goes: the destination it is for, as delivery is to take it
    // (a copy that announced its own port is reached there). Without it, the destination as
    // it stands, at the reply port.
    using ReplyAddressing = std::function<std::string(const std::string& destination)>;
    void setReplyAddressing(ReplyAddressing addressing);
    // Called, with the desk's lock held, when news waits that the window has not been woken
    // for: it must only post a wake-up. An empty function stops the calls.
    void setWake(std::function<void()> wake);
    ArrivalNews takeNews();

    // The held messages (see MessageList). Only the window removes messages, so a slot
    // it saw held stays held until it removes one; arrivals only add at the end.
    int count() const;
    int current() const;
    StoredMessage message(int k) const;
    bool canGoPrevious() const;
    bool canGoNext() const;
    bool setCurrent(int k);
    StoredMessage deleteCurrent();
    std::vector<StoredMessage> clear();
    // Messages kept across a restart, oldest first, taken before any arrival.
    void restore(std::vector<StoredMessage> messages);
    // The time of the latest arrival that found room in the list.
    std::time_t lastArrival() const;

    std::size_t droppedReplies() const { return m_replies.dropped(); }

private:
    // Takes up what configure() left since the last arrival; on the receiving thread.
    void followSettings();
    void logRefusal(const std::string& entry);
    // Queues an accepted message for the history when it is kept; never waits.
    void record(const ArrivalOutcome& outcome, const std::string& sender);
    void reply(const std::string& peer, const std::string& destination, const std::string& answerText);
    // Records news and wakes the window; with m_mutex held. A template, so that an arrival
    // costs no allocation for the change.
    template <typename Change>
    void post(Change&& change) {
        const bool wasEmpty = m_news.empty();
        change(m_news);
        if (wasEmpty && !m_news.empty() && m_wake)
            m_wake();
    }

    AutomaticReplies m_replies;

    mutable std::mutex m_mutex;  // guards everything below up to m_receiving
    MessageList m_list;
    IncomingPipeline m_pipeline;
    ArrivalSettings m_settings;
    unsigned m_settingsVersion = 1;
    std::optional<std::string> m_autoAnswer;
    ArrivalNews m_news;
    std::function<void()> m_wake;
    ReplyAddressing m_replyAddressing;

    // Owned by the receiving thread.
    std::mutex m_receiving;  // one record at a time
    unsigned m_followedVersion = 0;
    ArrivalSettings m_used;  // the settings the current record is decided by
    FilterLog m_filterLog;
    std::optional<MessageStore> m_store;  // the messages folder of m_used, while messages are kept
    bool m_storeFailing = false;
};

}  // namespace quorvel
