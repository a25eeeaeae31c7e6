// The listener's lifetime: which listener runs after start, suspend, resume, a port change
// and the end, driven with real listeners on loopback ports the system picks.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/net/CReceiveThread.h"
#include "core/net/ListenerLifetime.h"
#include "core/platform/WorkerThread.h"
#include "support/RecordingUiPort.h"

using quorvel::CReceiveThread;
using quorvel::ListenerLifetime;
using quorvel::ReceiveThreadControl;

namespace {

constexpr long long kWaitMs = 5000;

bool listening(const std::shared_ptr<ReceiveThreadControl>& listener) {
    for (int i = 0; i < 500 && listener && !listener->ended(); ++i) {
        if (listener->port() != 0)
            return true;
        listener->waitForEnd(10);
    }
    return false;
}

// Every listener the lifetime started, on the port the test sets (0: any free port).
struct Fixture {
    quorvel::test::RecordingUiPort ui;  // the tests look at the controls, not the reports
    int port = 0;
    std::vector<std::shared_ptr<ReceiveThreadControl>> started;
    ListenerLifetime lifetime{[this] {
        started.push_back(CReceiveThread::start(ui, port));
        return started.back();
    }};

    ~Fixture() {
        lifetime.end();
        for (const auto& listener : started)
            listener->waitForEnd(kWaitMs);
        // The listeners' threads are joined before the next test, so none outlives its test.
        quorvel::WorkerThread::waitForAll(kWaitMs);
    }
};

TEST(ListenerLifetime, SuspendEndsTheListenerAndResumeStartsAFreshOne) {
    Fixture f;
    EXPECT_FALSE(f.lifetime.isRunning());
    EXPECT_EQ(f.lifetime.listener(), nullptr);

    f.lifetime.start();
    ASSERT_EQ(f.started.size(), 1u);
    EXPECT_TRUE(f.lifetime.isRunning());
    EXPECT_EQ(f.lifetime.listener(), f.started[0]);
    EXPECT_TRUE(listening(f.started[0]));

    f.lifetime.suspend();
    EXPECT_FALSE(f.lifetime.isRunning());
    EXPECT_EQ(f.lifetime.listener(), nullptr);
    EXPECT_TRUE(f.started[0]->waitForEnd(kWaitMs));
    // A port change while suspended waits for the resume, which takes the new port anyway.
    f.lifetime.portChanged(7777, 7778);
    EXPECT_EQ(f.started.size(), 1u);

    f.lifetime.resume();
    ASSERT_EQ(f.started.size(), 2u);
    EXPECT_TRUE(f.lifetime.isRunning());
    EXPECT_EQ(f.lifetime.listener(), f.started[1]);
    EXPECT_TRUE(listening(f.started[1]));
}

TEST(ListenerLifetime, NothingStartsAfterTheEnd) {
    Fixture f;
    f.lifetime.start();
    f.lifetime.end();
    EXPECT_TRUE(f.lifetime.hasEnded());
    EXPECT_FALSE(f.lifetime.isRunning());
    EXPECT_EQ(f.lifetime.listener(), nullptr);
    EXPECT_TRUE(f.started[0]->waitForEnd(kWaitMs));

    f.lifetime.resume();
    f.lifetime.start();
    f.lifetime.portChanged(7777, 7778);
    EXPECT_EQ(f.started.size(), 1u);
    EXPECT_EQ(f.lifetime.listener(), nullptr);
}

TEST(ListenerLifetime, ANewPortTakesANewListenerWhileRunning) {
    Fixture f;
    f.lifetime.portChanged(7777, 7778);  // not started yet: nothing to move
    EXPECT_TRUE(f.started.empty());

    f.lifetime.start();
    f.lifetime.portChanged(7777, 7777);  // the same port: the listener stays
    ASSERT_EQ(f.started.size(), 1u);
    EXPECT_EQ(f.lifetime.listener(), f.started[0]);

    f.lifetime.portChanged(7777, 7778);
    ASSERT_EQ(f.started.size(), 2u);
    EXPECT_EQ(f.lifetime.listener(), f.started[1]);
    EXPECT_TRUE(f.started[0]->waitForEnd(kWaitMs));
    EXPECT_TRUE(listening(f.started[1]));
}

// A listener whose port is busy ends by itself: it is dropped, and moving to another port
// still starts one there.
TEST(ListenerLifetime, AListenerThatEndedByItselfIsDroppedAndAPortChangeStillStartsOne) {
    quorvel::test::RecordingUiPort holderUi;
    const auto holder = CReceiveThread::start(holderUi, 0);
    ASSERT_TRUE(listening(holder));

    Fixture f;
    f.port = holder->port();
    f.lifetime.start();
    ASSERT_TRUE(f.started[0]->waitForEnd(kWaitMs));
    EXPECT_TRUE(f.lifetime.dropEnded());
    EXPECT_EQ(f.lifetime.listener(), nullptr);
    EXPECT_FALSE(f.lifetime.dropEnded());
    EXPECT_TRUE(f.lifetime.isRunning()) << "the work runs on without a listener";

    f.port = 0;
    f.lifetime.portChanged(holder->port(), holder->port() + 1);
    ASSERT_EQ(f.started.size(), 2u);
    EXPECT_TRUE(listening(f.lifetime.listener()));
    EXPECT_FALSE(f.lifetime.dropEnded());

    holder->requestStop();
    EXPECT_TRUE(holder->waitForEnd(kWaitMs));
}

TEST(ListenerLifetime, ItsEndStopsTheListenerWithoutWaiting) {
    quorvel::test::RecordingUiPort ui;  // the tests look at the controls, not the reports
    std::shared_ptr<ReceiveThreadControl> listener;
    {
        ListenerLifetime lifetime([&] { return CReceiveThread::start(ui, 0); });
        lifetime.start();
        listener = lifetime.listener();
        ASSERT_TRUE(listening(listener));
    }
    EXPECT_TRUE(listener->waitForEnd(kWaitMs));

    // Without a starter, or with one that makes nothing, there is simply no listener.
    ListenerLifetime none(nullptr);
    none.start();
    EXPECT_TRUE(none.isRunning());
    EXPECT_EQ(none.listener(), nullptr);
    EXPECT_FALSE(none.dropEnded());
    none.suspend();
    quorvel::WorkerThread::waitForAll(kWaitMs);  // joins the ended listener's thread
}

}  // namespace
