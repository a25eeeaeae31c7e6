// An automatic reply is an ordinary record from this user whose body opens with
// "Autoanswer from " and the full name; the receiver's quoting drops that opening.
#include <gtest/gtest.h>

#include "core/messages/AutoReply.h"
#include "core/messages/QuoteMessage.h"
#include "core/net/WireFormat.h"

namespace quorvel {
namespace {

TEST(AutoReply, RecordCarriesTheOpeningTheUserAndTheAnswer) {
    const SenderDetails ann{"Ann", "ann-pc", "", "ann@example.org"};
    const std::string record = autoReplyRecord(ann, "Back at 3\r\n");
    EXPECT_EQ(record, "Ann/$0Autoanswer from Ann.\r\n\r\nBack at 3\r\n/$1ann-pc/$2Test QuorvelMessenger "
                      "now!/$30/$4ann@example.org/$7");
    const wire::Decoded decoded = wire::decode(record);
    ASSERT_TRUE(decoded.standard);
    EXPECT_EQ(decoded.senderName, "ann-pc");
    // The receiver quotes the answer alone.
    EXPECT_EQ(QuoteMessage("date\r\n" + decoded.body), ">Back at 3\r\n>\r\n>\r\n");
}

TEST(AutoReply, EmptyAnswerStillNamesTheSender) { EXPECT_EQ(autoReplyBody("", ""), "Autoanswer from .\r\n\r\n"); }

}  // namespace
}  // namespace quorvel
