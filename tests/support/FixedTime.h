#pragma once
// A clock that stands still unless a test moves its tick on, and a formatter with a fixed
// date and time line, for core tests that compare whole texts holding the arrival's date.
#include <cstdint>
#include <ctime>
#include <string>

#include "core/platform/Clock.h"

namespace quorvel::test {

class FixedClock final : public Clock {
public:
    std::int64_t tickMs() const override { return tick; }
    std::time_t now() const override { return 1700000000; }

    std::int64_t tick = 0;
};

class FixedFormatter final : public DateTimeFormatter {
public:
    std::string longDate(std::time_t) const override { return "Tuesday, 14 November 2023"; }
    std::string timeWithSeconds(std::time_t) const override { return "22:13:20"; }
};

}  // namespace quorvel::test
