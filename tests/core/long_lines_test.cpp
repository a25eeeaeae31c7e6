// Long lines broken for display: bounded lines, words kept where a blank allows, UTF-8
// characters never cut, and nothing lost or added but the inserted line breaks.
#include <string>

#include <gtest/gtest.h>

#include "core/messages/LongLines.h"

namespace {

// Walks the result with i and the original with o, and advances o only for copied bytes. For
// "abcdefghij" broken as "abcd\r\nefgh\r\nij", the CR LF at i=4 meets "ef" at o=4, so it is
// skipped. This only works if breaking inserts nothing but CR LF.
std::string withoutInsertedBreaks(std::string text, const std::string& original) {
    // Every CR LF in the result that the original does not have at that point was inserted.
    std::string rebuilt;
    std::size_t o = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\r\n") == 0 && original.compare(o, 2, "\r\n") != 0) {
            // Together with the loop's own ++i, this skips both the CR and the LF.
            ++i;
            continue;
        }
        rebuilt.push_back(text[i]);
        ++o;
    }
    return rebuilt;
}

struct BreakCase {
    const char* name;
    std::string text;
    std::size_t maxLine;
    std::string expected;
};
void PrintTo(const BreakCase& row, std::ostream* out) { *out << row.name; }

class BreakLongLines : public testing::TestWithParam<BreakCase> {};

// The first check pins the exact output, and the second proves no byte was lost or added apart
// from the inserted breaks.
TEST_P(BreakLongLines, BreaksOnlyWhatIsTooLong) {
    const BreakCase& c = GetParam();
    const std::string broken = quorvel::breakLongLines(c.text, c.maxLine);
    EXPECT_EQ(broken, c.expected);
    EXPECT_EQ(withoutInsertedBreaks(broken, c.text), c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, BreakLongLines,
                         testing::Values(BreakCase{"ShortLinesStay", "ab\r\ncd\nef", 4, "ab\r\ncd\nef"},
                                         BreakCase{"NoBlankBreaksAtTheLimit", "abcdefghij", 4, "abcd\r\nefgh\r\nij"},
                                         BreakCase{"BlankInTheSecondHalf", "abc defgh", 4, "abc \r\ndefg\r\nh"},
                                         BreakCase{"BlankInTheFirstHalfIgnored", "a bcdefgh", 4, "a bc\r\ndefg\r\nh"},
                                         BreakCase{"EachLineOnItsOwn", "abcdef\r\nxy\r\nuvwxyz", 4,
                                                   "abcd\r\nef\r\nxy\r\nuvwx\r\nyz"},
                                         BreakCase{"Utf8CharacterKeptWhole",
                                                   "abc\xc3\xb6"
                                                   "def",
                                                   4,
                                                   "abc\r\n\xc3\xb6"
                                                   "de\r\nf"},
                                         BreakCase{"ExactlyTheLimit", "abcd\nefgh", 4, "abcd\nefgh"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(BreakLongLines, MegabyteLineBecomesBoundedLines) {
    const std::string line(1 << 20, 'x');
    const std::string broken = quorvel::breakLongLines(line);
    std::size_t longest = 0, start = 0;
    for (std::size_t at = broken.find("\r\n"); at != std::string::npos; at = broken.find("\r\n", start)) {
        longest = std::max(longest, at - start);
        start = at + 2;
    }
    longest = std::max(longest, broken.size() - start);
    EXPECT_EQ(longest, quorvel::kLongestShownLine);
    EXPECT_EQ(withoutInsertedBreaks(broken, line), line);
}

}  // namespace
