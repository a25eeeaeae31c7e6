// The tests an arrival passes, run by the incoming pipeline in their order: the sender
// tests against the address book as read into the destination snapshot, the word list
// file, and the repeat of the latest message.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/addressbook/AddressBookStore.h"
#include "core/destination/CopyFiles.h"
#include "core/messages/IncomingPipeline.h"
#include "core/messages/WordFilter.h"
#include "support/FixedTime.h"
#include "support/TemporaryProfile.h"

namespace quorvel {
namespace {

using test::FixedClock;
using test::FixedFormatter;

// Builds a wire record by hand: the body goes after "/$0" and the sender name after "/$1", and the
// other fields stay fixed, so each case varies only body, name and peer. For example, record("Hi",
// "Bob") carries "Hi" from "Bob" at peer 10.0.0.2.
IncomingMessage record(const std::string& body, const std::string& senderName, const std::string& peer = "10.0.0.2") {
    return {"Alice/$0" + body + "/$1" + senderName + "/$2Test QuorvelMessenger now!/$30/$4mail/$7", peer, {}};
}

// A pipeline with an address book in a throw-away profile and a word list file beside it.
class Arrivals {
public:
    // Copying is deleted, so the pipeline, which is given this object's own list, clock and
    // formatter when it is built, stays paired with those members.
    Arrivals() = default;
    Arrivals(const Arrivals&) = delete;
    Arrivals& operator=(const Arrivals&) = delete;

    // "Bob=host" an active root-level user, "-Bob=host" an inactive one, "Group|Bob=host" a
    // group's user, "!Group" an inactive group; then the snapshot is read again.
    void writeBook(const std::vector<std::string>& lines) {
        AddressBookStore book(*m_temp.profile, m_temp.folder.string());
        for (const std::string& line : lines) {
            // A "!Group" line only clears the active flag of a group. The cases always list it
            // after the member lines that create that group.
            if (line.starts_with("!")) {
                ASSERT_TRUE(book.SetGroupActive(line.substr(1), false));
                continue;
            }
            // With no bar, the user goes at the root level under an empty group name. With a bar,
            // the text before the first bar is the group, so "Friends|Ann=pc1" gives group
            // "Friends" and user "Ann=pc1".
            const auto bar = line.find('|');
            const std::string group = bar == std::string::npos ? std::string() : line.substr(0, bar);
            std::string user = bar == std::string::npos ? line : line.substr(bar + 1);
            const bool active = !user.starts_with("-");
            if (!active)
                user.erase(0, 1);
            // Splits at the first "=": the name comes before it and the host after it. A line with
            // no "=" would give its whole text as both name and host, because npos + 1 wraps to 0.
            const auto eq = user.find('=');
            ASSERT_TRUE(book.WriteUser(group, user.substr(0, eq), user.substr(eq + 1), active)) << line;
        }
        // The snapshot is read only after every line is written, and the pipeline decides against
        // it. Later book edits count only once writeBook runs again.
        m_book = book.readDestinations();
        pipeline.setAddressBook(m_book);
    }
    // Writes the list as a hand edit would, then lets the time pass after which the
    // pipeline looks at the file again.
    void writeWordList(const std::string& text) {
        // Advancing the clock by the recheck interval lets the next take read the rewritten file.
        // Without this step, an edit could go unseen and the old list would still decide.
        ASSERT_TRUE(writeCopyFile(wordListPath(), text));
        clock.tick += WordListFile::kRecheckMs;
    }
    std::string wordListPath() const { return (m_temp.folder / kWordListFileName).string(); }
    // The rules always name the word list file, even before one exists; with no file, nothing is
    // rejected for words, as the first take in WordListEditIsFollowed shows.
    void setRules(bool onlyKnownUsers, bool dontDuplicate) {
        pipeline.setRules({onlyKnownUsers, dontDuplicate, wordListPath()});
    }

