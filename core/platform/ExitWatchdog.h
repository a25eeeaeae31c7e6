#pragma once
// The last resort of a program that is ending. Once armed, a process that is still there
// when the limit has passed (a disk that hangs, a call that never returns) ends at once with
// the exit code, running no destructor and no exit handler. Whatever the program keeps must
// be written before: nothing more is once it fires. The files the program keeps are written
// so that an end at any moment (as a power loss) leaves them whole. Disarmed when it goes.
// Where no thread can be had for it, it does nothing; it never throws.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorvel {

class ExitWatchdog {
public:
    ExitWatchdog(std::chrono::milliseconds limit, int exitCode);
    ~ExitWatchdog();
    ExitWatchdog(const ExitWatchdog&) = delete;
    ExitWatchdog& operator=(const ExitWatchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_disarmed;
    bool m_armed = true;  // under m_mutex
    std::thread m_thread;
};

// Ends the process at once with exitCode, after writing out what the standard streams
// buffer: no destructor and no exit handler runs, so threads that are still running touch
// nothing that is destroyed under them.
[[noreturn]] void endProcessNow(int exitCode);

}  // namespace quorvel
