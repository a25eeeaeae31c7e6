#include "core/platform/WorkerThread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

// Threads of ended workers are joined by the next start() or waitForAll(), so none stays detached.
struct Registry {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
    std::vector<std::thread> finished;
    std::function<bool()> startFailure;

    void joinFinished(std::unique_lock<std::mutex>& lock) {
        std::vector<std::thread> done;
        done.swap(finished);
        lock.unlock();
        for (auto& t : done)
            t.join();
        lock.lock();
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
        r.joinFinished(lock);
        startFailure = r.startFailure;
    }
    std::unique_lock lock(r.mutex, std::defer_lock);
    std::thread* handle = nullptr;
    try {
        if (startFailure && startFailure())
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        handle = new std::thread;
        // The thread object is handed to the registry by the thread itself when it ends;
        // the lock held here keeps it from doing so before the handle has been filled in.
        lock.lock();
        *handle = std::thread([this, handle] {
            run();
            delete this;
            Registry& reg = registry();
            std::lock_guard guard(reg.mutex);
            reg.finished.push_back(std::move(*handle));
            delete handle;
            --reg.running;
            reg.ended.notify_all();
        });
        ++r.running;
    } catch (const std::exception&) {
        if (lock.owns_lock())
            lock.unlock();
        delete handle;
        notStarted();
        delete this;
        return false;
    }
    return true;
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
    r.joinFinished(lock);
    return ok;
}

void WorkerThread::setStartFailure(std::function<bool()> fails) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.startFailure = std::move(fails);
}

}  // namespace quorvel
