#pragma once
// What happens to a received record before the window shows it: the full-list check, the
// decoding, the arrival tests in their order and the acceptance into the message list. The
// window presents the outcome; this decides it.
#include "core/addressbook/DestinationSnapshot.h"
#include "core/messages/ArrivalFilters.h"
#include "core/messages/MessageList.h"
#include "core/messages/ReplyLimit.h"
#include "core/platform/Clock.h"
#include "core/platform/UiPort.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

namespace quorvel {

// What the compose box says when a message arrives at a full list.
inline constexpr const char* kListFullText =
    "Sorry, can't accept more than 100 messages.\r\n Try send your message later.";

// Which of the optional tests run, and where the word list lies.
struct ArrivalRules {
    bool onlyKnownUsers = false;  // reject senders the address book does not name
    bool dontDuplicate = true;    // reject a repeat of the latest message
    std::string wordListPath;     // the word list file, read at every arrival; empty: none
};

struct ArrivalOutcome {
    enum class Kind {
        ListFull,  // nothing taken: the list holds the arrival limit
        Rejected,  // a test rejected it
        Accepted,  // taken into the list
    };
    Kind kind = Kind::Rejected;
    int slot = 0;            // Accepted: where it went
    bool show = false;       // Accepted: the display moves on to it
    std::string senderName;  // Accepted: the sender name as received, which names its store file
    std::string reason;      // Rejected: the rejecting test's reason
    std::string logEntry;    // Rejected: the whole entry for the outfiltered log
    std::string replyTo;     // ListFull: the peer to address, empty for a message from this machine
    bool sendReply = false;  // ListFull: answer replyTo now (at most once a minute per peer)
};

class IncomingPipeline {
public:
    // Takes accepted messages into list; the clock gives the arrival time, the formatter
    // its date line.
    IncomingPipeline(MessageList& list, const Clock& clock, const DateTimeFormatter& formatter);

    // Also reads the word list afresh at the next arrival.
    void setRules(ArrivalRules rules);
    // The destinations the sender tests search, as they are now: call it again after every
    // reading of the address book. Without one the address book counts as empty.
    void setAddressBook(const DestinationSnapshot& book) { m_senders = SenderIndex(book); }
    // With "DontAutoLast" a new message is shown only when the list was empty.
    void setDontAutoLast(bool dontAutoLast) { m_bDontAutoLast = dontAutoLast; }

    ArrivalOutcome take(const IncomingMessage& message, bool remote);

    // The time of the latest arrival that found room in the list (at first: construction),
    // in seconds and in milliseconds since the epoch: one reading of the clock.
    std::time_t lastArrival() const;
    std::int64_t lastArrivalMs() const { return m_stArrivalMs; }

private:
    std::optional<std::string> firstRejection(const Arrival& arrival);

    MessageList& m_list;
    const Clock& m_clock;
    const DateTimeFormatter& m_formatter;
    ArrivalRules m_rules;
    SenderIndex m_senders;
    WordListFile m_wordList;
    bool m_bDontAutoLast = false;
    std::int64_t m_stArrivalMs;
    ReplyLimit m_fullListReplies;
};

}  // namespace quorvel
