// The characters a name may not carry: control characters and the bidirectional controls
// that would reorder the text around a name, told apart from their neighbours.
#include <string>

#include <gtest/gtest.h>

#include "core/platform/NameCharacters.h"

namespace quorvel {
namespace {

// The character under test followed by "x", and the byte count nameControlLength must give at
// offset 0, or 0 when it is not a control.
struct CharacterCase {
    const char* name;
    std::string text;  // the character, then "x"
    std::size_t length;
};
void PrintTo(const CharacterCase& row, std::ostream* out) { *out << row.name; }

class NameControl : public testing::TestWithParam<CharacterCase> {};

TEST_P(NameControl, IsToldByItsLength) {
    EXPECT_EQ(nameControlLength(GetParam().text, 0), GetParam().length);
    // The last byte of every row must not start a control; for CutOverride it is a lone
    // continuation byte, not the x.
    EXPECT_EQ(nameControlLength(GetParam().text, GetParam().text.size() - 1), 0u) << "the x after it";
}

// Each control sits beside a neighbour: bytes below space and DEL take one byte, C1 controls their
// two UTF-8 bytes, and the bidirectional embeddings, overrides and isolates three. No-break
// spaces, U+2064, U+206A, a lone byte 0x85 and an override cut after two bytes take none.
INSTANTIATE_TEST_SUITE_P(
    Table, NameControl,
    testing::Values(CharacterCase{"Nul", std::string("\0x", 2), 1}, CharacterCase{"LineFeed", "\nx", 1},
                    CharacterCase{"Escape", "\x1bx", 1}, CharacterCase{"Delete", "\x7fx", 1},
                    CharacterCase{"Space", " x", 0}, CharacterCase{"FirstC1", "\xc2\x80x", 2},
                    CharacterCase{"NextLineC1", "\xc2\x85x", 2}, CharacterCase{"LastC1", "\xc2\x9fx", 2},
                    CharacterCase{"NoBreakSpace", "\xc2\xa0x", 0},
                    CharacterCase{"LeftToRightEmbedding202A", "\xe2\x80\xaax", 3},
                    CharacterCase{"RightToLeftOverride202E", "\xe2\x80\xaex", 3},
                    CharacterCase{"LeftToRightIsolate2066", "\xe2\x81\xa6x", 3},
                    CharacterCase{"PopDirectionalIsolate2069", "\xe2\x81\xa9x", 3},
                    CharacterCase{"NarrowNoBreakSpace202F", "\xe2\x80\xafx", 0},
                    CharacterCase{"InvisiblePlus2064", "\xe2\x81\xa4x", 0},
                    CharacterCase{"Inhibit206A", "\xe2\x81\xaax", 0}, CharacterCase{"Umlaut", "\xc3\xb6x", 0},
                    CharacterCase{"LoneLatin1Byte", "\x85x", 0}, CharacterCase{"CutOverride", "\xe2\x80", 0}),
    [](const auto& row) { return std::string(row.param.name); });

// Each control, of any byte length, becomes one replacement. The isolate before "Eve", the one
// after it, CR and LF give four spaces, while letters outside ASCII stay as they are.
TEST(NameControls, EachBecomesOneReplacementAndTheRestStays) {
    EXPECT_EQ(withNameControlsReplaced("Bob\xe2\x80\xaegnp.exe", '_'), "Bob_gnp.exe");
    EXPECT_EQ(withNameControlsReplaced("\xe2\x81\xa7"
                                       "Eve\xe2\x81\xa9\r\n",
                                       ' '),
              " Eve   ");
    EXPECT_EQ(withNameControlsReplaced("J\xc3\xb6rg \xe6\x97\xa5", ' '), "J\xc3\xb6rg \xe6\x97\xa5");
    EXPECT_EQ(withNameControlsReplaced("", ' '), "");
}

}  // namespace
}  // namespace quorvel
