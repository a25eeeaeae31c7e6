// The bytes of a message record and its acknowledgement, and how a receiver cuts a text.
#include <string>

#include <gtest/gtest.h>

#include "core/net/WireFormat.h"

using namespace std::string_literals;
namespace wire = quorvel::wire;

namespace {

// The fixed run from /$2 to /$4 that encode puts after the sender field. With an empty mail field,
// only /$7 follows it, so hand-built rows can match encode's output.
const std::string kBlock = std::string(wire::kFixedBlock);

// ---------------------------------------------------------------------------------- encode

TEST(WireEncode, LaysOutTheFieldsWithTheirMarkers) {
    // Field order: full name, /$0, body, /$1, sender, the fixed block, the mail field, then /$7.
    // The body's CR LF is copied unchanged.
    EXPECT_EQ(wire::encode("Alice Smith", "Hello\r\nBob", "pc7", "alice@example.org"),
              "Alice Smith/$0Hello\r\nBob/$1pc7/$2Test QuorvelMessenger now!/$30/$4alice@example.org/$7");
}

TEST(WireEncode, AllFieldsEmptyGivesTheShortestRecord) {
    const std::string record = wire::encode("", "", "", "");
    EXPECT_EQ(record, "/$0/$1/$2Test QuorvelMessenger now!/$30/$4/$7");
    // Six three-byte markers (/$0 /$1 /$2 /$3 /$4 /$7) make 18 bytes, the fixed text 26, and the 0
    // after /$3 one more, for 45 in all.
    EXPECT_EQ(record.size(), 45u);
    // The acknowledgement of a record is its byte count in decimal.
    EXPECT_EQ(wire::acknowledgement(record.size()), "45");
}

TEST(WireEncode, LeavesOutNulBytesSoTheAcknowledgementCanMatch) {
    // The s suffix keeps the NULs in the inputs. encode drops every NUL, so AB, xy and pc remain
    // and the all-NUL mail field ends up empty.
    const std::string record = wire::encode("A\0B"s, "x\0y"s, "pc"s, "\0"s);
    EXPECT_EQ(record.find('\0'), std::string::npos);
    EXPECT_EQ(record, "AB/$0xy/$1pc" + kBlock + "/$7");
}

// ---------------------------------------------------------------------------------- decode

struct DecodeCase {
    const char* name;
    std::string text;
    // Whether the text parsed as a standard record. When it did not, body and sender are expected
    // empty.
    bool standard;
    std::string body;
    std::string senderName;
};

std::ostream& operator<<(std::ostream& out, const DecodeCase& c) { return out << c.name; }

class WireDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(WireDecode, CutsTheTextIntoBodyAndSender) {
    const DecodeCase& c = GetParam();
    // Each row checks all three fields, so a right flag with a wrong cut still fails.
    const wire::Decoded decoded = wire::decode(c.text);
    EXPECT_EQ(decoded.standard, c.standard) << c.text;
    EXPECT_EQ(decoded.body, c.body);
    EXPECT_EQ(decoded.senderName, c.senderName);
}

// The body starts just after the first /$0 (FullNameHoldsMarker0 gives "B/$0hi"), and it reaches
// the last /$1 before the sender (BodyHoldsMarker1). The sender ends at the first /$2 after it, so
// "pc/$2x" gives "pc". Without /$0, the body starts at the third byte. An empty body, a missing
// /$1 or /$2, or a missing terminator makes the record non-standard.
INSTANTIATE_TEST_SUITE_P(
    Table, WireDecode,
    testing::Values(DecodeCase{"Ordinary",
                               wire::encode("Alice", "Message from Alice to Bob.\r\n\r\nHi", "pc1", "a@b.c"), true,
                               "Message from Alice to Bob.\r\n\r\nHi", "pc1"},
                    DecodeCase{"EmptyNamesAndMail", wire::encode("", "hi", "", ""), true, "hi", ""},
                    DecodeCase{"EmptyBodyIsNonStandard", wire::encode("", "", "", ""), false, "", ""},
                    DecodeCase{"EmptyBodyWithNamesIsNonStandard", wire::encode("Al", "", "pc", "m"), false, "", ""},
                    DecodeCase{"BodyHoldsMarker1", wire::encode("A", "x/$1y/$1", "pc", ""), true, "x/$1y/$1", "pc"},
                    DecodeCase{"SenderHoldsMarker2", wire::encode("A", "b", "pc/$2x", ""), true, "b", "pc"},
                    DecodeCase{"BodyHoldsMarker2", wire::encode("A", "b/$2c", "pc", ""), true, "b/$2c", "pc"},
                    DecodeCase{"FullNameHoldsMarker0", wire::encode("A/$0B", "hi", "pc", ""), true, "B/$0hi", "pc"},
                    DecodeCase{"EndsWithMarker4AndLineFeed", "A/$0b/$1pc" + kBlock + "\n", true, "b", "pc"},
                    DecodeCase{"EndsWithMarker4Alone", "A/$0b/$1pc" + kBlock, false, "", ""},
                    DecodeCase{"CutOffBeforeTerminator", "A/$0b/$1pc/$2Test Quor", false, "", ""},
                    DecodeCase{"WithoutMarker0BodyStartsAtThirdByte", "xyzbody/$1pc/$2/$7", true, "zbody", "pc"},
                    DecodeCase{"WithoutMarker1", "A/$0body/$2/$7", false, "", ""},
                    DecodeCase{"WithoutMarker2", "A/$0body/$1pc/$7", false, "", ""},
                    DecodeCase{"OnlyTerminator", "/$7", false, "", ""}, DecodeCase{"Empty", "", false, "", ""}),
    [](const testing::TestParamInfo<DecodeCase>& row) { return std::string(row.param.name); });

// ------------------------------------------------------------------------------ terminator

struct TerminatorCase {
    const char* name;
    std::string text;
    bool complete;
};

std::ostream& operator<<(std::ostream& out, const TerminatorCase& c) { return out << c.name; }

class WireTerminator : public testing::TestWithParam<TerminatorCase> {};

TEST_P(WireTerminator, TellsWhetherTheTextIsComplete) {
    // Only a text ending exactly in /$7, or in /$4 followed by one line feed, counts as complete.
    // A trailing blank, a CR LF or a second line feed after either marker does not.
    EXPECT_EQ(wire::hasTerminator(GetParam().text), GetParam().complete);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WireTerminator,
    testing::Values(TerminatorCase{"Marker7", "abc/$7", true}, TerminatorCase{"Marker7Alone", "/$7", true},
                    TerminatorCase{"Marker4LineFeed", "abc/$4\n", true},
                    TerminatorCase{"Marker4Alone", "abc/$4", false}, TerminatorCase{"Marker4CrLf", "abc/$4\r\n", false},
                    TerminatorCase{"Marker4TwoLineFeeds", "abc/$4\n\n", false},
                    TerminatorCase{"Marker7ThenBlank", "abc/$7 ", false},
                    TerminatorCase{"FirstTwoBytesOfMarker", "abc/$", false}, TerminatorCase{"Empty", "", false}),
    [](const testing::TestParamInfo<TerminatorCase>& row) { return std::string(row.param.name); });

// ------------------------------------------------------------------------- acknowledgement

TEST(WireAcknowledgement, IsTheLengthInPlainDecimal) {
    // Plain decimal digits, with no padding or separators, even for large values.
    EXPECT_EQ(wire::acknowledgement(0), "0");
    EXPECT_EQ(wire::acknowledgement(45), "45");
    EXPECT_EQ(wire::acknowledgement(1048576), "1048576");
}

struct AckCase {
    const char* name;
    std::string reply;
    // The length the reply is checked against, as returned by the size of the encoded record.
    std::size_t recordLength;
    bool confirmed;
};

std::ostream& operator<<(std::ostream& out, const AckCase& c) { return out << c.name; }

class WireIsAcknowledged : public testing::TestWithParam<AckCase> {};

TEST_P(WireIsAcknowledged, ReadsTheReplyAsADecimalNumber) {
    const AckCase& c = GetParam();
    // The reply is quoted in the failure message, because blanks and NULs in it are otherwise hard
    // to see.
    EXPECT_EQ(wire::isAcknowledged(c.reply, c.recordLength), c.confirmed) << '"' << c.reply << '"';
}

// Leading blanks, tabs and line ends are skipped, then an optional plus sign is taken, and the run
// of digits is read up to the first non-digit. A minus sign, a reply with no digits, or a number
// too large to hold never confirms. An empty reply does not confirm even an empty record, though
// "0" does.
INSTANTIATE_TEST_SUITE_P(
    Table, WireIsAcknowledged,
    testing::Values(AckCase{"Exact", "45", 45, true}, AckCase{"DigitsThenOtherBytes", "45abc", 45, true},
                    AckCase{"DigitsThenBlank", "45 ", 45, true},
                    AckCase{"DigitsThenNul",
                            "45\0"s
                            "9",
                            45, true},
                    AckCase{"LeadingZeros", "000045", 45, true}, AckCase{"LeadingBlanks", " \t\r\n45", 45, true},
                    AckCase{"PlusSign", "+45", 45, true}, AckCase{"MinusSign", "-45", 45, false},
                    AckCase{"BlankInsideTheNumber", "4 5", 45, false}, AckCase{"OtherNumber", "46", 45, false},
                    AckCase{"Prefix", "4", 45, false}, AckCase{"TenDigitsLonger", "4500000000", 45, false},
                    AckCase{"NoDigits", "abc", 45, false}, AckCase{"SignWithoutDigits", "+", 45, false},
                    AckCase{"Empty", "", 45, false}, AckCase{"EmptyForEmptyText", "", 0, false},
                    AckCase{"ZeroForEmptyText", "0", 0, true},
                    AckCase{"HugeNumber", "99999999999999999999999", 45, false},
                    AckCase{"LargeRecord", "1048576", 1048576, true}),
    [](const testing::TestParamInfo<AckCase>& row) { return std::string(row.param.name); });

TEST(WireAcknowledgement, ConfirmsTheRecordItWasWrittenFor) {
    const std::string record = wire::encode("Alice", "Hi", "pc1", "");
    // A round trip through acknowledgement confirms the record's own size.
    EXPECT_TRUE(wire::isAcknowledged(wire::acknowledgement(record.size()), record.size()));
    // A count one byte short is refused.
    EXPECT_FALSE(wire::isAcknowledged(wire::acknowledgement(record.size() - 1), record.size()));
}

}  // namespace
