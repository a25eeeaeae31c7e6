#include "platform/WorkerThread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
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

void WorkerThread::start() {
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    r.joinFinished(lock);
    ++r.running;
    // The thread object is handed to the registry by the thread itself when it ends; the
    // lock held here keeps it from doing so before the handle has been filled in.
    auto* handle = new std::thread;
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

}  // namespace quorvel
