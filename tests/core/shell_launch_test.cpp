// Launch results and their texts, and the default web-page handler's command line with
// the address put in place of its file or address code.
#include <cerrno>

#include <gtest/gtest.h>

#include "core/platform/ShellLaunch.h"

namespace quorvel::shell {
namespace {

// Results up to 32, and negative ones, are failures; 33 and above succeed, and kLaunched is one of
// the succeeding values.
TEST(LaunchResult, AboveThirtyTwoIsSuccess) {
    EXPECT_FALSE(launchSucceeded(0));
    EXPECT_FALSE(launchSucceeded(32));
    EXPECT_TRUE(launchSucceeded(33));
    EXPECT_TRUE(launchSucceeded(kLaunched));
    EXPECT_FALSE(launchSucceeded(-40));
}

TEST(LaunchResult, FailureTexts) {
    // hyperlinkFailureText puts a fixed heading and a blank line before the reason that
    // launchFailureReason gives for the same code.
    EXPECT_EQ(hyperlinkFailureText(2), "Unable to open hyperlink:\n\nThe specified file was not found.");
    EXPECT_EQ(launchFailureReason(0), "The operating system is out\nof memory or resources.");
    EXPECT_EQ(launchFailureReason(31), "There is no application associated\nwith the given filename extension.");
    EXPECT_EQ(launchFailureReason(32), "The specified dynamic-link library was not found.");
    EXPECT_EQ(launchFailureReason(30),
              "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.");
    // A code with no text of its own, negative codes included, gets the fallback text with its
    // number inside.
    EXPECT_EQ(launchFailureReason(4), "Unknown Error (4) occurred.");
    EXPECT_EQ(launchFailureReason(-127), "Unknown Error (-127) occurred.");
}

TEST(LaunchResult, OpenerExitStatusAndStartErrors) {
    // Exit statuses 0 to 4 map onto named results, and 0 is the only one of them that succeeds.
    EXPECT_EQ(openerExitResult(0), kLaunched);
    EXPECT_EQ(openerExitResult(1), kFileNotFound);
    EXPECT_EQ(openerExitResult(2), kFileNotFound);
    EXPECT_EQ(openerExitResult(3), kNoAssociation);
    EXPECT_EQ(openerExitResult(4), kAssociationIncomplete);
    // Statuses the opener does not document are failures, never read as success.
    EXPECT_EQ(openerExitResult(17), 17);
    // 127 comes back negated, so it stays below the success threshold of 33.
    EXPECT_EQ(openerExitResult(127), -127);
    EXPECT_FALSE(launchSucceeded(openerExitResult(255)));

    // startErrorResult turns an errno from starting the opener into the same result values.
    EXPECT_EQ(startErrorResult(ENOENT), kFileNotFound);
    EXPECT_EQ(startErrorResult(EACCES), kAccessDenied);
    EXPECT_EQ(startErrorResult(ENOMEM), kOutOfMemory);
    EXPECT_EQ(startErrorResult(ENOEXEC), kBadExecutable);
    EXPECT_EQ(startErrorResult(EAGAIN), kOutOfResources);
}

// One exec line, and the text cutAtPlaceholder must keep: everything before the first file or
// address code.
struct CutCase {
    const char* name;
    const char* line;
    const char* cut;
};
// Gives gtest the row's name, so a failure names the case rather than dumping its bytes.
void PrintTo(const CutCase& row, std::ostream* out) { *out << row.name; }

class PlaceholderCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(PlaceholderCut, CutsAtTheCode) { EXPECT_EQ(cutAtPlaceholder(GetParam().line), GetParam().cut); }

// %u, %U and %f count as codes, while %i, %c and an escaped %%u do not; a quoted code also drops
// its opening quote, and the earliest code decides where the cut falls.
INSTANTIATE_TEST_SUITE_P(Lines, PlaceholderCut,
                         ::testing::Values(CutCase{"QuotedLosesItAndTheRest", "browser --new-window \"%u\" --private",
                                                   "browser --new-window "},
                                           CutCase{"BareCode", "firefox-esr %u", "firefox-esr "},
                                           CutCase{"ListCodes", "chromium %U --flag", "chromium "},
                                           CutCase{"FileCode", "viewer -x %f", "viewer -x "},
                                           CutCase{"NoCodeKeepsAll", "browser --new-window", "browser --new-window"},
                                           CutCase{"QuotedAfterBareWins", "browser %f \"%u\"", "browser %f "},
                                           CutCase{"EscapedPercentIsNoCode", "browser --title=100%%u %f",
                                                   "browser --title=100%%u "},
                                           CutCase{"OtherCodesAreNoPlaceholder", "browser %i %c", "browser %i %c"}),
                         [](const auto& row) { return std::string(row.param.name); });

// An exec line, and the argument list handlerCommand must build from it, which is empty where the
// line cannot be used.
struct CommandCase {
    const char* name;
    const char* exec;
    std::vector<std::string> command;
};
void PrintTo(const CommandCase& row, std::ostream* out) { *out << row.name; }

// Blanks and quotes in the address never split it.
const std::string kAddress = "http://host/a b\"c";

class HandlerCommand : public ::testing::TestWithParam<CommandCase> {};

// The exec line is split with its quoting and %% escapes undone and %i and %c dropped; kAddress is
// put whole as the last argument, and anything after the address code is dropped.
TEST_P(HandlerCommand, AddressIsTheLastArgument) {
    EXPECT_EQ(handlerCommand(GetParam().exec, kAddress), GetParam().command);
}

// An unclosed quote, a line with no program before the code, and an empty line each give an empty
// list.
INSTANTIATE_TEST_SUITE_P(
    ExecLines, HandlerCommand,
    ::testing::Values(
        CommandCase{"Bare", "firefox-esr %u", {"firefox-esr", kAddress}},
        CommandCase{"NoCodeAppends", "browser --new-window", {"browser", "--new-window", kAddress}},
        CommandCase{
            "QuotedProgram", "\"/opt/My Browser/run\" -n \"%u\" --tail", {"/opt/My Browser/run", "-n", kAddress}},
        CommandCase{"QuoteEscapes", "\"/opt/a\\\"b\\\\c\" %f", {"/opt/a\"b\\c", kAddress}},
        CommandCase{"IconAndNameCodesDropped", "browser %i --class=x %c %u", {"browser", "--class=x", kAddress}},
        CommandCase{"PercentEscape", "browser --zoom=90%% %U", {"browser", "--zoom=90%", kAddress}},
        CommandCase{"EnvPrefix", "env MOZ_X=1 firefox %u", {"env", "MOZ_X=1", "firefox", kAddress}},
        CommandCase{"EmptyQuotedArgumentKept", "browser \"\" %u", {"browser", "", kAddress}},
        CommandCase{"UnclosedQuote", "\"/opt/browser %u", {}}, CommandCase{"NothingBeforeTheCode", "%u", {}},
        CommandCase{"Empty", "", {}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quorvel::shell
