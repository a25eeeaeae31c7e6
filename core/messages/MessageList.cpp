/*
 * Keeps held messages in slots 1 to count(), always packed from slot 1, and moves the current
 * index with them.
 */
#include "core/messages/MessageList.h"

#include <utility>

namespace quorvel {

const StoredMessage& MessageList::at(int k) const {
    static const StoredMessage none;
    // A k out of range gives a shared empty message instead of touching the array.
    return k >= 1 && k <= kSlots ? m_slots[static_cast<std::size_t>(k)] : none;
}

// Unchecked; callers keep k within 1..kSlots.
StoredMessage& MessageList::slot(int k) { return m_slots[static_cast<std::size_t>(k)]; }

int MessageList::take(StoredMessage message) {
    // Only the slot count stops take; the arrival limit is checked by callers through
    // takesArrivals.
    if (m_nMessageCount >= kSlots)
        return 0;
    ++m_nMessageCount;
    slot(m_nMessageCount) = std::move(message);
    return m_nMessageCount;
}

bool MessageList::setCurrent(int k) {
    if (k < 0 || k > m_nMessageCount)
        return false;
    m_nCurrentMessage = k;
    return true;
}

void MessageList::setFilePath(int k, std::string filePath) {
    if (k >= 1 && k <= m_nMessageCount)
        slot(k).filePath = std::move(filePath);
}

StoredMessage MessageList::deleteCurrent() {
    const int j = m_nCurrentMessage;
    if (j < 1 || j > m_nMessageCount)
        return {};
    StoredMessage removed = std::move(slot(j));
    for (int k = j; k < m_nMessageCount; ++k)
        slot(k) = std::move(slot(k + 1));
    // Clears the slot left over by the shift so slots after count() stay empty.
    slot(m_nMessageCount) = {};
    --m_nMessageCount;
    // The first message gives way to the one after it, which has moved into its slot.
    m_nCurrentMessage = m_nMessageCount == 0 ? 0 : (j > 1 ? j - 1 : 1);
    return removed;
}

std::vector<StoredMessage> MessageList::clear() {
    std::vector<StoredMessage> held;
    held.reserve(static_cast<std::size_t>(m_nMessageCount));
    for (int k = 1; k <= m_nMessageCount; ++k)
        held.push_back(std::exchange(slot(k), {}));
    m_nMessageCount = 0;
    m_nCurrentMessage = 0;
    return held;
}

int MessageList::heldFrom(std::string_view peerAddress) const {
    int held = 0;
    for (int k = 1; k <= m_nMessageCount; ++k) {
        const std::string_view sender = m_slots[static_cast<std::size_t>(k)].sender;
        const std::size_t slash = sender.rfind('/');
        // A sender key without "/" never counts toward any peer.
        if (slash != std::string_view::npos && sender.substr(slash + 1) == peerAddress)
            ++held;
    }
    return held;
}

}  // namespace quorvel
