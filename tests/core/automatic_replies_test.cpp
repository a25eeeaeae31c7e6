// Automatic replies to peers whose own listeners take the connection and never answer: the
// replies in flight wait out their budgets, the rest wait in the queue behind them. A stop
// request, as the program's end makes, ends them all.
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/messages/AutomaticReplies.h"
#include "core/net/WireFormat.h"
#include "core/platform/Socket.h"
#include "core/platform/StoppableWait.h"
#include "core/platform/WorkerThread.h"
#include "support/RecordingUiPort.h"

using namespace quorvel;
using test::RecordingUiPort;

namespace {

// Far longer than any test may take: a reply that ends must have been stopped.
constexpr int kLongBudgetMs = 300000;
constexpr long long kStopLimitMs = 20000;
constexpr long long kWaitMs = 20000;

// A peer on an address of its own (127.0.0.x), whose listener never takes a connection out
// of its backlog: a reply connects, writes its record and waits for an answer that never comes.
struct SilentPeer {
    explicit SilentPeer(int host)
        : address("127.0.0." + std::to_string(host)), listener(Socket::listen(0, 8, nullptr, address)) {}
    std::string destination() const { return address + ":" + std::to_string(listener.localPort()); }
    // Whether a reply's connection waits in the backlog, waiting at most timeoutMs.
    bool reached(long long timeoutMs) const { return pollStoppable(listener.fd(), POLLIN, timeoutMs) == 1; }

    const std::string address;
    const Socket listener;
};

TEST(AutomaticReplies, StopEndsRepliesToSilentPeersAndDropsThoseQueued) {
    RecordingUiPort ui;
    AutomaticReplies replies(ui, AutomaticReplyLimits{2, 8});
    replies.setDelivery(0, kLongBudgetMs);
    std::vector<std::unique_ptr<SilentPeer>> peers;
    for (int host = 2; host < 8; ++host) {
        peers.push_back(std::make_unique<SilentPeer>(host));
        ASSERT_TRUE(peers.back()->listener.valid()) << peers.back()->address;
    }
    using Result = AutomaticReplies::Result;
    std::vector<Result> results;
    for (const auto& peer : peers)
        results.push_back(
            replies.submit(peer->address, peer->destination(), wire::encode("Ann", "Sorry", "ann-pc", "")));
    EXPECT_EQ(results, (std::vector{Result::Started, Result::Started, Result::Queued, Result::Queued, Result::Queued,
                                    Result::Queued}));
    ASSERT_TRUE(peers[0]->reached(kWaitMs));
    ASSERT_TRUE(peers[1]->reached(kWaitMs));

    EXPECT_TRUE(WorkerThread::stopAll(kStopLimitMs)) << "a reply went on waiting";
    EXPECT_EQ(replies.inFlight(), 0);
    EXPECT_EQ(replies.dropped(), 4u);
    for (std::size_t k = 2; k < peers.size(); ++k)
        EXPECT_FALSE(peers[k]->reached(0)) << "a queued reply went out after the stop: " << peers[k]->address;
}

}  // namespace
