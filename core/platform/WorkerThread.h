#pragma once
// A worker that runs run() on its own thread and then deletes itself, like the program's
// fire-and-forget workers. Every started worker is tracked, so the program at exit and
// tests can ask all of them to stop and wait until they have ended; no thread is left
// unobserved.
//
// Each worker has a stop token, as a std::jthread has: run() receives it, and every socket
// wait on the worker's thread observes it (StoppableWait.h), so a stop request ends a worker
// blocked in the network within a fraction of a second.
#include <atomic>
#include <cstddef>
#include <functional>
#include <stop_token>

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
    // Asks every running worker to stop, and every worker started until this returns as
    // well, then waits as waitForAll does and joins their threads. True if none runs.
    static bool stopAll(long long timeoutMs = -1);

    // A limit besides the system's (nullptr: none): while set, every start it refuses
    // (returns true for) fails as one the system refuses. Called on the starting thread.
    static void setStartLimit(std::function<bool()> refuses);

protected:
    WorkerThread() = default;
    virtual void run(std::stop_token stop) = 0;
    // What a worker whose thread could not be created does instead of run(): whatever its
    // owner needs to learn that it will never run. Must not throw.
    virtual void notStarted() {}
    // Bytes of stack for the thread; 0 takes the system's default (often 8 MiB). A worker
    // started by the hundred asks less: its stack is then taken from the threads library's
    // cache of ended threads' stacks instead of being mapped and unmapped for every thread.
    // (This is why a worker is a POSIX thread with a stop source of its own, not a
    // std::jthread, which cannot be given a stack size.)
    virtual std::size_t stackBytes() const { return 0; }

private:
    static void* threadMain(void* worker);

    std::stop_source m_stop;
};

}  // namespace quorvel
