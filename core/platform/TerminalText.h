#pragma once
// Text from other people (a peer's message, a name) as a terminal may be given it. A
// terminal takes control characters as commands: ESC starts sequences that set the
// window's title, clear the screen, change colours or, on some terminals, write the
// clipboard; BEL rings; CR goes back over what the line said. Such characters are shown
// visibly instead, in caret notation ("^[" for ESC, "^?" for DEL), C1 controls (U+0080 to
// U+009F, which some terminals also obey) and bytes that are not UTF-8 as "\x9b".
#include <string>
#include <string_view>

namespace quorvel {

// text with every control but tab and line ends (LF, and CR directly before LF) shown
// visibly, as above; UTF-8 characters beyond them pass through.
std::string terminalVisible(std::string_view text);

}  // namespace quorvel
