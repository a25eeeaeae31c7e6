#include "core/history/HistoryWriter.h"

#include <algorithm>
#include <iterator>

#include "core/history/HistoryJournal.h"
#include "core/history/HistoryStore.h"

namespace quorvel {
namespace {

// A journal this large, while the writer never caught up, is started anew with only what waits.
constexpr std::size_t kJournalRewriteBytes = std::size_t{4} << 20;

}  // namespace

HistoryWriter::HistoryWriter(HistoryStore& store, FailureReport failed, HistoryWriterLimits limits)
    : HistoryWriter(
          Prepare(), [&store](const std::vector<HistoryEntry>& batch) { return store.insert(batch); },
          std::move(failed), limits,
          store.readOnly()
              ? Journal{}
              : Journal{HistoryJournal::pathFor(store.path()),
                        [&store](const std::vector<HistoryEntry>& batch) { return store.insert(batch, true); }}) {}

HistoryWriter::HistoryWriter(BatchWrite write, FailureReport failed, HistoryWriterLimits limits)
    : HistoryWriter(Prepare(), std::move(write), std::move(failed), limits) {}

HistoryWriter::HistoryWriter(Prepare prepare, BatchWrite write, FailureReport failed, HistoryWriterLimits limits,
                             Journal journal)
    : m_prepare(std::move(prepare)),
      m_write(std::move(write)),
      m_writeMissing(std::move(journal.writeMissing)),
      m_failed(std::move(failed)),
      m_limits(limits) {
    m_limits.capacity = std::max<std::size_t>(m_limits.capacity, 1);
    m_limits.batchSize = std::max<std::size_t>(m_limits.batchSize, 1);
    if (!journal.path.empty()) {
        m_journal = std::make_unique<HistoryJournal>(journal.path);
        std::vector<HistoryEntry> kept = m_journal->entries();
        m_replaying = kept.size();
        m_queue.assign(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
        // Written at once; a journal that ends in a torn entry is emptied then, so that what
        // is appended after it can be read.
        if (!kept.empty() || m_journal->size() > 0)
            m_flushAsked = true;
    }
    m_thread = std::jthread([this](const std::stop_token& stop) { run(stop); });
}

HistoryWriter::~HistoryWriter() {
    m_thread.request_stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::string HistoryWriter::droppedText(std::size_t count) {
    return "messages came faster than they could be written, and " + std::to_string(count) +
           (count == 1 ? " was" : " were") + " left out";
}

bool HistoryWriter::add(HistoryEntry entry) {
    bool batchFull = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_off)
            return false;
        if (m_queue.size() + m_writing >= m_limits.capacity) {
            ++m_dropped;
            return false;
        }
        if (m_journal)
            m_journal->append(entry);
        m_queue.push_back(std::move(entry));
        batchFull = m_queue.size() == m_limits.batchSize;
    }
    if (batchFull)
        m_wake.notify_one();
    return true;
}

bool HistoryWriter::flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    m_flushAsked = true;
    m_wake.notify_one();
    const bool settled = m_progress.wait_for(lock, timeout, [this] {
        if (!m_ready)
            return m_off || !m_flushAsked;  // the try under way was not ready either
        return (m_queue.empty() && m_writing == 0) || (m_failing && m_writing == 0 && !m_flushAsked);
    });
    return settled && m_ready && m_queue.empty() && m_writing == 0;
}

std::size_t HistoryWriter::dropped() const {
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

bool HistoryWriter::off() const {
    std::lock_guard lock(m_mutex);
    return m_off;
}

std::size_t HistoryWriter::written() const {
    std::lock_guard lock(m_mutex);
    return m_written;
}

bool HistoryWriter::prepare(std::unique_lock<std::mutex>& lock, const std::stop_token& stop) {
    if (!m_prepare) {
        m_ready = true;
        return true;
    }
    for (;;) {
        lock.unlock();
        const HistoryReadiness readiness = m_prepare();
        lock.lock();
        if (readiness == HistoryReadiness::Ready) {
            m_ready = true;
            return true;
        }
        if (readiness == HistoryReadiness::Never) {
            m_off = true;
            m_queue.clear();  // what came from the journal stays there for a later start
            m_replaying = 0;
            m_progress.notify_all();
            return false;
        }
        // A flush asked before this try ends now: nothing can be written until the next.
        m_flushAsked = false;
        m_progress.notify_all();
        m_wake.wait_for(lock, stop, m_limits.retry, [] { return false; });
        if (stop.stop_requested())
            return false;
    }
}

void HistoryWriter::trimJournal() {
    if (!m_journal || m_writing != 0)
        return;
    if (m_queue.empty())
        m_journal->reset();
    else if (m_journal->size() > kJournalRewriteBytes)
        m_journal->rewrite(std::vector<HistoryEntry>(m_queue.begin(), m_queue.end()));
}

void HistoryWriter::run(const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    if (!prepare(lock, stop)) {
        m_progress.notify_all();
        return;
    }
    for (;;) {
        // An entry waits at most one interval; a full batch or a flush goes at once, except
        // that after a failure the next try waits the interval.
        const bool full = m_wake.wait_for(lock, stop, m_limits.interval, [this] {
            return m_flushAsked || (!m_failing && m_queue.size() >= m_limits.batchSize);
        });
        const bool stopping = stop.stop_requested();
        // When a batch filled up, the full batches go and the rest waits for its interval;
        // otherwise everything queued goes, batch after batch. After a failure the rest waits
        // for the next interval (or, when stopping, is given up).
        const bool due = !full || m_flushAsked || stopping;
        m_flushAsked = false;
        while (!m_queue.empty() && (due || m_queue.size() >= m_limits.batchSize)) {
            // Entries from the journal go in batches of their own, leaving out those the
            // history already holds.
            const bool replay = m_replaying > 0 && m_writeMissing;
            const std::size_t take = std::min(replay ? m_replaying : m_queue.size(), m_limits.batchSize);
            std::vector<HistoryEntry> batch(std::make_move_iterator(m_queue.begin()),
                                            std::make_move_iterator(m_queue.begin() + static_cast<long>(take)));
            m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<long>(take));
            m_writing = take;
            lock.unlock();
            std::string error = (replay ? m_writeMissing : m_write)(batch);
            // A failure is told once, and so is the first batch written after it.
            if (error.empty() == m_failing && m_failed)
                m_failed(error);
            lock.lock();
            m_writing = 0;
            m_failing = !error.empty();
            if (m_failing) {
                // Back to the front, in order; the capacity counted them all along.
                m_queue.insert(m_queue.begin(), std::make_move_iterator(batch.begin()),
                               std::make_move_iterator(batch.end()));
                break;
            }
            m_written += take;
            m_replaying -= std::min(m_replaying, take);
        }
        trimJournal();
        // Entries dropped because they came faster than the disk took them are told once for
        // each flood: a flood ends when the writer has caught up with everything queued.
        if (m_dropped > m_droppedSeen && !m_droppingTold && m_failed) {
            m_droppingTold = true;
            const std::string lost = droppedText(m_dropped - m_droppedSeen);
            lock.unlock();
            m_failed(lost);
            lock.lock();
        }
        m_droppedSeen = m_dropped;
        if (m_queue.empty())
            m_droppingTold = false;
        m_progress.notify_all();
        if (stopping)
            return;
    }
}

}  // namespace quorvel
