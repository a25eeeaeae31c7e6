#pragma once
// Network waits that end early when the worker waiting is asked to stop. WorkerThread hands
// each worker's stop token to the thread it runs on, so every socket wait of a worker (name
// look-up, connect, read, write, TLS) observes it without each caller passing it down.
#include <stop_token>

namespace quorvel {

// Waits on a thread with a stop token look at the token at least this often.
inline constexpr int kStopSliceMs = 50;

// The stop token of the worker running on the calling thread; one that is never stopped on
// any other thread.
std::stop_token currentStopToken();

// Makes stop the calling thread's stop token for as long as it lives.
class ScopedStopToken {
public:
    explicit ScopedStopToken(std::stop_token stop);
    ~ScopedStopToken();
    ScopedStopToken(const ScopedStopToken&) = delete;
    ScopedStopToken& operator=(const ScopedStopToken&) = delete;

private:
    std::stop_token m_previous;
};

// Waits for events on fd at most timeoutMs (negative: no limit), restarting after signals:
// 1 ready, 0 time-out, -1 error or a stop request of the calling worker (errno ECANCELED).
int pollStoppable(int fd, short events, long long timeoutMs);

}  // namespace quorvel
