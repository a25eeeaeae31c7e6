#pragma once
// What the system's TCP table (/proc/net/tcp, IPv4) shows of a listener on loopback: the
// callers waiting in its backlog and the connections it has taken, with the bytes it has
// not read yet. Lets a test wait until the listener holds what it should instead of
// sleeping for a while.
#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quorvel::test {

struct TcpRow {
    std::string localAddress;
    int localPort = 0;
    std::string remoteAddress;
    int remotePort = 0;
    int state = 0;             // kernel's TCP state: 1 established, 10 listening
    unsigned long unread = 0;  // established: bytes not read; listening: callers in the backlog
};

inline constexpr int kTcpEstablished = 1;
inline constexpr int kTcpListening = 10;

inline std::vector<TcpRow> tcpTable() {
    const auto address = [](const std::string& field, std::string& text, int& port) {
        const auto colon = field.find(':');
        const in_addr raw{static_cast<in_addr_t>(std::stoul(field.substr(0, colon), nullptr, 16))};
        char buffer[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &raw, buffer, sizeof buffer);
        text = buffer;
        port = static_cast<int>(std::stoul(field.substr(colon + 1), nullptr, 16));
    };
    std::vector<TcpRow> rows;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        if (!(fields >> slot >> local >> remote >> state >> queues))
            continue;
        TcpRow row;
        address(local, row.localAddress, row.localPort);
        address(remote, row.remoteAddress, row.remotePort);
        row.state = static_cast<int>(std::stoul(state, nullptr, 16));
        row.unread = std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
        rows.push_back(row);
    }
    return rows;
}

// Callers waiting in the backlog of the listener on port.
inline unsigned long backlogOf(int port) {
    for (const TcpRow& row : tcpTable())
        if (row.state == kTcpListening && row.localPort == port)
            return row.unread;
    return 0;
}

// Established connections to port from addresses beginning with remotePrefix, whose bytes
// the listener has read (all of them when readOnly is false).
inline int connectionsTo(int port, const std::string& remotePrefix, bool readOnly) {
    int count = 0;
    for (const TcpRow& row : tcpTable())
        if (row.state == kTcpEstablished && row.localPort == port && row.remoteAddress.rfind(remotePrefix, 0) == 0 &&
            (!readOnly || row.unread == 0))
            ++count;
    return count;
}

// Looks at the table every few milliseconds until done() holds; false when limitMs passed
// first. The limit only stops a test that would otherwise hang.
template <class Done>
bool tableShows(Done done, long long limitMs = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace quorvel::test
