/*
 * Assembles the message body the Send command puts into a record.
 */
#include "core/messages/MessageBody.h"

#include "core/destination/Destination.h"

namespace quorvel {

std::string buildMessageBody(std::string_view fullName, std::string_view destination, std::string_view text,
                             std::string_view signature) {
    const std::string_view to = withoutLeadingWhitespace(destination);
    std::string body;
    body.reserve(fullName.size() + to.size() + text.size() + signature.size() + 24);
    body.append("Message from ").append(fullName).append(" to ").append(to).append(".\r\n\r\n").append(text);
    // With no signature the body ends right after the text, with no trailing CR LF.
    if (!signature.empty())
        body.append("\r\n").append(signature);
    return body;
}

}  // namespace quorvel
