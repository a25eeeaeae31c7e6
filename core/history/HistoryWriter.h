#pragma once
// Writes the history on a thread of its own, so that the listener's thread and the window
// never wait for the disk. add() only queues a copy: the queue is bounded, and an entry that
// finds it full is counted as dropped, never waited for. The thread writes what is queued in
// batches, one transaction each, as soon as a batch is full or a short interval after an
// entry came. A batch that fails is tried again at the next interval; the failure is told
// once, through the callback on the writer's thread, until a batch succeeds again, which is
// told too (with an empty text). Entries dropped from a full queue are told the same way,
// once for each flood of them.
//
// What the batches go into may first have to be made ready on the writer's thread (the file
// opened): entries queue meanwhile. While it cannot be made ready yet, that is tried again at
// every retry interval; once it never can be, the writer is off: it drops what is queued
// and takes nothing more.
//
// A writer with a journal (HistoryJournal.h) keeps what it has queued there until it is
// written, and starts by writing what the journal kept from a run that ended before writing
// it, leaving out what the history already holds. So a message that was queued before its
// sender heard "yes" reaches the history even when the program is killed.
//
// The destructor writes what is still queued (one try) and joins the thread.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/history/HistoryEntry.h"

namespace quorvel {

class HistoryJournal;
class HistoryStore;

struct HistoryWriterLimits {
    std::size_t capacity = 10000;             // entries queued or being written at most
    std::size_t batchSize = 500;              // entries a transaction takes at most
    std::chrono::milliseconds interval{200};  // the longest an entry waits for its batch
    std::chrono::milliseconds retry{1000};    // between tries to make ready what is written into
};

// Whether what the batches go into is ready.
enum class HistoryReadiness { Ready, NotYet, Never };

class HistoryWriter {
public:
    // Writes one batch in one transaction; empty when done, else why not.
    using BatchWrite = std::function<std::string(const std::vector<HistoryEntry>&)>;
    // Told the failure on the writer's thread, or an empty text when writing works again
    // after a failure was told; it must only hand the text on.
    using FailureReport = std::function<void(const std::string&)>;
    // Makes ready what the batches go into, on the writer's thread; it tells its own failures.
    using Prepare = std::function<HistoryReadiness()>;

    // Where queued entries are kept until written: the journal's file, and how to write a
    // batch of entries from it, leaving out those the history holds already.
    struct Journal {
        std::string path;  // empty: no journal
        BatchWrite writeMissing;
    };

    // Writes into store, which must outlive the writer, with the store's journal.
    HistoryWriter(HistoryStore& store, FailureReport failed, HistoryWriterLimits limits = {});
    HistoryWriter(BatchWrite write, FailureReport failed, HistoryWriterLimits limits = {});
    // Writes with write once prepare has made ready what it writes into.
    HistoryWriter(Prepare prepare, BatchWrite write, FailureReport failed, HistoryWriterLimits limits = {},
                  Journal journal = {});
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Queues entry; false (and counted as dropped) when the queue is full, and false when
    // the writer is off. Never waits for the disk; from any thread.
    bool add(HistoryEntry entry);
    // Writes what is queued now and waits at most timeout until it is written. True when the
    // queue was emptied by writing (not when a batch failed); before the writer is ready it
    // waits for the try under way, false when that fails.
    bool flush(std::chrono::milliseconds timeout);

    std::size_t dropped() const;
    // What the failure report says when count entries found the queue full.
    static std::string droppedText(std::size_t count);
    std::size_t written() const;

    // Whether the writer is off for good (what it writes into can never be made ready).
    bool off() const;

private:
    void run(const std::stop_token& stop);
    // Makes ready what is written into, trying again each retry interval; false when
    // stopping or off before it is.
    bool prepare(std::unique_lock<std::mutex>& lock, const std::stop_token& stop);
    // After a round: empties the journal once everything queued is written, and starts it
    // anew when it grew large while the queue never emptied. With m_mutex held.
    void trimJournal();

    Prepare m_prepare;
    BatchWrite m_write;
    BatchWrite m_writeMissing;  // for entries that came from the journal
    FailureReport m_failed;
    HistoryWriterLimits m_limits;

    mutable std::mutex m_mutex;  // guards everything below up to m_thread
    std::condition_variable_any m_wake;
    std::condition_variable m_progress;  // a batch was written or failed
    std::deque<HistoryEntry> m_queue;
    std::size_t m_writing = 0;  // entries taken out of the queue into the batch being written
    bool m_flushAsked = false;
    bool m_ready = false;    // what is written into is ready
    bool m_off = false;      // never ready: nothing is taken
    bool m_failing = false;  // the last batch failed (and was told)
    std::size_t m_dropped = 0;
    std::size_t m_droppedSeen = 0;  // m_dropped at the end of the last round
    bool m_droppingTold = false;    // the drops of the flood going on were told
    std::size_t m_written = 0;
    std::unique_ptr<HistoryJournal> m_journal;  // null without one
    std::size_t m_replaying = 0;                // entries at the queue's front that came from the journal

    std::jthread m_thread;  // last: started after, and joined before, everything above goes
};

}  // namespace quorvel
