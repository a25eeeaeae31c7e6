#pragma once
// Time as the program sees it, injectable so tests can advance it.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace quorvel {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t tickMs() const = 0;  // monotonic milliseconds
    virtual std::time_t now() const = 0;      // wall-clock seconds
    // Wall-clock milliseconds since the epoch; a clock that only knows seconds gives the
    // start of the second.
    virtual std::int64_t wallMs() const { return std::int64_t(now()) * 1000; }
};

class SystemClock final : public Clock {
public:
    std::int64_t tickMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    std::time_t now() const override { return std::time(nullptr); }
    std::int64_t wallMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
    static const SystemClock& instance() {
        static const SystemClock clock;
        return clock;
    }
};

// The user's locale formats for dates and times; the GUI supplies the real one.
class DateTimeFormatter {
public:
    virtual ~DateTimeFormatter() = default;
    virtual std::string longDate(std::time_t when) const = 0;
    virtual std::string timeWithSeconds(std::time_t when) const = 0;
};

}  // namespace quorvel
