// The listener's connection table on socket pairs and a clock the test moves: the bound on
// bytes held for unfinished records, and the time-outs that end connections.
#include <chrono>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/net/ServedConnections.h"
#include "core/net/WireFormat.h"

using quorvel::EndedConnection;
using quorvel::ReceiveLimits;
using quorvel::ServedConnections;
using quorvel::Socket;
using namespace std::chrono_literals;

namespace {

// One connection as the table sees it, and the peer's end to write into.
struct Pair {
    // The end moved into the table with add(); after the move the test no longer uses it.
    Socket served;
    // The end the test writes into; its bytes reach the table only when a round polls and services
    // the served end.
    Socket peer;
};

// Makes a connected Unix-domain stream pair: fds[0] becomes the served end and fds[1] the peer,
// and EXPECT_EQ records a failed socketpair as a test failure.
Pair socketPair() {
    int fds[2] = {-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    return {Socket(fds[0]), Socket(fds[1])};
}

class Table : public testing::Test {
protected:
    // One round of the listener: poll without waiting, then read and end what is due.
    std::vector<EndedConnection> round(ServedConnections& table, ServedConnections::Clock::time_point now) {
        // The list is rebuilt each round from addPollFds, so it follows the table as it stands
        // after the previous round.
        std::vector<pollfd> fds;
        table.addPollFds(fds);
        // A timeout of 0 makes poll report only bytes the peers have already sent, so a round
        // never blocks; with an empty list poll is not called at all.
        if (!fds.empty())
            ::poll(fds.data(), fds.size(), 0);
        // The table is given the test's time rather than the clock, so every time-out below is
        // decided only by the offsets from t0 that a test passes.
        return table.service(fds, 0, now);
    }

    // Taken once from the real clock; tests only add offsets to it, so time moves only when a test
    // says so.
    const ServedConnections::Clock::time_point t0 = ServedConnections::Clock::now();
};

// Past the bound on bytes held in all, reading goes on: the largest record of the address
// holding the most is dropped unanswered to make room.
TEST_F(Table, HeaviestAddressGivesWayWhenTheHeldTotalIsReached) {
    ReceiveLimits limits;
    limits.maxHeldBytes = 4000;
    ServedConnections table(limits);
    Pair big = socketPair(), small = socketPair(), other = socketPair(), normal = socketPair();
    table.add(std::move(big.served), "10.0.0.1", t0);
    table.add(std::move(small.served), "10.0.0.1", t0);
    table.add(std::move(other.served), "10.0.0.2", t0);
    big.peer.send(std::string(1500, 'b').data(), 1500);
    small.peer.send(std::string(600, 's').data(), 600);
    other.peer.send(std::string(1700, 'o').data(), 1700);
    // At t0 all three connections are read, but none holds a whole record, so nothing ends and
    // 1500 + 600 + 1700 = 3800 bytes are held.
    EXPECT_TRUE(round(table, t0).empty());
    EXPECT_EQ(table.heldBytes(), 3800u);

    // The fourth connection comes from a third address; its record, 400 text bytes plus what
    // encode adds, takes the total past 4000.
    table.add(std::move(normal.served), "10.0.0.3", t0 + 10ms);
    const std::string record = quorvel::wire::encode("C", std::string(400, 'n'), "pc-c", "");
    normal.peer.send(record.data(), record.size());
    const auto ended = round(table, t0 + 20ms);
    ASSERT_EQ(ended.size(), 2u) << "the waiting record was not read";
    EXPECT_TRUE(ended[0].cutOff) << "not the largest record of the heaviest address";
    EXPECT_TRUE(ended[0].text.empty());
    EXPECT_EQ(ended[1].text, record);
    // 3800 - 1500 = 2300: small's 600 and other's 1700 stay, and the record that was handed over
    // is no longer counted.
    EXPECT_EQ(table.heldBytes(), 2300u) << "the lighter address lost its record";
    // small and other are left; big was cut off and normal ended with its record.
    EXPECT_EQ(table.size(), 2u);
}

TEST_F(Table, AddressPastItsShareOfBytesDropsItsOwnLargestRecord) {
    ReceiveLimits limits;
    limits.maxHeldBytesPerPeer = 3000;
    ServedConnections table(limits);
    Pair first = socketPair(), second = socketPair(), other = socketPair();
    table.add(std::move(first.served), "10.0.0.1", t0);
    table.add(std::move(second.served), "10.0.0.1", t0);
    table.add(std::move(other.served), "10.0.0.2", t0);
    first.peer.send(std::string(2000, 'f').data(), 2000);
    other.peer.send(std::string(2500, 'o').data(), 2500);
    EXPECT_TRUE(round(table, t0).empty());
    second.peer.send(std::string(1500, 's').data(), 1500);
    const auto ended = round(table, t0 + 10ms);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].cutOff);
    EXPECT_EQ(table.heldBytes(), 4000u) << "the other address lost bytes, or the second record was not read";
}

