/*
 * Checks the reply text that QuoteMessage builds from a received message. The rows show the first
 * line, the date, dropped; then a header on the second line, such as "Message from Ann to Bob.",
 * "Autoanswer from Ann." or "Ann You Wrote:", is dropped together with the empty line after it,
 * matched case-sensitively. Every remaining line gets a ">" prefix, and the reply closes with a
 * lone ">" line and CR LF. Text with no line break is quoted whole, and empty text stays empty.
 */
#include <initializer_list>

#include <gtest/gtest.h>

#include "core/messages/QuoteMessage.h"

namespace quorvel {
namespace {

// Lines joined by CR LF: every line but the last ends with CR LF.
std::string lines(std::initializer_list<const char*> parts) {
    std::string text;
    bool first = true;
    for (const char* part : parts) {
        // The break goes between parts and never after the last, so a trailing empty part is how a
        // row writes a closing CR LF: lines({">", ""}) is ">\r\n".
        if (!first)
            text += "\r\n";
        text += part;
        first = false;
    }
    return text;
}

// No expected reply contains this text, since the date line is dropped; it only has to form a
// first line.
constexpr const char* kDate = "Monday, June 03, 2024, 10:00:15";

// Label names the row, input is the received text, and expected is the exact reply text, CR LFs
// included.
struct QuoteCase {
    const char* label;
    std::string input;
    std::string expected;
};

void PrintTo(const QuoteCase& c, std::ostream* out) { *out << c.label; }

class QuoteMessageTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteMessageTest, BuildsTheReplyText) { EXPECT_EQ(QuoteMessage(GetParam().input), GetParam().expected); }

// LoneLineFeeds shows that quoted lines keep the break they came with, and only the closing ">"
// line uses CR LF. LoneCarriageReturnGetsNoPrefix shows that a bare CR does not start a new quoted
// line.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteMessageTest,
    ::testing::Values(
        QuoteCase{"MessageHeader", lines({kDate, "Message from Ann to Bob.", "", "Hi Bob", "See you"}),
                  lines({">Hi Bob", ">See you", ">", ""})},
        QuoteCase{"NoHeader", lines({kDate, "Hello"}), lines({">Hello", ">", ""})},
        QuoteCase{"HeaderOnly", lines({kDate, "Message from Ann to Bob.", ""}), lines({">", ">", ""})},
        QuoteCase{"AutoanswerHeader", lines({kDate, "Autoanswer from Ann.", "", "Back at 3"}),
                  lines({">Back at 3", ">", ""})},
        QuoteCase{"YouWroteHeader", lines({kDate, "Ann You Wrote:", "", "old text"}), lines({">old text", ">", ""})},
        QuoteCase{"HeaderIsCaseSensitive", lines({kDate, "message from Ann to Bob.", "", "Hi"}),
                  lines({">message from Ann to Bob.", ">", ">Hi", ">", ""})},
        QuoteCase{"SignatureIsQuoted", lines({kDate, "Message from Ann to Bob.", "", "Hi", "-- ", "Ann, room 12"}),
                  lines({">Hi", ">-- ", ">Ann, room 12", ">", ""})},
        QuoteCase{"LoneLineFeeds", std::string(kDate) + "\nMessage from Ann to Bob.\n\nHi\nthere",
                  ">Hi\n>there\r\n>\r\n"},
        QuoteCase{"LoneCarriageReturnGetsNoPrefix", lines({kDate, "Hello\rWorld"}), lines({">Hello\rWorld", ">", ""})},
        QuoteCase{"Empty", "", ""}, QuoteCase{"DateLineOnly", lines({kDate, ""}), lines({">", ">", ""})},
        QuoteCase{"TrailingLineBreakIsQuoted", lines({kDate, "Hello", ""}), lines({">Hello", ">", ">", ""})},
        QuoteCase{"YouWroteInsideALineIsNoHeader", lines({kDate, "Ann You Wrote: yes", "", "x"}),
                  lines({">Ann You Wrote: yes", ">", ">x", ">", ""})},
        QuoteCase{"LaterHeaderLineIsQuoted", lines({kDate, "Hi", "Message from Bob to Ann."}),
                  lines({">Hi", ">Message from Bob to Ann.", ">", ""})},
        // Sound handling of input that this program never produces:
        QuoteCase{"HeaderWithoutEmptyLineKeepsTheBody", lines({kDate, "Message from Ann to Bob.", "Hi"}),
                  lines({">Hi", ">", ""})},
        QuoteCase{"HeaderWithoutLineEnd", lines({kDate, "Autoanswer from Ann."}), lines({">", ">", ""})},
        QuoteCase{"NoLineFeedAtAll", "Hello", lines({">Hello", ">", ""})}),
    [](const auto& row) { return std::string(row.param.label); });

}  // namespace
}  // namespace quorvel
