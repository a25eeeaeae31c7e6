// This machine's address as the General page shows it.
#include "core/platform/LocalAddress.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace quorvel {
namespace {

struct DottedCase {
    const char* text;
};

class DottedAddressTest : public testing::TestWithParam<DottedCase> {};

TEST_P(DottedAddressTest, ShowsTheFourBytesInNetworkOrder) {
    in_addr address{};
    ASSERT_EQ(::inet_pton(AF_INET, GetParam().text, &address), 1);
    EXPECT_EQ(dottedAddress(address.s_addr), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, DottedAddressTest,
                         testing::Values(DottedCase{"0.0.0.0"}, DottedCase{"127.0.0.1"}, DottedCase{"10.0.0.5"},
                                         DottedCase{"192.168.1.254"}, DottedCase{"255.255.255.255"},
                                         DottedCase{"1.2.3.4"}));

}  // namespace
}  // namespace quorvel
