/*
 * Turns history entries and counts into the texts the history window shows: the peer and direction
 * of an entry, the addresses a send was not confirmed by, the status lines under a conversation or
 * a search, and an entry's body. Peers and searched words pass through withNameControlsReplaced,
 * and shortened bounds their length in status lines.
 */
#include "core/history/HistoryTexts.h"

#include "core/platform/NameCharacters.h"

namespace quorvel {

std::string historyShownPeer(std::string_view peerKey) { return withNameControlsReplaced(peerKey, ' '); }

std::string historyPeerText(const HistoryEntry& entry) {
    return (entry.direction == HistoryDirection::Sent ? "To " : "From ") + historyShownPeer(entry.peerKey);
}

std::string historyResultText(const HistoryEntry& entry) {
    if (entry.direction != HistoryDirection::Sent || entry.confirmed())
        return {};
    std::string text = "Not confirmed by ";
    for (std::size_t i = 0; i < entry.unconfirmed.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += entry.unconfirmed[i];
    }
    return text;
}

namespace {

std::string counted(std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

// text cut after kMostStatusChars characters of UTF-8, "…" in place of the rest; a
// character is never split.
std::string shortened(const std::string& text) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A continuation byte (10xxxxxx) never starts a character, so only lead bytes are counted
        // and a cut always falls before one.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        // This is true at the lead byte of character 61 (kMostStatusChars is 60), so 60 whole
        // characters stay; a text of exactly 60 characters is returned whole.
        if (chars++ == kMostStatusChars)
            return text.substr(0, i) + "\xE2\x80\xA6";
    }
    return text;
}

}  // namespace

std::string historyConversationStatus(std::int64_t count, std::int64_t shown, const std::string& peer) {
    const std::string shownPeer = shortened(historyShownPeer(peer));
    // For example, count 250 and shown 100 give "The latest 100 of 250 messages with alice."
    if (shown < count)
        return "The latest " + std::to_string(shown) + " of " + counted(count, "message", "messages") + " with " +
               shownPeer + '.';
    return counted(count, "message", "messages") + " with " + shownPeer + '.';
}

std::string historySearchStatus(std::int64_t found, std::int64_t conversations, const std::string& words, bool limited,
                                const std::string& note) {
    const std::string quoted = '"' + shortened(withNameControlsReplaced(words, ' ')) + '"';
    const std::string after = note.empty() ? std::string() : ' ' + note;
    if (found == 0)
        return "No message holds " + quoted + '.' + after;
    const std::string where = ", in " + counted(conversations, "conversation", "conversations") + '.';
    if (limited)
        return "The newest " + counted(found, "message", "messages") + " that hold " + quoted + where + after;
    return counted(found, "message holds ", "messages hold ") + quoted + where + after;
}

std::string historyShownText(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "\r\n" and a lone "\r" each become one "\n": "a\r\nb\rc" gives "a\nb\nc".
        if (text[i] == '\r') {
            shown.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            shown.push_back(text[i]);
        }
    }
    // Only the end is trimmed of line feeds, spaces and tabs; leading blank lines stay.
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == ' ' || shown.back() == '\t'))
        shown.pop_back();
    return shown;
}

}  // namespace quorvel
