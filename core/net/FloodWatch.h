#pragma once
// When the listener gives back the memory a flood of held bytes took. Records still being
// read are built in memory, up to the bound on bytes held; once they are gone the allocator
// keeps the freed pages for the listener's thread, so a program that was flooded once would
// stay that large. A flood is the bytes held for unfinished records reaching floodBytes; it
// is over when they have fallen back to calmBytes or below, and then, once per flood, the
// freed memory is worth giving back. A normal record never reaches the flood mark, so its
// path costs one comparison.
#include <cstddef>

#include "core/net/WireFormat.h"

namespace quorvel {

class FloodWatch {
public:
    // By default a few records of the largest size held at once are a flood, and at most
    // one is calm.
    static constexpr std::size_t kFloodBytes = 4 * wire::kMaxRecordBytes;
    static constexpr std::size_t kCalmBytes = wire::kMaxRecordBytes;

    explicit FloodWatch(std::size_t floodBytes = kFloodBytes, std::size_t calmBytes = kCalmBytes)
        : m_floodBytes(floodBytes), m_calmBytes(calmBytes) {}

    // Told the bytes held now; true once when a flood has just ended.
    bool over(std::size_t heldBytes) {
        if (heldBytes >= m_floodBytes) {
            m_flooded = true;
            return false;
        }
        if (!m_flooded || heldBytes > m_calmBytes)
            return false;
        m_flooded = false;
        return true;
    }

private:
    const std::size_t m_floodBytes;
    const std::size_t m_calmBytes;
    bool m_flooded = false;
};

}  // namespace quorvel
