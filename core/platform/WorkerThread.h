#pragma once
// A worker that runs run() on its own thread and then deletes itself, like the program's
// fire-and-forget workers. Every started worker is tracked, so the program at exit and
// tests can wait until all of them have ended; no thread is left unobserved.
#include <cstddef>
#include <functional>

namespace quorvel {

class WorkerThread {
public:
    virtual ~WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs run() on a new thread; the object is deleted when run() returns. Create it with
    // new. When the system refuses the thread (memory or task limits), notStarted() runs
    // on the calling thread instead, the object is deleted at once and the result is false;
    // nothing is thrown.
    bool start();

    // Number of started workers that have not ended yet.
    static int running();
    // Waits at most timeoutMs (negative: no limit) until no worker runs. True if none runs.
    static bool waitForAll(long long timeoutMs = -1);

    // Test seam: while set, every start for which it returns true fails as if the system
    // had refused the thread. Called on the starting thread.
    static void setStartFailure(std::function<bool()> fails);

protected:
    WorkerThread() = default;
    virtual void run() = 0;
    // What a worker whose thread could not be created does instead of run(): whatever its
    // owner needs to learn that it will never run. Must not throw.
    virtual void notStarted() {}
    // Bytes of stack for the thread; 0 takes the system's default (often 8 MiB). A worker
    // started by the hundred asks less: its stack is then taken from the threads library's
    // cache of ended threads' stacks instead of being mapped and unmapped for every thread.
    virtual std::size_t stackBytes() const { return 0; }

private:
    static void* threadMain(void* worker);
};

}  // namespace quorvel
