#pragma once
// The outgoing side of a message: the address list a destination stands for, the body and
// the record handed to delivery, the copy of the text kept for groups and all users, and
// the reasons a send is refused before anything goes out. The window's Send command and
// quorvel-send both build their sends here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/destination/Destination.h"

namespace quorvel {

// The sender's details every record carries.
struct SenderDetails {
    std::string fullName;    // named in the body and the record
    std::string systemName;  // the name receivers show and reply to
    std::string signature;   // appended below the text; empty for none
    std::string mail;        // the mail address field
};

enum class SendRefusal {
    None,
    NoDestination,  // nothing is named
    NobodyToSend,   // the destination holds no address (a group without active members, ";")
    TooLarge,       // the record is larger than a receiver takes
    EndMarker,      // the record holds an end of record before its own, where receivers would cut it
};

// The status text of NobodyToSend.
inline constexpr const char* kNobodyToSendText = "Nobody to send to: no active address in this destination!";

struct OutgoingMessage {
    SendRefusal refusal = SendRefusal::None;
    std::string refusalText;  // what the user is told of NobodyToSend, TooLarge and EndMarker
    std::string addresses;
    std::string body;
    std::string record;
    // Where the text, as typed, is kept before the send goes out; nothing for a refused send.
    std::optional<std::string> copyFileName;
};

// Why a record cannot be sent, or empty when it can: a record larger than a receiver
// takes would be thrown away by every receiver. The text says how large it is and what
// the limit is.
std::string sendRefusal(std::size_t recordBytes);

// The send of text (line breaks CR LF) to destination, or why there is none.
OutgoingMessage prepareOutgoing(const Destination& destination, const SenderDetails& sender, const std::string& text);

// The send's elapsed time as the status bar shows it: "Time: 3,07sec".
std::string elapsedTimeText(std::int64_t elapsedMs);

}  // namespace quorvel
