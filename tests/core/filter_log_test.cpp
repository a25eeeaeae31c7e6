// The outfiltered log: the entry a rejection makes, its bytes as appended to the file, the
// file created by the first rejection, and a log that cannot be written.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/messages/FilterLog.h"
#include "core/messages/IncomingPipeline.h"
#include "support/FixedTime.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Forty-three asterisks: the rule that follows an entry's title and closes every entry in the
// file.
const std::string kRule(43, '*');

using test::FixedClock;
using test::FixedFormatter;

class FilterLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name in the folder gives each parameterised row, which gtest runs as its own
        // test, a folder of its own.
        m_folder = fs::temp_directory_path() / ("filter-log-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string path(const std::string& name) const { return (m_folder / name).string(); }
    static std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        // Read in binary so "\r\n" line ends are compared as written.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path m_folder;
};

TEST_F(FilterLogTest, DuplicateEntryAsAppendedToTheFile) {
    FixedClock clock;
    FixedFormatter formatter;
    MessageList list;
    IncomingPipeline pipeline(list, clock, formatter);
    const IncomingMessage message{"Bob/$0Hi\r\nthere/$1Bob/$2Test QuorvelMessenger now!/$30/$4mail/$7", "10.0.0.5", {}};
    // Taking the same record twice makes the second a rejected duplicate, whose logEntry is what
    // gets appended.
    ASSERT_EQ(pipeline.take(message, true).kind, ArrivalOutcome::Kind::Accepted);
    const ArrivalOutcome repeat = pipeline.take(message, true);
    ASSERT_EQ(repeat.kind, ArrivalOutcome::Kind::Rejected);

    const std::string log = path("outfiltered.txt");
    // The file does not exist yet, so the first append must create it.
    ASSERT_FALSE(fs::exists(log));
    ASSERT_TRUE(appendFilterLog(log, repeat.logEntry));
    // appendFilterLog writes the entry followed by "\r\n", the rule and "\r\n". The entry itself
    // is the title, the rule, the fixed date and the message text, which keeps its own "\r\n".
    const std::string entry = "Duplicated Message\r\n" + kRule +
                              "\r\nTuesday, 14 November 2023, 22:13:20\r\nHi\r\nthere\r\n" + kRule + "\r\n";
    EXPECT_EQ(contents(log), entry);
    struct stat info {};
    ASSERT_EQ(::stat(log.c_str(), &info), 0);
    // Checks only the permission bits: owner read and write, nothing else.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "rejected messages are for the user's eyes only";

    ASSERT_TRUE(appendFilterLog(log, repeat.logEntry));
    // The second append puts the same bytes after the first.
    EXPECT_EQ(contents(log), entry + entry) << "appended, never truncated";
}

// A record of no known layout is logged whole, its lone line feed as it came.
TEST_F(FilterLogTest, NonStandardEntryHoldsTheRawRecord) {
    FixedClock clock;
    FixedFormatter formatter;
    MessageList list;
    IncomingPipeline pipeline(list, clock, formatter);
    // The lone "\n" at the end appears unchanged at the end of the entry and is not turned into
    // "\r\n".
    const std::string raw = "Bob/$0/$1Bob/$2Test QuorvelMessenger now!/$30/$4\n";
    const ArrivalOutcome outcome = pipeline.take({raw, "10.0.0.5", {}}, true);
    EXPECT_EQ(outcome.logEntry,
              "Non Standard Message.\r\n" + kRule + "\r\nTuesday, 14 November 2023, 22:13:20\r\n" + raw);
}

struct LogCase {
    const char* label;
    bool saveDead;
    std::string name;                        // in the test's folder; "file/" names a path below a plain file
    std::vector<FilterLog::Result> results;  // of three appends in a row
};

// Names the row in gtest's output instead of printing its fields.
void PrintTo(const LogCase& c, std::ostream* out) { *out << c.label; }

// Each parameter row gets the fixture's fresh per-test folder.
class FilterLogResultTest : public FilterLogTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(FilterLogResultTest, WritesWhenOnAndTellsAFailureOnce) {
    const LogCase& c = GetParam();
    // A plain file, a folder and a FIFO for the rows' names to point at or below.
    std::ofstream(path("file")) << "not a folder";
    fs::create_directory(path("folder"));
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    const std::string log = path(c.name);
    FilterLog filterLog;
    // The first argument turns the log on. When it is off, append returns Off and never touches
    // the path, valid or not.
    filterLog.configure(c.saveDead, log);
    std::vector<FilterLog::Result> results;
    for (int n = 0; n < 3; ++n)
        results.push_back(filterLog.append("Duplicated Message\r\n"));
    // A failure is reported as Failed the first time and FailedAgain after that, so the caller can
    // tell the user once.
    EXPECT_EQ(results, c.results);
    if (!c.saveDead) {
        EXPECT_FALSE(fs::exists(log)) << "a log that is off is not even created";
    } else if (c.results.front() == FilterLog::Result::Written) {
        // Appending "Duplicated Message\r\n" writes it followed by "\r\n", the rule and "\r\n", so
        // three appends leave three such blocks.
        const std::string entry = "Duplicated Message\r\n\r\n" + kRule + "\r\n";
        EXPECT_EQ(contents(log), entry + entry + entry);
    }
}

