#pragma once
// The one way out for automatic replies (the auto-answer text, the "list full" notice). A
// flood of senders must not turn into a flood of threads: at most a few replies are in
// flight, a bounded queue waits behind them and what overflows it is dropped and counted,
// and no peer gets more than one automatic reply a minute (ReplyLimit).
//
// A stop request for the workers (WorkerThread::stopAll) ends the replies in flight, and
// those waiting behind them are dropped and counted.
//
// Thread-safe. Each reply is a silent send: nobody is told of its outcome. The replies hold
// the UiPort's relay for workers (which they set status texts through), not the port.
#include <cstddef>
#include <memory>
#include <string>

#include "core/messages/ReplyLimit.h"
#include "core/platform/Clock.h"
#include "core/platform/UiPort.h"

namespace quorvel {

// How many automatic replies are in flight at most, and how many wait behind them.
struct AutomaticReplyLimits {
    int inFlight = 4;
    std::size_t queued = 64;
};

class AutomaticReplies {
public:
    using Limits = AutomaticReplyLimits;
    enum class Result {
        Started,  // on its way
        Queued,   // waits for a reply in flight to end
        Limited,  // the peer had an automatic reply within the last minute
        Dropped,  // the queue was full
    };

    explicit AutomaticReplies(UiPort& ui, AutomaticReplyLimits limits = {},
                              const Clock& clock = SystemClock::instance());

    // The port for destinations without one, and each reply's budget.
    void setDelivery(int defaultPort, int delayMs);
    // Sends record to destination as the automatic reply to peer (the address the message came from).
    Result submit(const std::string& peer, std::string destination, std::string record);

    std::size_t dropped() const;
    int inFlight() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

}  // namespace quorvel
