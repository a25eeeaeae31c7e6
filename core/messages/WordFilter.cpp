#include "core/messages/WordFilter.h"
#include "core/platform/AsciiCase.h"

#include "core/messages/CopyFiles.h"

namespace quorvel {
namespace {

constexpr std::string_view kSeparators = " .,;!?()\"'\t\n\r";
constexpr std::string_view kWhiteSpace = " \t\n\r\v\f";

bool endsWord(char c) { return c == ',' || c == '\r' || c == '\n' || c == '\0'; }

std::string_view trimmed(std::string_view word) {
    const std::size_t first = word.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    return word.substr(first, word.find_last_not_of(kWhiteSpace) - first + 1);
}

bool isSeparator(char c) { return kSeparators.find(c) != std::string_view::npos; }

// Whether the first occurrence of word in text stands as a whole word.
bool firstOccurrenceIsWhole(std::string_view text, std::string_view word) {
    const std::size_t at = text.find(word);
    if (at == std::string_view::npos)
        return false;
    const std::size_t end = at + word.size();
    return (at == 0 || isSeparator(text[at - 1])) && (end == text.size() || isSeparator(text[end]));
}

}  // namespace

std::optional<std::string> findUnwantedWord(std::string_view listText, std::string_view messageText) {
    const std::string list = toUpperAscii(listText);
    const std::string text = toUpperAscii(messageText);
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = start;
        while (end < list.size() && !endsWord(list[end]))
            ++end;
        const std::string_view word = trimmed(std::string_view(list).substr(start, end - start));
        if (!word.empty() && firstOccurrenceIsWhole(text, word))
            return std::string(word);
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string> findUnwantedWordInFile(const std::string& path, std::string_view messageText) {
    const std::optional<std::string> list = readCopyFile(path);
    if (!list)
        return std::nullopt;
    return findUnwantedWord(*list, messageText);
}

}  // namespace quorvel
