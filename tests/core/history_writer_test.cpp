// The history's writer: entries go in batches, one write each; a full queue drops entries
// instead of making anyone wait; a failing disk is told once; nothing queued is lost at the end.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/history/HistoryJournal.h"
#include "core/history/HistoryStore.h"
#include "core/history/HistoryWriter.h"

namespace quorvel {

void PrintTo(const HistoryEntry& e, std::ostream* out) {
    *out << "{" << e.timeMs << ", " << (e.direction == HistoryDirection::Sent ? "sent" : "received") << ", "
         << e.peerKey << ", " << e.text << "}";
}

namespace {

using namespace std::chrono_literals;

constexpr auto kLongWait = 10s;  // bounds every wait for the writer's thread

HistoryEntry entry(int n) {
    return {1'780'000'000'000 + n, HistoryDirection::Received, "peer", "Peer", "message " + std::to_string(n), {}};
}

// Stands in for the store: records every batch; can be made to fail, or to hold a write
// until released.
class FakeStore {
public:
    HistoryWriter::BatchWrite write() {
        return [this](const std::vector<HistoryEntry>& batch) {
            std::unique_lock lock(m_mutex);
            ++m_calls;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_holding; });
            if (!m_failure.empty())
                return m_failure;
            m_batches.push_back(batch);
            m_changed.notify_all();
            return std::string();
        };
    }
    void failWith(std::string failure) {
        std::lock_guard lock(m_mutex);
        m_failure = std::move(failure);
    }
    void hold(bool holding) {
        std::lock_guard lock(m_mutex);
        m_holding = holding;
        m_changed.notify_all();
    }
    // Waits (bounded) until the writer has called at least calls times.
    bool waitForCalls(int calls) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kLongWait, [&] { return m_calls >= calls; });
    }
    bool waitForBatches(std::size_t batches) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kLongWait, [&] { return m_batches.size() >= batches; });
    }
    std::vector<std::size_t> sizes() const {
        std::lock_guard lock(m_mutex);
        std::vector<std::size_t> result;
        for (const auto& batch : m_batches)
            result.push_back(batch.size());
        return result;
    }
    std::vector<HistoryEntry> entries() const {
        std::lock_guard lock(m_mutex);
        std::vector<HistoryEntry> result;
        for (const auto& batch : m_batches)
            result.insert(result.end(), batch.begin(), batch.end());
        return result;
    }
    int calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::vector<HistoryEntry>> m_batches;
    std::string m_failure;
    bool m_holding = false;
    int m_calls = 0;
};

std::vector<HistoryEntry> numbered(int from, int to) {
    std::vector<HistoryEntry> result;
    for (int n = from; n < to; ++n)
        result.push_back(entry(n));
    return result;
}

TEST(HistoryWriterTest, FullBatchesGoAtOnceAndTheRestAtTheInterval) {
    FakeStore store;
    {
        // The interval is too long to come during the test: only full batches go by themselves.
        HistoryWriter writer(store.write(), nullptr, {10000, 100, std::chrono::hours(1)});
        for (int n = 0; n < 250; ++n)
            ASSERT_TRUE(writer.add(entry(n)));
        ASSERT_TRUE(store.waitForBatches(2));
        EXPECT_EQ(store.sizes(), (std::vector<std::size_t>{100, 100}));
        EXPECT_TRUE(writer.flush(kLongWait));
        EXPECT_EQ(store.sizes(), (std::vector<std::size_t>{100, 100, 50}));
        EXPECT_EQ(writer.written(), 250u);
    }
    EXPECT_EQ(store.entries(), numbered(0, 250));
}

TEST(HistoryWriterTest, FewEntriesAreWrittenAfterTheInterval) {
    FakeStore store;
    HistoryWriter writer(store.write(), nullptr, {10000, 500, 20ms});
    for (int n = 0; n < 3; ++n)
        writer.add(entry(n));
    ASSERT_TRUE(store.waitForBatches(1));
    EXPECT_EQ(store.entries(), numbered(0, 3));
}

