// The program's profile values read the same for every reader: a missing value, or one
// outside its valid range (a hand-edited one, say), reads as the value's fallback.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/platform/ProfileStore.h"
#include "core/settings/ProfileValues.h"
#include "support/TemporaryProfile.h"

namespace quorvel {
namespace {

// One row of the table: the setting, what the test writes first (nothing when the row checks a
// missing value), and what reading must return. For example, TcpPort with 65536 stored must read
// 7777.
struct ValueCase {
    const char* name;
    IntSetting setting;
    std::optional<int> stored;  // nothing: the value is missing
    int read;
};

// Prints only the row's name, so a failure names the row rather than dumping the struct.
std::ostream& operator<<(std::ostream& out, const ValueCase& c) { return out << c.name; }

class ProfileValueTest : public testing::TestWithParam<ValueCase> {
protected:
    // Google Test builds a new fixture for each row, so every row starts from its own profile and
    // sees no write from an earlier row.
    test::TemporaryProfile m_temp{"profile-values"};
};

// The write must succeed even for an out-of-range value such as a port of 0. The store keeps
// whatever it is given, and the range is applied only when the value is read back.
TEST_P(ProfileValueTest, ReadsTheStoredValueOnlyWithinItsRange) {
    Profile profile(*m_temp.store);
    if (GetParam().stored) {
        ASSERT_TRUE(GetParam().setting.write(profile, *GetParam().stored));
    }
    EXPECT_EQ(GetParam().setting.read(profile), GetParam().read);
}

using namespace settings;
using initialization::IdentityFilled;
using initialization::Popup;

// Each range is tested at both edges: ports 1 and 65535 read as stored, while 0 and 65536 read as
// 7777; a delay of 600000 is kept, but 600001 reads as 3000. A check box storing 2 reads 0 for
// StoreAndLoad and 1 for SaveDead.
INSTANTIATE_TEST_SUITE_P(
    Values, ProfileValueTest,
    testing::Values(
        ValueCase{"PortMissing", TcpPort, std::nullopt, 7777}, ValueCase{"PortZero", TcpPort, 0, 7777},
        ValueCase{"PortLowest", TcpPort, 1, 1}, ValueCase{"PortHighest", TcpPort, 65535, 65535},
        ValueCase{"PortAbove16Bits", TcpPort, 65536, 7777}, ValueCase{"DelayMissing", Delay, std::nullopt, 3000},
        ValueCase{"DelayZero", Delay, 0, 3000}, ValueCase{"DelayOneMillisecond", Delay, 1, 1},
        ValueCase{"DelayTenMinutes", Delay, 600000, 600000}, ValueCase{"DelayAboveTenMinutes", Delay, 600001, 3000},
        ValueCase{"CloseAskMissing", CloseAsk, std::nullopt, 0}, ValueCase{"CloseAskCloses", CloseAsk, 2, 2},
        ValueCase{"CloseAskAboveItsChoices", CloseAsk, 3, 0}, ValueCase{"CloseAskNegative", CloseAsk, -1, 0},
        ValueCase{"MailPeriodMissing", MailCheckingTime, std::nullopt, 1},
        ValueCase{"MailPeriodZero", MailCheckingTime, 0, 1},
        ValueCase{"MailPeriodTwoHours", MailCheckingTime, 120, 120},
        ValueCase{"MailPeriodAboveTwoHours", MailCheckingTime, 121, 1}, ValueCase{"CheckBoxOn", DisplaySendOK, 1, 1},
        ValueCase{"CheckBoxOffByDefault", OnlyKnowUsers, std::nullopt, 0},
        ValueCase{"CheckBoxOffByDefaultReadsTwoAsOff", StoreAndLoad, 2, 0},
        ValueCase{"CheckBoxOnByDefault", DontDuplicate, std::nullopt, 1},
        ValueCase{"CheckBoxOnByDefaultTurnedOff", EnableSound, 0, 0},
        ValueCase{"CheckBoxOnByDefaultReadsTwoAsOn", SaveDead, 2, 1},
        ValueCase{"CheckBoxNegative", DontAutoLast, -1, 0}, ValueCase{"MailCheckingTwo", EnableMailChecking, 2, 0},
        ValueCase{"LastOneDeletedTwo", MinOnDelLast, 2, 0}, ValueCase{"PopupTwo", Popup, 2, 0},
        ValueCase{"IdentityFilledTwo", IdentityFilled, 2, 0},
        ValueCase{"SortColumnHost", addressbook::SortColumn, 1, 1},
        ValueCase{"SortColumnBeyondTheList", addressbook::SortColumn, 2, 0},
        ValueCase{"SortDescending", addressbook::SortAscending, 0, 0},
        ValueCase{"SortOrderSeven", addressbook::SortAscending, 7, 1}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quorvel
