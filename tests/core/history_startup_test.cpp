// The history as the program starts it: nothing opened or created when it is not kept,
// older entries forgotten after the days it keeps them, a file it cannot use told of and
// left as it was, the program recording nothing; and a file another program holds locked
// told of, with recording starting by itself once the lock goes.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/history/HistoryStartup.h"
#include "core/history/HistoryStore.h"
#include "support/HistoryLockHolder.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::int64_t kDayMs = 24 * 60 * 60 * 1000;
constexpr std::int64_t kNowMs = 1'780'000'000'000;

HistoryEntry received(std::int64_t timeMs, const std::string& text) {
    return {timeMs, HistoryDirection::Received, "BOB/127.0.0.2", "BOB", text, {}};
}

class HistoryStartupTest : public ::testing::Test {
protected:
    HistoryStartupTest() {
        m_folder = fs::temp_directory_path() / ("history-startup-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    ~HistoryStartupTest() override { fs::remove_all(m_folder); }

    std::string path() const { return (m_folder / "history.db").string(); }
    // The texts held, oldest first.
    std::vector<std::string> texts() const {
        HistoryOpening opening = HistoryStore::open(path());
        EXPECT_TRUE(opening.store) << opening.error;
        std::vector<std::string> result;
        if (!opening.store)
            return result;
        for (const HistoryEntry& entry : opening.store->conversation("BOB/127.0.0.2", 100).value)
            result.push_back(entry.text);
        return result;
    }

    // Collects what the history tells, from the writer's thread.
    HistoryReport report() {
        return [this](const HistoryNotice& notice) {
            std::lock_guard lock(m_mutex);
            m_notices.push_back(notice);
            m_told.notify_all();
        };
    }
    // Waits (bounded) until count notices were told; all of them.
    std::vector<HistoryNotice> notices(std::size_t count) {
        std::unique_lock lock(m_mutex);
        m_told.wait_for(lock, 10s, [&] { return m_notices.size() >= count; });
        return m_notices;
    }

    fs::path m_folder;
    std::mutex m_mutex;
    std::condition_variable m_told;
    std::vector<HistoryNotice> m_notices;
};

HistoryStartupOptions days(int count) {
    HistoryStartupOptions options;
    options.days = count;
    options.nowMs = kNowMs;
    return options;
}

TEST_F(HistoryStartupTest, NotKeptOpensAndCreatesNothing) {
    const HistoryStartup startup = startHistory(path(), false, days(0), report());
    EXPECT_FALSE(startup.writer);
    EXPECT_FALSE(fs::exists(path()));
    EXPECT_TRUE(notices(0).empty());
}

TEST_F(HistoryStartupTest, KeptRecordsThroughTheWriterAndForgetsTheOld) {
    {
        HistoryOpening opening = HistoryStore::open(path());
        ASSERT_TRUE(opening.store) << opening.error;
        ASSERT_EQ(
            opening.store->insert({received(kNowMs - 40 * kDayMs, "old"), received(kNowMs - 5 * kDayMs, "recent")}),
            "");
    }
    HistoryStartup startup = startHistory(path(), true, days(30), report());
    ASSERT_TRUE(startup.writer);
    startup.writer->add(received(kNowMs, "new"));
    ASSERT_TRUE(startup.writer->flush(10s));
    EXPECT_TRUE(startup.store());
    startup.writer.reset();
    EXPECT_EQ(texts(), (std::vector<std::string>{"recent", "new"}));
    EXPECT_TRUE(notices(0).empty());
}

TEST_F(HistoryStartupTest, DaysZeroForgetsNothing) {
    {
        HistoryOpening opening = HistoryStore::open(path());
        ASSERT_TRUE(opening.store) << opening.error;
        ASSERT_EQ(opening.store->insert({received(kNowMs - 4000 * kDayMs, "ancient")}), "");
    }
    HistoryStartup startup = startHistory(path(), true, days(0), report());
    ASSERT_TRUE(startup.writer);
    ASSERT_TRUE(startup.writer->flush(10s));
    startup.writer.reset();
    EXPECT_EQ(texts(), (std::vector<std::string>{"ancient"}));
}

// Another program's file is refused and kept as it is; the user is told why, and that
// nothing is recorded.
TEST_F(HistoryStartupTest, AFileItCannotUseIsToldAndLeftAlone) {
    const std::string foreign(4096, 'x');
    std::ofstream(path(), std::ios::binary) << foreign;
    const HistoryStartup startup = startHistory(path(), true, days(30), report());
    ASSERT_TRUE(startup.writer);
    const std::vector<HistoryNotice> told = notices(1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, HistoryNotice::Kind::Unusable);
    EXPECT_NE(told[0].text.find(path()), std::string::npos) << told[0].text;
    EXPECT_NE(told[0].text.find("Messages are not recorded in the history."), std::string::npos) << told[0].text;
    EXPECT_FALSE(startup.writer->flush(10s));
    EXPECT_TRUE(startup.writer->off());
    EXPECT_FALSE(startup.store());
    std::ifstream in(path(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), foreign);
}

// Another program holds the file locked (a rollback journal's writer) while the program
// starts: the writer is there at once, what arrives waits, the user is told that the file is
// locked (not that it is damaged), and once the lock goes the history opens by itself, what
// waited is written and the notice is taken back.
TEST_F(HistoryStartupTest, AFileHeldLockedIsOpenedOnceTheLockGoes) {
    {
        HistoryOpening opening = HistoryStore::open(path());
        ASSERT_TRUE(opening.store) << opening.error;
        ASSERT_EQ(opening.store->insert({received(kNowMs - kDayMs, "before")}), "");
    }
    test::HistoryLockHolder holder(path(), "PRAGMA journal_mode = DELETE; BEGIN EXCLUSIVE; DELETE FROM entries;");
    ASSERT_TRUE(holder.holding()) << holder.error();

    HistoryStartupOptions options = days(30);
    options.lockWaitMs = 20;
    options.limits.retry = 20ms;
    const HistoryStartup startup = startHistory(path(), true, options, report());
    ASSERT_TRUE(startup.writer);
    EXPECT_TRUE(startup.writer->add(received(kNowMs, "while held")));
    std::vector<HistoryNotice> told = notices(1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, HistoryNotice::Kind::Held);
    EXPECT_EQ(told[0].text.find("damaged"), std::string::npos) << told[0].text;
    EXPECT_EQ(told[0].text.rfind("The history file " + path() + " is locked by another program (process " +
                                     std::to_string(holder.pid()) + " holds a ",
                                 0),
              0u)
        << told[0].text;
    EXPECT_NE(told[0].text.find("Messages are recorded in the history once it lets go."), std::string::npos);
    EXPECT_FALSE(startup.writer->flush(10s));  // nothing can be written yet
    EXPECT_FALSE(startup.writer->off());

    holder.release();
    told = notices(2);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].kind, HistoryNotice::Kind::Recovered);
    EXPECT_TRUE(startup.writer->flush(10s));
    EXPECT_EQ(texts(), (std::vector<std::string>{"before", "while held"}));
    EXPECT_EQ(notices(2).size(), 2u);
}

}  // namespace
}  // namespace quorvel
