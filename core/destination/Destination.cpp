/*
 * Strips leading white space from a destination text and makes the rest both its name and its
 * address list, with no copy file.
 */
#include "core/destination/Destination.h"

namespace quorvel {

std::string_view withoutLeadingWhitespace(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

Destination addressDestination(std::string_view text) {
    const std::string trimmed(withoutLeadingWhitespace(text));
    return {trimmed, trimmed, std::nullopt};
}

}  // namespace quorvel
