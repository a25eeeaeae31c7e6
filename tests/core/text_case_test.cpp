// Upper-casing the user's text: every script's letters, ASCII the same in every locale, and
// bytes that start no valid UTF-8 character kept as they are.
#include <string>

#include <gtest/gtest.h>

#include "core/platform/TextCase.h"

namespace quorvel {
namespace {

// One parameter row: a label that also names the generated test, the input, and the upper-cased
// text expected.
struct CaseCase {
    const char* label;
    // A std::string, so the NulKept row can hold its embedded NUL with the length given.
    std::string text;
    std::string upper;
};

// Lets GoogleTest print a failing row by its label instead of dumping the struct's bytes.
void PrintTo(const CaseCase& c, std::ostream* out) { *out << c.label; }

class TextCaseTest : public ::testing::TestWithParam<CaseCase> {};

// Checks the overload that returns a new string.
TEST_P(TextCaseTest, UpperCases) { EXPECT_EQ(toUpperText(GetParam().text), GetParam().upper); }

// A string used for one message after another holds nothing of the one before.
TEST_P(TextCaseTest, UpperCasesIntoAStringUsedBefore) {
    // Starts longer than any row's result and holds multibyte characters, so any byte left from it
    // makes the comparison fail.
    std::string upper = "A LONGER TEXT UPPER-CASED BEFORE, \xc3\x84\xc3\x84 AND MORE";
    // The two-argument overload writes into an existing string, and the row passes only if the
    // result replaces all the old contents.
    toUpperText(GetParam().text, upper);
    EXPECT_EQ(upper, GetParam().upper);
}

// Letters of several scripts map to their capitals. A letter without a single capital stays, and
// so do capitals and symbols. Stray, cut-off, overlong and surrogate byte sequences and NUL pass
// through, while the ASCII around them is still upper-cased. The last argument names each
// generated test after its label.
INSTANTIATE_TEST_SUITE_P(Cases, TextCaseTest,
                         ::testing::Values(CaseCase{"Ascii", "Free money! 42 {x}", "FREE MONEY! 42 {X}"},
                                           CaseCase{"Latin", "sp\xc3\xa4m \xc3\xbf",
                                                    "SP\xc3\x84M \xc5\xb8"},  // ä, ÿ to Ÿ
                                           CaseCase{"SharpSHasNoSingleCapital", "\xc3\x9f", "\xc3\x9f"},
                                           CaseCase{"Greek", "\xce\xb1\xce\xb2\xce\xb3", "\xce\x91\xce\x92\xce\x93"},
                                           CaseCase{"Cyrillic", "\xd0\xb6\xd1\x83\xd0\xba", "\xd0\x96\xd0\xa3\xd0\x9a"},
                                           CaseCase{"CapitalsAndSymbolsStay", "\xc3\x84\xe2\x82\xac\xf0\x9f\x98\x80",
                                                    "\xc3\x84\xe2\x82\xac\xf0\x9f\x98\x80"},
                                           CaseCase{"StrayBytesStay",
                                                    "a\xff"
                                                    "b\x80"
                                                    "c",
                                                    "A\xff"
                                                    "B\x80"
                                                    "C"},
                                           CaseCase{"CutSequenceAtTheEnd", "a\xc3", "A\xc3"},
                                           CaseCase{"OverlongFormStays",
                                                    "\xc0\x80"
                                                    "a",
                                                    "\xc0\x80"
                                                    "A"},
                                           CaseCase{"SurrogateStays",
                                                    "\xed\xa0\x80"
                                                    "a",
                                                    "\xed\xa0\x80"
                                                    "A"},
                                           CaseCase{"NulKept", std::string("a\0b", 3), std::string("A\0B", 3)}),
                         [](const auto& row) { return std::string(row.param.label); });

}  // namespace
}  // namespace quorvel
