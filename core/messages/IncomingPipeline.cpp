#include "core/messages/IncomingPipeline.h"

#include <utility>

namespace quorvel {

std::optional<std::string> standardRecordFilter(const Arrival& arrival, const MessageList&) {
    if (arrival.decoded.standard)
        return std::nullopt;
    return std::string(kNonStandardReason);
}

IncomingPipeline::IncomingPipeline(MessageList& list, const Clock& clock, const DateTimeFormatter& formatter)
    : m_list(list), m_clock(clock), m_formatter(formatter), m_filters{standardRecordFilter}, m_stArrival(clock.now()) {}

void IncomingPipeline::addFilter(ArrivalFilter filter) { m_filters.push_back(std::move(filter)); }

ArrivalOutcome IncomingPipeline::take(const IncomingMessage& message, bool remote) {
    ArrivalOutcome outcome;
    if (!m_list.takesArrivals()) {
        outcome.kind = ArrivalOutcome::Kind::ListFull;
        if (remote)
            outcome.replyTo = message.peerAddress;
        return outcome;
    }
    const wire::Decoded decoded = wire::decode(message.text);
    m_stArrival = m_clock.now();
    const std::string dateText = m_formatter.longDate(m_stArrival) + ", " + m_formatter.timeWithSeconds(m_stArrival);
    const Arrival arrival{message, decoded, dateText, remote};
    for (const ArrivalFilter& filter : m_filters) {
        if (std::optional<std::string> reason = filter(arrival, m_list)) {
            outcome.kind = ArrivalOutcome::Kind::Rejected;
            outcome.reason = std::move(*reason);
            return outcome;
        }
    }
    // With "DontAutoLast" the display stays on what the user is reading, unless there was nothing.
    outcome.show = !m_bDontAutoLast || m_list.count() == 0;
    outcome.slot =
        m_list.take({dateText + "\r\n" + decoded.body, senderKey(decoded.senderName, message.peerAddress), {}});
    outcome.kind = ArrivalOutcome::Kind::Accepted;
    return outcome;
}

}  // namespace quorvel
