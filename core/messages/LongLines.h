#pragma once
// Messages may hold a line of up to a megabyte. A text box lays such a line out in time that
// grows with the square of its length and freezes the window, so what is shown is broken
// into lines of bounded length first. The held message itself is never changed.
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

inline constexpr std::size_t kLongestShownLine = 1024;

// The text with every line longer than maxLine bytes broken by CR LF: after the last blank
// within the limit when there is one in its second half, else at the limit, never inside
// a UTF-8 character. Shorter lines and the line breaks already there stay as they are.
std::string breakLongLines(std::string_view text, std::size_t maxLine = kLongestShownLine);

}  // namespace quorvel
