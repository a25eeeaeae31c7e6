/*
 * Builds an automatic reply's body from the fixed opening, the full name and the answer text, and
 * encodes it as an ordinary record from this user.
 */
#include "core/messages/AutoReply.h"

#include "core/net/WireFormat.h"

namespace quorvel {

std::string autoReplyBody(std::string_view fullName, std::string_view answerText) {
    std::string body(kAutoAnswerOpening);
    body.append(fullName).append(".\r\n\r\n").append(answerText);
    return body;
}

std::string autoReplyRecord(const SenderDetails& sender, std::string_view answerText) {
    return wire::encode(sender.fullName, autoReplyBody(sender.fullName, answerText), sender.systemName, sender.mail);
}

}  // namespace quorvel
