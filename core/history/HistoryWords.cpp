#include "core/history/HistoryWords.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quorvel {
namespace {

// The code point of the UTF-8 sequence at text[i] and its length; a byte that does not
// start a well-formed sequence is taken alone, as code point 0xFFFFFFFF.
std::uint32_t decode(std::string_view text, std::size_t i, std::size_t* length) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t size = 0;
    std::uint32_t point = 0;
    if (lead < 0x80) {
        *length = 1;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        size = 2;
        point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        size = 3;
        point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        size = 4;
        point = lead & 0x07;
    }
    if (size == 0 || i + size > text.size()) {
        *length = 1;
        return 0xFFFFFFFF;
    }
    for (std::size_t k = 1; k < size; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            *length = 1;
            return 0xFFFFFFFF;
        }
        point = (point << 6) | (byte(i + k) & 0x3F);
    }
    *length = size;
    return point;
}

// Characters of scripts written without spaces between words.
bool standsAlone(std::uint32_t c) {
    return (c >= 0x0E00 && c <= 0x0E7F)        // Thai
           || (c >= 0x1100 && c <= 0x11FF)     // Hangul Jamo
           || (c >= 0x3040 && c <= 0x30FF)     // Hiragana, Katakana
           || (c >= 0x3130 && c <= 0x318F)     // Hangul compatibility Jamo
           || (c >= 0x31F0 && c <= 0x31FF)     // Katakana phonetic extensions
           || (c >= 0x3400 && c <= 0x4DBF)     // CJK extension A
           || (c >= 0x4E00 && c <= 0x9FFF)     // CJK unified ideographs
           || (c >= 0xAC00 && c <= 0xD7AF)     // Hangul syllables
           || (c >= 0xF900 && c <= 0xFAFF)     // CJK compatibility ideographs
           || (c >= 0xFF66 && c <= 0xFF9F)     // half-width Katakana
           || (c >= 0x20000 && c <= 0x3FFFF);  // CJK extensions B and later
}

// General punctuation (dashes, quotation marks) and CJK punctuation: between words.
bool separates(std::uint32_t c) { return (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F); }

// White space and the other ASCII controls: no word holds them, and a NUL would end the
// query's text where SQLite reads it.
bool separatesWords(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' || byte == 0x7F;
}

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Whether word, as indexedWords gives it, holds something the tokenizer takes as a word: a
// letter or digit, or any character beyond ASCII. A word of ASCII punctuation alone would
// become an empty phrase, which matches nothing and so would empty every search it is in.
bool holdsWord(std::string_view word) {
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || (byte >= '0' && byte <= '9') || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z'))
            return true;
    }
    return false;
}

}  // namespace

std::string indexedWords(std::string_view text) {
    std::string result;
    result.reserve(text.size() + text.size() / 4);
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const std::uint32_t point = decode(text, i, &length);
        if (separates(point)) {
            result.push_back(' ');
        } else if (standsAlone(point)) {
            result.push_back(' ');
            result.append(text.substr(i, length));
            result.push_back(' ');
        } else {
            result.append(text.substr(i, length));
        }
        i += length;
    }
    return result;
}

WordsQuery wordsQuery(std::string_view words) {
    WordsQuery query;
    std::vector<std::string> taken;  // the words in the query, in ASCII lower case
    // Words are taken from the user's text split at white space; within each, the characters
    // set apart above become a phrase of one-character words.
    std::size_t i = 0;
    while (i < words.size()) {
        while (i < words.size() && separatesWords(words[i]))
            ++i;
        const std::size_t start = i;
        while (i < words.size() && !separatesWords(words[i]))
            ++i;
        const std::string word = indexedWords(words.substr(start, i - start));
        if (!holdsWord(word))
            continue;
        std::string lower = asciiLower(word);
        if (std::find(taken.begin(), taken.end(), lower) != taken.end())
            continue;
        if (taken.size() == kMostSearchedWords) {
            query.cut = true;
            break;
        }
        taken.push_back(std::move(lower));
        if (!query.match.empty())
            query.match.push_back(' ');
        query.match.push_back('"');
        for (const char c : word) {
            if (c == '"')
                query.match.push_back('"');
            query.match.push_back(c);
        }
        query.match += "\"*";
    }
    return query;
}

}  // namespace quorvel
