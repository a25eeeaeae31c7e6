/*
 * Builds the quoted reply text. It skips the held message's first line, drops a header line that
 * follows along with the empty line after it, then puts ">" at the start and after every line
 * feed, and ends with an empty quoted line.
 */
#include "core/messages/QuoteMessage.h"

#include <string_view>

namespace quorvel {
namespace {

constexpr std::string_view kYouWrote = " You Wrote:";
constexpr std::string_view kMessageFrom = "Message from";
constexpr std::string_view kAutoanswerFrom = "Autoanswer from ";

bool isHeader(std::string_view firstLine, std::string_view text) {
    return firstLine.ends_with(kYouWrote) || text.starts_with(kMessageFrom) || text.starts_with(kAutoanswerFrom);
}

}  // namespace

std::string QuoteMessage(const std::string& text) {
    if (text.empty())
        return text;
    std::string_view rest = text;
    // For "Mon\r\nHi\r\nyo" the rest is "Hi\r\nyo", and the result is ">Hi\r\n>yo\r\n>\r\n". A
    // text with no line feed keeps its only line.
    if (const std::size_t lineEnd = rest.find('\n'); lineEnd != std::string_view::npos)
        rest.remove_prefix(lineEnd + 1);

    const std::size_t lineEnd = rest.find('\n');
    std::string_view firstLine = rest.substr(0, lineEnd);
    // The carriage return is cut only for the header test, so " You Wrote:" matches on CR LF
    // lines.
    if (firstLine.ends_with('\r'))
        firstLine.remove_suffix(1);
    if (isHeader(firstLine, rest)) {
        // Drop the header line and the empty line that follows it, but never a character
        // of the body when that empty line is missing.
        rest = lineEnd == std::string_view::npos ? std::string_view() : rest.substr(lineEnd + 1);
        if (rest.starts_with("\r\n"))
            rest.remove_prefix(2);
        else if (rest.starts_with('\n'))
            rest.remove_prefix(1);
    }

    std::string quoted = ">";
    quoted.reserve(rest.size() + rest.size() / 8 + 8);
    for (const char c : rest) {
        quoted += c;
        if (c == '\n')
            quoted += '>';
    }
    quoted += "\r\n>\r\n";
    return quoted;
}

}  // namespace quorvel
