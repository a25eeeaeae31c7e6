// The outgoing side of a send: the body and record built for a destination, the copy file
// it names, the refusals, and the elapsed-time text of a send under way.
#include <string>

#include <gtest/gtest.h>

#include "core/messages/OutgoingMessage.h"

namespace quorvel {
namespace {

// SenderDetails rows give full name, system name, signature and mail address in that order; this
// sender has no signature.
const SenderDetails kAnn{"Ann", "annpc", "", "ann@example.org"};

// One row: the destination, sender and text given to prepareOutgoing, then the refusal, the
// address list, the whole record and the copy file name expected back.
struct OutgoingCase {
    const char* label;
    Destination destination;
    SenderDetails sender;
    std::string text;
    SendRefusal refusal;
    std::string addresses;
    std::string record;
    // A copy file name comes back only for an accepted send to a destination that names one; each
    // refused row expects none.
    std::optional<std::string> copyFileName;
};

// Names a failing row by its label instead of printing its fields.
void PrintTo(const OutgoingCase& c, std::ostream* out) { *out << c.label; }

class OutgoingTest : public ::testing::TestWithParam<OutgoingCase> {};

TEST_P(OutgoingTest, BuildsTheSendOrRefusesIt) {
    const OutgoingCase& c = GetParam();
    const OutgoingMessage out = prepareOutgoing(c.destination, c.sender, c.text);
    EXPECT_EQ(out.refusal, c.refusal);
    EXPECT_EQ(out.addresses, c.addresses);
    EXPECT_EQ(out.record, c.record);
    EXPECT_EQ(out.copyFileName, c.copyFileName);
    // An accepted record starts with the full name, "/$0", the body and "/$1"; the 9 counts "Ann"
    // plus the two 3-byte markers. A refused send leaves the body empty.
    if (c.refusal == SendRefusal::None)
        EXPECT_EQ(out.record.substr(0, out.body.size() + 9), "Ann/$0" + out.body + "/$1");
    else
        EXPECT_TRUE(out.body.empty());
}

// Accepted records run full name, "/$0", body, "/$1", system name, "/$2", fixed text, "/$4", mail
// address, "/$7". A brace destination lists what is shown, the addresses and the copy file.
// Leading blanks leave the addresses. All blanks gives NoDestination, and separators only or no
// addresses give NobodyToSend. "/$7" anywhere, or "/$4" before a lone LF, is refused as EndMarker.
// This holds even with a NUL between "/$" and "7", and across fields: a mail address starting with
// LF meets the "/$4" written before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutgoingTest,
    ::testing::Values(
        OutgoingCase{"TypedAddress", addressDestination("Bob/pc2"), kAnn, "Hi", SendRefusal::None, "Bob/pc2",
                     "Ann/$0Message from Ann to Bob/pc2.\r\n\r\nHi/$1annpc/$2Test QuorvelMessenger now!/$30/$4"
                     "ann@example.org/$7",
                     std::nullopt},
        OutgoingCase{"LeadingBlanksDropped", addressDestination(" \t pc1;pc2"), kAnn, "Hi", SendRefusal::None,
                     "pc1;pc2",
                     "Ann/$0Message from Ann to pc1;pc2.\r\n\r\nHi/$1annpc/$2Test QuorvelMessenger now!/$30/$4"
                     "ann@example.org/$7",
                     std::nullopt},
        OutgoingCase{"SignatureBelowTheText",
                     addressDestination("pc2"),
                     {"Ann", "annpc", "-- Ann", ""},
                     "Hi\r\nthere",
                     SendRefusal::None,
                     "pc2",
                     "Ann/$0Message from Ann to pc2.\r\n\r\nHi\r\nthere\r\n-- Ann/$1annpc/$2Test QuorvelMessenger "
                     "now!/$30/$4/$7",
                     std::nullopt},
        OutgoingCase{"GroupWithItsCopy",
                     {"< Friends >", "Ann/pc1;Cid/pc3;", "Friends.qrk"},
                     kAnn,
                     "Hi all",
                     SendRefusal::None,
                     "Ann/pc1;Cid/pc3;",
                     "Ann/$0Message from Ann to < Friends >.\r\n\r\nHi all/$1annpc/$2Test QuorvelMessenger now!/$30/$4"
                     "ann@example.org/$7",
                     "Friends.qrk"},
        OutgoingCase{"NothingNamed", addressDestination(" \t\r\n"), kAnn, "Hi", SendRefusal::NoDestination, "", "",
                     std::nullopt},
        OutgoingCase{"SeparatorsOnly", addressDestination(" ; ;"), kAnn, "Hi", SendRefusal::NobodyToSend, "", "",
                     std::nullopt},
        OutgoingCase{"GroupWithoutActiveMembersWritesNoCopy",
                     {"< Idle >", "", "Idle.qrk"},
                     kAnn,
                     "Hi",
                     SendRefusal::NobodyToSend,
                     "",
                     "",
                     std::nullopt},
        OutgoingCase{"LargerThanAReceiverTakesWritesNoCopy",
                     {"< Friends >", "Ann/pc1;", "Friends.qrk"},
                     kAnn,
                     std::string(1 << 20, 'x'),
                     SendRefusal::TooLarge,
                     "",
                     "",
                     std::nullopt},
        // A receiver would take the bytes up to such a marker for the whole record.
        OutgoingCase{"EndMarkerInTheTextWritesNoCopy",
                     {"< Friends >", "Ann/pc1;", "Friends.qrk"},
                     kAnn,
                     "price /$7 each",
                     SendRefusal::EndMarker,
                     "",
                     "",
                     std::nullopt},
        OutgoingCase{"EndMarkerEndingTheText", addressDestination("pc2"), kAnn, "price /$7", SendRefusal::EndMarker, "",
                     "", std::nullopt},
        OutgoingCase{"EndMarkerJoinedWhereANulIsLeftOut", addressDestination("pc2"), kAnn,
                     std::string{'/', '$', '\0', '7'}, SendRefusal::EndMarker, "", "", std::nullopt},
        OutgoingCase{"FieldMarkerAndLoneLineFeedInTheText", addressDestination("pc2"), kAnn, "a/$4\nb",
                     SendRefusal::EndMarker, "", "", std::nullopt},
        OutgoingCase{"EndMarkerInTheSignature",
                     addressDestination("pc2"),
                     {"Ann", "annpc", "/$7", ""},
                     "Hi",
                     SendRefusal::EndMarker,
                     "",
                     "",
                     std::nullopt},
        OutgoingCase{"MailAddressStartingWithALineFeed",
                     addressDestination("pc2"),
                     {"Ann", "annpc", "", "\nx"},
                     "Hi",
                     SendRefusal::EndMarker,
                     "",
                     "",
                     std::nullopt},
        OutgoingCase{"EndMarkerInTheDestination", addressDestination("pc2/$7"), kAnn, "Hi", SendRefusal::EndMarker, "",
                     "", std::nullopt},
        // Nothing here ends a record early: a line break is CR LF, and the text's end is
        // followed by the sender marker.
        OutgoingCase{"MarkersThatEndNothing", addressDestination("pc2"), kAnn, "/$4\r\n/$ 7 $7 /7 /$4",
                     SendRefusal::None, "pc2",
                     "Ann/$0Message from Ann to pc2.\r\n\r\n/$4\r\n/$ 7 $7 /7 /$4/$1annpc/$2Test QuorvelMessenger "
                     "now!/$30/$4ann@example.org/$7",
                     std::nullopt}),
    [](const auto& row) { return std::string(row.param.label); });

// refusalText holds the words shown to the user; a lone ";" names no active address.
TEST(OutgoingMessageTest, RefusalsTellTheUserWhy) {
    EXPECT_EQ(prepareOutgoing(addressDestination(";"), kAnn, "Hi").refusalText,
              "Nobody to send to: no active address in this destination!");
    // The largest text that still goes: the record is exactly 1 MiB.
    const std::string overhead = prepareOutgoing(addressDestination("pc2"), kAnn, "").record;
    // The record of an empty text is the fixed overhead, so fits gives a record of exactly 1 << 20
    // = 1048576 bytes. One byte more makes 1048577 and TooLarge, and the refusal quotes both
    // counts.
    const std::string fits((std::size_t{1} << 20) - overhead.size(), 'x');
    EXPECT_EQ(prepareOutgoing(addressDestination("pc2"), kAnn, fits).record.size(), std::size_t{1} << 20);
    const OutgoingMessage tooLarge = prepareOutgoing(addressDestination("pc2"), kAnn, fits + "x");
    EXPECT_EQ(tooLarge.refusal, SendRefusal::TooLarge);
    EXPECT_EQ(tooLarge.refusalText,
              "This message is too large to send: it takes 1048577 bytes, and a receiver takes at most 1048576 "
              "bytes (1 MiB).\r\nShorten the text and send it again.");
}

// One row: the sender and text sent to "pc2", and the refusal text the user must see.
struct EndMarkerCase {
    const char* label;
    SenderDetails sender;
    std::string text;
    std::string refusalText;
};

void PrintTo(const EndMarkerCase& c, std::ostream* out) { *out << c.label; }

class EndMarkerTest : public ::testing::TestWithParam<EndMarkerCase> {};

// The refusal says which field holds the marker, and whether it is "/$7" or "/$4" before a lone
// line feed.
TEST_P(EndMarkerTest, RefusalSaysWhatAndWhere) {
    EXPECT_EQ(prepareOutgoing(addressDestination("pc2"), GetParam().sender, GetParam().text).refusalText,
              GetParam().refusalText);
}

// In InTheSenderDetails the mail address holds only the line feed; the "/$4" is the one the record
// writes before the mail address. The refusal names the destination and the three sender fields
// together rather than the mail address alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndMarkerTest,
    ::testing::Values(
        EndMarkerCase{"InTheText", kAnn, "price /$7 each",
                      "This message cannot be sent: the text holds \"/$7\", which receivers take for the end of a "
                      "message, so they would get only the part before it.\r\nChange the text and send it again."},
        EndMarkerCase{"LoneLineFeedInTheText", kAnn, "a/$4\nb",
                      "This message cannot be sent: the text holds \"/$4\" followed by a lone line feed, which "
                      "receivers take for the end of a message, so they would get only the part before it.\r\n"
                      "Change the text and send it again."},
        EndMarkerCase{"InTheSignature",
                      {"Ann", "annpc", "-- /$7", ""},
                      "Hi",
                      "This message cannot be sent: the signature holds \"/$7\", which receivers take for the end "
                      "of a message, so they would get only the part before it.\r\nChange the signature and send it "
                      "again."},
        EndMarkerCase{"InTheSenderDetails",
                      {"Ann", "annpc", "", "\nann@example.org"},
                      "Hi",
                      "This message cannot be sent: the destination or the sender's full name, system name or mail "
                      "address holds \"/$4\" followed by a lone line feed, which receivers take for the end of a "
                      "message, so they would get only the part before it.\r\nChange the destination or the "
                      "sender's full name, system name or mail address and send it again."}),
    [](const auto& row) { return std::string(row.param.label); });

