// The E-mail page's rules apart from its widgets: which controls the addresses and check
// boxes leave usable, what OK stores and refuses, and how the checking command reads.
#include <string>

#include <gtest/gtest.h>

#include "core/mail/MailPageRules.h"

namespace quorvel::mailpage {

// Prints the controls in the same order as the columns below, so a failed row shows which control
// differs. It sits in the type's own namespace rather than the unnamed one, because gtest finds
// PrintTo by argument-dependent lookup, which does not look into the unnamed namespace.
void PrintTo(const MailPageControls& c, std::ostream* out) {
    *out << "{password1 " << c.password1 << ", checkingBox " << c.checkingBox << ", address2 " << c.address2
         << ", password2 " << c.password2 << ", checkNow " << c.checkNow << ", minutes " << c.minutes << ", sound "
         << c.sound << ", secondMailboxBox " << c.secondMailboxBox << ", checking " << c.checking << ", secondMailbox "
         << c.secondMailbox << "}";
}

namespace {

// One row of the table: the name gives the test its suffix and its printout, the input goes into
// mailPageControls, and controls is what it must return.
struct ControlsCase {
    const char* name;
    MailPageInput input;
    MailPageControls controls;
};
// Prints only the row's name, so gtest shows a failing row by name and not as raw bytes.
std::ostream& operator<<(std::ostream& out, const ControlsCase& c) { return out << c.name; }

class PageControls : public testing::TestWithParam<ControlsCase> {};

// Compares the whole set of controls at once; PrintTo above shows where two sets part.
TEST_P(PageControls, FollowTheAddressesAndBoxes) { EXPECT_EQ(mailPageControls(GetParam().input), GetParam().controls); }

// Columns: password1, checkingBox, address2, password2, checkNow, minutes, sound,
// secondMailboxBox, checking, secondMailbox.
constexpr MailPageControls kNothing{};
// A valid first address without checking ticked: the first mailbox's own controls and the second
// address fields are usable, but minutes, sound and the checking state are not.
constexpr MailPageControls kFirstOnly{true, true, true, true, true, false, false, false, false, false};
// Ticking checking adds minutes, sound and the checking state; the second mailbox box stays off
// without a valid second address.
constexpr MailPageControls kChecking{true, true, true, true, true, true, true, false, true, false};
// Both addresses valid and both boxes ticked: every control is usable.
constexpr MailPageControls kBoth{true, true, true, true, true, true, true, true, true, true};
// A valid second address makes its box usable even while checking is off, but the second mailbox
// itself stays off while the box is unticked.
constexpr MailPageControls kSecondOffered{true, true, true, true, true, false, false, true, false, false};

// The first four rows show that an empty first address, one without '@', or one with '@' at either
// end turns everything off, even with a valid second address and both boxes ticked; the input
// reads first address, second address, checking ticked, second mailbox ticked.
INSTANTIATE_TEST_SUITE_P(Cases, PageControls,
                         testing::Values(ControlsCase{"Empty", {"", "", false, false}, kNothing},
                                         ControlsCase{"NoAt", {"alice.example.org", "bob@b", true, true}, kNothing},
                                         ControlsCase{"AtFirst", {"@pop.example.org", "bob@b", true, true}, kNothing},
                                         ControlsCase{"AtLast", {"alice@", "bob@b", true, true}, kNothing},
                                         ControlsCase{"ValidNotChecking", {"alice@pop", "", false, false}, kFirstOnly},
                                         ControlsCase{"ValidChecking", {"a@p", "", true, false}, kChecking},
                                         ControlsCase{"SecondTickedWithoutAddress", {"a@p", "", true, true}, kChecking},
                                         ControlsCase{"SecondInvalid", {"a@p", "bob@", true, true}, kChecking},
                                         ControlsCase{"BothOn", {"a@p:995", "b@q", true, true}, kBoth},
                                         ControlsCase{
                                             "SecondOfferedNotTicked", {"a@p", "b@q", false, false}, kSecondOffered}),
                         [](const auto& row) { return std::string(row.param.name); });

// Stored only when the box is ticked and the address has an '@' with text on both sides; "bob"
// fails for want of '@'.
TEST(StoredSecondMailbox, OnlyWithACheckableAddress) {
    EXPECT_TRUE(storedSecondMailbox(true, "bob@pop.example.org"));
    EXPECT_FALSE(storedSecondMailbox(true, ""));
    EXPECT_FALSE(storedSecondMailbox(true, "bob"));
    EXPECT_FALSE(storedSecondMailbox(false, "bob@pop.example.org"));
}

// Only leading spaces and tabs go: the trailing blank stays, and an entry of blanks alone becomes
// empty.
TEST(StoredMailProgram, LosesLeadingBlanksOnly) {
    EXPECT_EQ(storedMailProgram("  \t/usr/bin/mail reader "), "/usr/bin/mail reader ");
    EXPECT_EQ(storedMailProgram("   "), "");
    EXPECT_EQ(storedMailProgram(""), "");
}

TEST(Minutes, OneToTwoHours) {
    using preferences::NumberCheck;
    // Blanks around the number are allowed, as " 120 " shows; the range is 1 to 120 inclusive.
    EXPECT_EQ(checkMinutes("1").value, 1);
    EXPECT_EQ(checkMinutes(" 120 ").value, 120);
    EXPECT_EQ(checkMinutes("120").check, NumberCheck::Valid);
    // 0 and 121 are numbers just outside the range and are told apart from text that is no number;
    // the minus sign makes "-5" NotANumber, not OutOfRange.
    EXPECT_EQ(checkMinutes("0").check, NumberCheck::OutOfRange);
    EXPECT_EQ(checkMinutes("121").check, NumberCheck::OutOfRange);
    EXPECT_EQ(checkMinutes("").check, NumberCheck::NotANumber);
    EXPECT_EQ(checkMinutes("-5").check, NumberCheck::NotANumber);
}

// The limit counts UTF-8 characters: 36 'x' fit, 37 do not.
TEST(Password, AtMost36Characters) {
    EXPECT_TRUE(passwordFits(std::string(36, 'x')));
    EXPECT_FALSE(passwordFits(std::string(37, 'x')));
    // Characters, not bytes: 36 two-byte letters fit.
    std::string letters;
    // Each pair of bytes is one two-byte UTF-8 letter, so the string is 72 bytes but 36
    // characters; one more 'x' makes 37.
    for (int i = 0; i < 36; ++i)
        letters += "\xC3\xA9";
    EXPECT_TRUE(passwordFits(letters));
    EXPECT_FALSE(passwordFits(letters + "x"));
    // The refusal names the field by its label with the '&' mark dropped, then a CRLF and the
    // rule.
    EXPECT_EQ(passwordRefusal("&First E-mail Address:"),
              "First E-mail Address:\r\nThe password has at most 36 characters.");
}

// While checking, the button offers to stop and stays usable even with no address; when not
// checking, it offers to start and is usable only with a valid address.
TEST(CheckingCommand, StopsOrStartsWithAValidAddress) {
    EXPECT_EQ(checkingCommand(true, ""), (CheckingCommand{"&Don't check anymore", true}));
    EXPECT_EQ(checkingCommand(false, "alice@pop"), (CheckingCommand{"Start checking", true}));
    EXPECT_EQ(checkingCommand(false, "alice"), (CheckingCommand{"Start checking", false}));
}

}  // namespace
}  // namespace quorvel::mailpage
