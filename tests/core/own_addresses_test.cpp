// Which peer addresses may be this machine's, so that only those cost the listener the
// connection's local address when it tells a message from another machine.
#include <string>

#include <gtest/gtest.h>

#include "core/platform/LocalAddress.h"
#include "core/platform/OwnAddresses.h"

namespace quorvel {
namespace {

struct OwnCase {
    const char* label;
    std::string address;
    bool mayBeOwn;
};
void PrintTo(const OwnCase& row, std::ostream* out) { *out << row.label; }

class OwnAddressesTest : public testing::TestWithParam<OwnCase> {};

TEST_P(OwnAddressesTest, DecidesByLoopbackRangeAndInterfaces) {
    OwnAddresses own;
    EXPECT_EQ(own.mayBeOwn(GetParam().address), GetParam().mayBeOwn);
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnAddressesTest,
                         testing::Values(OwnCase{"LoopbackItself", "127.0.0.1", true},
                                         OwnCase{"OtherLoopback", "127.0.0.2", true},
                                         OwnCase{"TopOfLoopbackRange", "127.255.255.254", true},
                                         // Addresses kept for documentation, never given to a machine.
                                         OwnCase{"DocumentationNet", "192.0.2.7", false},
                                         OwnCase{"OtherDocumentationNet", "203.0.113.9", false},
                                         OwnCase{"NoAddressAtAll", "pc12", true}, OwnCase{"Empty", "", true}),
                         [](const auto& row) { return std::string(row.param.label); });

// Every IPv4 address of an interface is this machine's, also one read after the first look.
TEST(OwnAddresses, InterfaceAddressesAreOwn) {
    OwnAddresses own;
    const auto start = OwnAddresses::Clock::now();
    EXPECT_FALSE(own.mayBeOwn("192.0.2.7", start));
    for (const InterfaceAddress& entry : interfaceAddresses()) {
        if (!entry.ipv6) {
            EXPECT_TRUE(own.mayBeOwn(entry.address, start + OwnAddresses::kRefresh)) << entry.address;
        }
    }
}

}  // namespace
}  // namespace quorvel
