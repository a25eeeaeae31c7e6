// The listener's connection table on socket pairs and a clock the test moves: the bound on
// bytes held for unfinished records, and the time-outs that end connections.
#include "core/net/ServedConnections.h"
#include "core/net/WireFormat.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

using quorvel::EndedConnection;
using quorvel::ReceiveLimits;
using quorvel::ServedConnections;
using quorvel::Socket;
using namespace std::chrono_literals;

namespace {

// One connection as the table sees it, and the peer's end to write into.
struct Pair {
    Socket served;
    Socket peer;
};

Pair socketPair() {
    int fds[2] = {-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    return {Socket(fds[0]), Socket(fds[1])};
}

class Table : public testing::Test {
protected:
    // One round of the listener: poll without waiting, then read and end what is due.
    std::vector<EndedConnection> round(ServedConnections& table, ServedConnections::Clock::time_point now) {
        std::vector<pollfd> fds;
        table.addPollFds(fds);
        if (!fds.empty())
            ::poll(fds.data(), fds.size(), 0);
        return table.service(fds, 0, now);
    }

    const ServedConnections::Clock::time_point t0 = ServedConnections::Clock::now();
};

TEST_F(Table, StopsReadingPastTheHeldBoundUntilRecordsEnd) {
    ReceiveLimits limits;
    limits.connectionTimeoutMs = 1000;
    limits.maxHeldBytes = 4000;
    ServedConnections table(limits);
    Pair a = socketPair(), b = socketPair(), c = socketPair();
    ASSERT_TRUE(table.add(std::move(a.served), "10.0.0.1", t0));
    ASSERT_TRUE(table.add(std::move(b.served), "10.0.0.2", t0));
    const std::string half(2500, 'h');
    a.peer.send(half.data(), half.size());
    b.peer.send(half.data(), half.size());
    EXPECT_TRUE(round(table, t0).empty());
    EXPECT_TRUE(table.paused());
    EXPECT_EQ(table.heldBytes(), 5000u);

    // A record that arrives now is not read while the others hold their bytes.
    ASSERT_TRUE(table.add(std::move(c.served), "10.0.0.3", t0 + 500ms));
    const std::string record = quorvel::wire::encode("C", "waiting", "pc-c", "");
    c.peer.send(record.data(), record.size());
    EXPECT_TRUE(round(table, t0 + 600ms).empty());
    EXPECT_EQ(table.msUntilNextTimeOut(t0 + 600ms), 400) << "the total time-out runs on while paused";

    // The held ones end by their total time-out and hand over what they sent; then the
    // waiting record is read.
    auto ended = round(table, t0 + 1000ms);
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[0].text, half);
    EXPECT_EQ(ended[1].text, half);
    EXPECT_FALSE(table.paused());
    ended = round(table, t0 + 1000ms);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].text, record);
    EXPECT_EQ(table.heldBytes(), 0u);
}

TEST_F(Table, IdleClocksStandStillWhileReadingIsPaused) {
    ReceiveLimits limits;
    limits.idleTimeoutMs = 100;
    limits.connectionTimeoutMs = 10'000;
    limits.maxHeldBytes = 10;
    ServedConnections table(limits);
    Pair a = socketPair(), b = socketPair();
    ASSERT_TRUE(table.add(std::move(a.served), "10.0.0.1", t0));
    a.peer.send("0123456789", 10);
    EXPECT_TRUE(round(table, t0).empty());
    ASSERT_TRUE(table.paused());
    ASSERT_TRUE(table.add(std::move(b.served), "10.0.0.2", t0 + 1000ms));
    b.peer.send("x", 1);
    // Long past b's idle time-out, but it was never given the chance to be read.
    EXPECT_TRUE(round(table, t0 + 5000ms).empty());

    auto ended = round(table, t0 + 10'000ms);  // a's total time-out ends the pause
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].text, "0123456789");
    EXPECT_FALSE(table.paused());
    EXPECT_TRUE(round(table, t0 + 10'000ms).empty()) << "b's idle clock ran while it could not be read";
    ended = round(table, t0 + 10'100ms);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].text, "x");
}

TEST_F(Table, EndsIdleAndOverlongConnectionsWithWhatArrived) {
    ReceiveLimits limits;
    limits.idleTimeoutMs = 100;
    limits.connectionTimeoutMs = 250;
    ServedConnections table(limits);
    Pair quiet = socketPair(), chatty = socketPair();
    ASSERT_TRUE(table.add(std::move(quiet.served), "10.0.0.1", t0));
    ASSERT_TRUE(table.add(std::move(chatty.served), "10.0.0.2", t0));
    quiet.peer.send("q", 1);
    chatty.peer.send("c", 1);
    EXPECT_TRUE(round(table, t0).empty());
    chatty.peer.send("c", 1);
    EXPECT_TRUE(round(table, t0 + 90ms).empty());
    auto ended = round(table, t0 + 100ms);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].text, "q");
    chatty.peer.send("c", 1);
    EXPECT_TRUE(round(table, t0 + 180ms).empty());
    chatty.peer.send("c", 1);
    ended = round(table, t0 + 250ms);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].text, "cccc");
}

// A record read whole when its connection is taken ends there: a later round neither
// reads on past its terminator nor counts it against the size limit.
TEST_F(Table, RecordEndedWhenTakenIsHandedOverAsItEnded) {
    const std::string record = quorvel::wire::encode("A", "hello", "pc-a", "");
    struct Case {
        const char* label;
        std::size_t maxTextBytes;
    };
    for (const Case& c : {Case{"WellWithinTheLimit", quorvel::wire::kMaxRecordBytes}, Case{"ExactlyAtTheLimit", 0}}) {
        SCOPED_TRACE(c.label);
        ReceiveLimits limits;
        limits.maxTextBytes = c.maxTextBytes != 0 ? c.maxTextBytes : record.size();
        ServedConnections table(limits);
        Pair pair = socketPair();
        pair.peer.send(record.data(), record.size());
        ASSERT_TRUE(table.add(std::move(pair.served), "10.0.0.1", t0));
        pair.peer.send("more", 4);
        const auto ended = round(table, t0);
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_FALSE(ended[0].cutOff);
        EXPECT_EQ(ended[0].text, record);
    }
}

TEST_F(Table, LongestSilentGivesWayWhenAllAreTaken) {
    ReceiveLimits limits;
    limits.maxConnections = 2;
    limits.evictAfterMs = 1000;
    ServedConnections table(limits);
    Pair first = socketPair(), second = socketPair();
    ASSERT_TRUE(table.add(std::move(first.served), "10.0.0.1", t0));
    ASSERT_TRUE(table.add(std::move(second.served), "10.0.0.2", t0 + 200ms));
    ASSERT_TRUE(table.full());
    EXPECT_EQ(table.msUntilEvictable(t0 + 500ms), 500);
    EXPECT_FALSE(table.evictLongestSilent(t0 + 500ms).has_value()) << "a caller still sending gave way";

    first.peer.send("partial", 7);
    EXPECT_TRUE(round(table, t0 + 600ms).empty());  // first is no longer the most silent
    auto evicted = table.evictLongestSilent(t0 + 1200ms);
    ASSERT_TRUE(evicted.has_value());
    EXPECT_EQ(evicted->peerAddress, "10.0.0.2");
    EXPECT_TRUE(evicted->text.empty());
    EXPECT_FALSE(table.full());
}

}  // namespace
