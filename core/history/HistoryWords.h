#pragma once
// How the history's texts become words for its full-text index, and a user's search words a
// query of it.
//
// The index uses SQLite's unicode61 tokenizer: it folds case in every script (Latin,
// Cyrillic, Greek, ...) and, with remove_diacritics, finds "cafe" in "Café" (Latin letters
// only; other scripts keep their marks). It splits words at spaces and punctuation, which
// Chinese and Japanese do not write between words, and Thai and Korean not always. So
// before a text is indexed, every character of those scripts is set apart as a word of its
// own, and a search word in them becomes the phrase of its characters, which matches
// where they stand together. This finds words of one or two characters, which are common in
// these scripts and which a trigram index (three characters at least) cannot find.
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// text as the index takes it: unchanged but for spaces around every character of the
// scripts above, and spaces in place of general and CJK punctuation. Bytes that are not
// UTF-8 pass through.
std::string indexedWords(std::string_view text);

// The most distinct words one search looks for. Each word costs a scan of the index, so a
// text pasted into the search by mistake (thousands of words) would keep it busy for
// seconds or minutes; the words after these are left out, and the user told so.
inline constexpr std::size_t kMostSearchedWords = 32;

struct WordsQuery {
    std::string match;  // the full-text query; empty when the words hold none
    bool cut = false;   // there were more than kMostSearchedWords distinct words
};

// The full-text query that finds the entries holding every word of words (split at white
// space and control characters, such as a NUL pasted with them), each word also as the
// beginning of a longer one ("meet" finds "meeting"): the first kMostSearchedWords distinct
// ones (a word given twice, in any ASCII case, counts once).
WordsQuery wordsQuery(std::string_view words);

}  // namespace quorvel
