// The progress window's reaction to each stage of a check, and the status line of the
// outcomes no stage tells.
#include <string>

#include <gtest/gtest.h>

#include "core/mail/MailProgressSteps.h"

namespace quorvel {

// Shows the bar action as its number and only the flags that are set, in the order the fields are
// listed: begins, keeps earlier line, finishes.
void PrintTo(const MailProgressStep& s, std::ostream* out) {
    *out << "{bar " << static_cast<int>(s.bar) << " " << s.value << (s.begins ? ", begins" : "")
         << (s.keepEarlierLine ? ", keeps earlier line" : "") << (s.finishes ? ", finishes" : "") << "}";
}

namespace {

using Bar = MailProgressStep::Bar;

// One stage as the window receives it: mailbox and stage go into mailProgressStep, and step is the
// bar move and flags it must return.
struct StepCase {
    const char* name;
    int mailbox;
    int stage;
    MailProgressStep step;
};
std::ostream& operator<<(std::ostream& out, const StepCase& c) { return out << c.name; }

class ProgressSteps : public testing::TestWithParam<StepCase> {};

// Each row checks one stage alone; the window's running bar value is not part of this.
TEST_P(ProgressSteps, MoveTheBarAndFinish) {
    EXPECT_EQ(mailProgressStep(GetParam().mailbox, GetParam().stage), GetParam().step);
}

// Connecting sets the bar to 0 and begins, and only the second mailbox keeps the first one's
// outcome line; the greeting sets 240, and log-in and statistics stages advance by 60. A stage of
// 100 plus the count (100 for none, 112 for twelve) sets 600 and finishes; failures 8, 9 and 10
// finish with the bar kept; stage 7 does nothing.
INSTANTIATE_TEST_SUITE_P(
    Stages, ProgressSteps,
    testing::Values(StepCase{"FirstConnecting", 111, 0, {Bar::SetTo, 0, true, false, false}},
                    StepCase{"SecondConnectingKeepsTheFirstOutcome", 112, 0, {Bar::SetTo, 0, true, true, false}},
                    StepCase{"Greeted", 111, 1, {Bar::SetTo, 240, false, false, false}},
                    StepCase{"UserSent", 111, 2, {Bar::AdvanceBy, 60, false, false, false}},
                    StepCase{"PasswordAnswered", 112, 5, {Bar::AdvanceBy, 60, false, false, false}},
                    StepCase{"StatisticsAsked", 111, 6, {Bar::AdvanceBy, 60, false, false, false}},
                    StepCase{"StatisticsUnreadable", 111, 8, {Bar::Keep, 0, false, false, true}},
                    StepCase{"LoginRefused", 111, 9, {Bar::Keep, 0, false, false, true}},
                    StepCase{"ConnectFailed", 112, 10, {Bar::Keep, 0, false, false, true}},
                    StepCase{"EmptyMailbox", 111, 100, {Bar::SetTo, 600, false, false, true}},
                    StepCase{"TwelveMessages", 112, 112, {Bar::SetTo, 600, false, false, true}},
                    StepCase{"UnknownStage", 111, 7, {Bar::Keep, 0, false, false, false}}),
    [](const auto& row) { return std::string(row.param.name); });

// The status line for results that no stage reports; the MailResult fields run code, address,
// count, play sound, check id, reason.
TEST(UnstagedResult, GreetingInternalErrorAndCertificateAreTold) {
    EXPECT_EQ(unstagedResultText({mailresult::BadGreeting, "alice@pop", "", false}),
              "Invalid mailserver for alice@pop!");
    EXPECT_EQ(unstagedResultText({mailresult::InternalError, "alice@pop", "", false}), "Internal TCP/IP error");
    // The certificate line drops the user and '@' and keeps the server and port, "pop:995",
    // followed by the reason in the sixth field.
    EXPECT_EQ(unstagedResultText({mailresult::CertificateRefused, "alice@pop:995", "", false, 0, "expired"}),
              "The certificate of pop:995 is not trusted: expired");
    // A refused or withdrawn offer of encryption ends the log-in before it began: said why.
    EXPECT_EQ(unstagedResultText({mailresult::TlsRefused, "alice@pop", "", false, 0, "not now"}),
              "Mailserver refused encryption for alice@pop!\nThe server said: not now");
    // Without a server reply, the refusal line ends after the address, with no second line.
    EXPECT_EQ(unstagedResultText({mailresult::TlsRefused, "alice@pop", "", false}),
              "Mailserver refused encryption for alice@pop!");
    // The withdrawn offer adds a fixed line saying the password was not sent.
    EXPECT_EQ(unstagedResultText({mailresult::TlsWithdrawn, "alice@pop", "", false}),
              "Mailserver no longer offers encryption for alice@pop!\nThe password was not sent.");
    // These codes give an empty status line, even when a count is given.
    for (const int code : {mailresult::PasswordRejected, mailresult::UserRejected, mailresult::ConnectFailed,
                           mailresult::FirstEmpty, mailresult::FirstNewMail, mailresult::SentUnencrypted})
        EXPECT_EQ(unstagedResultText({code, "alice@pop", "3", false}), "") << code;
}

}  // namespace
}  // namespace quorvel
