// One request to 1000 addresses on loopback, served by receivers in child processes that
// take many connections at once and acknowledge each record after 50 ms (a host on a busy
// LAN) or at once. Measures the time until the report, the peak memory of this (sending)
// process, and whether any worker is left running once the request has ended.
//
//   delivery_bench [addresses]      (default 1000)
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/epoll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include <queue>

#include "bench/BenchArguments.h"
#include "core/net/CSendThread.h"
#include "core/net/WireFormat.h"
#include "core/platform/Socket.h"
#include "core/platform/WorkerThread.h"

using namespace quorvel;
using Steady = std::chrono::steady_clock;

namespace {

constexpr long long kRoundMs = 50;
constexpr long long kPeakLimitKiB = 64 * 1024;
// The report may come at most this many times the floor (rounds of paced workers times the
// receiver's answer delay).
constexpr double kFloorFactor = 1.1;

// ---- receiver (child process) ----

struct ReceiverStats {
    long records = 0;
    long mostOpen = 0;
    std::vector<Steady::time_point> ends;  // when each record was complete
};

// When the records of each round of paced workers were complete, from the first record on:
// the time a round takes to get going is what the report comes later than the floor.
std::string roundsText(const std::vector<Steady::time_point>& ends) {
    std::string text;
    const auto ms = [&](std::size_t k) {
        char number[16];
        std::snprintf(number, sizeof number, "%.1f",
                      std::chrono::duration<double, std::milli>(ends[k] - ends.front()).count());
        return std::string(number);
    };
    for (std::size_t first = 0; first < ends.size(); first += kPacingActiveWorkers) {
        const std::size_t last = std::min(ends.size(), first + kPacingActiveWorkers) - 1;
        text += (first == 0 ? "" : ", ") + ms(first) + "-" + ms(last);
    }
    return text;
}

// Serves until the control pipe closes, then writes its figures to the result pipe.
[[noreturn]] void runReceiver(long long answerDelayMs, int controlFd, int resultFd) {
    int error = 0;
    Socket listener = Socket::listen(0, 4096, &error, "127.0.0.1");
    if (!listener.valid())
        _exit(3);
    ::fcntl(listener.fd(), F_SETFL, ::fcntl(listener.fd(), F_GETFL) | O_NONBLOCK);
    const std::string portLine = std::to_string(listener.localPort()) + "\n";
    if (::write(resultFd, portLine.data(), portLine.size()) < 0)
        _exit(3);

    const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = listener.fd();
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, listener.fd(), &event);
    event.data.fd = controlFd;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, controlFd, &event);

    std::unordered_map<int, std::string> texts;  // connections still reading
    using Due = std::pair<Steady::time_point, int>;
    std::priority_queue<Due, std::vector<Due>, std::greater<>> answers;
    ReceiverStats stats;
    long open = 0;
    std::vector<epoll_event> ready(512);
    for (;;) {
        // Waits to the microsecond for the next answer due: a wait in whole milliseconds
        // would answer up to two of them late in every round and add that to the figure.
        timespec wait{1, 0};
        if (!answers.empty()) {
            const auto left = std::max(Steady::duration::zero(), answers.top().first - Steady::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            wait = timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
        }
        const int n = ::epoll_pwait2(epoll, ready.data(), static_cast<int>(ready.size()), &wait, nullptr);
        for (int i = 0; i < n; ++i) {
            const int fd = ready[static_cast<std::size_t>(i)].data.fd;
            if (fd == controlFd) {
                const std::string line = "records=" + std::to_string(stats.records) +
                                         " most-open=" + std::to_string(stats.mostOpen) + "\n" +
                                         "  records complete by round  " + roundsText(stats.ends) + " ms\n";
                if (::write(resultFd, line.data(), line.size()) < 0)
                    _exit(4);
                _exit(0);
            }
            if (fd == listener.fd()) {
                for (int c; (c = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
                    event.data.fd = c;
                    ::epoll_ctl(epoll, EPOLL_CTL_ADD, c, &event);
                    texts[c];
                    stats.mostOpen = std::max(stats.mostOpen, ++open);
                }
                continue;
            }
            char piece[wire::kPieceSize];
            const ssize_t got = ::recv(fd, piece, sizeof piece, 0);
            std::string& text = texts[fd];
            if (got > 0)
                text.append(piece, static_cast<std::size_t>(got));
            if (got <= 0 || wire::hasTerminator(text)) {
                ::epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
                ++stats.records;
                stats.ends.push_back(Steady::now());
                answers.emplace(Steady::now() + std::chrono::milliseconds(answerDelayMs), fd);
            }
        }
        for (const auto now = Steady::now(); !answers.empty() && answers.top().first <= now; answers.pop()) {
            const int fd = answers.top().second;
            const std::string ack = wire::acknowledgement(texts[fd].size());
            (void)::send(fd, ack.data(), ack.size(), MSG_NOSIGNAL);
            ::close(fd);
            texts.erase(fd);
            --open;
        }
    }
}

struct Receiver {
    pid_t pid = -1;
    int controlFd = -1;
    int resultFd = -1;
    int port = 0;
};

std::string readLine(int fd) {
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line.push_back(c);
    return line;
}

Receiver startReceiver(long long answerDelayMs) {
    int control[2];
    int result[2];
    if (::pipe2(control, O_CLOEXEC) != 0 || ::pipe2(result, O_CLOEXEC) != 0)
        std::exit(3);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(control[1]);
        ::close(result[0]);
        runReceiver(answerDelayMs, control[0], result[1]);
    }
    ::close(control[0]);
    ::close(result[1]);
    Receiver r{pid, control[1], result[0], 0};
    r.port = std::atoi(readLine(r.resultFd).c_str());
    return r;
}

