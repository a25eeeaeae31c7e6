#include "core/platform/ExitWatchdog.h"

#include <cstdio>
#include <system_error>
#include <unistd.h>

namespace quorvel {

ExitWatchdog::ExitWatchdog(std::chrono::milliseconds limit, int exitCode) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    try {
        m_thread = std::thread([this, deadline, exitCode] {
            std::unique_lock lock(m_mutex);
            if (m_disarmed.wait_until(lock, deadline, [this] { return !m_armed; }))
                return;
            // Whoever holds the streams' locks may never let go of them: only a plain write.
            static constexpr char kNotice[] = "The program did not end in time and was ended at once.\n";
            (void)!::write(STDERR_FILENO, kNotice, sizeof kNotice - 1);
            ::_exit(exitCode);
        });
    } catch (const std::system_error&) {
        // No thread to be had (memory or task limits): the program ends as it would without.
    }
}

ExitWatchdog::~ExitWatchdog() {
    {
        std::lock_guard lock(m_mutex);
        m_armed = false;
    }
    m_disarmed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void endProcessNow(int exitCode) {
    std::fflush(nullptr);
    ::_exit(exitCode);
}

}  // namespace quorvel
