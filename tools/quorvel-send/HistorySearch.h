#pragma once
// quorvel-send --search: the messages of the user's history that hold every given word,
// newest first, one per line on standard output.
#include <string>
#include <vector>

#include "core/history/HistoryEntry.h"

namespace quorvel {

// One line for entry, without its line end: local date and time, "sent" or "received", the
// peer and the first line of the text, separated by tabs (tabs inside them become blanks).
std::string historyLine(const HistoryEntry& entry);

// Searches the history at path, which is only read, and prints what it finds. The exit
// status: 0 when something was found, 1 when nothing was, 2 when the history is missing
// or cannot be read (told on standard error).
int searchHistory(const std::string& path, const std::string& words);

}  // namespace quorvel
