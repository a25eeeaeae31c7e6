// Which addresses a resend goes to: from a send's report to the list of addresses that did
// not confirm, each once, and back through the coordinator's walk of an address list.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/net/AddressList.h"
#include "core/net/ResendList.h"

using quorvel::SendReport;

namespace {

using Addresses = std::vector<std::string>;

struct ResendCase {
    const char* name;
    Addresses unconfirmed;  // as the report lists them
    Addresses resend;
};

std::ostream& operator<<(std::ostream& out, const ResendCase& c) { return out << c.name; }

class ResendListTest : public testing::TestWithParam<ResendCase> {};

TEST_P(ResendListTest, TakesEachUnconfirmedAddressOnce) {
    const ResendCase& c = GetParam();
    const SendReport report{c.unconfirmed.empty() ? SendReport::Kind::AllConfirmed : SendReport::Kind::NotConfirmed, 7,
                            c.unconfirmed, false};
    const Addresses resend = quorvel::addressesToResend(report);
    EXPECT_EQ(resend, c.resend);
    // The coordinator walks the resend's address list into exactly these addresses; with
    // none, there is no list to walk.
    const std::string list = quorvel::resendAddressList(resend);
    if (c.resend.empty())
        EXPECT_EQ(list, "");
    else
        EXPECT_EQ(quorvel::splitAddressList(list), c.resend);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ResendListTest,
    testing::Values(
        ResendCase{"all_confirmed", {}, {}}, ResendCase{"one", {"pc12"}, {"pc12"}},
        ResendCase{"order_kept", {"10.0.0.5:7000", "Bob/pc12", "pc3"}, {"10.0.0.5:7000", "Bob/pc12", "pc3"}},
        ResendCase{"named_twice", {"pc12", "pc12", "pc3"}, {"pc12", "pc3"}},
        ResendCase{"twice_apart", {"a", "b", "a", "b"}, {"a", "b"}},
        ResendCase{"same_host_other_name", {"Ann/pc12", "Bob/pc12"}, {"Ann/pc12", "Bob/pc12"}},
        ResendCase{"blanks_only", {" ", "\t", "pc12"}, {"pc12"}}, ResendCase{"empty_entry", {"", "pc12"}, {"pc12"}},
        ResendCase{"nothing_but_blanks", {"  ", ""}, {}},
        ResendCase{"leading_blanks", {"pc1", "  pc12"}, {"pc1", "pc12"}},
        ResendCase{"leading_blanks_twice", {" pc12", "pc12"}, {"pc12"}},
        ResendCase{"trailing_blanks_kept", {"pc12 ", "pc3"}, {"pc12 ", "pc3"}},
        ResendCase{
            "no_host_kept", {"Bob/", "pc12:0", "no.such.host.invalid"}, {"Bob/", "pc12:0", "no.such.host.invalid"}}),
    [](const testing::TestParamInfo<ResendCase>& row) { return std::string(row.param.name); });

}  // namespace
