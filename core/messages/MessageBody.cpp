#include "core/messages/MessageBody.h"

namespace quorvel {

std::string_view withoutLeadingWhitespace(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string buildMessageBody(std::string_view fullName, std::string_view destination, std::string_view text,
                             std::string_view signature) {
    const std::string_view to = withoutLeadingWhitespace(destination);
    std::string body;
    body.reserve(fullName.size() + to.size() + text.size() + signature.size() + 24);
    body.append("Message from ").append(fullName).append(" to ").append(to).append(".\r\n\r\n").append(text);
    if (!signature.empty())
        body.append("\r\n").append(signature);
    return body;
}

}  // namespace quorvel
