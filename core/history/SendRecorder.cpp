/*
 * Turns each send of the window into one history entry in two steps: started() keeps the entry
 * under its request id, and ended() takes it out and hands it to the writer with the report's
 * unconfirmed addresses. Entries are kept only while a writer is set, and setting none forgets
 * every pending one.
 */
#include "core/history/SendRecorder.h"

#include <utility>

#include "core/history/HistoryWriter.h"

namespace quorvel {

void SendRecorder::setWriter(std::shared_ptr<HistoryWriter> writer) {
    m_writer = std::move(writer);
    if (!m_writer)
        m_pending.clear();
}

void SendRecorder::started(SendRequestId requestId, std::int64_t timeMs, std::string destination, std::string text) {
    if (!m_writer)
        return;
    HistoryEntry entry;
    entry.timeMs = timeMs;
    entry.direction = HistoryDirection::Sent;
    entry.peerName = destination;
    entry.peerKey = std::move(destination);
    entry.text = std::move(text);
    // A request id started twice keeps only its latest entry.
    m_pending.insert_or_assign(requestId, std::move(entry));
}

void SendRecorder::ended(const SendReport& report) {
    const auto found = m_pending.find(report.requestId);
    if (found == m_pending.end())
        return;
    // Taken out before the writer is checked, so every report ends its pending send.
    HistoryEntry entry = std::move(found->second);
    m_pending.erase(found);
    if (!m_writer)
        return;
    entry.unconfirmed = report.unconfirmed;
    m_writer->add(std::move(entry));  // a full queue drops it, counted by the writer
}

}  // namespace quorvel
