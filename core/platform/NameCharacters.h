#pragma once
// Characters a name from another copy (a sender name, a name in a discovery answer) may not
// carry where it is shown, listed or made a file name: the control characters (C0, DEL, and
// C1 written in UTF-8), which break lines and address lists, and the bidirectional
// embedding, override and isolate controls (U+202A to U+202E, U+2066 to U+2069), which
// reorder the text around the name. Names are bytes, UTF-8 where they are text; a byte that
// starts no such character is no control.
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// The length in bytes of the control or bidirectional control that starts at text[at];
// 0 when the character there is none (or at is past the end).
std::size_t nameControlLength(std::string_view text, std::size_t at);

// text with each control or bidirectional control replaced by one replacement character.
std::string withNameControlsReplaced(std::string_view text, char replacement);

}  // namespace quorvel
