#pragma once
// A port that was free a moment ago, for a listener the test starts afterwards.
//
// Ports handed out for port 0 come from the ephemeral range (32768 and up), the same range
// every outgoing connection of the tests running beside this one draws its local port from;
// one of them can take the port between the probe and the listener. The port is therefore
// looked for below that range, starting at a place that differs per process so tests running
// side by side do not try the same ports.
#include <unistd.h>

#include "core/platform/Socket.h"

namespace quorvel::testsupport {

inline int freeListeningPort() {
    constexpr unsigned kFirst = 20000;
    constexpr unsigned kCount = 12000;
    static unsigned next = unsigned(::getpid()) * 97u % kCount;
    for (unsigned attempt = 0; attempt < 200; ++attempt) {
        const int port = int(kFirst + next++ % kCount);
        int error = 0;
        // On loopback: a listener on every address holds the port there too.
        if (quorvel::Socket::listen(port, 1, &error, "127.0.0.1").valid())
            return port;
    }
    return 0;
}

}  // namespace quorvel::testsupport
