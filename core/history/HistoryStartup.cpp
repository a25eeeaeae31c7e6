#include "core/history/HistoryStartup.h"

#include <mutex>
#include <utility>

#include "core/history/HistoryJournal.h"
#include "core/history/HistoryStore.h"

namespace quorvel {
namespace {

// text ending as a sentence does, so that another can follow it.
std::string sentence(std::string text) {
    if (!text.empty() && text.back() != '.')
        text.push_back('.');
    return text;
}

// The store once the writer's thread has opened it, for the window's thread to share.
struct OpenedStore {
    std::mutex mutex;
    std::shared_ptr<HistoryStore> store;
};

}  // namespace

HistoryStartup startHistory(const std::string& path, bool keep, const HistoryStartupOptions& options,
                            const HistoryReport& report) {
    HistoryStartup startup;
    if (!keep)
        return startup;
    auto opened = std::make_shared<OpenedStore>();
    const auto tell = [report](HistoryNotice::Kind kind, std::string text) {
        if (report)
            report({kind, std::move(text)});
    };
    // On the writer's thread, before its first batch and again each retry while the file is
    // locked; told once when it is held, and once when it is free again.
    auto prepare = [path, options, opened, tell, held = false]() mutable {
        HistoryOpening opening = HistoryStore::open(path, options.lockWaitMs);
        if (opening.held) {
            if (!held)
                tell(HistoryNotice::Kind::Held,
                     sentence(opening.error) + " Messages are recorded in the history once it lets go.");
            held = true;
            return HistoryReadiness::NotYet;
        }
        if (held)
            tell(HistoryNotice::Kind::Recovered, {});
        if (!opening.store) {
            tell(HistoryNotice::Kind::Unusable, sentence(opening.error) + " Messages are not recorded in the history.");
            return HistoryReadiness::Never;
        }
        if (opening.store->readOnly()) {
            tell(HistoryNotice::Kind::Unusable, opening.readOnlyNote);
            return HistoryReadiness::Never;
        }
        if (options.days > 0) {
            const HistoryResult<std::int64_t> forgotten = opening.store->forgetOlderThan(options.days, options.nowMs);
            if (!forgotten.ok())
                tell(HistoryNotice::Kind::Failed, forgotten.error);
        }
        std::lock_guard lock(opened->mutex);
        opened->store = std::move(opening.store);
        return HistoryReadiness::Ready;
    };
    // Only the writer's thread writes, once the store is open; the writer owns the store
    // through this, so whoever holds the writer last closes both.
    auto write = [opened](const std::vector<HistoryEntry>& batch) {
        std::shared_ptr<HistoryStore> store;
        {
            std::lock_guard lock(opened->mutex);
            store = opened->store;
        }
        return store->insert(batch);
    };
    auto failed = [tell](const std::string& reason) {
        if (reason.empty())
            tell(HistoryNotice::Kind::Recovered, {});
        else
            tell(HistoryNotice::Kind::Failed, historyWriteFailureText(reason));
    };
    auto writeMissing = [opened](const std::vector<HistoryEntry>& batch) {
        std::shared_ptr<HistoryStore> store;
        {
            std::lock_guard lock(opened->mutex);
            store = opened->store;
        }
        return store->insert(batch, true);
    };
    startup.writer =
        std::make_shared<HistoryWriter>(std::move(prepare), std::move(write), std::move(failed), options.limits,
                                        HistoryWriter::Journal{HistoryJournal::pathFor(path), writeMissing});
    startup.store = [opened] {
        std::lock_guard lock(opened->mutex);
        return opened->store;
    };
    return startup;
}

std::string historyWriteFailureText(const std::string& reason) {
    return "Messages cannot be recorded in the history: " + reason;
}

}  // namespace quorvel
