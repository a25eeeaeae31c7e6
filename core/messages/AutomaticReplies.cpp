#include "core/messages/AutomaticReplies.h"

#include <deque>
#include <mutex>
#include <utility>

#include "core/messages/ReplyLimit.h"
#include "core/net/CSendThread.h"
#include "core/platform/StoppableWait.h"

namespace quorvel {

struct AutomaticReplies::Shared : std::enable_shared_from_this<Shared> {
    struct Reply {
        std::string destination;
        std::string record;
    };

    Shared(UiPort& port, Limits replyLimits, const Clock& ticks)
        : ui(port.forWorkers()), limits(replyLimits), clock(ticks) {}

    // Starts reply on a send of its own; when the send ends, the next queued one follows.
    void launch(Reply reply) {
        int port = 0;
        int delay = 0;
        {
            std::lock_guard lock(mutex);
            port = defaultPort;
            delay = delayMs;
        }
        auto* send = new CSendThread(ui, CSendThread::Mode::Silent, std::move(reply.destination),
                                     std::move(reply.record), port, delay, clock);
        send->whenEnded([self = shared_from_this()] { self->ended(); });
        send->start();
    }

    // Called where the send ended: on its coordinator's thread, whose stop token tells
    // whether the workers are being stopped (the program is ending). Then no queued reply
    // follows: each would only start to be stopped at once.
    void ended() {
        Reply next;
        {
            std::lock_guard lock(mutex);
            if (currentStopToken().stop_requested()) {
                dropped += waiting.size();
                waiting.clear();
            }
            if (waiting.empty()) {
                --inFlight;
                return;
            }
            next = std::move(waiting.front());
            waiting.pop_front();
        }
        launch(std::move(next));
    }

    const std::shared_ptr<UiPort> ui;  // the port's relay: a queued reply may start after the port is gone
    const Limits limits;
    const Clock& clock;
    mutable std::mutex mutex;
    int defaultPort = 0;  // all below under mutex
    int delayMs = 0;
    ReplyLimit perPeer;
    std::deque<Reply> waiting;
    int inFlight = 0;
    std::size_t dropped = 0;
};

AutomaticReplies::AutomaticReplies(UiPort& ui, Limits limits, const Clock& clock)
    : m_shared(std::make_shared<Shared>(ui, limits, clock)) {}

void AutomaticReplies::setDelivery(int defaultPort, int delayMs) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->defaultPort = defaultPort;
    m_shared->delayMs = delayMs;
}

AutomaticReplies::Result AutomaticReplies::submit(const std::string& peer, std::string destination,
                                                  std::string record) {
    Shared& shared = *m_shared;
    {
        std::lock_guard lock(shared.mutex);
        if (!shared.perPeer.allow(peer, shared.clock.tickMs()))
            return Result::Limited;
        if (shared.inFlight >= shared.limits.inFlight) {
            if (shared.waiting.size() >= shared.limits.queued) {
                ++shared.dropped;
                return Result::Dropped;
            }
            shared.waiting.push_back({std::move(destination), std::move(record)});
            return Result::Queued;
        }
        ++shared.inFlight;
    }
    shared.launch({std::move(destination), std::move(record)});
    return Result::Started;
}

std::size_t AutomaticReplies::dropped() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->dropped;
}

int AutomaticReplies::inFlight() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->inFlight;
}

}  // namespace quorvel
