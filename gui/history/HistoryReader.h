#pragma once
// What the History window reads, read on a thread of its own: the window's thread never
// waits for the file (which another program may hold locked). The reader opens the history
// only to read, when there is one, and keeps it open; a file that cannot be opened now is
// tried again at the next reading.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/history/HistoryStore.h"

namespace quorvel {

struct HistoryQuery {
    enum class Kind {
        Latest,        // what changed since readId: the conversations, or the words' matches
        Conversation,  // the latest messages of peer, who has count of them
    };
    Kind kind = Kind::Latest;
    bool reopen = false;                    // the file may have been removed or replaced: look again
    std::int64_t readId = -1;               // Latest: the newest id already read; -1 reads in any case
    std::string words;                      // Latest: the words searched; empty reads the conversations
    std::string peer;                       // the conversation to show
    int defaultPort = kHistoryDefaultPort;  // the port a peer key without one reaches
    std::int64_t count = 0;                 // Conversation: how many messages peer has
    std::int64_t shown = 500;               // the most messages of a conversation read
    std::int64_t found = 200;               // the most matches of a search read
};

struct HistoryReading {
    enum class Outcome {
        NoFile,     // there is no history
        Failed,     // error says why nothing was read
        Unchanged,  // nothing was added or removed since readId
        Read,       // what was asked for
    };
    HistoryQuery::Kind kind = HistoryQuery::Kind::Latest;  // what was asked
    std::string words;                                     // Latest: the words asked for
    Outcome outcome = Outcome::Failed;
    std::string error;
    std::int64_t newestId = -1;
    std::vector<HistoryConversation> conversations;  // Latest without words: all of them
    std::vector<HistoryEntry> found;                 // Latest with words: the matches, newest first
    std::string note;                                // ... and the words the search left out
    std::string peer;                                // whose messages entries are
    std::int64_t count = 0;                          // how many messages peer has
    std::vector<HistoryEntry> entries;               // the latest of peer's messages, oldest first
};

class HistoryReader {
public:
    // lockWaitMs bounds each wait for a lock another program holds.
    HistoryReader(std::string path, int lockWaitMs);
    ~HistoryReader();

    // On the reading thread only.
    HistoryReading read(const HistoryQuery& query);

private:
    void readConversation(const std::string& peer, std::int64_t count, const HistoryQuery& query,
                          HistoryReading& reading);

    std::string m_path;
    int m_lockWaitMs;
    std::unique_ptr<HistoryStore> m_store;
};

}  // namespace quorvel
