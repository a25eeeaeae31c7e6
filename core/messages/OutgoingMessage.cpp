#include "core/messages/OutgoingMessage.h"

#include "core/messages/MessageBody.h"
#include "core/net/SendThread.h"
#include "core/net/WireFormat.h"

#include <algorithm>

namespace quorvel {

Destination addressDestination(std::string_view text) {
    const std::string trimmed(withoutLeadingWhitespace(text));
    return {trimmed, trimmed, std::nullopt};
}

OutgoingMessage prepareOutgoing(const Destination& destination, const SenderDetails& sender, const std::string& text) {
    OutgoingMessage out;
    if (withoutLeadingWhitespace(destination.text).empty()) {
        out.refusal = SendRefusal::NoDestination;
        return out;
    }
    // Separators alone, or a group without active members, name nobody: asking again beats
    // reporting a send to no one as successful.
    if (!namesAnyAddress(destination.addresses)) {
        out.refusal = SendRefusal::NobodyToSend;
        out.refusalText = kNobodyToSendText;
        return out;
    }
    out.body = buildMessageBody(sender.fullName, destination.text, text, sender.signature);
    out.record = wire::encode(sender.fullName, out.body, sender.systemName, sender.mail);
    // A record no receiver takes is not sent at all: every receiver would throw it away.
    if (std::string refusal = sendRefusal(out.record.size()); !refusal.empty()) {
        out = {};
        out.refusal = SendRefusal::TooLarge;
        out.refusalText = std::move(refusal);
        return out;
    }
    out.addresses = destination.addresses;
    out.copyFileName = destination.copyFileName;
    return out;
}

std::string elapsedTimeText(std::int64_t elapsedMs) {
    elapsedMs = std::max<std::int64_t>(elapsedMs, 0);
    const std::int64_t hundredths = (elapsedMs % 1000) / 10;
    return "Time: " + std::to_string(elapsedMs / 1000) + "," + (hundredths < 10 ? "0" : "") +
           std::to_string(hundredths) + "sec";
}

}  // namespace quorvel
