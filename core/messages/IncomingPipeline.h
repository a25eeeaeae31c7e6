#pragma once
// What happens to a received record before the window shows it: the full-list check, the
// decoding, the filters in their order and the acceptance into the message list. The
// window presents the outcome; this decides it.
//
// The filters are a list of steps: each looks at the decoded arrival and either lets it
// pass or names the reason it is rejected; the first that rejects ends the handling. The
// standard-record test is always the first; further filters are added behind it.
#include "core/messages/MessageList.h"
#include "core/net/WireFormat.h"
#include "core/platform/Clock.h"
#include "core/platform/UiPort.h"

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// What the compose box says when a message arrives at a full list.
inline constexpr const char* kListFullText =
    "Sorry, can't accept more than 100 messages.\r\n Try send your message later.";
// The reason a record of no known layout is rejected.
inline constexpr const char* kNonStandardReason = "Non Standard Message.\r\n";

// One arrival as the filters see it.
struct Arrival {
    const IncomingMessage& message;  // the record as received, with its peer
    const wire::Decoded& decoded;
    const std::string& dateText;  // the arrival's long date, ", " and time
    bool remote;                  // it came from another machine
};

// A filter step: the reason the arrival is rejected (the first line of its log entry), or
// nothing when it passes. It may look at the messages held (a repeat of the latest one).
using ArrivalFilter = std::function<std::optional<std::string>(const Arrival& arrival, const MessageList& list)>;

// Rejects a record that the wire format does not know as a message.
std::optional<std::string> standardRecordFilter(const Arrival& arrival, const MessageList& list);

struct ArrivalOutcome {
    enum class Kind {
        ListFull,  // nothing taken: the list holds the arrival limit
        Rejected,  // a filter rejected it
        Accepted,  // taken into the list
    };
    Kind kind = Kind::Rejected;
    int slot = 0;         // Accepted: where it went
    bool show = false;    // Accepted: the display moves on to it
    std::string reason;   // Rejected: the rejecting filter's reason
    std::string replyTo;  // ListFull: the peer to answer, empty for a message from this machine
};

class IncomingPipeline {
public:
    // Takes accepted messages into list; the clock gives the arrival time, the formatter
    // its date line.
    IncomingPipeline(MessageList& list, const Clock& clock, const DateTimeFormatter& formatter);

    // Runs filter after the ones already there.
    void addFilter(ArrivalFilter filter);
    // With "DontAutoLast" a new message is shown only when the list was empty.
    void setDontAutoLast(bool dontAutoLast) { m_bDontAutoLast = dontAutoLast; }

    ArrivalOutcome take(const IncomingMessage& message, bool remote);

    // The time of the latest arrival that found room in the list (at first: construction).
    std::time_t lastArrival() const { return m_stArrival; }

private:
    MessageList& m_list;
    const Clock& m_clock;
    const DateTimeFormatter& m_formatter;
    std::vector<ArrivalFilter> m_filters;
    bool m_bDontAutoLast = false;
    std::time_t m_stArrival;
};

}  // namespace quorvel
