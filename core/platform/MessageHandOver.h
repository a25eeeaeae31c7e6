#pragma once
// Received messages on their way from the listener thread to the user-interface thread.
// The queue is bounded in messages and bytes: put() waits while it is full, so a flood of
// records slows the listener down instead of growing the program, and nothing is
// acknowledged to a sender before it sits here.
//
// Thread-safe: any number of producers, one consumer (the user-interface thread).
#include "core/platform/UiPort.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace quorvel {

class MessageHandOver {
public:
    struct Limits {
        std::size_t maxMessages = 1000;
        std::size_t maxBytes = std::size_t{16} << 20;
    };
    struct Item {
        IncomingMessage message;
        bool remote = false;
    };

    explicit MessageHandOver(Limits limits) : m_limits(limits) {}
    MessageHandOver() : MessageHandOver(Limits{}) {}

    // Queues a message, waiting while the queue is full. A message larger than the byte
    // limit is still taken once the queue is empty. Returns false, having taken nothing,
    // once the queue is closed. *wasEmpty tells whether the consumer must be woken: it is
    // true for exactly the put that found the queue empty.
    bool put(IncomingMessage message, bool remote, bool* wasEmpty);
    // Everything queued, in the order it was put; frees the room for waiting producers.
    std::vector<Item> takeAll();
    // From now on put() takes nothing and waiting producers return false. What is queued
    // stays for takeAll().
    void close();

    std::size_t size() const;

private:
    bool full(std::size_t incomingBytes) const;

    const Limits m_limits;
    mutable std::mutex m_mutex;
    std::condition_variable m_room;
    std::vector<Item> m_items;
    std::size_t m_bytes = 0;
    bool m_closed = false;
};

}  // namespace quorvel