using R = FilterLog::Result;
// An empty path, a folder, a FIFO, a missing folder and a path below a plain file all fail. The
// FIFO row needs the open not to block.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterLogResultTest,
    ::testing::Values(LogCase{"CreatedByTheFirstRejection", true, "new.txt", {R::Written, R::Written, R::Written}},
                      LogCase{"OffWritesNothing", false, "new.txt", {R::Off, R::Off, R::Off}},
                      LogCase{"OffEvenWithAnInvalidPath", false, "file/log.txt", {R::Off, R::Off, R::Off}},
                      LogCase{"BelowAPlainFile", true, "file/log.txt", {R::Failed, R::FailedAgain, R::FailedAgain}},
                      LogCase{"MissingFolder", true, "none/log.txt", {R::Failed, R::FailedAgain, R::FailedAgain}},
                      LogCase{"AFolder", true, "folder", {R::Failed, R::FailedAgain, R::FailedAgain}},
                      // Opening it would wait for a reader for ever: the arrivals would stop.
                      LogCase{"APipeNobodyReads", true, "pipe", {R::Failed, R::FailedAgain, R::FailedAgain}},
                      LogCase{"EmptyPath", true, "", {R::Failed, R::FailedAgain, R::FailedAgain}}),
    [](const auto& row) { return std::string(row.param.label); });

// A missing folder gives Failed, then FailedAgain. Once the folder exists the next append is
// Written, and that success makes the following failure Failed again. configure does the same,
// even with an unchanged path.
TEST_F(FilterLogTest, AFailureIsToldAgainAfterTheLogWorkedOrWasConfigured) {
    const std::string log = path("missing/log.txt");
    FilterLog filterLog;
    filterLog.configure(true, log);
    EXPECT_EQ(filterLog.append("x"), FilterLog::Result::Failed);
    EXPECT_EQ(filterLog.append("x"), FilterLog::Result::FailedAgain);
    fs::create_directory(path("missing"));
    EXPECT_EQ(filterLog.append("x"), FilterLog::Result::Written) << "the next rejection tries again";
    fs::remove_all(path("missing"));
    EXPECT_EQ(filterLog.append("x"), FilterLog::Result::Failed);
    filterLog.configure(true, log);
    EXPECT_EQ(filterLog.append("x"), FilterLog::Result::Failed);
}

// The log stays open between entries, yet every entry lands in the file the path names: at
// once after the file was deleted or replaced, and within the recheck interval after it was
// renamed away, whose entries until then are in the renamed file.
TEST_F(FilterLogTest, EntriesFollowTheFileThePathNames) {
    const std::string log = path("outfiltered.txt");
    const std::string block = "x\r\n" + kRule + "\r\n";
    FixedClock clock;
    // The FixedClock decides when the open log rechecks its path.
    FilterLog filterLog(clock);
    filterLog.configure(true, log);
    ASSERT_EQ(filterLog.append("x"), FilterLog::Result::Written);

    fs::remove(log);
    // After a delete, the next append recreates the file holding just this one block.
    ASSERT_EQ(filterLog.append("x"), FilterLog::Result::Written);
    EXPECT_EQ(contents(log), block) << "deleted";

    { std::ofstream(path("new.txt"), std::ios::binary) << "new\r\n"; }
    fs::rename(path("new.txt"), log);
    // After a file is renamed over the path, the entry lands after its "new\r\n".
    ASSERT_EQ(filterLog.append("x"), FilterLog::Result::Written);
    EXPECT_EQ(contents(log), "new\r\n" + block) << "replaced";

    fs::rename(log, path("old.txt"));
    { std::ofstream(log, std::ios::binary) << ""; }
    // The old file was renamed away and an empty one now sits at the path, yet this entry still
    // goes to the renamed file that is open.
    ASSERT_EQ(filterLog.append("x"), FilterLog::Result::Written);
    // Advancing the clock by exactly kRecheckMs makes the next append reopen the path.
    clock.tick += FilterLog::kRecheckMs;
    ASSERT_EQ(filterLog.append("x"), FilterLog::Result::Written);
    EXPECT_EQ(contents(path("old.txt")), "new\r\n" + block + block) << "renamed away, within the interval";
    EXPECT_EQ(contents(log), block) << "after the interval";
}

// Two writers appending at once: every entry lands whole.
TEST_F(FilterLogTest, EntriesOfTwoWritersNeverMix) {
    const std::string log = path("outfiltered.txt");
    // Both entries are over 5000 bytes, so a write split into pieces would show up as a mixed
    // block.
    const std::string a = "Duplicated Message\r\n" + std::string(5000, 'a');
    const std::string b = "Duplicated Message\r\n" + std::string(5000, 'b');
    constexpr int kEach = 200;
    std::thread other([&] {
        for (int n = 0; n < kEach; ++n)
            ASSERT_TRUE(appendFilterLog(log, b));
    });
    for (int n = 0; n < kEach; ++n)
        ASSERT_TRUE(appendFilterLog(log, a));
    other.join();

    const std::string text = contents(log);
    const std::string blockA = a + "\r\n" + kRule + "\r\n";
    const std::string blockB = b + "\r\n" + kRule + "\r\n";
    // The total length shows no entry was lost or doubled. Both blocks are the same length, so
    // stepping by it lands on block starts only if no block was split.
    ASSERT_EQ(text.size(), kEach * (blockA.size() + blockB.size()));
    int seenA = 0;
    for (std::size_t at = 0; at < text.size(); at += blockA.size()) {
        const std::string block = text.substr(at, blockA.size());
        ASSERT_TRUE(block == blockA || block == blockB) << "at byte " << at;
        // Counting A blocks confirms one writer's 200; B's count follows from the total length.
        seenA += block == blockA;
    }
    EXPECT_EQ(seenA, kEach);
}

}  // namespace
}  // namespace quorvel
