// The window's sends go into the history when their reports come, with the addresses that
// did not confirm them; a report of a send that was not remembered records nothing.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/history/HistoryWriter.h"
#include "core/history/SendRecorder.h"

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// A writer whose batches land in written.
struct Recorded {
    std::vector<HistoryEntry> written;
    std::shared_ptr<HistoryWriter> writer = std::make_shared<HistoryWriter>(
        [this](const std::vector<HistoryEntry>& batch) {
            written.insert(written.end(), batch.begin(), batch.end());
            return std::string();
        },
        [](const std::string&) {});

    // What the writer wrote once everything queued is written.
    const std::vector<HistoryEntry>& flushed() {
        EXPECT_TRUE(writer->flush(10s));
        return written;
    }
};

TEST(SendRecorderTest, RecordsASendWithItsResultWhenTheReportComes) {
    Recorded history;
    SendRecorder sends;
    sends.setWriter(history.writer);
    sends.started(7, 1000, "Bob/pc12;Ann", "Hello");
    sends.started(8, 2000, "Ann", "Again");
    EXPECT_TRUE(history.flushed().empty()) << "nothing before the report";

    sends.ended({SendReport::Kind::NotConfirmed, 8, {"pc12"}, false});
    sends.ended({SendReport::Kind::AllConfirmed, 7, {}, false});
    sends.ended({SendReport::Kind::AllConfirmed, 7, {}, false});   // told twice: recorded once
    sends.ended({SendReport::Kind::AllConfirmed, 99, {}, false});  // an automatic reply's report

    const std::vector<HistoryEntry> expected{
        {2000, HistoryDirection::Sent, "Ann", "Ann", "Again", {"pc12"}},
        {1000, HistoryDirection::Sent, "Bob/pc12;Ann", "Bob/pc12;Ann", "Hello", {}},
    };
    EXPECT_EQ(history.flushed(), expected);
    EXPECT_EQ(sends.pending(), 0u);
}

// With the history off (no writer) nothing is remembered; turning it off forgets the sends
// under way.
TEST(SendRecorderTest, WithoutAWriterNothingIsRecorded) {
    Recorded history;
    SendRecorder sends;
    sends.started(1, 1000, "Ann", "Before");
    sends.setWriter(history.writer);
    sends.ended({SendReport::Kind::AllConfirmed, 1, {}, false});
    sends.started(2, 2000, "Ann", "Under way");
    sends.setWriter(nullptr);
    sends.ended({SendReport::Kind::AllConfirmed, 2, {}, false});
    EXPECT_TRUE(history.flushed().empty());
    EXPECT_EQ(sends.pending(), 0u);
}

}  // namespace
}  // namespace quorvel
