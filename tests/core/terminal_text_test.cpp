// A peer's text on a terminal: its control characters are shown, never obeyed.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/platform/TerminalText.h"

namespace quorvel {
namespace {

// One table row: a name for the failure trace, the input bytes, and the exact text the call must
// return.
struct VisibleCase {
    const char* name;
    // A string_view, so that rows built with the sv suffix keep an embedded NUL that a plain C
    // string would cut short.
    std::string_view text;
    std::string shown;
};

TEST(TerminalTextTest, ControlsAreShownVisibly) {
    using namespace std::string_view_literals;
    // Bytes below 0x20 show as a caret and the byte plus 0x40 (ESC 0x1b gives ^[, NUL gives ^@),
    // and DEL shows as ^?. Tab, line feed and a carriage return before a line feed stay as they
    // are. A two-byte C1 character shows as \x and its code point, and any byte of invalid UTF-8
    // shows as \x and its own value.
    const VisibleCase cases[] = {
        {"plain", "Lunch at noon?", "Lunch at noon?"},
        {"tabsAndLineEnds", "a\tb\nc\r\nd", "a\tb\nc\r\nd"},
        {"windowTitle", "\x1b]0;pwned\x07hi", "^[]0;pwned^Ghi"},
        {"clearScreen", "\x1b[2J\x1b[H", "^[[2J^[[H"},
        {"clipboard", "\x1b]52;c;ZWNobyBoaQ==\x1b\\", "^[]52;c;ZWNobyBoaQ==^[\\"},
        {"loneCarriageReturn", "safe\rEVIL", "safe^MEVIL"},
        {"carriageReturnAtEnd", "end\r", "end^M"},
        {"nulAndDelete", "a\0b\x7f"sv, "a^@b^?"},
        {"backspace", "rm\b\b", "rm^H^H"},
        {"c1Csi",
         "\xc2\x9b"
         "31m",
         "\\x9b31m"},
        {"c1NextLine", "a\xc2\x85z", "a\\x85z"},
        {"notUtf8", "\x9b\xff", "\\x9b\\xff"},
        {"overlongEsc", "\xc0\x9b", "\\xc0\\x9b"},
        {"cutSequence", "caf\xc3", "caf\\xc3"},
        {"utf8Kept", "Caf\xc3\xa9 \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x98\x80 \xc2\xa0",
         "Caf\xc3\xa9 \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x98\x80 \xc2\xa0"},
    };
    for (const VisibleCase& c : cases) {
        // One test runs every row, so this names the failing row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(terminalVisible(c.text), c.shown);
    }
}

}  // namespace
}  // namespace quorvel
