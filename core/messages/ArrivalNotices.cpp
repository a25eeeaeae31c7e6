#include "core/messages/ArrivalNotices.h"

#include <algorithm>

namespace quorvel {

namespace {

constexpr std::string_view kHeadingStart = "Message from ";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // "…"

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The next line of text (without its CR LF); text moves past it.
std::string_view takeLine(std::string_view& text) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The first line with something in it; empty when there is none.
std::string_view firstFilledLine(std::string_view text) {
    while (!text.empty()) {
        const std::string_view line = trimmed(takeLine(text));
        if (!line.empty())
            return line;
    }
    return {};
}

}  // namespace

std::string noticeFirstLine(std::string_view heldText) {
    std::string_view rest = heldText;
    takeLine(rest);  // the arrival date and time
    // A message sent to a user opens with "Message from <name> to <destination>." and an
    // empty line; what follows is what the user wrote.
    std::string_view afterHeading = rest;
    const std::string_view heading = takeLine(afterHeading);
    if (heading.starts_with(kHeadingStart) && heading.ends_with('.') && trimmed(takeLine(afterHeading)).empty()) {
        const std::string_view written = firstFilledLine(afterHeading);
        return std::string(written.empty() ? trimmed(heading) : written);
    }
    return std::string(firstFilledLine(rest));
}

std::string limitChars(std::string_view text, std::size_t maxChars) {
    std::size_t chars = 0;
    std::size_t cut = 0;  // bytes of the first maxChars - 1 characters
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isContinuationByte(text[i]))
            continue;
        if (chars == maxChars - 1)
            cut = i;
        if (++chars > maxChars)
            return std::string(text.substr(0, cut)) + std::string(kEllipsis);
    }
    return std::string(text);
}

ArrivalNotice ArrivalNotices::arrived(const StoredMessage& latest, int slot, int count) {
    if (m_count == 0)
        m_firstSlot = slot - std::max(count, 1) + 1;
    m_count += std::max(count, 1);
    ArrivalNotice notice;
    notice.count = m_count;
    notice.slot = std::max(m_firstSlot, 1);
    const std::string line = noticeFirstLine(latest.text);
    if (m_count == 1) {
        notice.summary = latest.sender;
        notice.body = limitChars(line, kMaxBodyChars);
    } else {
        notice.summary = std::to_string(m_count) + " new messages";
        notice.body = limitChars(line.empty() ? latest.sender : latest.sender + ": " + line, kMaxBodyChars);
    }
    return notice;
}

void ArrivalNotices::reset() {
    m_count = 0;
    m_firstSlot = 0;
}

}  // namespace quorvel
