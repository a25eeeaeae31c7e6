#pragma once
// The number of held messages as the user sees it: in the window's caption, the tray tip
// and the tray icon.
#include <string>

namespace quorvel {

// Tray icons: index n for n held messages, the last one for more than ten.
inline constexpr int kCountIconCount = 12;

// "QuorvelMessenger [ 1 message ]", "QuorvelMessenger [ 7 messages ]", and the program's
// name and version when nothing is held.
std::string countDisplayText(int count);

// The tray icon for count held messages.
int countIconIndex(int count);

}  // namespace quorvel
