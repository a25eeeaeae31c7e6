#pragma once
// A worker that runs run() on its own thread and then deletes itself, like the program's
// fire-and-forget workers. Every started worker is tracked, so the program at exit and
// tests can wait until all of them have ended; no thread is left unobserved.
#include <atomic>

namespace quorvel {

class WorkerThread {
public:
    virtual ~WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs run() on a new thread; the object is deleted when run() returns. Create it with new.
    void start();

    // Number of started workers that have not ended yet.
    static int running();
    // Waits at most timeoutMs (negative: no limit) until no worker runs. True if none runs.
    static bool waitForAll(long long timeoutMs = -1);

protected:
    WorkerThread() = default;
    virtual void run() = 0;
};

}  // namespace quorvel
