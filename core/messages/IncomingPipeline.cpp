#include "core/messages/IncomingPipeline.h"

#include "core/messages/FilterLog.h"

#include <utility>

namespace quorvel {

IncomingPipeline::IncomingPipeline(MessageList& list, const Clock& clock, const DateTimeFormatter& formatter)
    : m_list(list), m_clock(clock), m_formatter(formatter), m_stArrivalMs(clock.wallMs()) {}

std::time_t IncomingPipeline::lastArrival() const {
    // Whole seconds, rounded down also before 1970.
    const std::int64_t seconds = m_stArrivalMs / 1000 - (m_stArrivalMs % 1000 < 0 ? 1 : 0);
    return static_cast<std::time_t>(seconds);
}

// The tests in their order; the first that rejects ends the handling.
void IncomingPipeline::setRules(ArrivalRules rules) {
    m_rules = std::move(rules);
    m_wordList = WordListFile(m_rules.wordListPath);
}

std::optional<std::string> IncomingPipeline::firstRejection(const Arrival& arrival) {
    if (auto reason = standardRecordFilter(arrival))
        return reason;
    if (m_rules.onlyKnownUsers) {
        if (auto reason = knownSenderFilter(arrival, m_senders))
            return reason;
    }
    if (auto reason = inactiveSenderFilter(arrival, m_senders))
        return reason;
    if (auto reason = unwantedWordFilter(arrival, m_wordList))
        return reason;
    if (m_rules.dontDuplicate)
        return duplicateFilter(arrival, m_list);
    return std::nullopt;
}

ArrivalOutcome IncomingPipeline::take(const IncomingMessage& message, bool remote) {
    ArrivalOutcome outcome;
    if (!m_list.takesArrivals()) {
        outcome.kind = ArrivalOutcome::Kind::ListFull;
        if (remote) {
            outcome.replyTo = message.peerAddress;
            outcome.sendReply = m_fullListReplies.allow(message.peerAddress, m_clock.tickMs());
        }
        return outcome;
    }
    const wire::Decoded decoded = wire::decode(message.text);
    m_stArrivalMs = m_clock.wallMs();
    const std::time_t arrivalTime = lastArrival();
    const std::string dateText = m_formatter.longDate(arrivalTime) + ", " + m_formatter.timeWithSeconds(arrivalTime);
    const Arrival arrival{message, decoded, dateText, remote};
    if (std::optional<std::string> reason = firstRejection(arrival)) {
        outcome.kind = ArrivalOutcome::Kind::Rejected;
        // A record of no known layout is logged whole.
        outcome.logEntry = filterLogEntry(*reason, dateText, decoded.standard ? decoded.body : message.text);
        outcome.reason = std::move(*reason);
        return outcome;
    }
    // With "DontAutoLast" the display stays on what the user is reading, unless there was nothing.
    outcome.show = !m_bDontAutoLast || m_list.count() == 0;
    outcome.senderName = decoded.senderName;
    outcome.slot =
        m_list.take({dateText + "\r\n" + decoded.body, senderKey(decoded.senderName, message.peerAddress), {}});
    outcome.kind = ArrivalOutcome::Kind::Accepted;
    return outcome;
}

}  // namespace quorvel
