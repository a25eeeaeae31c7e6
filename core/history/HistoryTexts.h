#pragma once
// How the history window names an entry: whom it was with, in which direction, and what
// became of a send.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/history/HistoryEntry.h"

namespace quorvel {

// A peer key or name as the window shows it (and hands it to Reply): entries recorded before
// names were cleaned may hold control or bidirectional characters, which become blanks.
std::string historyShownPeer(std::string_view peerKey);

// "From alice/10.0.0.5" for a received entry, "To Sales" for a sent one.
std::string historyPeerText(const HistoryEntry& entry);

// A send's result as the window shows it under the heading: empty for a received entry and
// for a send every address confirmed, else "Not confirmed by 10.0.0.7, host9".
std::string historyResultText(const HistoryEntry& entry);

// The most characters of a peer or of the searched words a status line shows: the rest are
// cut off, "…" in their place, so that a word pasted by mistake (thousands of characters
// without a space) does not widen the window to its length.
inline constexpr std::size_t kMostStatusChars = 60;

// The status line under a conversation: how many messages there are with peer, and how many
// of the latest are shown when that is not all of them.
std::string historyConversationStatus(std::int64_t count, std::int64_t shown, const std::string& peer);

// The status line under a search for words: found messages in that many conversations, or
// none; limited says the newest found were cut off at found. note, what the search left out
// (see HistoryStore::search), follows when there is one.
std::string historySearchStatus(std::int64_t found, std::int64_t conversations, const std::string& words, bool limited,
                                const std::string& note = {});

// The text an entry shows: line ends as single line feeds, and no trailing blank lines.
std::string historyShownText(const std::string& text);

}  // namespace quorvel
