#pragma once
// The user's locale formats for the core: the long date and the time with seconds. Keeps
// nothing between calls, so the listener's thread and the window's may both ask.
#include <string>

#include "core/platform/Clock.h"

namespace quorvel {

class LocaleDateTimeFormatter final : public DateTimeFormatter {
public:
    std::string longDate(std::time_t when) const override;
    std::string timeWithSeconds(std::time_t when) const override;
};

}  // namespace quorvel
