#pragma once
// The user's locale formats for the core: the long date and the time with seconds. Every
// arrival asks for both; a burst of arrivals within one second is answered from the last
// texts made.
#include <string>

#include "core/platform/Clock.h"

namespace quorvel {

class LocaleDateTimeFormatter final : public DateTimeFormatter {
public:
    std::string longDate(std::time_t when) const override;
    std::string timeWithSeconds(std::time_t when) const override;

private:
    struct Texts {
        std::time_t when = -1;
        std::string text;
    };
    // Used on the user-interface thread only.
    mutable Texts m_date;
    mutable Texts m_time;
};

}  // namespace quorvel
