#include "core/messages/IncomingPipeline.h"

#include <utility>

#include "core/messages/FilterLog.h"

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
    m_wordList = WordListFile(m_rules.wordListPath, m_clock);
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

// Every arrival within one second has the same date line: it is formatted once per second.
const std::string& IncomingPipeline::dateLine(std::time_t when) {
    if (m_dateLine.when != when || m_dateLine.text.empty())
        m_dateLine = {when, m_formatter.longDate(when) + ", " + m_formatter.timeWithSeconds(when)};
    return m_dateLine.text;
}

ArrivalOutcome IncomingPipeline::judge(const IncomingMessage& message, bool remote) {
    ArrivalOutcome outcome;
    wire::Decoded decoded = wire::decode(message.text);
    const bool listFull = !m_list.takesArrivals();
    if (listFull || m_list.heldFrom(message.peerAddress) >= MessageList::kShareLimit) {
        outcome.kind = listFull ? ArrivalOutcome::Kind::ListFull : ArrivalOutcome::Kind::ShareFull;
        if (remote)
            outcome.replyTo = message.peerAddress;
        // Logged with the time of the refusal; the last arrival stays the last message taken.
        outcome.reason = listFull ? kListFullReason : kShareFullReason;
        outcome.logEntry =
            filterLogEntry(outcome.reason, dateLine(m_clock.now()), decoded.standard ? decoded.body : message.text);
        return outcome;
    }
    m_stArrivalMs = m_clock.wallMs();
    const std::string& dateText = dateLine(lastArrival());
    std::string sender = senderKey(decoded.senderName, message.peerAddress);
    const Arrival arrival{message, decoded, dateText, sender, remote};
    if (std::optional<std::string> reason = firstRejection(arrival)) {
        outcome.kind = ArrivalOutcome::Kind::Rejected;
        // A record of no known layout is logged whole.
        outcome.logEntry = filterLogEntry(*reason, dateText, decoded.standard ? decoded.body : message.text);
        outcome.reason = std::move(*reason);
        return outcome;
    }
    outcome.kind = ArrivalOutcome::Kind::Accepted;
    outcome.arrivalMs = m_stArrivalMs;
    std::string text;
    text.reserve(dateText.size() + 2 + decoded.body.size());
    text.append(dateText).append("\r\n").append(decoded.body);
    outcome.held = {std::move(text), std::move(sender), {}};
    outcome.senderName = std::move(decoded.senderName);
    outcome.body = std::move(decoded.body);
    return outcome;
}

IncomingPipeline::Taken IncomingPipeline::take(StoredMessage held) {
    // With "DontAutoLast" the display stays on what the user is reading, unless there was nothing.
    const bool show = !m_dontAutoLast || m_list.count() == 0;
    const int slot = m_list.take(std::move(held));
    return {slot, show && slot > 0};
}

ArrivalOutcome IncomingPipeline::take(const IncomingMessage& message, bool remote) {
    ArrivalOutcome outcome = judge(message, remote);
    if (outcome.kind == ArrivalOutcome::Kind::Accepted) {
        const Taken taken = take(std::move(outcome.held));
        outcome.slot = taken.slot;
        outcome.show = taken.show;
    }
    return outcome;
}

}  // namespace quorvel
