// The arrival desk: a record is decided, and kept when messages are stored, before the
// listener acknowledges it; what cannot be kept is not acknowledged; automatic replies go
// out through one bounded sender at most once a minute per peer; the window hears of it all
// through news, woken once per batch.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/addressbook/AddressBookStore.h"
#include "core/history/HistoryStore.h"
#include "core/history/HistoryWriter.h"
#include "core/messages/ArrivalDesk.h"
#include "core/messages/AutoReply.h"
#include "core/messages/StoreFiles.h"
#include "core/net/WireFormat.h"
#include "core/platform/WorkerThread.h"
#include "support/LoopbackReceiver.h"
#include "support/RecordingUiPort.h"
#include "support/TemporaryProfile.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class StepClock final : public Clock {
public:
    std::int64_t tickMs() const override { return tick.load(); }
    std::time_t now() const override { return 1700000000; }
    std::atomic<std::int64_t> tick{1'000'000};
};

class FixedFormatter final : public DateTimeFormatter {
public:
    std::string longDate(std::time_t) const override { return "Tuesday, 14 November 2023"; }
    std::string timeWithSeconds(std::time_t) const override { return "22:13:20"; }
};

IncomingMessage record(const std::string& body, const std::string& senderName = "BOB",
                       const std::string& peer = "127.0.0.1") {
    return {wire::encode("Bob", body, senderName, "bob@example.org"), peer, {}};
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ArrivalDeskTest : public ::testing::Test {
protected:
    ArrivalDeskTest() {
        m_folder = fs::temp_directory_path() / ("arrival-desk-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "messages");
        desk.setWake([this] { ++wakes; });
    }
    ~ArrivalDeskTest() override {
        EXPECT_TRUE(WorkerThread::waitForAll(10000));
        fs::remove_all(m_folder);
    }

    ArrivalSettings settings(bool store = false) const {
        ArrivalSettings s;
        s.rules.dontDuplicate = false;
        s.storeMessages = store;
        s.storeFolder = (m_folder / "messages").string();
        s.saveDead = true;
        s.deadFileName = (m_folder / "dead.log").string();
        s.sender = {"Alice", "alicepc", "", "alice@example.org"};
        s.replyPort = receiver.port();
        s.replyDelayMs = 2000;
        return s;
    }
    std::vector<std::string> storeFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder / "messages"))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // Replies the receiver has read once every reply in flight has ended.
    std::vector<std::string> repliesReceived() {
        EXPECT_TRUE(WorkerThread::waitForAll(10000));
        return receiver.records();
    }

    fs::path m_folder;
    test::RecordingUiPort ui;
    StepClock clock;
    FixedFormatter formatter;
    test::LoopbackReceiver receiver;
    ArrivalDesk desk{ui, clock, formatter};
    std::atomic<int> wakes{0};
};

// With messages stored, the store file is on disk when the record is acknowledged, and the
// held message names it.
TEST_F(ArrivalDeskTest, StoredBeforeAcknowledged) {
    desk.configure(settings(true));
    ASSERT_TRUE(desk.receive(record("Kept"), true));
    const std::vector<std::string> files = storeFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(desk.count(), 1);
    EXPECT_EQ(desk.message(1).filePath, (m_folder / "messages" / files[0]).string());
    EXPECT_EQ(fileText(desk.message(1).filePath), "BOB/127.0.0.1\r\nTuesday, 14 November 2023, 22:13:20\r\nKept");
    const ArrivalNews news = desk.takeNews();
    EXPECT_TRUE(news.taken);
    EXPECT_EQ(news.showSlot, 1);
}

