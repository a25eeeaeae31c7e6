#pragma once
// One held message of the main view's list.
#include <string>
#include <string_view>

namespace quorvel {

struct StoredMessage {
    std::string text;      // long arrival date, ", ", arrival time, CR LF, then the message text
    std::string sender;    // sender name, "/", peer address; also the reply address
    std::string filePath;  // full path of its store file, set only while message storing is on
};

// The sender key of a received message: the sender name, "/", the peer address. It is shown,
// used as the reply destination and filed into the address book, so the name may not steer
// where a reply goes or how the text around it reads: ";" (which would start another
// destination), control characters and bidirectional controls (core/platform/
// NameCharacters.h) become blanks, and since only the part after the last "/" is connected
// to, the reply reaches the peer alone.
std::string senderKey(std::string_view senderName, std::string_view peerAddress);

// A sender key taken apart for the address book: the user is everything before the first
// "/" (empty without one), the host everything after the last "/" (all of it without one).
struct SenderParts {
    std::string user;
    std::string host;
};
SenderParts splitSenderKey(std::string_view sender);

}  // namespace quorvel
