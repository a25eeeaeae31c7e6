#include "core/messages/StoredMessage.h"

namespace quorvel {

std::string senderKey(std::string_view senderName, std::string_view peerAddress) {
    std::string key;
    key.reserve(senderName.size() + 1 + peerAddress.size());
    for (const char c : senderName) {
        const auto byte = static_cast<unsigned char>(c);
        key.push_back(c == ';' || byte < 0x20 || byte == 0x7f ? ' ' : c);
    }
    key.push_back('/');
    key.append(peerAddress);
    return key;
}

SenderParts splitSenderKey(std::string_view sender) {
    const std::size_t first = sender.find('/');
    const std::size_t last = sender.rfind('/');
    if (first == std::string_view::npos)
        return {{}, std::string(sender)};
    return {std::string(sender.substr(0, first)), std::string(sender.substr(last + 1))};
}

}  // namespace quorvel
