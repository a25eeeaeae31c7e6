#pragma once
// An auto-reset event: set() releases one waiter (or the next wait), then resets itself.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quorvel {

class AutoResetEvent {
public:
    void set() {
        {
            std::lock_guard lock(m_mutex);
            m_signalled = true;
        }
        m_cv.notify_one();
    }
    void reset() {
        std::lock_guard lock(m_mutex);
        m_signalled = false;
    }
    // Waits until set or until timeoutMs passed (negative: no limit). True when it was set.
    bool wait(long long timeoutMs = -1) {
        std::unique_lock lock(m_mutex);
        if (timeoutMs < 0)
            m_cv.wait(lock, [this] { return m_signalled; });
        else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_signalled; }))
            return false;
        m_signalled = false;
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_signalled = false;
};

}  // namespace quorvel