// Records past paceFreeBytes must keep arriving at minBytesPerSecond; the small record, at 900
// bytes, stays under the 1000 free bytes.
TEST_F(Table, LargeRecordMustKeepTheLeastPace) {
    ReceiveLimits limits;
    limits.paceFreeBytes = 1000;
    limits.minBytesPerSecond = 1000;
    ServedConnections table(limits);
    Pair large = socketPair(), small = socketPair();
    table.add(std::move(large.served), "10.0.0.1", t0);
    table.add(std::move(small.served), "10.0.0.2", t0);
    large.peer.send(std::string(2000, 'l').data(), 2000);
    small.peer.send(std::string(900, 's').data(), 900);
    EXPECT_TRUE(round(table, t0).empty());
    // The deadline is 2000 ms after t0, matching 2000 held bytes at 1000 bytes a second; the
    // single byte sent later does not move it, as the rounds at 1999 and 2002 ms show.
    EXPECT_EQ(table.msUntilNextTimeOut(t0), 2000);
    large.peer.send("l", 1);  // a byte now and then does not keep a large record alive
    EXPECT_TRUE(round(table, t0 + 1999ms).empty());
    // Two milliseconds past the deadline only large ends, and it is cut off; small is untouched.
    const auto ended = round(table, t0 + 2002ms);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(ended[0].cutOff);
    EXPECT_EQ(table.heldBytes(), 900u) << "a small record is held to the idle time-out only";
}

TEST_F(Table, ConnectionsBeyondTheAddressShareWaitTheirTurnUnread) {
    ReceiveLimits limits;
    limits.maxConnectionsPerPeer = 2;
    limits.idleTimeoutMs = 100;
    ServedConnections table(limits);
    Pair a = socketPair(), b = socketPair(), c = socketPair();
    const std::string record = quorvel::wire::encode("A", "hello", "pc-a", "");
    c.peer.send(record.data(), record.size());
    table.add(std::move(a.served), "10.0.0.1", t0);
    table.add(std::move(b.served), "10.0.0.1", t0);
    table.add(std::move(c.served), "10.0.0.1", t0);
    EXPECT_EQ(table.waiting(), 1u);
    EXPECT_TRUE(round(table, t0 + 50ms).empty()) << "the third connection was read or closed";
    // Nothing was read from the waiting connection, so no bytes are held.
    EXPECT_EQ(table.heldBytes(), 0u);

    auto ended = round(table, t0 + 100ms);  // the first two fall idle
    // Ending a and b frees two places for the address, so c leaves the waiting list in that same
    // round.
    EXPECT_EQ(ended.size(), 2u);
    EXPECT_EQ(table.waiting(), 0u);
    ended = round(table, t0 + 150ms);
    // At 150 ms c is read for the first time and hands over its whole record.
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].text, record);
}

