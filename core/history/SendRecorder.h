#pragma once
// The window's sends on their way into the history: each is remembered when it goes out and
// recorded, with the addresses that did not confirm it, when its report comes. Only sends
// started while the history is kept are recorded. Used on the window's thread alone.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/history/HistoryEntry.h"
#include "core/platform/SendReport.h"

namespace quorvel {

class HistoryWriter;

class SendRecorder {
public:
    // Where the entries go; null (history off, or it cannot be opened) records nothing.
    void setWriter(std::shared_ptr<HistoryWriter> writer);

    // A send went out at timeMs to destination (the destination box's text).
    void started(SendRequestId requestId, std::int64_t timeMs, std::string destination, std::string text);
    // Its report came: the entry goes to the writer. A report of no remembered send is
    // ignored (an automatic reply's, or a send's from before the history was kept).
    void ended(const SendReport& report);

    std::size_t pending() const { return m_pending.size(); }

private:
    std::shared_ptr<HistoryWriter> m_writer;
    std::map<SendRequestId, HistoryEntry> m_pending;
};

}  // namespace quorvel
