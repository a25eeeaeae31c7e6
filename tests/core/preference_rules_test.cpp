// The Preferences pages' decisions: which typed ports and delays are taken, how a refusal
// names its field, which preset buttons are offered for what a field shows, and how texts
// of several lines are kept.
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "core/settings/PreferenceRules.h"

namespace quorvel::preferences {
namespace {

// One typed text and the check it must get; value is compared only for Valid rows, so refused rows
// carry 0 there.
struct NumberCase {
    const char* name;
    const char* text;
    NumberCheck check;
    int value;  // when Valid
};

// gtest prints a failing parameter through this: the name, then the text in quotes, so leading or
// trailing blanks such as " \t8080 " stay visible.
std::ostream& operator<<(std::ostream& out, const NumberCase& c) { return out << c.name << " \"" << c.text << '"'; }

class PortTest : public testing::TestWithParam<NumberCase> {};
class DelayTest : public testing::TestWithParam<NumberCase> {};

// The value is checked only when the field is Valid, so what a refused field holds in value is
// left open.
void expectField(const NumberField& field, const NumberCase& c) {
    EXPECT_EQ(field.check, c.check);
    if (c.check == NumberCheck::Valid) {
        EXPECT_EQ(field.value, c.value);
    }
}

// Each row is checked through expectField, so a refused row only has to match its check. Blanks
// around the digits and leading zeros are accepted. A sign, an inner blank, a hex prefix or a
// trailing letter makes the text NotANumber. Twenty digits, past int, is OutOfRange rather than
// NotANumber.
TEST_P(PortTest, TakesOnlyUnsignedNumbersFrom1025To65535) { expectField(checkPort(GetParam().text), GetParam()); }
TEST_P(DelayTest, TakesOnlyUnsignedNumbersFrom1To600000) { expectField(checkDelay(GetParam().text), GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, PortTest,
                         testing::Values(NumberCase{"Default", "7777", NumberCheck::Valid, 7777},
                                         NumberCase{"Lowest", "1025", NumberCheck::Valid, 1025},
                                         NumberCase{"Highest", "65535", NumberCheck::Valid, 65535},
                                         NumberCase{"LeadingZero", "07777", NumberCheck::Valid, 7777},
                                         NumberCase{"Blanks", " \t8080 ", NumberCheck::Valid, 8080},
                                         NumberCase{"SystemPort", "80", NumberCheck::OutOfRange, 0},
                                         NumberCase{"BelowLowest", "1024", NumberCheck::OutOfRange, 0},
                                         NumberCase{"AboveHighest", "65536", NumberCheck::OutOfRange, 0},
                                         NumberCase{"Zero", "0", NumberCheck::OutOfRange, 0},
                                         NumberCase{"BeyondInt", "99999999999999999999", NumberCheck::OutOfRange, 0},
                                         NumberCase{"Empty", "", NumberCheck::NotANumber, 0},
                                         NumberCase{"OnlyBlanks", "   ", NumberCheck::NotANumber, 0},
                                         NumberCase{"Negative", "-7777", NumberCheck::NotANumber, 0},
                                         NumberCase{"Plus", "+7777", NumberCheck::NotANumber, 0},
                                         NumberCase{"InnerBlank", "77 77", NumberCheck::NotANumber, 0},
                                         NumberCase{"Letters", "port", NumberCheck::NotANumber, 0},
                                         NumberCase{"Hex", "0x1E61", NumberCheck::NotANumber, 0},
                                         NumberCase{"TrailingLetter", "7777a", NumberCheck::NotANumber, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

// Delays run from 1 to 600000 ms. "03000" reads as 3000, and a fraction such as "2.5" is
// NotANumber, not rounded.
INSTANTIATE_TEST_SUITE_P(Cases, DelayTest,
                         testing::Values(NumberCase{"Lan", "3000", NumberCheck::Valid, 3000},
                                         NumberCase{"LanWithZero", "03000", NumberCheck::Valid, 3000},
                                         NumberCase{"Internet", "60000", NumberCheck::Valid, 60000},
                                         NumberCase{"Lowest", "1", NumberCheck::Valid, 1},
                                         NumberCase{"Highest", "600000", NumberCheck::Valid, 600000},
                                         NumberCase{"Zero", "0", NumberCheck::OutOfRange, 0},
                                         NumberCase{"AboveHighest", "600001", NumberCheck::OutOfRange, 0},
                                         NumberCase{"Empty", "", NumberCheck::NotANumber, 0},
                                         NumberCase{"Fraction", "2.5", NumberCheck::NotANumber, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

// The message is the label, then CRLF, then the reason. OutOfRange names the lowest and highest
// allowed, and NotANumber asks for a positive integer. A lone '&' in the label is dropped and "&&"
// keeps one '&'. So "R&&&D:" reads as "R&" from the pair, then the lone '&' goes, giving "R&D:".
TEST(NumberRefusal, NamesTheFieldByItsLabelAndSaysWhy) {
    EXPECT_EQ(numberRefusal("&TCP/IP Port:", NumberCheck::OutOfRange, kLowestPort, kHighestPort),
              "TCP/IP Port:\r\nPlease enter an integer between 1025 and 65535.");
    EXPECT_EQ(numberRefusal("&Delay, ms:", NumberCheck::NotANumber, kLowestDelay, kHighestDelay),
              "Delay, ms:\r\nPlease enter a positive integer.");
    // "&&" in a label is a plain "&".
    EXPECT_EQ(numberRefusal("R&&&D:", NumberCheck::OutOfRange, 1, 2),
              "R&D:\r\nPlease enter an integer between 1 and 2.");
    // The signature refusal takes only the label and always states the 256-character limit.
    EXPECT_EQ(signatureRefusal("Your &AutoSignature:"),
              "Your AutoSignature:\r\nPlease enter no more than 256 characters.");
}

// The text shown in the delay field and whether the LAN and Internet preset buttons must be
// enabled for it.
struct PresetCase {
    const char* name;
    const char* text;
    bool lan;
    bool internet;
};
void PrintTo(const PresetCase& row, std::ostream* out) { *out << row.name; }

class DelayPresetTest : public testing::TestWithParam<PresetCase> {};

// Presets compare the exact text, not its number. "3000" disables only the LAN button and "60000"
// only the Internet one. "03000" and "3000 " are the same delay, yet both buttons stay on.
TEST_P(DelayPresetTest, OffersEachPresetOnlyWhereTheFieldShowsAnotherText) {
    const DelayPresets presets = delayPresetsEnabled(GetParam().text);
    EXPECT_EQ(presets.lan, GetParam().lan);
    EXPECT_EQ(presets.internet, GetParam().internet);
}

INSTANTIATE_TEST_SUITE_P(Cases, DelayPresetTest,
                         testing::Values(PresetCase{"Lan", "3000", false, true},
                                         PresetCase{"Internet", "60000", true, false},
                                         PresetCase{"LanWithLeadingZero", "03000", true, true},
                                         PresetCase{"LanWithBlank", "3000 ", true, true},
                                         PresetCase{"Other", "5000", true, true}, PresetCase{"Empty", "", true, true}),
                         [](const auto& row) { return std::string(row.param.name); });

// The same exact-text rule holds for the port: only "7777" itself disables the default button, so
// "07777" and "" leave it enabled.
TEST(DefaultPort, OfferedWhereTheFieldShowsAnyOtherText) {
    EXPECT_FALSE(defaultPortEnabled("7777"));
    EXPECT_TRUE(defaultPortEnabled("07777"));
    EXPECT_TRUE(defaultPortEnabled("7778"));
    EXPECT_TRUE(defaultPortEnabled(""));
}

// An input text and what it must become with CRLF line ends and with LF line ends.
struct LinesCase {
    const char* name;
    const char* text;
    const char* crLf;
    const char* lf;
};
void PrintTo(const LinesCase& row, std::ostream* out) { *out << row.name; }

class LineEndTest : public testing::TestWithParam<LinesCase> {};

// "\n", "\r\n" and a lone "\r" each count as one line end. "\n\r" is two: an LF, then a lone CR.
// So "a\n\rb" becomes "a\r\n\r\nb", with two line ends.
TEST_P(LineEndTest, EveryKindOfLineEndBecomesOne) {
    EXPECT_EQ(withCrLf(GetParam().text), GetParam().crLf);
    EXPECT_EQ(withLf(GetParam().text), GetParam().lf);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineEndTest,
    testing::Values(LinesCase{"OneLine", "spam", "spam", "spam"},
                    LinesCase{"Lf", "spam,\nfree money", "spam,\r\nfree money", "spam,\nfree money"},
                    LinesCase{"CrLf", "a\r\nb\r\n", "a\r\nb\r\n", "a\nb\n"},
                    LinesCase{"LoneCr", "a\rb", "a\r\nb", "a\nb"}, LinesCase{"BlankLines", "\n\n", "\r\n\r\n", "\n\n"},
                    LinesCase{"LfCr", "a\n\rb", "a\r\n\r\nb", "a\n\nb"}, LinesCase{"Empty", "", "", ""}),
    [](const auto& row) { return std::string(row.param.name); });

// Length is counted after line ends become CRLF, so 255 letters plus "\r\n" make 257 and do not
// fit.
TEST(Signature, HoldsAtMost256CharactersAsStored) {
    EXPECT_TRUE(signatureFits(""));
    EXPECT_TRUE(signatureFits(std::string(256, 's')));
    EXPECT_FALSE(signatureFits(std::string(257, 's')));
    // A line end counts as the two characters it is stored as.
    EXPECT_FALSE(signatureFits(std::string(255, 's') + "\r\n"));
    // Characters, not bytes: 256 letters "é" take 512 bytes.
    std::string accented;
    for (int i = 0; i < 256; ++i)
        accented += "\xC3\xA9";
    // 256 two-byte letters are exactly 256 characters; one more letter makes 257.
    EXPECT_TRUE(signatureFits(accented));
    EXPECT_FALSE(signatureFits(accented + "s"));
}

// A stored text, the field's limit in characters, the text the field must show, the stored text's
// full character count and whether anything was cut.
struct BoundCase {
    const char* name;
    std::string stored;
    std::size_t limit;
    std::string shown;
    std::size_t storedCharacters;
    bool cut;
};
void PrintTo(const BoundCase& row, std::ostream* out) { *out << row.name; }

class BoundedTextTest : public testing::TestWithParam<BoundCase> {};

// A field shows no more of a stored text than it holds, never half a character, and knows
// how long the stored text was.
TEST_P(BoundedTextTest, KeepsWhatTheFieldHolds) {
    const BoundCase& c = GetParam();
    // boundedText returns in one result what the field shows, how long the stored text was and
    // whether it was cut.
    const BoundedText bounded = boundedText(c.stored, c.limit);
    EXPECT_EQ(bounded.text, c.shown);
    EXPECT_EQ(bounded.storedCharacters, c.storedCharacters);
    EXPECT_EQ(bounded.cut, c.cut);
}

// Accented: limit 2 keeps the two "é" (four bytes); the count is 3 and cut is true.
// LineEndCountsTwo: "ab\r\ncd" has 6 characters, so limit 3 ends between CR and LF, giving "ab\r".
// NothingHeld: limit 0 shows nothing, and any non-empty text is cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedTextTest,
    testing::Values(BoundCase{"Empty", "", 256, "", 0, false}, BoundCase{"Shorter", "Ann", 256, "Ann", 3, false},
                    BoundCase{"Exactly", std::string(256, 's'), 256, std::string(256, 's'), 256, false},
                    BoundCase{"OneMore", std::string(257, 's'), 256, std::string(256, 's'), 257, true},
                    BoundCase{"Megabyte", std::string(1 << 20, 's'), 256, std::string(256, 's'), 1 << 20, true},
                    // "é" is two bytes and one character; "€" three bytes.
                    BoundCase{"Accented", "\xC3\xA9\xC3\xA9\xE2\x82\xAC", 2, "\xC3\xA9\xC3\xA9", 3, true},
                    BoundCase{"LineEndCountsTwo", "ab\r\ncd", 3, "ab\r", 6, true},
                    BoundCase{"NothingHeld", "abc", 0, "", 3, true}),
    [](const auto& row) { return std::string(row.param.name); });

// The notice drops the '&' from the label and gives the stored character count and the limit.
TEST(OverlongNotice, NamesTheFieldAndSaysWhatOkAndCancelDo) {
    EXPECT_EQ(overlongNotice("Your &AutoSignature:", 1048581, 256),
              "Your AutoSignature: the stored text has 1048581 characters, more than this field holds; it shows the "
              "first 256. OK stores the text as shown, Cancel keeps the stored one.");
}

}  // namespace
}  // namespace quorvel::preferences