TEST(HistoryWriterTest, FullQueueDropsEntriesWithoutWaiting) {
    FakeStore store;
    store.hold(true);
    std::mutex toldMutex;
    std::vector<std::string> told;
    HistoryWriter writer(store.write(),
                         [&](const std::string& why) {
                             std::lock_guard lock(toldMutex);
                             told.push_back(why);
                         },
                         {10, 5, std::chrono::hours(1)});
    for (int n = 0; n < 5; ++n)
        ASSERT_TRUE(writer.add(entry(n)));
    // The writer now holds the first batch in a write that does not end.
    ASSERT_TRUE(store.waitForCalls(1));
    int taken = 0;
    for (int n = 5; n < 20; ++n)
        taken += writer.add(entry(n)) ? 1 : 0;
    EXPECT_EQ(taken, 5);
    EXPECT_EQ(writer.dropped(), 10u);
    store.hold(false);
    EXPECT_TRUE(writer.flush(kLongWait));
    EXPECT_EQ(store.entries(), numbered(0, 10));
    EXPECT_EQ(writer.dropped(), 10u);
    // Told once; a later flood is told again.
    ASSERT_TRUE(writer.flush(kLongWait));
    {
        std::lock_guard lock(toldMutex);
        EXPECT_EQ(told, std::vector<std::string>{HistoryWriter::droppedText(10)});
    }
    store.hold(true);
    for (int n = 20; n < 25; ++n)
        ASSERT_TRUE(writer.add(entry(n)));
    ASSERT_TRUE(store.waitForCalls(3));
    for (int n = 25; n < 33; ++n)
        writer.add(entry(n));  // 5 taken, 3 dropped
    store.hold(false);
    EXPECT_TRUE(writer.flush(kLongWait));
    std::lock_guard lock(toldMutex);
    EXPECT_EQ(told, (std::vector<std::string>{HistoryWriter::droppedText(10), HistoryWriter::droppedText(3)}));
    EXPECT_EQ(HistoryWriter::droppedText(1), "messages came faster than they could be written, and 1 was left out");
}

TEST(HistoryWriterTest, FailureIsToldOnceAndTheBatchTriedAgain) {
    FakeStore store;
    store.failWith("disk full");
    std::mutex toldMutex;
    std::vector<std::string> told;
    HistoryWriter writer(store.write(),
                         [&](const std::string& failure) {
                             std::lock_guard lock(toldMutex);
                             told.push_back(failure);
                         },
                         {10000, 2, 5ms});
    for (int n = 0; n < 6; ++n)
        writer.add(entry(n));
    ASSERT_TRUE(store.waitForCalls(5));  // tried again and again
    EXPECT_FALSE(writer.flush(kLongWait));
    {
        std::lock_guard lock(toldMutex);
        EXPECT_EQ(told, std::vector<std::string>{"disk full"});
    }
    // The disk recovers: nothing was lost, in order, and that it works again is told, once.
    store.failWith("");
    EXPECT_TRUE(writer.flush(kLongWait));
    EXPECT_EQ(store.entries(), numbered(0, 6));
    writer.add(entry(6));
    EXPECT_TRUE(writer.flush(kLongWait));
    // A new failure after recovering is told again.
    store.failWith("disk gone");
    writer.add(entry(7));
    EXPECT_FALSE(writer.flush(kLongWait));
    std::lock_guard lock(toldMutex);
    EXPECT_EQ(told, (std::vector<std::string>{"disk full", "", "disk gone"}));
}

// What the batches go into is made ready on the writer's thread first: entries wait while
// it cannot be yet and are written once it can; one that never can be turns the writer off.
TEST(HistoryWriterTest, EntriesWaitUntilTheStoreIsReady) {
    FakeStore store;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<HistoryReadiness> answers = {HistoryReadiness::NotYet, HistoryReadiness::NotYet,
                                             HistoryReadiness::Ready};
    std::size_t tries = 0;
    const auto prepare = [&] {
        std::lock_guard lock(mutex);
        ++tries;
        changed.notify_all();
        return answers[std::min(tries, answers.size()) - 1];
    };
    {
        HistoryWriter writer(prepare, store.write(), {}, {10000, 500, 5ms, 5ms});
        writer.add(entry(0));
        writer.add(entry(1));
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, kLongWait, [&] { return tries == 3; }));
        }
        EXPECT_TRUE(writer.flush(kLongWait));
        EXPECT_EQ(store.entries(), numbered(0, 2));
    }
    // Never ready: the writer takes nothing, and a flush does not wait for what it never writes.
    answers = {HistoryReadiness::Never};
    tries = 0;
    HistoryWriter writer(prepare, store.write(), {}, {10000, 500, 5ms, 5ms});
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kLongWait, [&] { return tries == 1; }));
    }
    EXPECT_FALSE(writer.flush(kLongWait));
    EXPECT_TRUE(writer.off());
    EXPECT_FALSE(writer.add(entry(2)));
    EXPECT_EQ(writer.dropped(), 0u);
    EXPECT_EQ(store.entries(), numbered(0, 2));
}

// Two threads, as the listener and the window, add to a real store; what is still queued
// at the end is written before the writer goes.
TEST(HistoryWriterTest, EntriesFromTwoThreadsReachTheStore) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto folder =
        std::filesystem::temp_directory_path() / ("history-writer-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::remove_all(folder);
    const std::string path = (folder / "history.db").string();
    {
        HistoryOpening opening = HistoryStore::open(path);
        ASSERT_TRUE(opening.store) << opening.error;
        std::atomic<int> failures{0};
        HistoryWriter writer(*opening.store, [&](const std::string&) { ++failures; },
                             {10000, 64, std::chrono::hours(1)});
        std::thread listener([&] {
            for (int n = 0; n < 300; ++n)
                writer.add(entry(n));
        });
        for (int n = 300; n < 600; ++n)
            writer.add(entry(n));
        listener.join();
        EXPECT_EQ(failures.load(), 0);
    }
    HistoryOpening again = HistoryStore::open(path);
    ASSERT_TRUE(again.store) << again.error;
    const auto conversations = again.store->conversations();
    ASSERT_EQ(conversations.value.size(), 1u);
    EXPECT_EQ(conversations.value[0].count, 600);
    again.store.reset();
    std::filesystem::remove_all(folder);
}

