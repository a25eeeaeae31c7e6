// The word test against a slow, plain reading of its rule: the list's words are what
// commas, CR, LF and NUL separate, trimmed of white space; a message holds a word when some
// stretch of it between separators (or the text's ends) equals the word without regard to
// case; the first such word of the list is the one found.
//
// Input: the list text, a byte 0xff, the message text.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/messages/WordFilter.h"
#include "core/platform/TextCase.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace quorvel;

bool isSeparator(char c) { return std::string_view(" .,;!?()\"'\t\n\r").find(c) != std::string_view::npos; }
bool endsListWord(char c) { return c == ',' || c == '\r' || c == '\n' || c == '\0'; }
bool isWhiteSpace(char c) { return std::string_view(" \t\n\r\v\f").find(c) != std::string_view::npos; }

std::vector<std::string> listWords(std::string_view list) {
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = 0; i <= list.size(); ++i) {
        if (i < list.size() && !endsListWord(list[i])) {
            word += list[i];
            continue;
        }
        while (!word.empty() && isWhiteSpace(word.back()))
            word.pop_back();
        const std::size_t first = std::min(word.size(), word.find_first_not_of(" \t\n\r\v\f"));
        word.erase(0, first);
        if (!word.empty())
            words.push_back(toUpperText(word));
        word.clear();
    }
    return words;
}

// Every stretch of the message that begins and ends at a word boundary, compared with the
// word letter by letter after upper-casing both.
bool holdsAsWholeWord(std::string_view message, const std::string& upperWord) {
    for (std::size_t from = 0; from <= message.size(); ++from) {
        if (from > 0 && !isSeparator(message[from - 1]))
            continue;
        for (std::size_t to = from; to <= message.size(); ++to) {
            if (to < message.size() && !isSeparator(message[to]))
                continue;
            // Upper-casing turns a character into one of at most half again its bytes and at
            // least half of them, so other lengths cannot match.
            const std::size_t length = to - from;
            if (length == 0 || 3 * length < 2 * upperWord.size() || length > 2 * upperWord.size())
                continue;
            if (toUpperText(message.substr(from, length)) == upperWord)
                return true;
        }
    }
    return false;
}

std::optional<std::string> plainFind(std::string_view list, std::string_view message) {
    for (const std::string& word : listWords(list)) {
        if (holdsAsWholeWord(message, word))
            return word;
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The plain reading is slow: keep texts short.
    if (size > 512)
        return 0;
    const std::string_view input = fuzz::bytesOf(data, size);
    const std::size_t split = input.find('\xff');
    if (split == std::string_view::npos)
        return 0;
    const std::string_view list = input.substr(0, split);
    const std::string_view message = input.substr(split + 1);
    const std::optional<std::string> found = findUnwantedWord(list, message);
    const std::optional<std::string> expected = plainFind(list, message);
    if (found != expected) {
        std::fprintf(stderr, "word test: %s, plain rule: %s\n", found ? found->c_str() : "(none)",
                     expected ? expected->c_str() : "(none)");
        FUZZ_CHECK(found == expected);
    }
    return 0;
}
