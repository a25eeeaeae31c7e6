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

}  // namespace quorvel
