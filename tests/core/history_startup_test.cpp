// The history as the program starts it: nothing opened or created when it is not kept,
// older entries forgotten after the days it keeps them, and a file it cannot use told of
// and left as it was, the program recording nothing.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/history/HistoryStartup.h"
#include "core/history/HistoryStore.h"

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

    fs::path m_folder;
};

TEST_F(HistoryStartupTest, NotKeptOpensAndCreatesNothing) {
    const HistoryStartup startup = startHistory(path(), false, 0, kNowMs, {});
    EXPECT_FALSE(startup.writer);
    EXPECT_EQ(startup.notice, "");
    EXPECT_FALSE(fs::exists(path()));
}

TEST_F(HistoryStartupTest, KeptRecordsThroughTheWriterAndForgetsTheOld) {
    {
        HistoryOpening opening = HistoryStore::open(path());
        ASSERT_TRUE(opening.store) << opening.error;
        ASSERT_EQ(
            opening.store->insert({received(kNowMs - 40 * kDayMs, "old"), received(kNowMs - 5 * kDayMs, "recent")}),
            "");
    }
    const HistoryStartup startup = startHistory(path(), true, 30, kNowMs, {});
    ASSERT_TRUE(startup.writer) << startup.notice;
    EXPECT_EQ(startup.notice, "");
    startup.writer->add(received(kNowMs, "new"));
    ASSERT_TRUE(startup.writer->flush(10s));
    EXPECT_EQ(texts(), (std::vector<std::string>{"recent", "new"}));
}

TEST_F(HistoryStartupTest, DaysZeroForgetsNothing) {
    {
        HistoryOpening opening = HistoryStore::open(path());
        ASSERT_TRUE(opening.store) << opening.error;
        ASSERT_EQ(opening.store->insert({received(kNowMs - 4000 * kDayMs, "ancient")}), "");
    }
    const HistoryStartup startup = startHistory(path(), true, 0, kNowMs, {});
    ASSERT_TRUE(startup.writer) << startup.notice;
    EXPECT_EQ(texts(), (std::vector<std::string>{"ancient"}));
}

// Another program's file is refused and kept as it is; the user is told why, and that
// nothing is recorded.
TEST_F(HistoryStartupTest, AFileItCannotUseIsToldAndLeftAlone) {
    const std::string foreign(4096, 'x');
    std::ofstream(path(), std::ios::binary) << foreign;
    const HistoryStartup startup = startHistory(path(), true, 30, kNowMs, {});
    EXPECT_FALSE(startup.writer);
    EXPECT_NE(startup.notice.find(path()), std::string::npos) << startup.notice;
    EXPECT_NE(startup.notice.find("Messages are not recorded in the history."), std::string::npos) << startup.notice;
    std::ifstream in(path(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), foreign);
}

}  // namespace
}  // namespace quorvel
