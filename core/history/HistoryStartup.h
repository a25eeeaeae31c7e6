#pragma once
// The history as the program starts it: when it is kept, a writer is there at once, and its
// thread opens the file, trims it of the entries older than the days it keeps them, and
// writes what came meanwhile. Nobody waits for the file: a file another program holds
// locked is opened again every little while, and recording starts by itself once it can.
// What cannot be done, and when it can again, is told in notices; a file that can never be
// used turns recording off.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/history/HistoryWriter.h"

namespace quorvel {

class HistoryStore;

// What the history tells the user, told on the writer's thread.
struct HistoryNotice {
    enum class Kind {
        Unusable,   // the file cannot be used: nothing is recorded this session
        Held,       // another program holds the file locked: recording waits until it lets go
        Failed,     // messages cannot be recorded: a write failed, or some were left out
        Recovered,  // what was told before is over: messages are recorded
    };
    Kind kind = Kind::Failed;
    std::string text;  // for the user; empty for Recovered
};
using HistoryReport = std::function<void(const HistoryNotice&)>;

struct HistoryStartup {
    std::shared_ptr<HistoryWriter> writer;  // null when nothing is to be recorded
    // The store the writer writes into, for keeping the age limit: null until it is open.
    std::function<std::shared_ptr<HistoryStore>()> store;
};

struct HistoryStartupOptions {
    int days = 0;                // forget entries older than this many days; 0 forgets nothing
    std::int64_t nowMs = 0;      // wall-clock milliseconds the days count back from
    int lockWaitMs = 200;        // how long one opening waits for another program's lock
    HistoryWriterLimits limits;  // the writer's; limits.retry paces the openings
};

// With keep off nothing is opened, nor created. report hears the notices on the writer's
// thread; it must only hand them on.
HistoryStartup startHistory(const std::string& path, bool keep, const HistoryStartupOptions& options,
                            const HistoryReport& report);

// The status text when the history cannot be written; reason is the store's.
std::string historyWriteFailureText(const std::string& reason);

}  // namespace quorvel