// One row: a name, the milliseconds given to elapsedTimeText and the text expected.
struct ElapsedCase {
    const char* name;
    std::int64_t ms;
    const char* text;
};
void PrintTo(const ElapsedCase& row, std::ostream* out) { *out << row.name; }

class ElapsedTimeTest : public ::testing::TestWithParam<ElapsedCase> {};

// Seconds, a comma and hundredths, cut rather than rounded: 1050 ms gives 1,05, 999 gives 0,99 and
// 9 gives 0,00. Minutes are not split out, so 61009 ms reads 61,00, and a negative time reads
// 0,00.
TEST_P(ElapsedTimeTest, SecondsCommaHundredths) { EXPECT_EQ(elapsedTimeText(GetParam().ms), GetParam().text); }

// The rows sit at the edges: zero, below one hundredth, just under a second, and hundredths under
// ten that keep their leading zero, as 05 and 07.
INSTANTIATE_TEST_SUITE_P(Cases, ElapsedTimeTest,
                         ::testing::Values(ElapsedCase{"Zero", 0, "Time: 0,00sec"},
                                           ElapsedCase{"NineMilliseconds", 9, "Time: 0,00sec"},
                                           ElapsedCase{"OneSecondFifty", 1050, "Time: 1,05sec"},
                                           ElapsedCase{"ThreeSecondsSeventy", 3070, "Time: 3,07sec"},
                                           ElapsedCase{"OverAMinute", 61009, "Time: 61,00sec"},
                                           ElapsedCase{"JustUnderASecond", 999, "Time: 0,99sec"},
                                           ElapsedCase{"Negative", -5, "Time: 0,00sec"}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quorvel
