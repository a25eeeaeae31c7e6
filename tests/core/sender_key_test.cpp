// The sender key built from a received sender name: what the user sees and replies to.
// Whatever the name holds, a reply goes to the peer that sent the message and nowhere else.
#include <string>

#include <gtest/gtest.h>

#include "core/messages/StoredMessage.h"
#include "core/net/AddressList.h"

namespace {

struct KeyCase {
    const char* name;
    std::string senderName;
    std::string key;
};
void PrintTo(const KeyCase& row, std::ostream* out) { *out << row.name; }

class SenderKey : public testing::TestWithParam<KeyCase> {};

TEST_P(SenderKey, NamesOnlyThePeerAsTheReplyDestination) {
    const std::string key = quorvel::senderKey(GetParam().senderName, "127.0.0.1");
    EXPECT_EQ(key, GetParam().key);
    const auto addresses = quorvel::splitAddressList(key);
    ASSERT_EQ(addresses.size(), 1u) << key;
    EXPECT_EQ(quorvel::hostPartOf(addresses[0]), "127.0.0.1");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SenderKey,
    testing::Values(KeyCase{"Plain", "Bob", "Bob/127.0.0.1"}, KeyCase{"Empty", "", "/127.0.0.1"},
                    KeyCase{"SemicolonsAddHosts", "Bob;127.0.0.3:17001;Bob", "Bob 127.0.0.3:17001 Bob/127.0.0.1"},
                    KeyCase{"SlashNamesAnotherHost", "Bob/127.0.0.3", "Bob/127.0.0.3/127.0.0.1"},
                    KeyCase{"LineBreaksAndTab", "Bob\r\nEve\t", "Bob  Eve /127.0.0.1"},
                    KeyCase{"DeleteCharacter", std::string("A\x7f", 2) + "B", "A B/127.0.0.1"},
                    KeyCase{"RightToLeftOverride", "Bob\xe2\x80\xaegnp.exe", "Bob gnp.exe/127.0.0.1"},
                    KeyCase{"IsolatesAroundAHost",
                            "\xe2\x81\xa7"
                            "127.0.0.3\xe2\x81\xa9",
                            " 127.0.0.3 /127.0.0.1"},
                    KeyCase{"NextLineC1",
                            "A\xc2\x85"
                            "B",
                            "A B/127.0.0.1"},
                    KeyCase{"LocaleBytesKept", "J\xc3\xb6rg", "J\xc3\xb6rg/127.0.0.1"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace

namespace {

// Filing a sender into the address book: the name before the first "/", the host after the last.
TEST(SplitSenderKey, UserBeforeFirstSlashHostAfterLast) {
    struct Case {
        const char* sender;
        const char* user;
        const char* host;
    };
    for (const Case& c : {Case{"Bob/pc7", "Bob", "pc7"}, Case{"Bob/127.0.0.3/127.0.0.1", "Bob", "127.0.0.1"},
                          Case{"/10.0.0.5", "", "10.0.0.5"}, Case{"pc7", "", "pc7"}, Case{"Bob/", "Bob", ""}}) {
        const quorvel::SenderParts parts = quorvel::splitSenderKey(c.sender);
        EXPECT_EQ(parts.user, c.user) << c.sender;
        EXPECT_EQ(parts.host, c.host) << c.sender;
    }
}

}  // namespace