std::string stopReceiver(Receiver& r) {
    ::close(r.controlFd);
    std::string line = readLine(r.resultFd);
    line += "\n" + readLine(r.resultFd);
    ::close(r.resultFd);
    ::waitpid(r.pid, nullptr, 0);
    return line;
}

// ---- sender (this process) ----

class BenchUi : public UiPort {
public:
    bool incomingMessage(const IncomingMessage&, bool) override { return true; }
    void statusText(const std::string&) override {}
    void messageBox(const std::string&) override {
        std::lock_guard lock(m_mutex);
        ++m_warnings;
    }
    void netReport(int, const std::string&) override {}
    void sendReport(const SendReport& report) override {
        std::lock_guard lock(m_mutex);
        m_report = report;
        m_reportedAt = Steady::now();
        m_reported.notify_all();
    }
    bool waitForReport(std::chrono::seconds timeout) {
        std::unique_lock lock(m_mutex);
        return m_reported.wait_for(lock, timeout, [this] { return m_report.has_value(); });
    }

    std::mutex m_mutex;
    std::condition_variable m_reported;
    std::optional<SendReport> m_report;
    Steady::time_point m_reportedAt;
    int m_warnings = 0;
};

long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    return -1;
}

// Starts a new peak for VmHWM; false where the kernel does not offer it.
bool resetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

bool runScenario(const char* name, long long answerDelayMs, Receiver& receiver, int addresses) {
    const bool peakReset = resetPeakMemory();
    BenchUi ui;
    std::string list;
    for (int i = 0; i < addresses; ++i)
        list += "127.0.0.1;";
    const std::string record = wire::encode("Bench Sender", "Message from Bench Sender to 127.0.0.1.\r\n\r\nHello",
                                            "bench", "bench@example.org");

    const auto start = Steady::now();
    (new CSendThread(ui, CSendThread::Mode::Reporting, list, record, receiver.port, 3000))->start();
    const bool reported = ui.waitForReport(std::chrono::seconds(60));
    const int runningAtReport = WorkerThread::running();
    const bool allEnded = WorkerThread::waitForAll(15000);
    const auto ended = Steady::now();
    const long peakKiB = statusKiB("VmHWM:");
    const std::string receiverLine = stopReceiver(receiver);

    std::lock_guard lock(ui.m_mutex);
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const double reportMs = reported ? ms(ui.m_reportedAt - start) : -1;
    const long long floorMs = (addresses + kPacingActiveWorkers - 1) / kPacingActiveWorkers * answerDelayMs;
    const std::size_t unconfirmed = ui.m_report ? ui.m_report->unconfirmed.size() : 0;
    const bool allConfirmed = ui.m_report && ui.m_report->kind == SendReport::Kind::AllConfirmed;

    std::printf("\n%s: %d addresses, receiver answers after %lld ms\n", name, addresses, answerDelayMs);
    std::printf("  report                    %s (%zu unconfirmed%s, %d warnings)\n",
                !ui.m_report   ? "none"
                : allConfirmed ? "all confirmed"
                               : "not confirmed",
                unconfirmed, ui.m_report && ui.m_report->incompatible ? ", a receiver answered wrongly" : "",
                ui.m_warnings);
    std::printf("  time until the report     %.1f ms\n", reportMs);
    std::printf("  all workers ended after   %.1f ms (threads still running at the report: %d)\n", ms(ended - start),
                runningAtReport);
    std::printf("  peak memory (VmHWM)       %ld KiB%s\n", peakKiB, peakReset ? "" : " (since process start)");
    std::printf("  receiver                  %s\n", receiverLine.c_str());

    bool met =
        reported && allConfirmed && allEnded && WorkerThread::running() == 0 && peakKiB >= 0 && peakKiB < kPeakLimitKiB;
    if (answerDelayMs > 0) {
        const double goalMs = kFloorFactor * static_cast<double>(floorMs);
        std::printf("  floor (%lld rounds of %lld ms) %lld ms, goal <= %.0f ms (%.2fx the floor)\n",
                    floorMs / answerDelayMs, answerDelayMs, floorMs, goalMs, reportMs / static_cast<double>(floorMs));
        met = met && reportMs <= goalMs;
    }
    std::printf("  goals (all confirmed%s, peak < 64 MiB, no worker left): %s\n",
                answerDelayMs > 0 ? ", within 1.1x the floor" : "", met ? "met" : "MISSED");
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    const int addresses = static_cast<int>(bench::numberArgument(argc, argv, "[addresses, default 1000]", 1000, 1));
    // Each receiver is forked while this process runs no other thread: before the first
    // request, and after every worker of the first has been joined.
    Receiver slow = startReceiver(kRoundMs);
    bool met = runScenario("busy receiver", kRoundMs, slow, addresses);
    Receiver fast = startReceiver(0);
    met = runScenario("prompt receiver", 0, fast, addresses) && met;
    std::printf("\nall goals %s\n", met ? "met" : "MISSED");
    return met ? 0 : 1;
}