    // These members are declared before the pipeline, so they are constructed before it is
    // initialised from them.
    FixedClock clock;
    FixedFormatter formatter;
    MessageList list;
    IncomingPipeline pipeline{list, clock, formatter};

private:
    // One temporary profile holds both the address book and the word list file, and it is removed
    // with this object.
    test::TemporaryProfile m_temp{"arrival-filters"};
    DestinationSnapshot m_book;
};

// What became of an arrival: "accepted", or the reason it was rejected.
std::string fate(const ArrivalOutcome& outcome) {
    // The reason is returned as the pipeline gives it, trailing "\r\n" included, so the
    // expectations compare against full reason strings.
    return outcome.kind == ArrivalOutcome::Kind::Accepted ? std::string("accepted") : outcome.reason;
}

// Both reasons end in "\r\n", and the tests compare them exactly.
const std::string kNotInBook = "Message From non-Address Book User.\r\n";
const std::string kNotActive = "Message From non-Activated User.\r\n";

struct SenderCase {
    const char* label;
    std::vector<std::string> book;
    bool onlyKnownUsers;
    std::string senderName;
    std::string peer;
    // The expected outcome: "accepted", or one of the reason constants above.
    std::string fate;
};

void PrintTo(const SenderCase& c, std::ostream* out) { *out << c.label; }

class SenderTest : public ::testing::TestWithParam<SenderCase> {};

TEST_P(SenderTest, AddressBookDecides) {
    const SenderCase& c = GetParam();
    Arrivals a;
    a.writeBook(c.book);
    // Repeat rejection is on, but each case takes a single record, so only the sender tests can
    // reject.
    a.setRules(c.onlyKnownUsers, true);
    EXPECT_EQ(fate(a.pipeline.take(record("Hi", c.senderName, c.peer), true)), c.fate);
}

// The cases show the rules. A known sender matches an active user's whole name in any case, and
// the peer does not count. The inactive test runs only when the known test passes. For example,
// "-Bob" with onlyKnownUsers gives kNotInBook, while without onlyKnownUsers it gives kNotActive.
INSTANTIATE_TEST_SUITE_P(
    Cases, SenderTest,
    ::testing::Values(
        SenderCase{"KnownByNameWhateverThePeer", {"Bob=10.0.0.5"}, true, "BOB", "10.9.9.9", "accepted"},
        SenderCase{"UnknownName", {"Bob=10.0.0.5"}, true, "Ann", "10.0.0.5", kNotInBook},
        SenderCase{
            "KnownWithNonAsciiLettersInOtherCase", {"J\xc3\xb6rg=pc3"}, true, "J\xc3\x96RG", "10.0.0.3", "accepted"},
        SenderCase{"UnknownWelcomeWithoutOnlyKnown", {"Bob=10.0.0.5"}, false, "Ann", "10.0.0.5", "accepted"},
        // Names are compared whole: a user's name inside another's makes neither known.
        SenderCase{"NotKnownThroughALongerName", {"JimBob=pc7"}, true, "bob", "10.0.0.7", kNotInBook},
        SenderCase{"NotKnownThroughAShorterName", {"Bob=pc7"}, true, "Bobby", "10.0.0.7", kNotInBook},
        SenderCase{"NotKnownThroughTheEndOfAName", {"Bob=pc2"}, true, "OB", "10.0.0.2", kNotInBook},
        SenderCase{"NotKnownThroughALongerMember",
                   {"Friends|Ann=pc1", "Friends|JimBob=pc2"},
                   true,
                   "bob",
                   "10.0.0.2",
                   kNotInBook},
        SenderCase{"KnownAsActiveGroupMember", {"Friends|Ann=pc1"}, true, "ann", "10.0.0.1", "accepted"},
        SenderCase{"KnownAsAnyMemberOfAGroup",
                   {"Friends|Ann=pc1", "Friends|Bob=pc2", "Friends|Carl=pc3"},
                   true,
                   "Bob",
                   "10.0.0.2",
                   "accepted"},
        SenderCase{"NotKnownThroughAHost", {"Bob=pc12"}, true, "pc1", "10.0.0.5", kNotInBook},
        // No user name holds "/" or ";", so a sender name reaching across them names no one.
        SenderCase{"NameReachingIntoTheHost", {"Bob=pc12"}, true, "b/pc12;x", "10.0.0.5", kNotInBook},
        SenderCase{"NameReachingAcrossMembers",
                   {"Friends|Ann=pc1", "Friends|Bob=pc2"},
                   true,
                   "pc1;Bob",
                   "10.0.0.5",
                   kNotInBook},
        SenderCase{"NameWithItsHost", {"Bob=pc2"}, true, "Bob/pc2", "10.0.0.2", kNotInBook},
        SenderCase{"InactiveWithoutOnlyKnown", {"-Bob=10.0.0.5"}, false, "Bob", "10.0.0.5", kNotActive},
        SenderCase{"InactiveInOtherCase", {"-bob=10.0.0.5"}, false, "BOB", "10.0.0.5", kNotActive},
        SenderCase{"InactiveFailsOnlyKnownFirst", {"-Bob=10.0.0.5"}, true, "Bob", "10.0.0.5", kNotInBook},
        SenderCase{"InactiveGroupMemberWithoutOnlyKnown",
                   {"Friends|Ann=pc1", "!Friends"},
                   false,
                   "Ann",
                   "10.0.0.1",
                   kNotActive},
        SenderCase{"InactiveGroupMemberFailsOnlyKnownFirst",
                   {"Friends|Ann=pc1", "!Friends"},
                   true,
                   "Ann",
                   "10.0.0.1",
                   kNotInBook},
        SenderCase{
            "JunkSender", {"Junk Senders|Spammer=pc6", "!Junk Senders"}, false, "Spammer", "10.0.0.6", kNotActive},
        SenderCase{"JunkSenderKnownElsewhere",
                   {"Spammer=pc6", "Junk Senders|Spammer=pc6", "!Junk Senders"},
                   true,
                   "spammer",
                   "10.0.0.6",
                   kNotActive},
        SenderCase{"ActiveNotInactiveThroughALongerJunkSender",
                   {"Bob=pc2", "Junk Senders|JimBob=pc6", "!Junk Senders"},
                   false,
                   "Bob",
                   "10.0.0.2",
                   "accepted"},
        SenderCase{"NotInactiveThroughALongerInactiveUser", {"-JimBob=pc6"}, false, "bob", "10.0.0.6", "accepted"},
        SenderCase{
            "NotInactiveThroughTheEndOfAName", {"Friends|JimBob=pc6", "!Friends"}, false, "OB", "10.0.0.6", "accepted"},
        SenderCase{"InactiveAmongOtherMembers",
                   {"Friends|Ann=pc1", "Friends|Bob=pc2", "Friends|-Carl=pc3", "!Friends"},
                   false,
                   "bob",
                   "10.0.0.2",
                   kNotActive},
        SenderCase{"NoActiveUser", {"-Bob=10.0.0.5", "Friends|-Ann=pc1"}, true, "Carl", "10.0.0.3", kNotInBook},
        SenderCase{"EmptyBook", {}, true, "Bob", "10.0.0.5", kNotInBook},
        // Every disabled sender ends in "/", so an empty name would match them all.
        SenderCase{"EmptyNameSkipsTheInactiveTest", {"-Bob=10.0.0.5"}, false, "", "10.0.0.5", "accepted"},
        SenderCase{"EmptyNameIsNeverKnown", {"Bob=10.0.0.5", "Ann=pc1"}, true, "", "10.0.0.5", kNotInBook}),
    [](const auto& row) { return std::string(row.param.label); });

// Arrivals in a row: (body, sender name, peer) and what becomes of each.
struct Step {
    std::string body;
    std::string senderName;
    std::string peer;
    std::string fate;
};

struct RepeatCase {
    const char* label;
    bool dontDuplicate;
    std::vector<Step> steps;
};

void PrintTo(const RepeatCase& c, std::ostream* out) { *out << c.label; }

class RepeatTest : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(RepeatTest, OnlyARepeatOfTheLatestIsRejected) {
    const RepeatCase& c = GetParam();
    Arrivals a;
    // The word list holds "spam" so that ARejectedMessageBetween can put a rejected arrival
    // between two equal ones. Senders are not tested, because onlyKnownUsers is off.
    a.writeWordList("spam");
    a.setRules(false, c.dontDuplicate);
    std::vector<std::string> expected;
    std::vector<std::string> fates;
    // All outcomes are gathered and compared as one vector, so a failure shows every step's fate
    // side by side.
    for (const Step& step : c.steps) {
        expected.push_back(step.fate);
        fates.push_back(fate(a.pipeline.take(record(step.body, step.senderName, step.peer), true)));
    }
    EXPECT_EQ(fates, expected);
}

// The reason for a repeat of the latest held message.
const std::string kRepeat = "Duplicated Message\r\n";

// A repeat needs the same peer, the same sender name and the same text, with case counted in both.
// Only an accepted arrival becomes the latest: in ARejectedMessageBetween, "Hi" is still the
// latest after "spam" is rejected, so the second "Hi" is a repeat.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepeatTest,
    ::testing::Values(
        RepeatCase{"InARow",
                   true,
                   {{"Hi\r\nthere", "Bob", "10.0.0.5", "accepted"}, {"Hi\r\nthere", "Bob", "10.0.0.5", kRepeat}}},
        RepeatCase{
            "InARowAllowed", false, {{"Hi", "Bob", "10.0.0.5", "accepted"}, {"Hi", "Bob", "10.0.0.5", "accepted"}}},
        RepeatCase{"AnotherMessageBetween",
                   true,
                   {{"Hi", "Bob", "10.0.0.5", "accepted"},
                    {"Bye", "Bob", "10.0.0.5", "accepted"},
                    {"Hi", "Bob", "10.0.0.5", "accepted"}}},
        RepeatCase{"ARejectedMessageBetween",
                   true,
                   {{"Hi", "Bob", "10.0.0.5", "accepted"},
                    {"spam", "Bob", "10.0.0.5", "Message with string \"SPAM\"\r\n"},
                    {"Hi", "Bob", "10.0.0.5", kRepeat}}},
        RepeatCase{"AnotherHost", true, {{"Hi", "Bob", "10.0.0.5", "accepted"}, {"Hi", "Bob", "10.0.0.6", "accepted"}}},
        RepeatCase{"SenderNameInOtherCase",
                   true,
                   {{"Hi", "Bob", "10.0.0.5", "accepted"}, {"Hi", "BOB", "10.0.0.5", "accepted"}}},
        RepeatCase{
            "TextInOtherCase", true, {{"Hi", "Bob", "10.0.0.5", "accepted"}, {"HI", "Bob", "10.0.0.5", "accepted"}}},
        // The key is compared as the list holds it, with the name's ";" made a blank.
        RepeatCase{
            "SenderNameAsHeld", true, {{"Hi", "Bob;x", "10.0.0.5", "accepted"}, {"Hi", "Bob;x", "10.0.0.5", kRepeat}}},
        RepeatCase{"EmptySenderName", true, {{"Hi", "", "10.0.0.5", "accepted"}, {"Hi", "", "10.0.0.5", kRepeat}}}),
    [](const auto& row) { return std::string(row.param.label); });

// The latest message is the last one held, whatever the display shows.
TEST(ArrivalFiltersTest, RepeatOfTheLatestWhileTheDisplayStaysOnAnEarlierOne) {
    Arrivals a;
    // Keeps the display on its current slot when messages arrive, so current and latest can
    // differ.
    a.pipeline.setDontAutoLast(true);
    EXPECT_EQ(fate(a.pipeline.take(record("First", "Bob"), true)), "accepted");
    // Trace: "First" is held in slot 1 and shown. "Second" goes to slot 2. "First" differs from
    // the latest, "Second", so it is accepted into slot 3. Taking "First" once more matches slot 3
    // and is rejected, while the display stays on slot 1.
    a.list.setCurrent(1);
    EXPECT_EQ(fate(a.pipeline.take(record("Second", "Bob"), true)), "accepted");
    EXPECT_EQ(fate(a.pipeline.take(record("First", "Bob"), true)), "accepted");
    EXPECT_EQ(fate(a.pipeline.take(record("First", "Bob"), true)), kRepeat);
    EXPECT_EQ(a.list.current(), 1);
}

TEST(ArrivalFiltersTest, WordListEditIsFollowed) {
    Arrivals a;
    // Repeat rejection is off, so taking the same text three times fails only on the word list.
    a.setRules(false, false);
    EXPECT_EQ(fate(a.pipeline.take(record("Get FREE MONEY now!", "Bob"), true)), "accepted") << "no list yet";
    // Entries are separated by the comma, and matching ignores case: "free money" catches "FREE
    // MONEY", and the reason quotes the word in capitals.
    a.writeWordList("spam, free money\r\n");
    EXPECT_EQ(fate(a.pipeline.take(record("Get FREE MONEY now!", "Bob"), true)),
              "Message with string \"FREE MONEY\"\r\n");
    // An empty list rejects nothing again once the recheck time has passed.
    a.writeWordList("");
    EXPECT_EQ(fate(a.pipeline.take(record("Get FREE MONEY now!", "Bob"), true)), "accepted");
}

// An arrival failing every test is rejected for the first; mending one cause after the
// other shows the order.
TEST(ArrivalFiltersTest, TestsRunInTheirOrder) {
    Arrivals a;
    a.setRules(false, true);
    // This first acceptance makes "spam" from Ann the latest message, which the repeat step near
    // the end relies on.
    ASSERT_EQ(fate(a.pipeline.take(record("spam", "Ann"), true)), "accepted");
    a.writeBook({"-Ann=pc1"});
    a.writeWordList("spam");
    a.setRules(true, true);

    // A record missing the fields between the sender name and "/$7" fails before any sender test,
    // even with every other cause present.
    EXPECT_EQ(fate(a.pipeline.take({"Ann/$0spam/$1Ann/$7", "10.0.0.2", {}}, true)), "Non Standard Message.\r\n");
    EXPECT_EQ(fate(a.pipeline.take(record("spam", "Ann"), true)), kNotInBook);
    // With onlyKnownUsers off, the inactive test is the next to fail.
    a.setRules(false, true);
    EXPECT_EQ(fate(a.pipeline.take(record("spam", "Ann"), true)), kNotActive);
    a.writeBook({"Ann=pc1"});
    EXPECT_EQ(fate(a.pipeline.take(record("spam", "Ann"), true)), "Message with string \"SPAM\"\r\n");
    a.writeWordList("");
    // With the word list emptied, only the repeat of the message accepted at the start remains.
    EXPECT_EQ(fate(a.pipeline.take(record("spam", "Ann"), true)), kRepeat);
    a.setRules(false, false);
    EXPECT_EQ(fate(a.pipeline.take(record("spam", "Ann"), true)), "accepted");
    // Two messages are held: the one taken before any test was set up, and the one accepted once
    // repeats were allowed.
    EXPECT_EQ(a.list.count(), 2);
}

}  // namespace
}  // namespace quorvel
