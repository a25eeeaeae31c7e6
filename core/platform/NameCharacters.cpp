/*
 * Finds control and bidirectional control characters by their UTF-8 bytes and rebuilds a string
 * with each of them replaced by one character. Every other byte, valid UTF-8 or not, is copied
 * unchanged.
 */
#include "core/platform/NameCharacters.h"

namespace quorvel {

std::size_t nameControlLength(std::string_view text, std::size_t at) {
    if (at >= text.size())
        return 0;
    const std::string_view rest = text.substr(at);
    // Bytes are read as unsigned so the comparisons with 0x80 and above work where char is signed.
    const auto byte = [rest](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
    if (byte(0) < 0x20 || byte(0) == 0x7F)
        return 1;
    // C1 controls, U+0080 to U+009F.
    if (rest.size() >= 2 && byte(0) == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F)
        return 2;
    // U+202A to U+202E (E2 80 AA..AE) and U+2066 to U+2069 (E2 81 A6..A9).
    if (rest.size() >= 3 && byte(0) == 0xE2 &&
        ((byte(1) == 0x80 && byte(2) >= 0xAA && byte(2) <= 0xAE) ||
         (byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9)))
        return 3;
    // A sequence cut off at the end of text, such as a lone 0xC2, is no control and is copied as
    // it is.
    return 0;
}

std::string withNameControlsReplaced(std::string_view text, char replacement) {
    std::string clean;
    clean.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        // A multi-byte control becomes a single replacement character, so the result is never
        // longer than text, which the reserve above allows for.
        if (const std::size_t length = nameControlLength(text, at)) {
            clean.push_back(replacement);
            at += length;
        } else {
            clean.push_back(text[at++]);
        }
    }
    return clean;
}

}  // namespace quorvel
