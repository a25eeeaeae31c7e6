#pragma once
// Automatic replies: the answer to every message from another machine while auto-answer
// mode is on, and the notice that the message list is full. Either goes out as an ordinary
// record from this user, so the receiver shows and quotes it like any other message.
#include <string>
#include <string_view>

#include "core/messages/OutgoingMessage.h"

namespace quorvel {

// The file that keeps the answer text between uses of auto-answer mode.
inline constexpr const char* kAutoAnswerFileName = "AutoFile.qrk";
// How every automatic reply's body begins, followed by the full name.
inline constexpr const char* kAutoAnswerOpening = "Autoanswer from ";

// "Autoanswer from " + full name + ".\r\n\r\n" + the answer text.
std::string autoReplyBody(std::string_view fullName, std::string_view answerText);
// The record of that body from this user (full name, system name, mail address).
std::string autoReplyRecord(const SenderDetails& sender, std::string_view answerText);

}  // namespace quorvel
