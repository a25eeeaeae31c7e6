// What a desktop notification says of messages that arrive while the window is out of
// sight: the sender and the first line the user wrote, cut to 200 characters, and for a
// burst one notification that counts them.
#include <gtest/gtest.h>

#include "core/messages/ArrivalNotices.h"

namespace quorvel {
namespace {

constexpr const char* kDate = "Tuesday, 14 November 2023, 22:13:20\r\n";

StoredMessage held(const std::string& text, const std::string& sender = "BOB/127.0.0.2") {
    return {kDate + text, sender, {}};
}

struct LineCase {
    const char* name;
    const char* text;  // after the date line
    const char* line;
};
void PrintTo(const LineCase& row, std::ostream* out) { *out << row.name; }

class NoticeFirstLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(NoticeFirstLineTest, Line) { EXPECT_EQ(noticeFirstLine(held(GetParam().text).text), GetParam().line); }

INSTANTIATE_TEST_SUITE_P(
    Cases, NoticeFirstLineTest,
    ::testing::Values(
        LineCase{"Plain", "Lunch at noon?\r\nBring the slides.", "Lunch at noon?"},
        LineCase{"HeadingSkipped", "Message from Bob Smith to Alice/pc12.\r\n\r\nLunch?\r\nLater", "Lunch?"},
        LineCase{"HeadingWithoutText", "Message from Bob Smith to Alice/pc12.\r\n\r\n",
                 "Message from Bob Smith to Alice/pc12."},
        LineCase{"HeadingLikeLineKeptWithoutEmptyLine", "Message from the boss.\r\nCome now", "Message from the boss."},
        LineCase{"LeadingEmptyLinesAndBlanks", "\r\n  \r\n\t Hello there  \r\nmore", "Hello there"},
        LineCase{"BareLineFeeds", "one\ntwo", "one"}, LineCase{"Empty", "", ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(LimitCharsTest, CountsCharactersAndNeverSplitsOne) {
    EXPECT_EQ(limitChars("short", 200), "short");
    const std::string exact(200, 'x');
    EXPECT_EQ(limitChars(exact, 200), exact);
    EXPECT_EQ(limitChars(exact + "y", 200), std::string(199, 'x') + "\xE2\x80\xA6");
    // 200 two-byte characters are 400 bytes and still fit.
    std::string cyrillic;
    for (int i = 0; i < 200; ++i)
        cyrillic += "\xD0\x96";
    EXPECT_EQ(limitChars(cyrillic, 200), cyrillic);
    const std::string cut = limitChars(cyrillic + "\xD0\x96", 200);
    EXPECT_EQ(cut, cyrillic.substr(0, 398) + "\xE2\x80\xA6");
}

TEST(ArrivalNoticesTest, OneArrivalNamesSenderAndFirstLine) {
    ArrivalNotices notices;
    const ArrivalNotice notice = notices.arrived(held("Lunch at noon?\r\nBring the slides."), 3, 1);
    EXPECT_EQ(notice.summary, "BOB/127.0.0.2");
    EXPECT_EQ(notice.body, "Lunch at noon?");
    EXPECT_EQ(notice.slot, 3);
    EXPECT_EQ(notice.count, 1);
}

TEST(ArrivalNoticesTest, LongFirstLineIsCut) {
    ArrivalNotices notices;
    const std::string body = notices.arrived(held(std::string(500, 'a') + "\r\nnext"), 1, 1).body;
    EXPECT_EQ(body, std::string(199, 'a') + "\xE2\x80\xA6");
}

// A burst counts every message since the user last looked, whether they come one at a time
// or several in one batch, and opens on the first of them; after a reset it starts again.
TEST(ArrivalNoticesTest, BurstCountsUntilReset) {
    ArrivalNotices notices;
    notices.arrived(held("first"), 4, 1);
    ArrivalNotice notice = notices.arrived(held("second", "ANN/127.0.0.3"), 5, 1);
    EXPECT_EQ(notice.summary, "2 new messages");
    EXPECT_EQ(notice.body, "ANN/127.0.0.3: second");
    EXPECT_EQ(notice.slot, 4);
    notice = notices.arrived(held("fifth"), 8, 3);
    EXPECT_EQ(notice.summary, "5 new messages");
    EXPECT_EQ(notice.count, 5);
    EXPECT_EQ(notice.slot, 4);

    notices.reset();
    EXPECT_EQ(notices.burstCount(), 0);
    notice = notices.arrived(held("again"), 9, 1);
    EXPECT_EQ(notice.summary, "BOB/127.0.0.2");
    EXPECT_EQ(notice.slot, 9);
}

TEST(ArrivalNoticesTest, BatchAsFirstArrivalIsABurst) {
    ArrivalNotices notices;
    const ArrivalNotice notice = notices.arrived(held(""), 6, 3);
    EXPECT_EQ(notice.summary, "3 new messages");
    EXPECT_EQ(notice.body, "BOB/127.0.0.2");
    EXPECT_EQ(notice.slot, 4);
}

}  // namespace
}  // namespace quorvel