// The idle time-out counts from the last byte read and the connection time-out from the time given
// to add(); either one ends the connection and hands over what had arrived.
TEST_F(Table, EndsIdleAndOverlongConnectionsWithWhatArrived) {
    ReceiveLimits limits;
    limits.idleTimeoutMs = 100;
    limits.connectionTimeoutMs = 250;
    ServedConnections table(limits);
    Pair quiet = socketPair(), chatty = socketPair();
    table.add(std::move(quiet.served), "10.0.0.1", t0);
    table.add(std::move(chatty.served), "10.0.0.2", t0);
    quiet.peer.send("q", 1);
    chatty.peer.send("c", 1);
    EXPECT_TRUE(round(table, t0).empty());
    chatty.peer.send("c", 1);
    EXPECT_TRUE(round(table, t0 + 90ms).empty());
    // quiet's last byte was read at t0, so at 100 ms it is idle, while chatty was last heard at 90
    // ms.
    auto ended = round(table, t0 + 100ms);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].text, "q");
    chatty.peer.send("c", 1);
    EXPECT_TRUE(round(table, t0 + 180ms).empty());
    chatty.peer.send("c", 1);
    // 250 ms after add() chatty ends even though it was heard 70 ms ago, and the byte sent just
    // before is read first, giving four c's.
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
        // A maxTextBytes of 0 in the cases means exactly the record's size, so the record meets
        // the limit with no byte to spare.
        limits.maxTextBytes = c.maxTextBytes != 0 ? c.maxTextBytes : record.size();
        ServedConnections table(limits);
        Pair pair = socketPair();
        pair.peer.send(record.data(), record.size());
        table.add(std::move(pair.served), "10.0.0.1", t0);
        // The record is already waiting when the connection is added; "more" follows it and must
        // not be joined to it.
        pair.peer.send("more", 4);
        const auto ended = round(table, t0);
        ASSERT_EQ(ended.size(), 1u);
        // The record is not cut off, even when it fills the limit exactly.
        EXPECT_FALSE(ended[0].cutOff);
        EXPECT_EQ(ended[0].text, record);
    }
}

// Silence counts from add() or from the last byte read; the most silent caller gives way once it
// has been silent for evictAfterMs.
TEST_F(Table, LongestSilentGivesWayWhenAllAreTaken) {
    ReceiveLimits limits;
    limits.maxConnections = 2;
    limits.evictAfterMs = 1000;
    ServedConnections table(limits);
    Pair first = socketPair(), second = socketPair();
    table.add(std::move(first.served), "10.0.0.1", t0);
    table.add(std::move(second.served), "10.0.0.2", t0 + 200ms);
    ASSERT_TRUE(table.full());
    // The most silent caller, first, was added at t0 and reaches 1000 ms at t0 + 1000, which is
    // 500 ms away.
    EXPECT_EQ(table.msUntilGiveWay(t0 + 500ms), 500);
    EXPECT_FALSE(table.giveWay(t0 + 500ms).has_value()) << "a caller still sending gave way";

    first.peer.send("partial", 7);
    EXPECT_TRUE(round(table, t0 + 600ms).empty());  // first is no longer the most silent
    // second has been silent since t0 + 200, which makes 1000 ms by t0 + 1200, and it sent
    // nothing.
    auto evicted = table.giveWay(t0 + 1200ms);
    ASSERT_TRUE(evicted.has_value());
    EXPECT_EQ(evicted->peerAddress, "10.0.0.2");
    EXPECT_TRUE(evicted->text.empty());
    EXPECT_FALSE(evicted->cutOff) << "a caller that sent nothing is answered";
    EXPECT_FALSE(table.full());

    // A record begun is dropped unanswered, not handed over in pieces.
    evicted = table.giveWay(t0 + 1300ms);
    // first is taken next at t0 + 1300, with a partial record begun.
    ASSERT_TRUE(evicted.has_value());
    EXPECT_TRUE(evicted->cutOff);
    EXPECT_TRUE(evicted->text.empty());
}

// An address holding many connections gives way before one holding a single connection,
// even one silent for longer.
TEST_F(Table, AddressHoldingTheMostGivesWay) {
    ReceiveLimits limits;
    limits.maxConnections = 3;
    limits.evictAfterMs = 100;
    ServedConnections table(limits);
    Pair lone = socketPair(), first = socketPair(), second = socketPair();
    table.add(std::move(lone.served), "10.0.0.1", t0);
    table.add(std::move(first.served), "10.0.0.2", t0 + 10ms);
    table.add(std::move(second.served), "10.0.0.2", t0 + 20ms);
    first.peer.send("x", 1);
    EXPECT_TRUE(round(table, t0 + 200ms).empty());
    const auto evicted = table.giveWay(t0 + 300ms);
    ASSERT_TRUE(evicted.has_value());
    EXPECT_EQ(evicted->peerAddress, "10.0.0.2");
    EXPECT_FALSE(evicted->cutOff) << "not the silent one of the two";
}

}  // namespace
