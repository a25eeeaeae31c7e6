// The full name the program takes for the account: the rules for the password database's
// comment field, an account without one, and no entry at all.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/settings/UserIdentity.h"

using quorvel::AccountEntry;
using quorvel::fullNameOf;

namespace {

// A row: the optional password-database entry, the user name from the environment, and the full
// name expected.
struct NameCase {
    const char* name;
    // nullopt stands for an account that has no entry at all.
    std::optional<AccountEntry> entry;
    std::string environmentUser;
    std::string expected;
};

// Prints a row by its name when a test fails.
std::ostream& operator<<(std::ostream& out, const NameCase& c) { return out << c.name; }

class FullNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(FullNameTest, FollowsTheAccountEntry) {
    EXPECT_EQ(fullNameOf(GetParam().entry, GetParam().environmentUser), GetParam().expected);
}

// The rows fix a fallback order. First comes the comment field up to its first comma, with its
// blanks kept. If that part is empty or only blanks, the login name is used. If that is empty or
// there is no entry, the environment user is used, and if that is empty too, the result is
// Anonymous. For example, " Ann ,Room 12" gives " Ann ", but "   ,Room 12" falls through to "ann".
INSTANTIATE_TEST_SUITE_P(
    Entries, FullNameTest,
    testing::Values(NameCase{"PlainFullName", AccountEntry{"Ann Example", "ann"}, "user", "Ann Example"},
                    NameCase{"FieldsAfterTheFirstCommaAreLeftOut",
                             AccountEntry{"Ann Example,Room 12,555-1234,,", "ann"}, "user", "Ann Example"},
                    NameCase{"BlanksAroundTheNameStay", AccountEntry{" Ann ,Room 12", "ann"}, "user", " Ann "},
                    NameCase{"EmptyFieldGivesTheLoginName", AccountEntry{"", "ann"}, "user", "ann"},
                    NameCase{"CommasOnlyGiveTheLoginName", AccountEntry{",,,", "ann"}, "user", "ann"},
                    NameCase{"BlankNameBeforeACommaGivesTheLoginName", AccountEntry{"   ,Room 12", "ann"}, "user",
                             "ann"},
                    NameCase{"NoLoginNameEitherGivesTheEnvironmentUser", AccountEntry{"", ""}, "user", "user"},
                    NameCase{"NoEntryGivesTheEnvironmentUser", std::nullopt, "user", "user"},
                    NameCase{"NothingAtAllGivesAnonymous", std::nullopt, "", "Anonymous"},
                    NameCase{"EmptyEntryAndNoUserGiveAnonymous", AccountEntry{" ", ""}, "", "Anonymous"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
