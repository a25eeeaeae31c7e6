#pragma once
// Where a message goes: a destination as the user named it and the address list it stands
// for. The address book, the window and quorvel-send all name destinations this way.
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// The text without its leading white space (blank, tab, CR, LF, VT, FF): what is left of
// a destination or a message text tells whether anything was named or typed at all.
std::string_view withoutLeadingWhitespace(std::string_view text);

// Where a message goes.
struct Destination {
    std::string text;                         // as the user named it, without leading white space; the body names it
    std::string addresses;                    // the address list delivery gets
    std::optional<std::string> copyFileName;  // the data folder's file that keeps the text sent
};

// A destination that is its own address list: host names and addresses as typed.
Destination addressDestination(std::string_view text);

}  // namespace quorvel
