/*
 * Upper-cases UTF-8 text. An ASCII prefix is done in place with a fixed a-to-z mapping. From the
 * first byte of 0x80 or above, each well-formed character is decoded, mapped by towupper_l under a
 * locale chosen once, and encoded again. Bytes that start no valid character, and mappings that
 * give no valid code point, are copied unchanged.
 */
#include "core/platform/TextCase.h"

#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

namespace quorvel {
namespace {

// The user's character rules when they are those of UTF-8, the neutral UTF-8 rules
// otherwise; none at all only where neither exists (non-ASCII letters then keep their case).
locale_t upperCaseRules() {
    // Chosen on the first call by a static initializer and never freed. It is null when C.UTF-8 is
    // also missing, which toUpperText checks.
    static const locale_t rules = [] {
        locale_t user = ::newlocale(LC_CTYPE_MASK, "", nullptr);
        // A user locale is kept only when its codeset reads exactly "UTF-8"; any other one is
        // freed before the fallback is tried.
        if (user && std::strcmp(::nl_langinfo_l(CODESET, user), "UTF-8") == 0)
            return user;
        if (user)
            ::freelocale(user);
        return ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    }();
    return rules;
}

// The character starting at text[i] and its length in bytes; length 0 when no valid
// character starts there (a stray continuation byte, an overlong form, a surrogate).
struct Decoded {
    char32_t character = 0;
    std::size_t length = 0;
};

Decoded decodeAt(std::string_view text, std::size_t i) {
    // Offsets are relative to i. Bytes past the lead are read only after the length check below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t character = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        character = lead & 0x1Fu;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        character = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        character = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return {};
    }
    if (i + length > text.size())
        return {};
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0u) != 0x80u)
            return {};
        character = (character << 6) | (byte(k) & 0x3Fu);
    }
    // Example: E0 80 80 decodes to 0, below the 0x800 a three-byte form needs, so it is rejected
    // as overlong.
    if (character < smallest || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
        return {};
    return {character, length};
}

// Expects a code point of at most 0x10FFFF outside the surrogates, which toUpperText checks before
// calling.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string toUpperText(std::string_view text) {
    std::string upper;
    toUpperText(text, upper);
    return upper;
}

void toUpperText(std::string_view text, std::string& upper) {
    // ASCII, most of every text, is upper-cased in place up to the first other byte.
    upper.assign(text);
    std::size_t i = 0;
    for (; i < upper.size() && static_cast<unsigned char>(upper[i]) < 0x80; ++i)
        upper[i] = upperAscii(upper[i]);
    if (i == upper.size())
        return;

    // Everything after the ASCII prefix is rebuilt from text, because a mapped character's UTF-8
    // length can differ from the original's.
    upper.resize(i);
    const locale_t rules = upperCaseRules();
    while (i < text.size()) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            upper += upperAscii(c);
            ++i;
            continue;
        }
        const Decoded decoded = decodeAt(text, i);
        if (decoded.length == 0 || !rules) {
            upper += c;
            ++i;
            continue;
        }
        const auto mapped = static_cast<char32_t>(::towupper_l(static_cast<wint_t>(decoded.character), rules));
        // A zero or out-of-range result keeps the original bytes instead of encoding a value that
        // is no character.
        if (mapped == 0 || mapped > 0x10FFFF || (mapped >= 0xD800 && mapped <= 0xDFFF))
            upper.append(text.substr(i, decoded.length));
        else
            appendUtf8(upper, mapped);
        i += decoded.length;
    }
}

}  // namespace quorvel
