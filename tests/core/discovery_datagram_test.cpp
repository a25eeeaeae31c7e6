// The discovery datagrams: what a copy sends, and which bytes it takes as one.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/discovery/Datagram.h"

using namespace std::string_literals;
namespace discovery = quorvel::discovery;
using discovery::Datagram;
using discovery::Kind;

namespace {

// The magic line and protocol version that open every datagram.
const std::string kHead = "QVDISC\n1\n";

// ---------------------------------------------------------------------------------- encode

TEST(DiscoveryEncode, LaysOutTheLines) {
    // The kind word, port, system name and full name follow the head, each ending in a newline.
    // Empty names still keep their lines, as in the bye.
    EXPECT_EQ(discovery::encode({Kind::Here, 7777, "pc7", "Alice Smith"}), kHead + "here\n7777\npc7\nAlice Smith\n");
    EXPECT_EQ(discovery::encode({Kind::Bye, 1, "", ""}), kHead + "bye\n1\n\n\n");
}

TEST(DiscoveryEncode, PadsAProbeSoNoAnswerOutgrowsItByMoreThanTheFactor) {
    const std::string probe = discovery::encode({Kind::Probe, 0, "", ""});
    // A probe is padded to exactly kProbeBytes whatever its fields hold.
    EXPECT_EQ(probe.size(), discovery::kProbeBytes);
    const std::string longest = discovery::encode({Kind::Here, 65535, std::string(600, 'x'), std::string(600, 'y')});
    EXPECT_LE(longest.size(), probe.size() * discovery::kAnswerFactor);
    // The 600-byte names are cut down until the largest answer is exactly kMaxBytes, which is
    // within kAnswerFactor times the probe, and the answer still decodes.
    EXPECT_EQ(longest.size(), discovery::kMaxBytes);
    EXPECT_TRUE(discovery::decode(longest).has_value());
}

TEST(DiscoveryEncode, ShortensNamesAtACharacterBoundaryToTheLimit) {
    // Each "é" is two bytes: a cut in the middle of one must not leave half of it.
    const std::string bytes = discovery::encode({Kind::Here, 7777, "pc", std::string(100, 'a') + "ééééé"}, 128);
    EXPECT_LE(bytes.size(), 128u);
    const std::optional<Datagram> decoded = discovery::decode(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->systemName, "pc");
    EXPECT_EQ(decoded->fullName.substr(0, 100), std::string(100, 'a'));
    EXPECT_EQ(decoded->fullName.size() % 2, 0u);
}

TEST(DiscoveryEncode, LeavesOutLineBreaksAndBrokenBytesInNames) {
    // The newline and carriage return are taken out of the system name, and the 0xFF byte and the
    // 0x01 control are taken out of the full name.
    const std::string bytes = discovery::encode({Kind::Here, 7777, "pc\n7\r", "Al\xFFice\x01"});
    EXPECT_EQ(bytes, kHead + "here\n7777\npc7\nAlice\n");
}

TEST(DiscoveryEncode, LeavesOutBidirectionalControlsInNames) {
    const std::string bytes = discovery::encode({Kind::Here, 7777,
                                                 "pc\xE2\x80\xAE"
                                                 "7",
                                                 "\xE2\x81\xA6"
                                                 "Ann\xE2\x81\xA9 \xD7\x90"});
    // The three-byte controls are dropped, while the space and the two-byte letter after it stay.
    EXPECT_EQ(bytes, kHead + "here\n7777\npc7\nAnn \xD7\x90\n");
}

// ---------------------------------------------------------------------------------- decode

struct DecodeCase {
    const char* name;
    std::string bytes;
    // nullopt means decode must refuse the bytes.
    std::optional<Datagram> expected;
};

// gtest prints a parameter with this operator, so a failing row shows up by its name.
std::ostream& operator<<(std::ostream& out, const DecodeCase& c) { return out << c.name; }

class DiscoveryDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(DiscoveryDecode, TakesOnlyWellFormedDatagrams) {
    const DecodeCase& c = GetParam();
    // The bytes are streamed on failure to show which input was misread.
    EXPECT_EQ(discovery::decode(c.bytes), c.expected) << c.bytes;
}

// Built by encode so that the PaddedProbe case carries the real padding.
const std::string kProbe = discovery::encode({Kind::Probe, 0, "", ""});

// The head and kind must match exactly, in case too, and anything over kMaxBytes is refused. Only
// a probe may carry trailing padding, and spaces pass while xx is refused. Only a probe may have
// port 0; otherwise the port is 1 to 65535 in plain digits. Names must be valid UTF-8 without
// controls, carriage returns or bidirectional controls, and the s suffix keeps the NUL byte inside
// the string.
INSTANTIATE_TEST_SUITE_P(
    Table, DiscoveryDecode,
    testing::Values(DecodeCase{"Here", kHead + "here\n7777\npc7\nAlice\n", Datagram{Kind::Here, 7777, "pc7", "Alice"}},
                    DecodeCase{"Bye", kHead + "bye\n8000\npc7\n\n", Datagram{Kind::Bye, 8000, "pc7", ""}},
                    DecodeCase{"PaddedProbe", kProbe, Datagram{Kind::Probe, 0, "", ""}},
                    DecodeCase{"ProbeWithPort", kHead + "probe\n7777\npc\nBob\n  ",
                               Datagram{Kind::Probe, 7777, "pc", "Bob"}},
                    DecodeCase{"Cyrillic", kHead + "here\n7777\nпк\nЖеня\n", Datagram{Kind::Here, 7777, "пк", "Женя"}},
                    DecodeCase{"Emoji", kHead + "here\n7777\npc\n\xF0\x9F\x98\x80\n",
                               Datagram{Kind::Here, 7777, "pc", "\xF0\x9F\x98\x80"}},
                    DecodeCase{"Empty", "", std::nullopt},
                    DecodeCase{"WrongMagic", "QVDISK\n1\nhere\n7777\npc\nA\n", std::nullopt},
                    DecodeCase{"MagicInOtherCase", "qvdisc\n1\nhere\n7777\npc\nA\n", std::nullopt},
                    DecodeCase{"OtherProtocol", "GET / HTTP/1.0\r\n\r\n", std::nullopt},
                    DecodeCase{"NewerVersion", "QVDISC\n2\nhere\n7777\npc\nA\n", std::nullopt},
                    DecodeCase{"VersionWithBlank", "QVDISC\n1 \nhere\n7777\npc\nA\n", std::nullopt},
                    DecodeCase{"UnknownKind", kHead + "hello\n7777\npc\nA\n", std::nullopt},
                    DecodeCase{"TruncatedInName", kHead + "here\n7777\npc\nAli", std::nullopt},
                    DecodeCase{"TruncatedAfterPort", kHead + "here\n7777\n", std::nullopt},
                    DecodeCase{"Oversized", kHead + "here\n7777\npc\n" + std::string(600, 'a') + "\n", std::nullopt},
                    DecodeCase{"PaddedAnswer", kHead + "here\n7777\npc\nA\n ", std::nullopt},
                    DecodeCase{"ProbePaddedWithOtherBytes", kHead + "probe\n0\n\n\nxx", std::nullopt},
                    DecodeCase{"PortZeroInAnswer", kHead + "here\n0\npc\nA\n", std::nullopt},
                    DecodeCase{"PortTooLarge", kHead + "here\n65536\npc\nA\n", std::nullopt},
                    DecodeCase{"PortNegative", kHead + "here\n-1\npc\nA\n", std::nullopt},
                    DecodeCase{"PortLeadingZero", kHead + "here\n07777\npc\nA\n", std::nullopt},
                    DecodeCase{"PortWithSign", kHead + "here\n+7777\npc\nA\n", std::nullopt},
                    DecodeCase{"InvalidUtf8", kHead + "here\n7777\npc\nA\xFF\n", std::nullopt},
                    DecodeCase{"OverlongSlash", kHead + "here\n7777\npc\n\xC0\xAF\n", std::nullopt},
                    DecodeCase{"Surrogate", kHead + "here\n7777\npc\n\xED\xA0\x80\n", std::nullopt},
                    DecodeCase{"BeyondUnicode", kHead + "here\n7777\npc\n\xF4\x90\x80\x80\n", std::nullopt},
                    DecodeCase{"CutSequence", kHead + "here\n7777\npc\n\xE2\x82\n", std::nullopt},
                    DecodeCase{"ControlCharacter", kHead + "here\n7777\npc\x1B[2J\nA\n", std::nullopt},
                    DecodeCase{"CarriageReturn", kHead + "here\n7777\npc\r\nA\n", std::nullopt},
                    DecodeCase{"C1Control", kHead + "here\n7777\npc\nA\xC2\x85\n", std::nullopt},
                    DecodeCase{"RightToLeftOverride",
                               kHead + "here\n7777\npc\xE2\x80\xAE"
                                       "7\nA\n",
                               std::nullopt},
                    DecodeCase{"FirstStrongIsolate", kHead + "here\n7777\npc\nA\xE2\x81\xA8\n", std::nullopt},
                    DecodeCase{"NulByte", kHead + "here\n7777\np\0c\nA\n"s, std::nullopt}),
    [](const testing::TestParamInfo<DecodeCase>& row) { return std::string(row.param.name); });

// encode and decode round-trip probes with and without a port, non-ASCII names, and both port
// bounds, 1 and 65535.
TEST(DiscoveryDecode, ReadsBackWhatWasEncoded) {
    for (const Datagram& datagram :
         {Datagram{Kind::Probe, 0, "", ""}, Datagram{Kind::Probe, 7777, "pc", "Bob"},
          Datagram{Kind::Here, 1, "host-1", "Zoë Ångström"}, Datagram{Kind::Bye, 65535, "h", "日本語"}})
        EXPECT_EQ(discovery::decode(discovery::encode(datagram)), datagram);
}

}  // namespace
