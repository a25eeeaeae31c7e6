#pragma once
// One profile value: its section, its name, its fallback and, for a number, its valid
// range, declared once so that every reader applies them alike.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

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

// A stored text as a field shows it: no more characters than the field holds.
struct BoundedText {
    std::string text;                  // the stored text, or as much of it as fits
    std::size_t storedCharacters = 0;  // how many characters the stored text has
    bool cut = false;                  // the stored text is longer than text
};

// How many characters text has: those of the locale's UTF-8, where every byte but a
// continuation byte starts one.
inline std::size_t characterCount(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The first maxCharacters characters of stored, never splitting one. Characters are those
// of the locale's UTF-8 (every byte but a continuation byte starts one); a line end CR LF
// counts two, as a field's limit counts the stored text.
inline BoundedText boundedText(std::string stored, std::size_t maxCharacters) {
    BoundedText bounded;
    std::size_t end = stored.size();
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if ((static_cast<unsigned char>(stored[i]) & 0xC0) == 0x80)
            continue;
        if (bounded.storedCharacters == maxCharacters)
            end = std::min(end, i);
        ++bounded.storedCharacters;
    }
    bounded.cut = end < stored.size();
    stored.resize(end);
    bounded.text = std::move(stored);
    return bounded;
}

// A text; a missing value, or one of another type, reads as the fallback.
struct StringSetting {
    const char* section;
    const char* name;
    const char* defaultValue;

    std::string read(const Profile& profile) const { return profile.readString(section, name, defaultValue); }
    // What a field that holds at most maxCharacters characters shows of the value (a
    // hand-edited store may hold more than the field would ever have let through).
    BoundedText readBounded(const Profile& profile, std::size_t maxCharacters) const {
        return boundedText(read(profile), maxCharacters);
    }
    bool write(Profile& profile, const std::string& value) const { return profile.writeString(section, name, value); }
};

}  // namespace quorvel
