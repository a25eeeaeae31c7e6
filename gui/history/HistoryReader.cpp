/*
 * Answers one query per call, opening the store only when it is first needed and keeping it for
 * later calls. A Conversation query goes straight to readConversation. A Latest query first
 * compares the store's newest id with readId and returns Unchanged on a match. Otherwise it either
 * searches the words or lists every conversation and also reads the chosen or first one. A failed
 * opening leaves m_store empty, so the next call tries again, and outcome stays at its default
 * Failed with error set.
 */
#include "gui/history/HistoryReader.h"

#include <algorithm>
#include <utility>

namespace quorvel {

HistoryReader::HistoryReader(std::string path, int lockWaitMs) : m_path(std::move(path)), m_lockWaitMs(lockWaitMs) {}

HistoryReader::~HistoryReader() = default;

HistoryReading HistoryReader::read(const HistoryQuery& query) {
    HistoryReading reading;
    reading.kind = query.kind;
    reading.words = query.words;
    // Opening creates a missing file; the window must not make a history where none is kept.
    if (query.reopen && !HistoryStore::exists(m_path))
        m_store.reset();
    // NoFile is told without opening, so no store is kept while there is no history.
    if (!m_store) {
        if (!HistoryStore::exists(m_path)) {
            reading.outcome = HistoryReading::Outcome::NoFile;
            return reading;
        }
        HistoryOpening opening = HistoryStore::openToRead(m_path, m_lockWaitMs);
        if (!opening.store) {
            reading.error = std::move(opening.error);
            return reading;
        }
        m_store = std::move(opening.store);
    }
    // Set on every reading, so a port the window changes also reaches a store that is kept open.
    m_store->setDefaultPort(query.defaultPort);
    if (query.kind == HistoryQuery::Kind::Conversation) {
        readConversation(query.peer, query.count, query, reading);
        return reading;
    }
    const HistoryResult<std::int64_t> newest = m_store->newestId();
    if (!newest.ok()) {
        reading.error = newest.error;
        return reading;
    }
    reading.newestId = newest.value;
    // With readId 41 and a newest id of 41, nothing else is read and the caller keeps what it
    // shows.
    if (newest.value == query.readId) {
        reading.outcome = HistoryReading::Outcome::Unchanged;
        return reading;
    }
    if (!query.words.empty()) {
        HistoryResult<std::vector<HistoryEntry>> found = m_store->search(query.words, query.found);
        reading.error = std::move(found.error);
        reading.found = std::move(found.value);
        reading.note = std::move(found.note);
        // Matches and note are passed on whatever happened; only an empty error makes the outcome
        // Read.
        reading.outcome = reading.error.empty() ? HistoryReading::Outcome::Read : HistoryReading::Outcome::Failed;
        return reading;
    }
    HistoryResult<std::vector<HistoryConversation>> conversations = m_store->conversations();
    if (!conversations.ok()) {
        reading.error = std::move(conversations.error);
        return reading;
    }
    reading.conversations = std::move(conversations.value);
    // The chosen conversation stays chosen where it is still listed (by another of its keys,
    // perhaps); else the latest is.
    const std::string chosenKey = conversationKey(query.peer, query.defaultPort);
    const auto chosen = std::find_if(reading.conversations.begin(), reading.conversations.end(),
                                     [&](const HistoryConversation& conversation) {
                                         return conversationKey(conversation.peerKey, query.defaultPort) == chosenKey;
                                     });
    // An empty list gives begin equal to end, so the reading ends as Read with no entries.
    const auto shown = chosen != reading.conversations.end() ? chosen : reading.conversations.begin();
    if (shown == reading.conversations.end()) {
        reading.outcome = HistoryReading::Outcome::Read;
        return reading;
    }
    readConversation(shown->peerKey, shown->count, query, reading);
    return reading;
}

void HistoryReader::readConversation(const std::string& peer, std::int64_t count, const HistoryQuery& query,
                                     HistoryReading& reading) {
    // Only the latest messages are read: with count 1200 and shown 500 the skip is 700, and with
    // count 300 it is clamped to 0.
    const std::int64_t skipped = std::max<std::int64_t>(0, count - query.shown);
    HistoryResult<std::vector<HistoryEntry>> entries = m_store->conversation(peer, query.shown, skipped);
    if (!entries.ok()) {
        reading.error = std::move(entries.error);
        reading.outcome = HistoryReading::Outcome::Failed;
        return;
    }
    // peer and count are filled only on success, so a failed reading names no conversation.
    reading.peer = peer;
    reading.count = count;
    reading.entries = std::move(entries.value);
    reading.outcome = HistoryReading::Outcome::Read;
}

}  // namespace quorvel
