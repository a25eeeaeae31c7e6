// How the history window names an entry, states a send's result and shows its text.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/history/HistoryTexts.h"

namespace quorvel {
namespace {

// Builds a sent entry whose peer key and name are both "Sales"; the argument lists the peers that
// did not confirm it.
HistoryEntry sent(std::vector<std::string> unconfirmed) {
    return {1, HistoryDirection::Sent, "Sales", "Sales", "text", std::move(unconfirmed)};
}

// The peer line is "From " or "To " followed by the peer key. The result line stays empty for a
// received entry and for a send every peer confirmed. Otherwise it lists the unconfirmed peers
// after "Not confirmed by ", joined with ", ".
TEST(HistoryTextsTest, PeerAndResultTellDirectionAndWhoDidNotConfirm) {
    const HistoryEntry received{1, HistoryDirection::Received, "alice/10.0.0.5", "alice", "hi", {}};
    EXPECT_EQ(historyPeerText(received), "From alice/10.0.0.5");
    EXPECT_EQ(historyResultText(received), "");
    EXPECT_EQ(historyPeerText(sent({})), "To Sales");
    EXPECT_EQ(historyResultText(sent({})), "");
    EXPECT_EQ(historyResultText(sent({"10.0.0.7"})), "Not confirmed by 10.0.0.7");
    EXPECT_EQ(historyResultText(sent({"10.0.0.7", "host9"})), "Not confirmed by 10.0.0.7, host9");
}

// Entries recorded before names were cleaned show their controls as blanks, so that a name
// cannot reorder the heading or the status line around it.
TEST(HistoryTextsTest, PeerControlsAreShownAsBlanks) {
    const HistoryEntry received{1, HistoryDirection::Received, "Bob\xe2\x80\xaegnp.exe/10.0.0.5", "Bob", "hi", {}};
    EXPECT_EQ(historyPeerText(received), "From Bob gnp.exe/10.0.0.5");
    // The literal is split in two because a hex escape goes on through every hex digit after it,
    // and "E" is one. The carriage return also becomes a blank, so "with " and the first blank
    // make two spaces.
    EXPECT_EQ(historyConversationStatus(2, 2,
                                        "\xe2\x81\xa7"
                                        "Eve\r/10.0.0.6"),
              "2 messages with  Eve /10.0.0.6.");
    // A multibyte character that is not a control is kept byte for byte, so the blanking does not
    // touch every non-ASCII byte.
    EXPECT_EQ(historyShownPeer("Zo\xc3\xab/10.0.0.7"), "Zo\xc3\xab/10.0.0.7");
}

TEST(HistoryTextsTest, StatusLinesCountInWords) {
    // The first count is the total and the second the number shown. When they differ (1200 and
    // 500), the line starts "The latest".
    EXPECT_EQ(historyConversationStatus(1, 1, "bob/10.0.0.3"), "1 message with bob/10.0.0.3.");
    EXPECT_EQ(historyConversationStatus(42, 42, "Sales"), "42 messages with Sales.");
    EXPECT_EQ(historyConversationStatus(1200, 500, "Sales"), "The latest 500 of 1200 messages with Sales.");
    // With no match the line gives no conversation count. A true last argument gives the "The
    // newest ... that hold" wording.
    EXPECT_EQ(historySearchStatus(0, 0, "lunch", false), "No message holds \"lunch\".");
    EXPECT_EQ(historySearchStatus(1, 1, "lunch", false), "1 message holds \"lunch\", in 1 conversation.");
    EXPECT_EQ(historySearchStatus(7, 3, "lunch at", false), "7 messages hold \"lunch at\", in 3 conversations.");
    EXPECT_EQ(historySearchStatus(200, 12, "the", true),
              "The newest 200 messages that hold \"the\", in 12 conversations.");
}

// Words pasted by mistake, or a name of thousands of characters, are cut in the status line
// (never inside a character), and what the search left out follows.
TEST(HistoryTextsTest, StatusLinesCutLongWordsAndTellWhatWasLeftOut) {
    const std::string ellipsis = "\xE2\x80\xA6";
    // A 32767-character word keeps its first 60 characters plus the ellipsis. A word of exactly
    // 60, in the next case, is kept whole, so the cut happens only above 60.
    EXPECT_EQ(historySearchStatus(0, 0, std::string(32767, 'w'), false),
              "No message holds \"" + std::string(60, 'w') + ellipsis + "\".");
    EXPECT_EQ(historySearchStatus(0, 0, std::string(60, 'w'), false),
              "No message holds \"" + std::string(60, 'w') + "\".");
    std::string cyrillic;  // 61 two-byte characters
    for (int i = 0; i < 61; ++i)
        cyrillic += "\xD0\xB6";
    // The limit counts characters, not bytes. Of 61 two-byte characters, 60 (120 bytes) are kept,
    // so no character is split.
    EXPECT_EQ(historySearchStatus(0, 0, cyrillic, false),
              "No message holds \"" + cyrillic.substr(0, 120) + ellipsis + "\".");
    // A peer name is cut the same way, and the address after it is lost with the cut: 100 letters
    // plus the address keep 60 letters.
    EXPECT_EQ(historyConversationStatus(3, 3, std::string(100, 'n') + "/10.0.0.5"),
              "3 messages with " + std::string(60, 'n') + ellipsis + '.');
    // The string has an explicit length of 3 so that the NUL stays inside it; the status shows the
    // NUL as a blank.
    EXPECT_EQ(historySearchStatus(0, 0, std::string("a\0b", 3), false), "No message holds \"a b\".");
    // A note given as the fifth argument follows the sentence after one space, even when nothing
    // was found.
    EXPECT_EQ(historySearchStatus(2, 1, "w1 w2", false, "Only the first 32 words were searched."),
              "2 messages hold \"w1 w2\", in 1 conversation. Only the first 32 words were searched.");
    EXPECT_EQ(historySearchStatus(0, 0, "w1 w2", false, "Only the first 32 words were searched."),
              "No message holds \"w1 w2\". Only the first 32 words were searched.");
}

TEST(HistoryTextsTest, FoundEntriesGroupByConversationNewestFirst) {
    const std::vector<HistoryEntry> found = {
        {50, HistoryDirection::Received, "bob/10.0.0.3", "Bob", "5", {}},
        {40, HistoryDirection::Sent, "Sales", "Sales", "4", {}},
        {30, HistoryDirection::Received, "bob/10.0.0.3", "Robert", "3", {}},
        {20, HistoryDirection::Received, "ann/10.0.0.2", "Ann", "2", {}},
        {10, HistoryDirection::Sent, "Sales", "Sales", "1", {}},
    };
    // Groups come newest first. Each gives the key, the name of its newest entry ("Bob", not
    // "Robert"), the entry count and the newest time.
    EXPECT_EQ(conversationsOf(found, 7777),
              (std::vector<HistoryConversation>{
                  {"bob/10.0.0.3", "Bob", 2, 50}, {"Sales", "Sales", 2, 40}, {"ann/10.0.0.2", "Ann", 1, 20}}));
    EXPECT_TRUE(conversationsOf({}, 7777).empty());
    // What Bob sent and what was sent to his host at the default port are one conversation.
    const std::vector<HistoryEntry> bothWays = {
        {30, HistoryDirection::Sent, "pc-bob/10.81.0.2:7777", "pc-bob/10.81.0.2:7777", "3", {}},
        {20, HistoryDirection::Received, "pc-bob/10.81.0.2", "pc-bob", "2", {}},
        {10, HistoryDirection::Sent, "pc-bob/10.81.0.2:7778", "pc-bob/10.81.0.2:7778", "1", {}},
    };
    // At a default port of 7777, the received entry without a port joins the sent one at :7777,
    // and the group keeps the key of its newest entry. The :7778 entry stays a conversation of its
    // own.
    EXPECT_EQ(conversationsOf(bothWays, 7777),
              (std::vector<HistoryConversation>{{"pc-bob/10.81.0.2:7777", "pc-bob/10.81.0.2:7777", 2, 30},
                                                {"pc-bob/10.81.0.2:7778", "pc-bob/10.81.0.2:7778", 1, 10}}));
}

// A conversation is one host and port, whether the default port is written or not.
TEST(HistoryTextsTest, ConversationKeyIsTheHostAndThePortReached) {
    struct Case {
        const char* peerKey;
        int defaultPort;
        const char* key;
    };
    // The key drops the name before "/", a trailing ";" and surrounding blanks, and lowercases a
    // host name. It drops the port only when it equals the default. An entry with no port written
    // counts as the default, whatever that is.
    const Case cases[] = {
        {"pc-bob/10.81.0.2", 7777, "10.81.0.2"},
        {"pc-bob/10.81.0.2:7777", 7777, "10.81.0.2"},
        {"Bob/10.81.0.2:7777;", 7777, "10.81.0.2"},
        {"  10.81.0.2 ; ", 7777, "10.81.0.2"},
        {"pc-bob/10.81.0.2:7778", 7777, "10.81.0.2:7778"},
        {"pc-bob/10.81.0.2", 7778, "10.81.0.2"},
        {"pc-bob/10.81.0.2:7777", 7778, "10.81.0.2:7777"},
        {"Bob/PC12.lan", 7777, "pc12.lan"},
        {"bob/pc12", 7777, "pc12"},
        // Anything that does not name one host at one port stays as it is.
        {"ann/10.0.0.1;bob/10.0.0.2;", 7777, "ann/10.0.0.1;bob/10.0.0.2;"},
        {"< Friends >", 7777, "< Friends >"},
        {"bob/10.0.0.2:port", 7777, "bob/10.0.0.2:port"},
        {"bob/10.0.0.2:99999", 7777, "bob/10.0.0.2:99999"},
        {"bob/10.0.0.2:0", 7777, "bob/10.0.0.2:0"},
        {"bob/", 7777, "bob/"},
        {"", 7777, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(conversationKey(c.peerKey, c.defaultPort), c.key) << c.peerKey << " at " << c.defaultPort;
}

TEST(HistoryTextsTest, ShownTextHasPlainLineFeedsAndNoTrailingBlankLines) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    // A lone CR and a CR LF each become one line feed, so CR CR LF gives two. Trailing lines that
    // are empty or hold only blanks and tabs are dropped, while leading line breaks and
    // indentation stay.
    const Case cases[] = {
        {"plain", "one line", "one line"},
        {"crlf", "one\r\ntwo\r\n", "one\ntwo"},
        {"lone cr", "one\rtwo", "one\ntwo"},
        {"cr cr lf", "one\r\r\ntwo", "one\n\ntwo"},
        {"trailing blanks", "text\r\n\r\n  \t\r\n", "text"},
        {"leading kept", "\r\n  indented", "\n  indented"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(historyShownText(c.text), c.shown) << c.name;
}

}  // namespace
}  // namespace quorvel
