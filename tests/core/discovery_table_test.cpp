// The table of copies found: refreshed by "here", emptied by "bye" and by age.
#include <gtest/gtest.h>

#include "core/discovery/PeerTable.h"

using quorvel::discovery::Peer;
using quorvel::discovery::PeerTable;

namespace {

// The refresh period given to PeerTable; the expiry times below are multiples of it.
constexpr std::int64_t kRefresh = 1000;

TEST(PeerTable, ListsCopiesByAddressNumericallyThenPort) {
    PeerTable table(kRefresh);
    // Arguments of seen: address, port, system name, full name, last-seen time, first-seen time.
    table.seen("10.0.0.10", 7777, "ten", "Ten", 0, 100);
    table.seen("10.0.0.9", 7777, "nine", "Nine", 0, 100);
    table.seen("10.0.0.10", 7000, "ten2", "Ten 2", 0, 100);
    const std::vector<Peer> peers = table.peers();
    ASSERT_EQ(peers.size(), 3u);
    EXPECT_EQ(peers[0].systemName, "nine");
    EXPECT_EQ(peers[1].port, 7000);
    EXPECT_EQ(peers[2].port, 7777);
}

TEST(PeerTable, ARefreshKeepsTheFirstSeenTimeAndTakesNewNames) {
    PeerTable table(kRefresh);
    table.seen("10.0.0.1", 7777, "pc", "Old", 0, 100);
    // The 200 is ignored: seenSince keeps the first call's 100, while the names and the last-seen
    // time (500) are replaced.
    table.seen("10.0.0.1", 7777, "pc", "New", 500, 200);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.peers()[0].fullName, "New");
    EXPECT_EQ(table.peers()[0].seenSince, 100);
    EXPECT_EQ(table.peers()[0].lastSeenMs, 500);
}

TEST(PeerTable, DropsAnEntryNotSeenForThreePeriods) {
    PeerTable table(kRefresh);
    table.seen("10.0.0.1", 7777, "a", "A", 0, 0);
    table.seen("10.0.0.2", 7777, "b", "B", 0, 0);
    table.seen("10.0.0.2", 7777, "b", "B", 2000, 0);
    // An entry goes once more than three periods have passed since it was last seen. "a", last
    // seen at 0, survives 3000 and goes at 3001, while "b", refreshed at 2000, lasts until 5001.
    // expire returns how many it removed.
    EXPECT_EQ(table.expire(3 * kRefresh), 0u);
    EXPECT_EQ(table.expire(3 * kRefresh + 1), 1u);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.peers()[0].address, "10.0.0.2");
    EXPECT_EQ(table.expire(5 * kRefresh + 1), 1u);
    EXPECT_EQ(table.size(), 0u);
}

TEST(PeerTable, ByeRemovesOnlyThatCopy) {
    PeerTable table(kRefresh);
    table.seen("10.0.0.1", 7777, "a", "A", 0, 0);
    table.seen("10.0.0.1", 7000, "a2", "A2", 0, 0);
    // Entries are keyed by address and port, so the bye removes only the 7777 copy; a second bye
    // finds nothing and returns false.
    EXPECT_TRUE(table.gone("10.0.0.1", 7777));
    EXPECT_FALSE(table.gone("10.0.0.1", 7777));
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.peers()[0].port, 7000);
}

TEST(PeerTable, TellsTheReplyPortOnlyWhenOneCopyIsListedAtTheAddress) {
    PeerTable table(kRefresh);
    table.seen("10.0.0.1", 8000, "a", "A", 0, 0);
    table.seen("10.0.0.2", 7777, "b", "B", 0, 0);
    table.seen("10.0.0.2", 7000, "b2", "B2", 0, 0);
    EXPECT_EQ(table.portOf("10.0.0.1"), 8000);
    // Two copies at one address leave the reply port ambiguous, so the result is nullopt, as for
    // an unknown address.
    EXPECT_EQ(table.portOf("10.0.0.2"), std::nullopt);
    EXPECT_EQ(table.portOf("10.0.0.3"), std::nullopt);
}

TEST(PeerTable, SeenRecentlyLooksAtTheLastTime) {
    PeerTable table(kRefresh);
    table.seen("10.0.0.1", 7777, "a", "A", 1000, 0);
    // True while now minus the last-seen time is at most the window: 1500 - 1000 = 500 passes, 501
    // does not.
    EXPECT_TRUE(table.seenRecently("10.0.0.1", 1500, 500));
    EXPECT_FALSE(table.seenRecently("10.0.0.1", 1501, 500));
    EXPECT_FALSE(table.seenRecently("10.0.0.2", 1000, 500));
}

TEST(PeerTable, AnAddressBookHostIsOnlineByAddressOrSystemName) {
    PeerTable table(kRefresh);
    table.seen("10.0.0.1", 7777, "BobPC", "Bob", 1000, 0);
    EXPECT_TRUE(table.online("10.0.0.1", 1000, 500));
    EXPECT_TRUE(table.online("10.0.0.1:7000", 1000, 500));
    EXPECT_TRUE(table.online("bobpc", 1500, 500));
    EXPECT_FALSE(table.online("bobpc", 1501, 500));
    EXPECT_FALSE(table.online("10.0.0.11", 1000, 500));
    EXPECT_FALSE(table.online("", 1000, 500));
}

TEST(PeerTable, StaysBoundedAndMakesRoomOnlyFromExpiredEntries) {
    PeerTable table(kRefresh);
    for (std::size_t i = 0; i < PeerTable::kMaxPeers; ++i)
        ASSERT_TRUE(
            table.seen("10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256), 7777, "h", "H", 0, 0));
    // The table is full and no entry is old enough to expire at time 10, so the new address is
    // refused and nothing is evicted.
    EXPECT_FALSE(table.seen("10.9.9.9", 7777, "new", "New", 10, 0));
    EXPECT_EQ(table.size(), PeerTable::kMaxPeers);
    // At 3001 every entry, last seen at 0, is past three periods; dropping them all leaves only
    // the new one.
    EXPECT_TRUE(table.seen("10.9.9.9", 7777, "new", "New", 3 * kRefresh + 1, 0));
    EXPECT_EQ(table.size(), 1u);
}

}  // namespace
