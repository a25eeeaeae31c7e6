#pragma once
// Names the program compares as the settings store does: ASCII letters without regard to
// case, every other byte as it is.
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

inline bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

}  // namespace quorvel
