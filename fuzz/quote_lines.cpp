// Quoting a held message for the reply, and breaking long lines for showing one.
//
// The quote is ">" before the kept text and after each of its line feeds, then the closing
// empty quoted line; the kept text is the message after its date line, less a header line
// and the empty line after it. Broken lines: the text comes back when the inserted CR LF
// pairs are taken out, no line is longer than the limit, and a break goes after the last
// blank of the second half of the limit, else at the limit but never inside a UTF-8
// character. Texts without CR show which pairs were inserted, so for them every break is
// checked.
//
// Input: one byte choosing the line limit, then the text.
#include <algorithm>
#include <string>

#include "core/messages/LongLines.h"
#include "core/messages/QuoteMessage.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace quorvel;

void checkQuote(const std::string& text) {
    const std::string quoted = QuoteMessage(text);
    if (text.empty()) {
        FUZZ_CHECK(quoted.empty());
        return;
    }
    constexpr std::string_view kEnd = "\r\n>\r\n";
    FUZZ_CHECK(quoted.starts_with(">") && quoted.ends_with(kEnd));
    std::string kept;
    const std::string_view body = std::string_view(quoted).substr(1, quoted.size() - 1 - kEnd.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        kept += body[i];
        if (body[i] == '\n') {
            FUZZ_CHECK(i + 1 < body.size() + 1 && (i + 1 == body.size() ? false : body[i + 1] == '>'));
            ++i;
        }
    }
    // The kept text is the end of the message after its first line.
    const std::size_t firstBreak = text.find('\n');
    const std::string_view afterDate =
        firstBreak == std::string::npos ? std::string_view(text) : std::string_view(text).substr(firstBreak + 1);
    FUZZ_CHECK(afterDate.ends_with(kept));
    const std::string_view dropped = afterDate.substr(0, afterDate.size() - kept.size());
    if (dropped.empty())
        return;
    // Only a header is dropped: its line, and an empty line after it.
    const bool header = dropped.find(" You Wrote:") != std::string_view::npos || dropped.starts_with("Message from") ||
                        dropped.starts_with("Autoanswer from ");
    FUZZ_CHECK(header);
    const std::size_t lineEnd = dropped.find('\n');
    FUZZ_CHECK(lineEnd == std::string_view::npos || lineEnd == dropped.size() - 1 ||
               dropped.substr(lineEnd + 1) == "\n" || dropped.substr(lineEnd + 1) == "\r\n");
}

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string withoutCrLf(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        else
            out += text[i];
    }
    return out;
}

void checkBreaks(std::string_view text, std::size_t maxLine) {
    const std::string shown = breakLongLines(text, maxLine);
    FUZZ_CHECK(withoutCrLf(shown) == withoutCrLf(text));
    std::size_t start = 0;
    while (start <= shown.size()) {
        const std::size_t end = std::min(shown.size(), shown.find('\n', start));
        FUZZ_CHECK(end - start <= maxLine + 1);  // the CR of an inserted break included
        start = end + 1;
    }
    if (text.find('\r') != std::string_view::npos)
        return;

    // Every CR LF in the result is an inserted break: walk the text and the result together.
    std::size_t lineStart = 0;  // in text
    std::size_t at = 0;         // in text
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == '\r') {
            FUZZ_CHECK(i + 1 < shown.size() && shown[i + 1] == '\n');
            const std::size_t lineEnd = std::min(text.size(), text.find('\n', lineStart));
            const std::size_t piece = at - lineStart;
            FUZZ_CHECK(lineEnd - lineStart > maxLine && piece >= 1 && piece <= maxLine);
            const std::string_view window = text.substr(lineStart, maxLine);
            const std::size_t blank = window.rfind(' ');
            if (blank != std::string_view::npos && blank >= maxLine / 2) {
                FUZZ_CHECK(piece == blank + 1);
            } else {
                // At the limit, moved back to the start of the character there, while one
                // byte at least stays on the line.
                std::size_t expected = maxLine;
                while (expected > 1 && isContinuation(text[lineStart + expected]))
                    --expected;
                FUZZ_CHECK(piece == expected);
            }
            lineStart = at;
            ++i;
            continue;
        }
        FUZZ_CHECK(at < text.size() && shown[i] == text[at]);
        if (text[at] == '\n')
            lineStart = at + 1;
        ++at;
    }
    FUZZ_CHECK(at == text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string text(fuzz::bytesOf(data + 1, size - 1));
    checkQuote(text);
    const std::size_t maxLine = data[0] % 40;
    if (maxLine == 0) {
        FUZZ_CHECK(breakLongLines(text, 0) == text);
        checkBreaks(text, kLongestShownLine);
    } else {
        checkBreaks(text, maxLine);
    }
    return 0;
}
