// The body of an ordinary message as the Send command builds it.
#include <gtest/gtest.h>

#include "core/messages/MessageBody.h"

using namespace quorvel;

namespace {

// One row: a name for gtest to show, the full name, destination, text and signature passed to
// buildMessageBody in that order, and the body it must return.
struct BodyCase {
    const char* name;
    const char* fullName;
    const char* destination;
    const char* text;
    const char* signature;
    const char* body;
};
void PrintTo(const BodyCase& row, std::ostream* out) { *out << row.name; }

class MessageBodyTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(MessageBodyTest, Builds) {
    const BodyCase& c = GetParam();
    EXPECT_EQ(buildMessageBody(c.fullName, c.destination, c.text, c.signature), c.body);
}

// The rows trace the layout "Message from <name> to <destination>.", an empty line, then the text;
// a non-empty signature follows after CR LF. Only leading white space leaves the destination, so "
// Bob/pc2 " keeps its trailing space before the full stop.
INSTANTIATE_TEST_SUITE_P(
    Bodies, MessageBodyTest,
    ::testing::Values(BodyCase{"NoSignature", "Ann", "Bob/pc2", "Hi", "", "Message from Ann to Bob/pc2.\r\n\r\nHi"},
                      BodyCase{"Signature", "Ann", "Bob/pc2", "Hi", "-- Ann",
                               "Message from Ann to Bob/pc2.\r\n\r\nHi\r\n-- Ann"},
                      BodyCase{"LeadingWhiteSpaceOfDestinationRemoved", "Ann", " \t\r\nBob/pc2 ", "Hi", "",
                               "Message from Ann to Bob/pc2 .\r\n\r\nHi"},
                      BodyCase{"EmptyNameAndText", "", "pc1;pc2", "", "", "Message from  to pc1;pc2.\r\n\r\n"},
                      BodyCase{"TextKeepsItsLineBreaks", "Ann", "< All Users >", "a\r\nb\r\n", "s",
                               "Message from Ann to < All Users >.\r\n\r\na\r\nb\r\n\r\ns"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
