#include "core/messages/OutgoingMessage.h"

#include <algorithm>

#include "core/messages/MessageBody.h"
#include "core/net/AddressList.h"
#include "core/net/WireFormat.h"

namespace quorvel {
namespace {

// The first end of record a receiver would find in bytes, as the user is told of it; empty
// when there is none.
std::string endMarkerIn(std::string_view bytes) {
    const std::size_t complete = wire::firstCompleteLength(bytes);
    if (complete == std::string_view::npos)
        return {};
    return bytes.substr(complete - 3, 3) == "/$7" ? "\"/$7\"" : "\"/$4\" followed by a lone line feed";
}

// As the record carries it: without NUL bytes.
std::string withoutNul(std::string_view piece) {
    std::string bytes(piece);
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
    return bytes;
}

// Why the record would reach receivers cut short, or empty when it would not. A receiver
// stops reading as soon as the text so far ends with "/$7" or with "/$4" and a line feed,
// and a read may end after any byte, so such bytes anywhere before the record's own end
// would leave it with part of the message, taken for all of it. The user is told where
// they are: in the text, the signature, or else the other fields.
std::string endMarkerRefusal(const std::string& record, std::string_view text, const SenderDetails& sender) {
    if (wire::firstCompleteLength(record) == record.size())
        return {};
    std::string where = "the text";
    std::string marker = endMarkerIn(withoutNul(text));
    if (marker.empty()) {
        where = "the signature";
        marker = endMarkerIn(withoutNul(sender.signature));
    }
    if (marker.empty()) {
        where = "the destination or the sender's full name, system name or mail address";
        marker = endMarkerIn(record);
    }
    return "This message cannot be sent: " + where + " holds " + marker +
           ", which receivers take for the end of a message, so they would get only the part before it.\r\nChange " +
           where + " and send it again.";
}

}  // namespace

std::string sendRefusal(std::size_t recordBytes) {
    if (recordBytes <= wire::kMaxRecordBytes)
        return {};
    return "This message is too large to send: it takes " + std::to_string(recordBytes) +
           " bytes, and a receiver takes at most " + std::to_string(wire::kMaxRecordBytes) +
           " bytes (1 MiB).\r\nShorten the text and send it again.";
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
    if (std::string refusal = endMarkerRefusal(out.record, text, sender); !refusal.empty()) {
        out = {};
        out.refusal = SendRefusal::EndMarker;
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