// An accepted message goes into the history through the writer, whether or not it is also
// kept in a store file; with the history off, or for a refused message, nothing is written.
TEST_F(ArrivalDeskTest, AcceptedMessagesAreRecordedInTheHistoryWhenItIsKept) {
    struct Case {
        const char* name;
        bool store;
        bool keepHistory;
    };
    const Case cases[] = {{"kept", false, true}, {"kept and stored", true, true}, {"history off", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = m_folder / (std::string(c.name) + ".db");
        HistoryOpening opening = HistoryStore::open(path.string());
        ASSERT_TRUE(opening.store) << opening.error;
        auto writer = std::make_shared<HistoryWriter>(*opening.store, [](const std::string&) {});
        ArrivalDesk recording{ui, clock, formatter};
        ArrivalSettings s = settings(c.store);
        s.rules.dontDuplicate = true;
        s.keepHistory = c.keepHistory;
        s.history = writer;
        recording.configure(s);
        ASSERT_TRUE(recording.receive(record("Hello there\r\nsecond line", "BOB", "127.0.0.2"), true));
        ASSERT_TRUE(recording.receive(record("Hello there\r\nsecond line", "BOB", "127.0.0.2"), true))
            << "a duplicate is rejected, yet acknowledged";
        ASSERT_TRUE(writer->flush(10s));

        const auto found = opening.store->conversation("BOB/127.0.0.2", 10);
        ASSERT_TRUE(found.ok()) << found.error;
        if (!c.keepHistory) {
            EXPECT_TRUE(found.value.empty());
            EXPECT_EQ(writer->written(), 0u);
            continue;
        }
        ASSERT_EQ(found.value.size(), 1u) << "only the accepted message";
        const HistoryEntry& got = found.value[0];
        EXPECT_EQ(got.direction, HistoryDirection::Received);
        EXPECT_EQ(got.peerName, "BOB");
        EXPECT_EQ(got.text, "Hello there\r\nsecond line");
        EXPECT_GT(got.timeMs, 0);
        EXPECT_TRUE(got.confirmed());
    }
}

// A message whose file cannot be written is neither acknowledged nor held; the window is
// told once, and told again when storing works once more.
TEST_F(ArrivalDeskTest, AMessageThatCannotBeStoredIsRefusedAndToldOnce) {
    ArrivalSettings s = settings(true);
    s.storeFolder = (m_folder / "gone").string();
    desk.configure(s);
    EXPECT_FALSE(desk.receive(record("First"), true));
    EXPECT_FALSE(desk.receive(record("Second"), true));
    EXPECT_EQ(desk.count(), 0);
    ArrivalNews news = desk.takeNews();
    EXPECT_EQ(news.storeFailure, std::optional<std::string>("No such file or directory"));
    EXPECT_FALSE(news.taken);
    EXPECT_EQ(wakes.load(), 1);

    EXPECT_FALSE(desk.receive(record("Third"), true));
    EXPECT_TRUE(desk.takeNews().empty()) << "told once until a message is stored again";

    desk.configure(settings(true));
    EXPECT_TRUE(desk.receive(record("Fourth"), true));
    news = desk.takeNews();
    EXPECT_EQ(news.storeFailure, std::optional<std::string>("")) << "storing works again";
    EXPECT_EQ(desk.count(), 1);
    EXPECT_EQ(storeFiles().size(), 1u);
}

// A full list acknowledges nothing, logs each refusal, switches auto-answer off and tells
// the sender once a minute.
TEST_F(ArrivalDeskTest, FullListRefusesLogsAndRepliesOnceAMinute) {
    desk.configure(settings());
    // From two addresses: neither holds more than its share.
    for (int n = 1; n <= MessageList::kArrivalLimit; ++n)
        ASSERT_TRUE(desk.receive(
            record("Message " + std::to_string(n), "pc" + std::to_string(n), n % 2 ? "127.0.0.1" : "127.0.0.3"),
            false));
    desk.setAutoAnswer("Out of office");
    (void)desk.takeNews();

    EXPECT_FALSE(desk.receive(record("One too many"), true));
    EXPECT_FALSE(desk.receive(record("And another"), true));
    // The first reply's worker reads the same clock for its budget: let it end first.
    ASSERT_TRUE(WorkerThread::waitForAll(10000));
    clock.tick += 61'000;
    EXPECT_FALSE(desk.receive(record("A minute later"), true));
    EXPECT_EQ(desk.count(), MessageList::kArrivalLimit);

    const ArrivalNews news = desk.takeNews();
    EXPECT_TRUE(news.listFull);
    EXPECT_EQ(news.listFullPeer, "127.0.0.1");
    EXPECT_TRUE(news.autoAnswerEnded);
    const std::string log = fileText(m_folder / "dead.log");
    for (const char* body : {"One too many", "And another", "A minute later"})
        EXPECT_NE(log.find("Message List Full.\r\n" + std::string(kFilterLogRule) +
                           "\r\nTuesday, 14 November 2023, 22:13:20\r\n" + body),
                  std::string::npos)
            << body;
    const std::string sorry =
        wire::encode("Alice", autoReplyBody("Alice", kListFullText), "alicepc", "alice@example.org");
    EXPECT_EQ(repliesReceived(), std::vector<std::string>(2, sorry)) << "one reply, and one more a minute later";
}

struct AutoAnswerCase {
    const char* label;
    std::string body;
    bool remote;
    bool answered;
};

void PrintTo(const AutoAnswerCase& c, std::ostream* out) { *out << c.label; }

class AutoAnswerTest : public ArrivalDeskTest, public ::testing::WithParamInterface<AutoAnswerCase> {};

// Messages from other machines are answered with the text as it stands; an automatic reply
// never is, so two copies in auto-answer mode do not answer each other.
TEST_P(AutoAnswerTest, AnswersWhatAPersonSent) {
    const AutoAnswerCase& c = GetParam();
    desk.configure(settings());
    desk.setAutoAnswer("Back on Monday");
    ASSERT_TRUE(desk.receive(record(c.body), c.remote));
    const std::string answer =
        wire::encode("Alice", autoReplyBody("Alice", "Back on Monday"), "alicepc", "alice@example.org");
    EXPECT_EQ(repliesReceived(), c.answered ? std::vector<std::string>{answer} : std::vector<std::string>{});
    EXPECT_EQ(desk.takeNews().answeredSender, c.remote ? "BOB/127.0.0.1" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoAnswerTest,
    ::testing::Values(AutoAnswerCase{"Person", "Are you there?", true, true},
                      AutoAnswerCase{"ThisMachine", "Are you there?", false, false},
                      AutoAnswerCase{"AnotherAutoAnswer", "Autoanswer from Bob.\r\n\r\nOn holiday", true, false},
                      AutoAnswerCase{"FullListNotice", autoReplyBody("Bob", kListFullText), true, false}),
    [](const auto& row) { return std::string(row.param.label); });

// However often one peer writes, it gets one automatic reply a minute.
TEST_F(ArrivalDeskTest, AutoAnswerRepliesToAPeerOnceAMinute) {
    desk.configure(settings());
    desk.setAutoAnswer("Back on Monday");
    for (int n = 0; n < 5; ++n)
        ASSERT_TRUE(desk.receive(record("Ping " + std::to_string(n)), true));
    clock.tick += 60'000;
    ASSERT_TRUE(desk.receive(record("Ping again"), true));
    EXPECT_EQ(repliesReceived().size(), 2u);
}

// The window is woken once for everything that arrives before it takes the news, and a
// message waiting to be shown follows the list when the window deletes one before it.
TEST_F(ArrivalDeskTest, NewsWakesOncePerBatchAndFollowsDeletions) {
    desk.configure(settings());
    for (const char* body : {"One", "Two", "Three"})
        ASSERT_TRUE(desk.receive(record(body), true));
    EXPECT_EQ(wakes.load(), 1);
    ArrivalNews news = desk.takeNews();
    EXPECT_EQ(news.showSlot, 3);
    EXPECT_EQ(news.takenCount, 3);
    EXPECT_EQ(news.lastTakenSlot, 3);

    ASSERT_TRUE(desk.receive(record("Four"), true));
    EXPECT_EQ(wakes.load(), 2);
    ASSERT_TRUE(desk.setCurrent(2));
    desk.deleteCurrent();
    news = desk.takeNews();
    EXPECT_EQ(news.showSlot, 3) << "Four moved down a slot";
    EXPECT_EQ(news.takenCount, 1);
    EXPECT_EQ(news.lastTakenSlot, 3);

    ASSERT_TRUE(desk.receive(record("Five"), true));
    ASSERT_TRUE(desk.setCurrent(4));
    desk.deleteCurrent();
    news = desk.takeNews();
    EXPECT_EQ(news.showSlot, 0) << "the message to show is gone";
    EXPECT_EQ(news.lastTakenSlot, 0);
}

// The answer a message gets depends on the settings and the address book given last; the
// window's changes apply to the next record.
TEST_F(ArrivalDeskTest, DecidesByTheLatestSettingsAndAddressBook) {
    ArrivalSettings s = settings();
    s.rules.onlyKnownUsers = true;
    desk.configure(s);
    EXPECT_TRUE(desk.receive(record("Who?"), true)) << "a rejected record is acknowledged";
    EXPECT_EQ(desk.count(), 0);
    EXPECT_NE(fileText(m_folder / "dead.log").find("Message From non-Address Book User."), std::string::npos);

    test::TemporaryProfile temp("arrival-desk");
    AddressBookStore book(*temp.profile);
    book.createBook();
    ASSERT_TRUE(book.WriteUser("", "BOB", "127.0.0.1", true));
    desk.setAddressBook(book.readDestinations());
    EXPECT_TRUE(desk.receive(record("Known now"), true));
    EXPECT_EQ(desk.count(), 1);
}

// A peer that holds half of the list is refused as for a full list (not acknowledged,
// logged, told once a minute), but the list stays open to others and auto-answer stays on.
TEST_F(ArrivalDeskTest, OnePeerCannotFillTheList) {
    desk.configure(settings(true));
    for (int n = 1; n <= MessageList::kShareLimit; ++n)
        ASSERT_TRUE(desk.receive(record("Flood " + std::to_string(n)), true));
    desk.setAutoAnswer("Out of office");
    (void)desk.takeNews();

    EXPECT_FALSE(desk.receive(record("One too many"), true));
    EXPECT_FALSE(desk.receive(record("And another"), true));
    EXPECT_TRUE(desk.receive(record("From Carol", "CAROL", "127.0.0.3"), true));
    EXPECT_EQ(desk.count(), MessageList::kShareLimit + 1);
    EXPECT_EQ(storeFiles().size(), std::size_t(MessageList::kShareLimit + 1)) << "nothing refused is stored";

    const ArrivalNews news = desk.takeNews();
    EXPECT_FALSE(news.listFull);
    EXPECT_FALSE(news.autoAnswerEnded);
    const std::string log = fileText(m_folder / "dead.log");
    for (const char* body : {"One too many", "And another"})
        EXPECT_NE(log.find("Too many messages held from this address.\r\n" + std::string(kFilterLogRule) +
                           "\r\nTuesday, 14 November 2023, 22:13:20\r\n" + body),
                  std::string::npos)
            << body;
    const std::vector<std::string> replies = repliesReceived();
    int told = 0;
    for (const std::string& reply : replies)
        told += reply.find("can't accept more messages from you now") != std::string::npos ? 1 : 0;
    EXPECT_EQ(told, 1) << "the flooding peer is told once a minute";
}

// Every acknowledged message is held and stored while four listeners' worth of records and
// the window's deletions come from other threads at once.
TEST_F(ArrivalDeskTest, ConcurrentWindowWorkLosesNothing) {
    desk.configure(settings(true));
    std::atomic<bool> done{false};
    std::atomic<int> deleted{0};
    std::thread window([&] {
        while (!done) {
            if (desk.count() > 50 && desk.setCurrent(1)) {
                const StoredMessage removed = desk.deleteCurrent();
                MessageStore::remove(removed.filePath);
                ++deleted;
            }
            (void)desk.takeNews();
        }
    });
    int acknowledged = 0;
    for (int n = 0; n < 300; ++n) {
        // The window keeps the list below its limit; on a loaded machine it may fall behind,
        // and a full list would rightly refuse. Give it its turn (bounded).
        for (int wait = 0; desk.count() >= MessageList::kArrivalLimit - 10 && wait < 30000; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::string peer = "127.0.0." + std::to_string(1 + n % 4);
        acknowledged +=
            desk.receive(record("Message " + std::to_string(n), "pc" + std::to_string(n), peer), true) ? 1 : 0;
    }
    done = true;
    window.join();
    EXPECT_EQ(acknowledged, 300);
    EXPECT_EQ(desk.count() + deleted.load(), 300);
    EXPECT_EQ(static_cast<int>(storeFiles().size()), desk.count());
}

}  // namespace
}  // namespace quorvel
