#pragma once
// Refuses worker threads as the system would (WorkerThread::setStartLimit) while it stands,
// and lifts the limit when it goes, also when a test stops half-way.
#include <functional>
#include <utility>

#include "core/platform/WorkerThread.h"

namespace quorvel::test {

class StartLimit {
public:
    // refuses: asked on the starting thread before every start; true refuses it.
    explicit StartLimit(std::function<bool()> refuses) { WorkerThread::setStartLimit(std::move(refuses)); }
    ~StartLimit() { lift(); }
    StartLimit(const StartLimit&) = delete;
    StartLimit& operator=(const StartLimit&) = delete;

    static void lift() { WorkerThread::setStartLimit(nullptr); }
};

}  // namespace quorvel::test
