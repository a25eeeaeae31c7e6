// This machine's addresses as the General page shows them.
#include <arpa/inet.h>

#include <gtest/gtest.h>

#include "core/platform/LocalAddress.h"

namespace quorvel {
namespace {

struct DottedCase {
    const char* name;
    const char* text;
};
void PrintTo(const DottedCase& row, std::ostream* out) { *out << row.name; }

class DottedAddressTest : public testing::TestWithParam<DottedCase> {};

TEST_P(DottedAddressTest, ShowsTheFourBytesInNetworkOrder) {
    in_addr address{};
    // ASSERT rather than EXPECT stops the row here when the text does not parse, so dottedAddress
    // never sees a value that was not filled in.
    ASSERT_EQ(::inet_pton(AF_INET, GetParam().text, &address), 1);
    EXPECT_EQ(dottedAddress(address.s_addr), GetParam().text);
}

// The name generator turns each row's name into the test suffix, and PrintTo above prints that
// same name for a failing row.
INSTANTIATE_TEST_SUITE_P(Cases, DottedAddressTest,
                         testing::Values(DottedCase{"Any", "0.0.0.0"}, DottedCase{"Loopback", "127.0.0.1"},
                                         DottedCase{"Private", "10.0.0.5"}, DottedCase{"HighLastByte", "192.168.1.254"},
                                         DottedCase{"AllOnes", "255.255.255.255"},
                                         DottedCase{"DistinctBytes", "1.2.3.4"},
                                         DottedCase{"ZeroDigits", "100.200.10.109"}),
                         [](const auto& row) { return std::string(row.param.name); });

InterfaceAddress v4(const char* name, const char* address, bool up = true) {
    return {name, false, address, up, std::string(name) == "lo"};
}
InterfaceAddress v6(const char* name, const char* address, bool up = true) {
    return {name, true, address, up, std::string(name) == "lo"};
}

struct ShownCase {
    const char* name;
    std::vector<InterfaceAddress> interfaces;
    std::vector<std::string> shown;
};
void PrintTo(const ShownCase& row, std::ostream* out) { *out << row.name; }

class ShownAddressesTest : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownAddressesTest, UpInterfacesBeyondLoopbackIpv4First) {
    EXPECT_EQ(shownAddresses(GetParam().interfaces), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownAddressesTest,
    testing::Values(
        ShownCase{"ordinaryMachine",
                  {v4("lo", "127.0.0.1"), v4("eth0", "192.168.1.20"), v6("lo", "::1"), v6("eth0", "fe80::1")},
                  {"192.168.1.20"}},
        ShownCase{"twoNetworksIpv4First",
                  {v6("eth0", "2001:db8::5"), v4("eth0", "192.168.1.20"), v4("wlan0", "10.0.0.7")},
                  {"192.168.1.20", "10.0.0.7", "2001:db8::5"}},
        ShownCase{"interfaceDownLeftOut", {v4("eth0", "192.168.1.20", false), v4("wlan0", "10.0.0.7")}, {"10.0.0.7"}},
        ShownCase{
            "loopbackAddressOnAnotherInterface", {v4("dummy0", "127.0.1.1"), v4("eth0", "10.1.1.1")}, {"10.1.1.1"}},
        ShownCase{"onlyLoopback", {v4("lo", "127.0.0.1"), v6("lo", "::1")}, {"127.0.0.1", "::1"}},
        ShownCase{"onlyLinkLocalBesideLoopback", {v4("lo", "127.0.0.1"), v6("eth0", "fe80::1")}, {"127.0.0.1"}},
        ShownCase{"sameAddressTwice", {v4("eth0", "10.0.0.7"), v4("eth0:1", "10.0.0.7")}, {"10.0.0.7"}},
        ShownCase{"nothing", {}, {}}),
    [](const auto& row) { return std::string(row.param.name); });

// This machine always has at least its loopback interface up.
TEST(LocalAddressesTest, ThisMachineShowsSomething) {
    EXPECT_FALSE(localAddresses().empty());
    EXPECT_EQ(localAddresses().find("127.0.1.1"), std::string::npos);
}

}  // namespace
}  // namespace quorvel
