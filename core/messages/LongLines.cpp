/*
 * Breaks over-long lines for display only, leaving shorter lines and existing breaks untouched.
 */
#include "core/messages/LongLines.h"

namespace quorvel {
namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where a line starting at start, longer than maxLine, is broken.
std::size_t breakPoint(std::string_view text, std::size_t start, std::size_t maxLine) {
    // text[limit] exists here because the line runs past limit.
    const std::size_t limit = start + maxLine;
    const std::size_t blank = text.substr(0, limit).rfind(' ');
    // A blank in the first half is ignored: with maxLine 10 and start 0, a blank at 7 breaks at 8,
    // a blank at 3 falls through.
    if (blank != std::string_view::npos && blank >= start + maxLine / 2)
        return blank + 1;
    std::size_t at = limit;
    // Backs off UTF-8 continuation bytes but keeps at least one byte, so each pass moves forward.
    while (at > start + 1 && isContinuationByte(text[at]))
        --at;
    return at;
}

}  // namespace

std::string breakLongLines(std::string_view text, std::size_t maxLine) {
    if (maxLine == 0 || text.size() <= maxLine)
        return std::string(text);
    std::string result;
    // Room for one CR LF for every maxLine bytes, plus two spare.
    result.reserve(text.size() + text.size() / maxLine * 2 + 2);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t newline = text.find('\n', start);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        // A line within the limit is copied with its own newline; a broken line's remainder is
        // measured again next pass.
        if (end - start <= maxLine) {
            const std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
            result.append(text.substr(start, next - start));
            start = next;
            continue;
        }
        const std::size_t at = breakPoint(text, start, maxLine);
        result.append(text.substr(start, at - start)).append("\r\n");
        start = at;
    }
    return result;
}

}  // namespace quorvel
