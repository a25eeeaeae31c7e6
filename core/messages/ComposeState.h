#pragma once
// Whether the compose box holds the user's own unsent words. While it does not, the program
// may fill it without asking (the quoted reply to a shown message, the full-list notice, the
// copy of a text sent to a group before); once the user writes something that is not blank,
// it keeps the user's text until it is sent or emptied again.
#include <string_view>

#include "core/destination/Destination.h"

namespace quorvel {

class ComposeState {
public:
    // Whether text holds nothing but white space: nothing has been written in it.
    static bool blank(std::string_view text) { return withoutLeadingWhitespace(text).empty(); }

    // Whether the program may replace the box's text.
    bool replaceable() const { return m_bComposeReplaceable; }
    // The user changed the box's text (typing, cutting, pasting, undoing) to text.
    void userChanged(std::string_view text) { m_bComposeReplaceable = blank(text); }
    // The box's text went out: typing replaces it, and the program may refill it.
    void sent() { m_bComposeReplaceable = true; }
    // The program filled the box (a quoted reply, the answer text): it may do so again.
    void filled() { m_bComposeReplaceable = true; }
    // Whether a copy of what was sent earlier may take the place of the box's text.
    bool takesCopy(std::string_view text) const { return m_bComposeReplaceable || blank(text); }

private:
    bool m_bComposeReplaceable = true;
};

}  // namespace quorvel
