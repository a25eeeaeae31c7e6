#pragma once
// One profile value: its section, its name, its fallback and, for a number, its valid
// range, declared once so that every reader applies them alike.
#include <climits>
#include <string>

#include "core/platform/ProfileStore.h"

namespace quorvel {

// A number. A missing value, one of another type, or one outside lowest..highest (a
// hand-edited one, say) reads as the fallback, the same for every reader.
struct IntSetting {
    const char* section;
    const char* name;
    int defaultValue;
    int lowest = INT_MIN;
    int highest = INT_MAX;

    int read(const Profile& profile) const {
        const int value = profile.readInt(section, name, defaultValue);
        return value < lowest || value > highest ? defaultValue : value;
    }
    bool write(Profile& profile, int value) const { return profile.writeInt(section, name, value); }
};

// A text; a missing value, or one of another type, reads as the fallback.
struct StringSetting {
    const char* section;
    const char* name;
    const char* defaultValue;

    std::string read(const Profile& profile) const { return profile.readString(section, name, defaultValue); }
    bool write(Profile& profile, const std::string& value) const { return profile.writeString(section, name, value); }
};

}  // namespace quorvel
