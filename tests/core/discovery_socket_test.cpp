// The discovery's socket side between copies on loopback addresses (unicast only): they find
// each other, a probe lists who answers, a "bye" removes a copy, junk gets no answer and a
// probe sent twice at once gets one.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/discovery/Datagram.h"
#include "core/discovery/DiscoveryService.h"
#include "core/discovery/UdpSocket.h"
#include "core/platform/WorkerThread.h"

namespace discovery = quorvel::discovery;
using discovery::DiscoveryService;
using discovery::Endpoint;
using discovery::Peer;
using discovery::ServiceOptions;
using discovery::UdpSocket;

namespace {

constexpr int kWaitMs = 5000;

int freeUdpPort(const std::string& address) {
    int error = 0;
    return UdpSocket::open(0, &error, address, false).localPort();
}

ServiceOptions optionsFor(const std::string& address, int port, const std::string& name, const Endpoint& other) {
    ServiceOptions options;
    options.identity = {port, name, "User " + name};
    options.bindAddress = address;
    options.targets = {other};
    options.ignoreOwnAddresses = false;  // both copies live on this machine's loopback
    return options;
}

template <typename Condition>
bool waitFor(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct TwoCopies : testing::Test {
    int portA = freeUdpPort("127.0.0.1");
    int portB = freeUdpPort("127.0.0.2");
    DiscoveryService a;
    DiscoveryService b;

    void SetUp() override {
        ASSERT_NE(portA, 0);
        ASSERT_NE(portB, 0);
        int error = 0;
        ASSERT_TRUE(a.start(optionsFor("127.0.0.1", portA, "pa", {"127.0.0.2", portB}), &error)) << error;
        ASSERT_TRUE(b.start(optionsFor("127.0.0.2", portB, "pb", {"127.0.0.1", portA}), &error)) << error;
    }
    void TearDown() override {
        a.stop();
        b.stop();
        EXPECT_TRUE(quorvel::WorkerThread::waitForAll(kWaitMs));
    }
};

TEST_F(TwoCopies, EachFindsTheOtherWithItsPortAndNames) {
    // A started first and hears B's announcement; B hears A's answer to its probe.
    ASSERT_TRUE(waitFor([&] { return a.peers().size() == 1 && b.peers().size() == 1; }));
    const Peer seenByA = a.peers()[0];
    EXPECT_EQ(seenByA.address, "127.0.0.2");
    EXPECT_EQ(seenByA.port, portB);
    EXPECT_EQ(seenByA.systemName, "pb");
    EXPECT_EQ(seenByA.fullName, "User pb");
    EXPECT_EQ(b.peers()[0].port, portA);
    EXPECT_EQ(a.portOf("127.0.0.2"), portB);
    EXPECT_TRUE(b.seenRecently("127.0.0.1", 60000));
}

TEST_F(TwoCopies, AnEndingCopySaysByeAndIsDropped) {
    ASSERT_TRUE(waitFor([&] { return a.peers().size() == 1; }));
    b.stop();
    EXPECT_FALSE(b.running());
    EXPECT_TRUE(waitFor([&] { return a.peers().empty(); }));
}

TEST_F(TwoCopies, AProbeListsEveryCopyThatAnswers) {
    // From an address of its own: A's start-up probe may have reached B, which then answers
    // 127.0.0.1 no sooner than a second later.
    const std::vector<Peer> found =
        discovery::probeNetwork(portA, 1000, {{"127.0.0.2", portB}, {"127.0.0.1", portA}}, nullptr, "127.0.0.4");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].address, "127.0.0.1");
    EXPECT_EQ(found[0].systemName, "pa");
    EXPECT_EQ(found[1].address, "127.0.0.2");
}

TEST_F(TwoCopies, JunkGetsNoAnswerAndADoubledProbeOne) {
    int error = 0;
    const UdpSocket asker = UdpSocket::open(0, &error, "127.0.0.3", false);
    ASSERT_TRUE(asker.valid()) << error;
    const Endpoint toA{"127.0.0.1", portA};
    const std::string probe = discovery::encode({discovery::Kind::Probe, 0, "", ""});
    ASSERT_TRUE(asker.sendTo("QVDISC\n2\nprobe\n0\n\n\n", toA));
    ASSERT_TRUE(asker.sendTo(std::string(2000, 'x'), toA));
    ASSERT_TRUE(asker.sendTo(probe + std::string(600, ' '), toA));  // a probe beyond the size limit
    EXPECT_FALSE(asker.receive(300, discovery::kMaxBytes).has_value());
    ASSERT_TRUE(asker.sendTo(probe, toA));
    ASSERT_TRUE(asker.sendTo(probe, toA));  // as by broadcast and multicast at once
    const auto answer = asker.receive(kWaitMs, discovery::kMaxBytes);
    ASSERT_TRUE(answer.has_value());
    const auto decoded = discovery::decode(answer->bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->kind, discovery::Kind::Here);
    EXPECT_EQ(decoded->port, portA);
    EXPECT_LE(answer->bytes.size(), probe.size() * discovery::kAnswerFactor);
    EXPECT_FALSE(asker.receive(300, discovery::kMaxBytes).has_value());
}

TEST(DiscoveryOff, AProbeFromAFreePortStillListsWhoAnswers) {
    const int portA = freeUdpPort("127.0.0.1");
    DiscoveryService on;
    int error = 0;
    ASSERT_TRUE(on.start(optionsFor("127.0.0.1", portA, "pa", {"127.0.0.2", 9}), &error)) << error;
    DiscoveryService off;
    ServiceOptions probing = optionsFor("127.0.0.2", portA, "pb", {"127.0.0.1", portA});
    off.setProbeOptions(probing);
    EXPECT_FALSE(off.running());
    off.probe();
    EXPECT_TRUE(waitFor([&] { return off.peers().size() == 1; }));
    on.stop();
    EXPECT_TRUE(quorvel::WorkerThread::waitForAll(kWaitMs));
}

}  // namespace
