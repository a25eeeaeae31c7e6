#pragma once
// The user's locale formats for the core: the long date and the time with seconds.
#include "platform/Clock.h"

namespace quorvel {

class LocaleDateTimeFormatter final : public DateTimeFormatter {
public:
    std::string longDate(std::time_t when) const override;
    std::string timeWithSeconds(std::time_t when) const override;
};

}  // namespace quorvel