// A folder of its own for a test's history.
class HistoryFolder {
public:
    HistoryFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = std::filesystem::temp_directory_path() /
                   ("history-journal-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    ~HistoryFolder() { std::filesystem::remove_all(m_folder); }
    const std::filesystem::path& folder() const { return m_folder; }
    std::string history() const { return (m_folder / "history.db").string(); }
    std::string journal() const { return HistoryJournal::pathFor(history()); }

private:
    std::filesystem::path m_folder;
};

std::vector<HistoryEntry> allEntries(HistoryStore& store) {
    std::vector<HistoryEntry> entries;
    for (const HistoryConversation& c : store.conversations().value) {
        const auto some = store.conversation(c.peerKey, 1'000'000).value;
        entries.insert(entries.end(), some.begin(), some.end());
    }
    return entries;
}

TEST(HistoryJournalTest, GivesBackWholeEntriesInOrderAndStopsAtATornOne) {
    HistoryFolder folder;
    const std::vector<HistoryEntry> entries{
        {1, HistoryDirection::Received, "BOB/10.0.0.5", "BOB", "Hello", {}},
        {2, HistoryDirection::Sent, "Friends", "Friends", std::string("a\0b\r\nc", 6), {"pc1/10.0.0.1", "pc2"}},
        {-3, HistoryDirection::Received, "", "", "", {}},
    };
    {
        HistoryJournal journal(folder.journal());
        ASSERT_TRUE(journal.isOpen());
        for (const HistoryEntry& e : entries)
            ASSERT_TRUE(journal.append(e));
    }
    struct stat st {};
    ASSERT_EQ(::stat(folder.journal().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "it holds message texts";
    // A kill in the middle of an append leaves part of a record.
    const std::string next = journalRecord(entries[0]);
    std::ofstream(folder.journal(), std::ios::binary | std::ios::app) << next.substr(0, next.size() - 3);
    EXPECT_EQ(HistoryJournal(folder.journal()).entries(), entries);

    std::string damaged = journalRecord(entries[1]);
    damaged[damaged.size() - 1] ^= 1;
    std::size_t offset = 0;
    HistoryEntry read;
    EXPECT_FALSE(readJournalRecord(damaged, offset, read)) << "a changed byte is seen";
    EXPECT_EQ(offset, 0u);
}

// A writer killed with entries queued, some of them written already: the next start writes
// the rest from the journal, each entry once, and then empties the journal.
TEST(HistoryJournalTest, AKilledWritersEntriesReachTheHistoryOnceAtTheNextStart) {
    // The killed writer runs in a fresh run of this program (the threadsafe style), which
    // finds the folder through the environment.
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    constexpr const char* kFolderVariable = "QUORVEL_KILLED_WRITER_FOLDER";
    std::optional<HistoryFolder> made;
    if (!std::getenv(kFolderVariable)) {
        made.emplace();
        ::setenv(kFolderVariable, made->folder().c_str(), 1);
    }
    const std::filesystem::path folderPath = std::getenv(kFolderVariable);
    const struct {
        std::string history() const { return (path / "history.db").string(); }
        std::string journal() const { return HistoryJournal::pathFor(history()); }
        std::filesystem::path path;
    } folder{folderPath};
    EXPECT_EXIT(
        {
            HistoryOpening opening = HistoryStore::open(folder.history());
            if (!opening.store)
                std::_Exit(2);
            // Two full batches are written at once; the rest waits for an interval that never comes.
            HistoryWriter writer(*opening.store, nullptr, {10000, 40, std::chrono::hours(1)});
            for (int n = 0; n < 100; ++n)
                writer.add(entry(n));
            for (int wait = 0; writer.written() < 80 && wait < 10000; ++wait)
                std::this_thread::sleep_for(1ms);
            std::raise(writer.written() == 80 ? SIGKILL : SIGABRT);
        },
        ::testing::KilledBySignal(SIGKILL), "");

    HistoryOpening opening = HistoryStore::open(folder.history());
    ASSERT_TRUE(opening.store) << opening.error;
    ASSERT_EQ(allEntries(*opening.store).size(), 80u) << "what the killed writer had written";
    {
        HistoryWriter writer(*opening.store, nullptr);
        writer.add(entry(100));
        ASSERT_TRUE(writer.flush(kLongWait));
        EXPECT_EQ(HistoryJournal(folder.journal()).entries(), std::vector<HistoryEntry>{})
            << "emptied once everything is written";
    }
    std::vector<HistoryEntry> expected;
    for (int n = 0; n <= 100; ++n)
        expected.push_back(entry(n));
    EXPECT_EQ(allEntries(*opening.store), expected);
    ::unsetenv(kFolderVariable);
}

}  // namespace
}  // namespace quorvel
