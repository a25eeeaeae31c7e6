#pragma once
// Listening sockets for servers that a mailbox address must be able to name. An address
// takes ports up to 32768 only, and the system hands out ports above that for port 0, so
// these listeners pick a free port from 10000..32767 themselves, starting at a random one.
#include <random>

#include "core/platform/Socket.h"

namespace quorvel::test {

inline Socket listenOnMailboxPort() {
    constexpr int kLowest = 10000;
    constexpr int kCount = 22768;
    std::random_device seed;
    const int start = static_cast<int>(seed() % kCount);
    for (int i = 0; i < 200; ++i) {
        int error = 0;
        Socket listener = Socket::listen(kLowest + (start + i) % kCount, 8, &error, "127.0.0.1");
        if (listener.valid())
            return listener;
    }
    return {};
}

}  // namespace quorvel::test
