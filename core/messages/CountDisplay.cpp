/*
 * Turns the number of held messages into the caption text and the tray icon index.
 */
#include "core/messages/CountDisplay.h"

#include <algorithm>

namespace quorvel {

std::string countDisplayText(int count) {
    const std::string program = "QuorvelMessenger ";
    if (count <= 0)
        return program + "v2.0";
    if (count == 1)
        return program + "[ 1 message ]";
    return program + "[ " + std::to_string(count) + " messages ]";
}

// Negative counts give icon 0 and anything from 11 up gives the last, index 11; 15 gives 11.
int countIconIndex(int count) { return std::clamp(count, 0, kCountIconCount - 1); }

}  // namespace quorvel
