#pragma once
// The held messages: a fixed table of 105 slots addressed from 1, oldest first, with the
// number held and the one on display. Arrivals stop at 100 messages; only messages kept
// across a restart may fill the slots beyond.
#include <array>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "core/messages/StoredMessage.h"

namespace quorvel {

class MessageList {
public:
    static constexpr int kSlots = 105;
    static constexpr int kArrivalLimit = 100;
    // The most messages one address may hold: one peer alone cannot fill the list and
    // leave every other colleague refused.
    static constexpr int kShareLimit = kArrivalLimit / 2;

    int count() const { return m_nMessageCount; }
    // The message on display, 0 for none.
    int current() const { return m_nCurrentMessage; }
    // Slot k, 1 <= k <= kSlots; slots after count() are empty.
    const StoredMessage& at(int k) const;
    // Whether an arriving message may be taken: fewer than kArrivalLimit are held.
    bool takesArrivals() const { return m_nMessageCount < kArrivalLimit; }
    // How many held messages came from peerAddress (the part of their sender key after
    // its last "/"); messages kept across a restart count too.
    int heldFrom(std::string_view peerAddress) const;
    // What moving and deleting may do now.
    bool canGoPrevious() const { return m_nMessageCount > 1 && m_nCurrentMessage > 1; }
    bool canGoNext() const { return m_nCurrentMessage < m_nMessageCount; }

    // Puts the message into the slot after the last held one and returns that slot; 0,
    // taking nothing, when every slot is filled.
    int take(StoredMessage message);
    // Makes message k (0 for none) the one on display; false, changing nothing, for a k
    // that is not held.
    bool setCurrent(int k);
    // Names the store file of held message k.
    void setFilePath(int k, std::string filePath);
    // Removes the message on display; the ones after it move down a slot. The message
    // before it is on display next, or the one after it when it was the first; nothing
    // when it was the only one. Returns the removed message (empty when none was shown).
    StoredMessage deleteCurrent();
    // Empties the list and returns what it held, oldest first.
    std::vector<StoredMessage> clear();

private:
    StoredMessage& slot(int k);

    std::array<StoredMessage, kSlots + 1> m_slots{};  // slot 0 unused
    int m_nMessageCount = 0;
    int m_nCurrentMessage = 0;
};

// A Delete given in the very second a message arrived is taken as meant for the message
// that was on display before, and ignored.
inline bool deleteIgnored(std::time_t now, std::time_t lastArrival) { return now == lastArrival; }

}  // namespace quorvel
