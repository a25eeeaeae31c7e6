/*
 * Escapes a string for display. Printable ASCII, tab and line ends are copied, and other ASCII
 * controls become caret pairs. Bytes of 0x80 and up are copied only as whole well-formed UTF-8
 * sequences of code points above U+009F. Everything else is written as \xNN in lower-case hex.
 */
#include "core/platform/TerminalText.h"

#include <cstddef>
#include <cstdint>

namespace quorvel {
namespace {

// The length of the well-formed UTF-8 sequence at text[at] (shortest form, no surrogates,
// at most U+10FFFF) and its code point; 0 when the byte there starts none.
std::size_t sequenceAt(std::string_view text, std::size_t at, std::uint32_t* point) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    std::size_t size = 0;
    std::uint32_t value = 0;
    std::uint32_t least = 0;
    // 0xC0 and 0xC1 could only start overlong two-byte forms and are left out. The least check
    // catches overlong three- and four-byte forms after decoding.
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        value = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        size = 3;
        value = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        value = lead & 0x07;
        least = 0x10000;
    }
    if (size == 0 || at + size > text.size())
        return 0;
    for (std::size_t k = 1; k < size; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(at + k) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *point = value;
    return size;
}

void appendHex(std::string& out, unsigned value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out.push_back(kDigits[(value >> 4) & 0xF]);
    out.push_back(kDigits[value & 0xF]);
}

}  // namespace

std::string terminalVisible(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            // A CR counts as a line end only when LF follows. A lone CR, including one at the very
            // end, comes out as ^M.
            const bool lineEnd = byte == '\n' || (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
            if (byte == '\t' || lineEnd || (byte >= 0x20 && byte != 0x7F)) {
                out.push_back(text[i]);
            } else {
                out.push_back('^');
                out.push_back(static_cast<char>(byte ^ 0x40));  // ESC ^[, BEL ^G, NUL ^@, DEL ^?
            }
            ++i;
            continue;
        }
        std::uint32_t point = 0;
        const std::size_t size = sequenceAt(text, i, &point);
        if (size == 0) {
            appendHex(out, byte);
            ++i;
        } else if (point <= 0x9F) {
            appendHex(out, point);  // a C1 control
            i += size;
        } else {
            out.append(text.substr(i, size));
            i += size;
        }
    }
    return out;
}

}  // namespace quorvel
