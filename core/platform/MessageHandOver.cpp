/*
 * Implements the bounded hand-over queue. One mutex guards the items, their byte total and the
 * closed flag, and producers wait for room on one condition variable. put() blocks until there is
 * room or the queue closes; takeAll() and close() each wake every waiting producer so it checks
 * again.
 */
#include "core/platform/MessageHandOver.h"

#include <utility>

namespace quorvel {
namespace {

std::size_t bytesOf(const IncomingMessage& message) {
    return message.text.size() + message.peerAddress.size() + message.extra.size();
}

}  // namespace

bool MessageHandOver::full(std::size_t incomingBytes) const {
    // An empty queue is never full, so a single message over the byte limit still gets in instead
    // of waiting for ever.
    if (m_items.empty())
        return false;
    return m_items.size() >= m_limits.maxMessages || m_bytes + incomingBytes > m_limits.maxBytes;
}

bool MessageHandOver::put(IncomingMessage message, bool remote, bool* wasEmpty) {
    const std::size_t bytes = bytesOf(message);
    std::unique_lock lock(m_mutex);
    // Example with the default 16 MiB: with 10 MiB queued, a 7 MiB message waits until takeAll()
    // empties the queue.
    m_room.wait(lock, [&] { return m_closed || !full(bytes); });
    if (m_closed) {
        *wasEmpty = false;
        return false;
    }
    *wasEmpty = m_items.empty();
    m_items.push_back({std::move(message), remote});
    m_bytes += bytes;
    return true;
}

std::vector<MessageHandOver::Item> MessageHandOver::takeAll() {
    std::vector<Item> items;
    {
        std::lock_guard lock(m_mutex);
        items.swap(m_items);
        m_bytes = 0;
    }
    // Notified after the lock is released, so woken producers do not block on it at once.
    m_room.notify_all();
    return items;
}

void MessageHandOver::close() {
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_room.notify_all();
}

std::size_t MessageHandOver::size() const {
    std::lock_guard lock(m_mutex);
    return m_items.size();
}

}  // namespace quorvel
