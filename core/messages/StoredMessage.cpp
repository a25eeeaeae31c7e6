/*
 * Turns a sender name and a peer address into a sender key, and splits a key back into user and
 * host for the address book.
 */
#include "core/messages/StoredMessage.h"

#include "core/platform/NameCharacters.h"

namespace quorvel {

std::string senderKey(std::string_view senderName, std::string_view peerAddress) {
    std::string key;
    key.reserve(senderName.size() + 1 + peerAddress.size());
    for (std::size_t at = 0; at < senderName.size();) {
        const std::size_t control = nameControlLength(senderName, at);
        // A control sequence of several bytes, as nameControlLength measures it, becomes a single
        // blank.
        key.push_back(control > 0 || senderName[at] == ';' ? ' ' : senderName[at]);
        at += control > 0 ? control : 1;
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
    // For "a/b/host" the user is "a" and the host is "host".
    return {std::string(sender.substr(0, first)), std::string(sender.substr(last + 1))};
}

}  // namespace quorvel
