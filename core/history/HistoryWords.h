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
#include <string>
#include <string_view>

namespace quorvel {

// text as the index takes it: unchanged but for spaces around every character of the
// scripts above, and spaces in place of general and CJK punctuation. Bytes that are not
// UTF-8 pass through.
std::string indexedWords(std::string_view text);

// The full-text query that finds the entries holding every word of words (split at white
// space), each word also as the beginning of a longer one ("meet" finds "meeting"); empty
// when words holds none.
std::string wordsQuery(std::string_view words);

}  // namespace quorvel
