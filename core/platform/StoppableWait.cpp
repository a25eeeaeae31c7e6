/*
 * Keeps a stop token per thread and polls one descriptor in slices short enough to notice it.
 * ScopedStopToken swaps its token in and puts back the one it replaced, so scopes nest.
 * pollStoppable reads the token on every pass.
 */
#include "core/platform/StoppableWait.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>

namespace quorvel {
namespace {

// Default-constructed, so a thread that was never given a token has one whose stop_possible() is
// false.
thread_local std::stop_token t_stop;

}  // namespace

std::stop_token currentStopToken() { return t_stop; }

ScopedStopToken::ScopedStopToken(std::stop_token stop) : m_previous(std::move(t_stop)) { t_stop = std::move(stop); }

ScopedStopToken::~ScopedStopToken() { t_stop = std::move(m_previous); }

int pollStoppable(int fd, short events, long long timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const bool stoppable = t_stop.stop_possible();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (stoppable && t_stop.stop_requested()) {
            errno = ECANCELED;
            return -1;
        }
        long long wait = -1;
        if (timeoutMs >= 0)
            wait = std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        // A worker looks at its stop token between slices; other threads wait in one go.
        const bool sliced = stoppable && (wait < 0 || wait > kStopSliceMs);
        pollfd p{fd, events, 0};
        // Example: timeoutMs 120 on a worker polls 50, 50, then the remaining 20. The 1 << 30 cap
        // keeps a long unsliced wait within int.
        const int rc = ::poll(&p, 1, sliced ? kStopSliceMs : static_cast<int>(std::min<long long>(wait, 1 << 30)));
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc == 0 && sliced)
            continue;
        return rc > 0 ? 1 : rc;
    }
}

}  // namespace quorvel
