// Replies go to the port a copy announced: which addresses of a send get it.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "core/discovery/AnnouncedPorts.h"

namespace discovery = quorvel::discovery;

namespace {

// One row: the name of the generated test, the semicolon-terminated list given to
// withAnnouncedPorts, and the list it must return.
struct PortsCase {
    const char* name;
    std::string addresses;
    std::string expected;
};

// Lets gtest print a row by its name in failure output.
std::ostream& operator<<(std::ostream& out, const PortsCase& c) { return out << c.name; }

class AnnouncedPorts : public testing::TestWithParam<PortsCase> {};

TEST_P(AnnouncedPorts, AddsTheAnnouncedPortWhereNoneIsGiven) {
    const std::map<std::string, int> known{{"10.0.0.5", 7000}, {"10.0.0.6", 7777}};
    // The two known hosts map to their ports. Any other address yields nullopt, and that entry
    // must then stay as it was.
    const discovery::PortLookup portOf = [&known](const std::string& address) -> std::optional<int> {
        const auto found = known.find(address);
        return found == known.end() ? std::nullopt : std::optional<int>(found->second);
    };
    EXPECT_EQ(discovery::withAnnouncedPorts(GetParam().addresses, portOf), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnnouncedPorts,
    testing::Values(PortsCase{"ReplyToSenderKey", "bobpc/10.0.0.5;", "bobpc/10.0.0.5:7000;"},
                    PortsCase{"BareAddress", "10.0.0.5;", "10.0.0.5:7000;"},
                    PortsCase{"OwnPortKept", "10.0.0.5:8000;", "10.0.0.5:8000;"},
                    PortsCase{"EmptyPortTakesAnnounced", "10.0.0.5:;", "10.0.0.5:7000;"},
                    PortsCase{"UnknownHostUnchanged", "pc12;Ann/10.0.0.9;", "pc12;Ann/10.0.0.9;"},
                    PortsCase{"SameAsDefaultStillNamed", "10.0.0.6;", "10.0.0.6:7777;"},
                    PortsCase{"SeveralMixed", "Ann/10.0.0.9;bobpc/10.0.0.5;", "Ann/10.0.0.9;bobpc/10.0.0.5:7000;"},
                    PortsCase{"SlashInNameOnlyHostCounts", "a/10.0.0.5/10.0.0.9;", "a/10.0.0.5/10.0.0.9;"}),
    [](const testing::TestParamInfo<PortsCase>& row) { return std::string(row.param.name); });

TEST(AnnouncedPorts, WithoutDiscoveryTheListStaysAsItIs) {
    // With an empty PortLookup the list comes back unchanged.
    EXPECT_EQ(discovery::withAnnouncedPorts("bobpc/10.0.0.5;", {}), "bobpc/10.0.0.5;");
}

}  // namespace
