#include "core/platform/WorkerThread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <vector>

#include "core/platform/StoppableWait.h"

namespace quorvel {
namespace {

// Threads of ended workers are joined by the next start() or waitForAll(), so none stays detached.
struct Registry {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
    // The stop sources of running workers; a copy stays valid after its worker is gone.
    std::vector<std::stop_source> live;
    // While positive, every worker starts already asked to stop.
    int stopping = 0;
    std::vector<pthread_t> finished;
    std::function<bool()> startFailure;

    // Joins the threads of ended workers. Without waiting, a thread still on its way out
    // stays for a later call: a start does not wait for another thread's exit.
    void joinFinished(std::unique_lock<std::mutex>& lock, bool wait) {
        std::vector<pthread_t> done;
        done.swap(finished);
        lock.unlock();
        std::vector<pthread_t> exiting;
        for (const pthread_t t : done) {
            if (wait)
                ::pthread_join(t, nullptr);
            else if (::pthread_tryjoin_np(t, nullptr) != 0)
                exiting.push_back(t);
        }
        lock.lock();
        finished.insert(finished.end(), exiting.begin(), exiting.end());
    }

    void forget(const std::stop_source& stop) {
        const auto found = std::find(live.begin(), live.end(), stop);
        if (found != live.end()) {
            *found = std::move(live.back());
            live.pop_back();
        }
    }
};

Registry& registry() {
    static Registry* r = new Registry;  // never destroyed: workers may end during static destruction
    return *r;
}

}  // namespace

bool WorkerThread::start() {
    Registry& r = registry();
    std::function<bool()> startFailure;
    {
        std::unique_lock lock(r.mutex);
        r.joinFinished(lock, false);
        startFailure = r.startFailure;
        // Counted before the thread exists, so that it cannot end before it is counted.
        ++r.running;
        r.live.push_back(m_stop);
        if (r.stopping > 0)
            m_stop.request_stop();
    }
    bool started = !(startFailure && startFailure());
    if (started) {
        pthread_attr_t attributes;
        started = ::pthread_attr_init(&attributes) == 0;
        if (started) {
            if (const std::size_t bytes = stackBytes())
                ::pthread_attr_setstacksize(&attributes, bytes);
            pthread_t thread;
            started = ::pthread_create(&thread, &attributes, &WorkerThread::threadMain, this) == 0;
            ::pthread_attr_destroy(&attributes);
        }
    }
    if (!started) {
        {
            std::lock_guard lock(r.mutex);
            --r.running;
            r.forget(m_stop);
        }
        r.ended.notify_all();
        notStarted();
        delete this;
        return false;
    }
    return true;
}

void* WorkerThread::threadMain(void* worker) {
    auto* self = static_cast<WorkerThread*>(worker);
    const std::stop_source stop = self->m_stop;
    {
        const ScopedStopToken current(stop.get_token());
        self->run(stop.get_token());
        delete self;
    }
    // The thread is joined by the next start() or waitForAll().
    Registry& r = registry();
    std::lock_guard guard(r.mutex);
    r.finished.push_back(::pthread_self());
    r.forget(stop);
    --r.running;
    r.ended.notify_all();
    return nullptr;
}

int WorkerThread::running() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.running;
}

bool WorkerThread::waitForAll(long long timeoutMs) {
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    const auto idle = [&r] { return r.running == 0; };
    bool ok = true;
    if (timeoutMs < 0)
        r.ended.wait(lock, idle);
    else
        ok = r.ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), idle);
    r.joinFinished(lock, true);
    return ok;
}

bool WorkerThread::stopAll(long long timeoutMs) {
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        ++r.stopping;
        for (std::stop_source& stop : r.live)
            stop.request_stop();
    }
    const bool ok = waitForAll(timeoutMs);
    std::lock_guard lock(r.mutex);
    --r.stopping;
    return ok;
}

void WorkerThread::setStartLimit(std::function<bool()> refuses) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.startFailure = std::move(refuses);
}

}  // namespace quorvel
