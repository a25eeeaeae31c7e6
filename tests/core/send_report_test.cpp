// What the user is told of a send's closing report, for the frame's box or list dialog and
// for the command-line sender alike.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/net/SendReportTexts.h"

using quorvel::SendReport;
using quorvel::SendReportTexts;

namespace {

// Names the unconfirmed hosts pc10, pc11 and so on; hosts(2) is {"pc10", "pc11"}, and hosts(0) is
// empty, as an all-confirmed report's list is.
std::vector<std::string> hosts(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("pc" + std::to_string(i + 10));
    return names;
}

// The names of hosts(count) joined by CR LF.
std::string list(int count) {
    std::string joined;
    for (int i = 0; i < count; ++i)
        joined += (i == 0 ? "pc" : "\r\npc") + std::to_string(i + 10);
    return joined;
}

// Ends in CR LF, so a box text is this intro followed directly by the list.
const std::string kIntro = "The following addresse(s) possibly invalid\r\nor host(s) not respond:\r\n";
const std::string kNote =
    "Incompatible type of remote receive program!\r\nRemote user accepted your message, but may be with some errors!";
const std::string kNotSent = "Message has NOT been send to some host!";

// One expected outcome: the count of unconfirmed hosts and the incompatible flag build the report,
// and the remaining fields are the texts describeSendReport must give.
struct TextsCase {
    const char* name;
    int unconfirmed;  // 0: every address confirmed
    bool incompatible;
    std::string status, caption, boxText, list, note;
    bool useListDialog;
};

std::ostream& operator<<(std::ostream& out, const TextsCase& c) { return out << c.name; }

class SendReportTextsTest : public testing::TestWithParam<TextsCase> {};

TEST_P(SendReportTextsTest, TellTheOutcome) {
    const TextsCase& c = GetParam();
    // The count picks the kind as well as the list, so no row describes a NotConfirmed report with
    // no hosts.
    const SendReport report{c.unconfirmed == 0 ? SendReport::Kind::AllConfirmed : SendReport::Kind::NotConfirmed, 4,
                            hosts(c.unconfirmed), c.incompatible};
    const SendReportTexts texts = quorvel::describeSendReport(report);
    EXPECT_EQ(texts.status, c.status);
    EXPECT_EQ(texts.caption, c.caption);
    EXPECT_EQ(texts.boxText, c.boxText);
    EXPECT_EQ(texts.list, c.list);
    EXPECT_EQ(texts.incompatibleNote, c.note);
    EXPECT_EQ(texts.useListDialog, c.useListDialog);
}

// Ten unconfirmed hosts still go in a message box, and eleven switch to the list dialog. With an
// incompatible peer, the note follows the list after an empty line in the box text and is also
// given on its own, in the dialog case too.
INSTANTIATE_TEST_SUITE_P(
    Reports, SendReportTextsTest,
    testing::Values(TextsCase{"AllConfirmed", 0, false, "Message has been send succesfully!", "Send OK!",
                              "Message has been send succesfully!", "", "", false},
                    TextsCase{"OneHost", 1, false, kNotSent, "1 host(s) not found!", kIntro + "pc10", "pc10", "",
                              false},
                    TextsCase{"TenHostsStillABox", 10, false, kNotSent, "10 host(s) not found!", kIntro + list(10),
                              list(10), "", false},
                    TextsCase{"ElevenHostsTheListDialog", 11, false, kNotSent, "11 host(s) not found!",
                              kIntro + list(11), list(11), "", true},
                    TextsCase{"WrongAnswerBelowTheList", 2, true, kNotSent, "2 host(s) not found!",
                              kIntro + "pc10\r\npc11\r\n\r\n" + kNote, "pc10\r\npc11", kNote, false},
                    TextsCase{"WrongAnswerInTheListDialog", 11, true, kNotSent, "11 host(s) not found!",
                              kIntro + list(11) + "\r\n\r\n" + kNote, list(11), kNote, true}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
