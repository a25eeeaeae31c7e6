#pragma once
// What happens to a received record before it is acknowledged: the full-list check, the
// decoding and the arrival tests in their order decide its fate (judge); a message judged
// acceptable goes into the message list once it is kept (take). Between the two the caller
// may write its store file, so a message that cannot be kept is never taken. Used from one
// thread at a time.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include "core/addressbook/DestinationSnapshot.h"
#include "core/messages/ArrivalFilters.h"
#include "core/messages/MessageList.h"
#include "core/platform/Clock.h"
#include "core/platform/UiPort.h"

namespace quorvel {

// What the compose box says when a message arrives at a full list.
inline constexpr const char* kListFullText =
    "Sorry, can't accept more than 100 messages.\r\n Try send your message later.";
// The outfiltered log's reason for a message refused because the list is full.
inline constexpr const char* kListFullReason = "Message List Full.\r\n";
// What a sender that holds its whole share of the list is told, and the log's reason.
inline constexpr const char* kShareFullText =
    "Sorry, can't accept more messages from you now.\r\n Try send your message later.";
inline constexpr const char* kShareFullReason = "Too many messages held from this address.\r\n";

// Which of the optional tests run, and where the word list lies.
struct ArrivalRules {
    bool onlyKnownUsers = false;  // reject senders the address book does not name
    bool dontDuplicate = true;    // reject a repeat of the latest message
    std::string wordListPath;     // the word list file, read at every arrival; empty: none
};

struct ArrivalOutcome {
    enum class Kind {
        ListFull,   // refused: the list holds the arrival limit; not to be acknowledged
        ShareFull,  // refused: the list holds its share of the peer's messages; not to be acknowledged
        Rejected,   // a test rejected it; acknowledged all the same
        Accepted,   // to be taken into the list once it is kept
    };
    Kind kind = Kind::Rejected;
    StoredMessage held;          // Accepted: the message as the list holds it (no file yet)
    std::string senderName;      // Accepted: the sender name as received, which names its store file
    std::string body;            // Accepted: the text as sent, without the date line
    std::int64_t arrivalMs = 0;  // Accepted: the arrival time, wall-clock milliseconds
    std::string reason;          // refused: the reason told in the outfiltered log
    std::string logEntry;        // refused: the whole entry for the outfiltered log
    std::string replyTo;         // ListFull, ShareFull: the peer to tell, empty for a message from this machine
    int slot = 0;                // Accepted and taken: where it went
    bool show = false;           // Accepted and taken: the display moves on to it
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
    // The same, with the index already built from the book.
    void setSenderIndex(SenderIndex senders) { m_senders = std::move(senders); }
    // With "DontAutoLast" a new message is shown only when the list was empty.
    void setDontAutoLast(bool dontAutoLast) { m_dontAutoLast = dontAutoLast; }

    // Decides a record's fate; takes nothing into the list.
    ArrivalOutcome judge(const IncomingMessage& message, bool remote);
    // Takes an accepted message into the list: its slot, and whether the display moves on to it.
    struct Taken {
        int slot = 0;
        bool show = false;
    };
    Taken take(StoredMessage held);
    // Judges and, when accepted, takes at once: for a caller that keeps nothing in between.
    ArrivalOutcome take(const IncomingMessage& message, bool remote);

    // The time of the latest arrival that found room in the list (at first: construction),
    // in seconds and in milliseconds since the epoch: one reading of the clock.
    std::time_t lastArrival() const;
    std::int64_t lastArrivalMs() const { return m_stArrivalMs; }

private:
    std::optional<std::string> firstRejection(const Arrival& arrival);
    // The long date, ", " and the time with seconds.
    const std::string& dateLine(std::time_t when);

    MessageList& m_list;
    const Clock& m_clock;
    const DateTimeFormatter& m_formatter;
    ArrivalRules m_rules;
    SenderIndex m_senders;
    WordListFile m_wordList;
    bool m_dontAutoLast = false;
    std::int64_t m_stArrivalMs;
    struct {
        std::time_t when = 0;
        std::string text;
    } m_dateLine;
};

}  // namespace quorvel
