#include "core/history/HistoryStartup.h"

#include <utility>

#include "core/history/HistoryStore.h"

namespace quorvel {
namespace {

// text ending as a sentence does, so that another can follow it.
std::string sentence(std::string text) {
    if (!text.empty() && text.back() != '.')
        text.push_back('.');
    return text;
}

}  // namespace

HistoryStartup startHistory(const std::string& path, bool keep, int days, std::int64_t nowMs,
                            HistoryWriter::FailureReport failed) {
    HistoryStartup startup;
    if (!keep)
        return startup;
    HistoryOpening opening = HistoryStore::open(path);
    if (!opening.store) {
        startup.notice = sentence(opening.error) + " Messages are not recorded in the history.";
        return startup;
    }
    if (opening.store->readOnly()) {
        startup.notice = opening.readOnlyNote;
        return startup;
    }
    if (days > 0) {
        const HistoryResult<std::int64_t> forgotten = opening.store->forgetOlderThan(days, nowMs);
        if (!forgotten.ok())
            startup.notice = forgotten.error;
    }
    // The writer owns the store: whoever holds the writer last closes both.
    std::shared_ptr<HistoryStore> store = std::move(opening.store);
    startup.writer = std::make_shared<HistoryWriter>(
        [store](const std::vector<HistoryEntry>& batch) { return store->insert(batch); }, std::move(failed));
    startup.store = std::move(store);
    return startup;
}

std::string historyWriteFailureText(const std::string& reason) {
    return "Messages cannot be recorded in the history: " + reason;
}

}  // namespace quorvel
