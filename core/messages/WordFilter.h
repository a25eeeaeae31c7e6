#pragma once
// The word list: unwanted words and phrases, separated by commas and line ends, kept in
// "KillFile.qrk" in the data folder as the user typed them. A message holding one of them
// as a whole word is rejected.
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

inline constexpr const char* kWordListFileName = "KillFile.qrk";

// The first word of listText found in messageText as a whole word, upper-cased and trimmed;
// nothing when there is none. Letters compare without regard to ASCII case. Only the first
// occurrence of each word is looked at: it counts when the bytes on both sides of it are
// separators (blank, tab, CR, LF and . , ; ! ? ( ) " ') or the ends of the text.
std::optional<std::string> findUnwantedWord(std::string_view listText, std::string_view messageText);

// The same for the word list file at path, read afresh; nothing when it cannot be read.
std::optional<std::string> findUnwantedWordInFile(const std::string& path, std::string_view messageText);

}  // namespace quorvel
