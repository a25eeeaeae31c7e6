#include "tools/quorvel-send/HistorySearch.h"

#include <cstdio>
#include <ctime>

#include "core/history/HistoryStore.h"
#include "core/platform/TerminalText.h"

namespace quorvel {
namespace {

// No limit a user would meet, while still bounding what one search holds in memory.
constexpr std::int64_t kMostFound = 1'000'000;

// text up to its first line end, with tabs as blanks so that the line keeps its columns.
std::string field(const std::string& text) {
    std::string result = text.substr(0, text.find_first_of("\r\n"));
    for (char& c : result)
        if (c == '\t')
            c = ' ';
    return result;
}

std::string localDateTime(std::int64_t timeMs) {
    const std::time_t seconds = static_cast<std::time_t>(timeMs / 1000);
    std::tm local{};
    char text[32] = "";
    if (::localtime_r(&seconds, &local) != nullptr)
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace

std::string historyLine(const HistoryEntry& entry) {
    // The peer and the text come from other people: their controls are shown, not obeyed.
    return localDateTime(entry.timeMs) + '\t' + (entry.direction == HistoryDirection::Sent ? "sent" : "received") +
           '\t' + terminalVisible(field(entry.peerKey)) + '\t' + terminalVisible(field(entry.text));
}

int searchHistory(const std::string& path, const std::string& words) {
    constexpr int kFound = 0;
    constexpr int kNone = 1;
    constexpr int kError = 2;
    // A search leaves no history where there was none, and only reads: it takes no write
    // lock, so that it works beside the program writing the history.
    if (!HistoryStore::exists(path)) {
        std::fprintf(stderr, "quorvel-send: there is no message history yet (%s)\n", path.c_str());
        return kError;
    }
    const HistoryOpening opening = HistoryStore::openToRead(path);
    if (!opening.store) {
        std::fprintf(stderr, "quorvel-send: %s\n", opening.error.c_str());
        return kError;
    }
    const HistoryResult<std::vector<HistoryEntry>> found = opening.store->search(words, kMostFound);
    if (!found.ok()) {
        std::fprintf(stderr, "quorvel-send: %s\n", found.error.c_str());
        return kError;
    }
    if (!found.note.empty())
        std::fprintf(stderr, "quorvel-send: %s\n", found.note.c_str());
    for (const HistoryEntry& entry : found.value)
        std::printf("%s\n", historyLine(entry).c_str());
    return found.value.empty() ? kNone : kFound;
}

}  // namespace quorvel
