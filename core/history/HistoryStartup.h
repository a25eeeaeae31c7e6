#pragma once
// The history as the program starts it: opened when it is kept, trimmed of the entries older
// than the days it keeps them, and a writer started on it. What cannot be done is told in a
// notice; the program then goes on without recording.
#include <cstdint>
#include <memory>
#include <string>

#include "core/history/HistoryWriter.h"

namespace quorvel {

class HistoryStore;

struct HistoryStartup {
    std::shared_ptr<HistoryWriter> writer;  // null when nothing is to be recorded
    std::shared_ptr<HistoryStore> store;    // what the writer writes into, for keeping the age limit
    std::string notice;                     // for the user: what went wrong; empty when all went well
};

// With keep off nothing is opened, nor created. days 0 forgets nothing; nowMs is wall-clock
// milliseconds. failed hears of the writer's failures on its thread (see HistoryWriter).
HistoryStartup startHistory(const std::string& path, bool keep, int days, std::int64_t nowMs,
                            HistoryWriter::FailureReport failed);

// The status text when the history cannot be written; reason is the store's.
std::string historyWriteFailureText(const std::string& reason);

}  // namespace quorvel
