#pragma once
// The body of an ordinary message, as the Send command puts it into the record:
//   "Message from " full name " to " destination ".\r\n\r\n" text ["\r\n" signature]
#include <string>
#include <string_view>

namespace quorvel {

// The destination is taken as the user typed or chose it, with leading white space removed.
std::string buildMessageBody(std::string_view fullName, std::string_view destination, std::string_view text,
                             std::string_view signature);

}  // namespace quorvel
