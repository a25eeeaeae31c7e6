// The last resort of an ending program: a process still there when its limit has passed
// ends at once with the exit code it was given; a disarmed watchdog leaves it alone.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "core/platform/ExitWatchdog.h"

using namespace quorvel;
using namespace std::chrono_literals;

namespace {

// What a process does that never ends by itself: waits far longer than any test may take.
[[noreturn]] void hang() {
    std::this_thread::sleep_for(60s);
    std::_Exit(99);
}

TEST(ExitWatchdog, EndsAProcessThatOutlivesItsLimit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const ExitWatchdog watchdog(50ms, 7);
            hang();
        },
        testing::ExitedWithCode(7), "did not end in time");
}

TEST(ExitWatchdog, DisarmedLeavesTheProcessAlone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            { const ExitWatchdog watchdog(50ms, 7); }
            std::this_thread::sleep_for(500ms);
            std::_Exit(3);
        },
        testing::ExitedWithCode(3), "");
}

TEST(ExitWatchdog, EndingNowWritesWhatTheStreamsHold) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Held in the stream's buffer until it is written out.
            std::setvbuf(stderr, nullptr, _IOFBF, 4096);
            std::fputs("buffered line", stderr);
            endProcessNow(5);
        },
        testing::ExitedWithCode(5), "buffered line");
}

}  // namespace
