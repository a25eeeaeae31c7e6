#pragma once
// The receiving side of a benchmark as a process of its own: a listener on a free loopback
// port whose user interface only counts what it takes. Its resident size, descriptors and
// threads are read from /proc, so they show what the receiving program keeps, apart from the
// benchmark's own senders; its counts come back over a pipe when asked. The process is
// forked before the benchmark starts any thread, and nothing is done in it on the
// listener's behalf: what it keeps is what the listener keeps by itself.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "core/net/CReceiveThread.h"
#include "core/platform/WorkerThread.h"

namespace quorvel::bench {

// Marks the texts of the senders and the probe, to tell them from the attackers' bytes.
constexpr const char* kMarker = "(soak)";

struct Usage {
    long residentKiB = 0;
    long descriptors = 0;
    long threads = 0;
};

// What the receiving side has taken, and what its allocator has handed out and not got back.
struct ReceivedCounts {
    long held = 0;   // texts bearing the marker
    long other = 0;  // the attackers' texts
    long heapInUseKiB = 0;
};

class ReceivingProcess {
public:
    // Forks the receiving side and waits for its port. Call before any thread exists; the
    // child never returns from here. started() is false when it could not be started.
    ReceivingProcess() {
        int commands[2] = {-1, -1}, replies[2] = {-1, -1};
        if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(replies, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(commands[1]);
            ::close(replies[0]);
            serve(commands[0], replies[1]);
        }
        ::close(commands[0]);
        ::close(replies[1]);
        m_commands = commands[1];
        m_replies = replies[0];
        if (m_pid > 0)
            m_port = std::atoi(readLine().c_str());
    }
    ~ReceivingProcess() {
        // The end of the command pipe is the child's sign to stop its listener and exit.
        if (m_commands >= 0)
            ::close(m_commands);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        if (m_replies >= 0)
            ::close(m_replies);
    }
    ReceivingProcess(const ReceivingProcess&) = delete;
    ReceivingProcess& operator=(const ReceivingProcess&) = delete;

    bool started() const { return m_port != 0; }
    int port() const { return m_port; }

    // The child's resident size, descriptors and threads now. Safe from any thread.
    Usage usage() const {
        Usage u;
        const std::string proc = "/proc/" + std::to_string(m_pid);
        std::ifstream status(proc + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0)
                u.residentKiB = std::strtol(line.c_str() + 6, nullptr, 10);
            else if (line.rfind("Threads:", 0) == 0)
                u.threads = std::strtol(line.c_str() + 8, nullptr, 10);
        }
        std::error_code error;
        for (std::filesystem::directory_iterator it(proc + "/fd", error), end; !error && it != end; it.increment(error))
            ++u.descriptors;
        return u;
    }

    // Asks the child for its counts. From one thread at a time.
    ReceivedCounts counts() {
        ReceivedCounts c;
        if (::write(m_commands, "c", 1) == 1)
            std::sscanf(readLine().c_str(), "%ld %ld %ld", &c.held, &c.other, &c.heapInUseKiB);
        return c;
    }

private:
    class CountingUi : public UiPort {
    public:
        bool incomingMessage(const IncomingMessage& message, bool) override {
            (message.text.find(kMarker) != std::string::npos ? m_held : m_other)
                .fetch_add(1, std::memory_order_relaxed);
            return true;
        }
        void netReport(int, const std::string&) override {}
        void sendReport(const SendReport&) override {}
        void statusText(const std::string&) override {}
        void messageBox(const std::string&) override {}
        long held() const { return m_held.load(); }
        long other() const { return m_other.load(); }

    private:
        std::atomic<long> m_held{0}, m_other{0};
    };

    // The child: reports its port (0 when the listener did not start), then answers each
    // request for its counts until the command pipe ends.
    [[noreturn]] static void serve(int commands, int replies) {
        CountingUi ui;
        const auto control = CReceiveThread::start(ui, 0);
        for (int i = 0; i < 500 && control->port() == 0 && !control->ended(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        writeLine(replies, std::to_string(control->port()));
        char command = 0;
        ssize_t n = 0;
        while ((n = ::read(commands, &command, 1)) == 1 || (n < 0 && errno == EINTR)) {
            if (n != 1)
                continue;
            const struct mallinfo2 heap = ::mallinfo2();
            const auto heapKiB = static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
            writeLine(replies,
                      std::to_string(ui.held()) + " " + std::to_string(ui.other()) + " " + std::to_string(heapKiB));
        }
        control->requestStop();
        control->waitForEnd(10'000);
        WorkerThread::waitForAll(10'000);
        ::_exit(0);  // nothing of the parent's (buffered output, exit handlers) runs twice
    }

    static void writeLine(int fd, std::string line) {
        line += '\n';
        for (std::size_t at = 0; at < line.size();) {
            const ssize_t n = ::write(fd, line.data() + at, line.size() - at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            at += static_cast<std::size_t>(n);
        }
    }

    // One line from the child; empty when it has ended.
    std::string readLine() const {
        std::string line;
        char c = 0;
        ssize_t n = 0;
        while ((n = ::read(m_replies, &c, 1)) == 1 || (n < 0 && errno == EINTR)) {
            if (n != 1)
                continue;
            if (c == '\n')
                break;
            line += c;
        }
        return line;
    }

    pid_t m_pid = -1;
    int m_commands = -1;
    int m_replies = -1;
    int m_port = 0;
};

}  // namespace quorvel::bench
