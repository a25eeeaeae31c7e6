// Throughput of the listener in messages per second over real loopback TCP connections: each
// message is one connection (connect, record in 256-byte pieces, acknowledgement, close).
// The same load runs against a minimal reference receiver (accept, read to the terminator,
// acknowledge, close); the goal is that the listener reaches at least 95% of it, both with
// one sender at a time and with 4 concurrent senders, by the ratio of the totals and by the
// median ratio of the slice pairs. It runs twice: the listener alone,
// and the program's whole path, where every record is handed through the UI port to the
// main view (default settings, sound on) and a slice ends only when the view has taken
// every record acknowledged in it.
//
// Last, the program's path recording every arrival in the message history (a file of its
// own, written by the history's writer) against the same path without it; goal: at least
// 95% of it, by the same two ratios.
//
// Then the hostile-load figure: a normal sender's time to acknowledgement while 100 idle
// and 10 trickling connections are open, against the same without them; goal: at most 2x.
//
//   listener_bench [milliseconds per slice, default 50]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "bench/BenchArguments.h"
#include "core/history/HistoryStore.h"
#include "core/history/HistoryWriter.h"
#include "core/messages/MessageList.h"
#include "core/net/CReceiveThread.h"
#include "core/net/WireFormat.h"
#include "core/platform/Paths.h"
#include "core/platform/ProfileStore.h"
#include "core/platform/Socket.h"
#include "gui/desktop/QtUiPort.h"
#include "gui/view/CZx20View.h"

using namespace quorvel;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr double kGoal = 0.95;
// The machine's load changes from moment to moment; short slices that alternate between
// the two receivers (each going first in every other pair) let both see the same load.
// The ratio of each pair compares two neighbouring slices; the median of those ratios
// decides, since a burst of foreign load spoils single pairs, not the median.
constexpr int kSlicePairs = 100;

class CountingUi : public UiPort {
public:
    bool incomingMessage(const IncomingMessage&, bool) override {
        m_received.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    void netReport(int, const std::string&) override {}
    void sendReport(const SendReport&) override {}
    void statusText(const std::string&) override {}
    void messageBox(const std::string&) override {}

private:
    std::atomic<long> m_received{0};
};

// The least a receiver must do, on plain blocking system calls.
class ReferenceReceiver {
public:
    ReferenceReceiver() : m_listener(Socket::listen(0, SOMAXCONN, nullptr)), m_thread([this] { serve(); }) {}
    ~ReferenceReceiver() {
        m_stop = true;
        Socket::connect("127.0.0.1", port(), 1000, nullptr);
        m_thread.join();
    }
    int port() const { return m_listener.localPort(); }

private:
    void serve() {
        std::string text;
        char piece[wire::kPieceSize];
        while (!m_stop) {
            const int fd = ::accept(m_listener.fd(), nullptr, nullptr);
            if (fd < 0)
                continue;
            text.clear();
            for (;;) {
                const ssize_t n = ::recv(fd, piece, sizeof piece, 0);
                if (n <= 0)
                    break;
                text.append(piece, static_cast<std::size_t>(n));
                if (wire::hasTerminator(text))
                    break;
            }
            const std::string ack = std::to_string(text.size());
            ::send(fd, ack.data(), ack.size(), MSG_NOSIGNAL);
            ::close(fd);
        }
    }

    Socket m_listener;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct Result {
    long confirmed = 0;
    long failed = 0;
    double seconds = 0;

    Result& operator+=(const Result& other) {
        confirmed += other.confirmed;
        failed += other.failed;
        seconds += other.seconds;
        return *this;
    }
    double perSecond() const { return seconds > 0 ? static_cast<double>(confirmed) / seconds : 0; }
};

// One message as a sender delivers it; true when the acknowledgement confirms it.
bool sendOne(int port, const std::string& record, const std::string& bindAddress = {}) {
    char reply[wire::kAckReadSize];
    Socket s = Socket::connect("127.0.0.1", port, 3000, nullptr, bindAddress);
    if (!s.valid())
        return false;
    for (std::size_t at = 0; at < record.size(); at += wire::kPieceSize)
        s.send(record.data() + at, std::min(wire::kPieceSize, record.size() - at));
    const long long n = s.receive(reply, sizeof reply, 3000);
    return n > 0 && wire::isAcknowledged(std::string_view(reply, static_cast<std::size_t>(n)), record.size());
}

// Records that differ only in a number of the same width: the program takes every one of
// them, where it would refuse the same text again as a duplicate and so skip most of its path.
using Records = std::vector<std::string>;

Records distinctRecords(const std::string& text, int count) {
    Records records;
    for (int i = 0; i < count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, " #%05d", i);
        records.push_back(wire::encode("Alice Smith", text + number, "alice-pc", "alice@example.org"));
    }
    return records;
}

// Runs `senders` threads that each send records back to back for durationMs, each thread
// going through all of them from a place of its own.
Result measure(int port, int senders, const Records& records, long long durationMs) {
    std::atomic<long> confirmed{0};
    std::atomic<long> failed{0};
    const auto start = SteadyClock::now();
    const auto deadline = start + std::chrono::milliseconds(durationMs);
    std::vector<std::thread> threads;
    for (int i = 0; i < senders; ++i) {
        threads.emplace_back([&, next = records.size() * std::size_t(i) / std::size_t(senders)]() mutable {
            while (SteadyClock::now() < deadline)
                (sendOne(port, records[next++ % records.size()]) ? confirmed : failed)
                    .fetch_add(1, std::memory_order_relaxed);
        });
    }
    for (auto& t : threads)
        t.join();
    return {confirmed.load(), failed.load(), std::chrono::duration<double>(SteadyClock::now() - start).count()};
}

// The program's path: the UI port hands every record to the main view's arrival desk on the
// listener's thread, which decides it before the acknowledgement; the view on this thread
// presents the arrivals while it runs the event loop beside the senders. The view holds at
// most 100 messages and refuses more: the list is emptied as the user's Discard all does
// whenever it is full, on the listener's thread so that no record finds it full, and that
// cost is part of the figure.
class ProgramPath {
public:
    // With a history writer, every arrival is recorded through it.
    explicit ProgramPath(Profile& profile, std::shared_ptr<HistoryWriter> history = nullptr)
        : m_view(std::make_unique<CZx20View>(profile, m_port)) {
        m_view->setHistory(std::move(history));
        m_port.setArrivalSink(std::make_shared<EmptyingSink>(m_view->arrivalDesk()));
        m_view->resize(305, 400);
        m_view->show();
        m_listener = CReceiveThread::start(m_port, 0);
    }
    ~ProgramPath() {
        m_listener->requestStop();
        m_listener->waitForEnd(5000);
    }
    const std::shared_ptr<ReceiveThreadControl>& listener() const { return m_listener; }

    // measure() on another thread, while this thread runs the window's event loop.
    Result measure(int senders, const Records& records, long long durationMs) {
        const auto start = SteadyClock::now();
        Result result;
        std::atomic<bool> done{false};
        std::thread load([&] {
            result = ::measure(m_listener->port(), senders, records, durationMs);
            done = true;
            QMetaObject::invokeMethod(
                qApp, [] {}, Qt::QueuedConnection);  // wakes the wait below
        });
        // Waits for events like the program's own event loop, so the user-interface thread
        // takes no more of the processor than the program would.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        load.join();
        QCoreApplication::processEvents();
        result.seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
        return result;
    }

private:
    class EmptyingSink final : public ArrivalSink {
    public:
        explicit EmptyingSink(std::shared_ptr<ArrivalDesk> desk) : m_desk(std::move(desk)) {}
        // Every record comes from one address, which may hold only half of the list.
        bool receive(const IncomingMessage& message, bool remote) override {
            if (m_desk->count() >= MessageList::kShareLimit)
                m_desk->clear();
            return m_desk->receive(message, remote);
        }

    private:
        std::shared_ptr<ArrivalDesk> m_desk;
    };

    QtUiPort m_port;
    std::unique_ptr<CZx20View> m_view;
    std::shared_ptr<ReceiveThreadControl> m_listener;
};

// Alternating slices of two receivers; prints the figures and returns whether the goal is
// met. measureOurs runs one slice against the receiver under test, measureReference one
// against what it is compared with.
template <typename MeasureOurs, typename MeasureReference>
bool compare(const char* label, int senders, MeasureOurs measureOurs, MeasureReference measureReference) {
    Result ours, theirs;
    std::vector<double> ratios;
    for (int pair = 0; pair < kSlicePairs; ++pair) {
        Result oursSlice, referenceSlice;
        if (pair % 2 == 0) {
            referenceSlice = measureReference();
            oursSlice = measureOurs();
        } else {
            oursSlice = measureOurs();
            referenceSlice = measureReference();
        }
        ours += oursSlice;
        theirs += referenceSlice;
        ratios.push_back(oursSlice.perSecond() / std::max(referenceSlice.perSecond(), 1.0));
    }
    std::sort(ratios.begin(), ratios.end());
    const double ratio = ratios[ratios.size() / 2];
    const double totals = ours.perSecond() / std::max(theirs.perSecond(), 1.0);
    const bool met = ratio >= kGoal && totals >= kGoal && ours.failed == 0;
    // How far single pairs scatter: the machine's noise, against which the two ratios stand.
    const double low = ratios[ratios.size() / 10];
    const double high = ratios[ratios.size() - 1 - ratios.size() / 10];
    std::printf("%s, %s: %.0f msg/s, compared with %.0f msg/s (ratio of totals %.1f%%), median ratio of pairs %.1f%% "
                "(middle 80%% of pairs %.0f-%.0f%%), unconfirmed %ld/%ld -> goal (both >= %.0f%%) %s\n",
                label, senders == 1 ? "sequential  " : "4 concurrent", ours.perSecond(), theirs.perSecond(),
                100 * totals, 100 * ratio, 100 * low, 100 * high, ours.failed, theirs.failed, 100 * kGoal,
                met ? "met" : "NOT met");
    return met;
}

template <typename MeasureOurs>
bool compareWithReference(const char* label, int senders, int referencePort, const Records& records, long long sliceMs,
                          MeasureOurs measureOurs) {
    return compare(label, senders, measureOurs, [&] { return measure(referencePort, senders, records, sliceMs); });
}

// Median time to acknowledgement of one normal sender over `count` sends, in microseconds.
double medianAckMicros(int port, const std::string& record, int count) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const auto start = SteadyClock::now();
        if (!sendOne(port, record, "127.0.0.2"))
            return -1;
        times.push_back(std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Connections that hold slots without finishing a record: idle ones from a few addresses
// each, and trickling ones that send a byte every 200 ms so that they never fall idle.
class HostileLoad {
public:
    HostileLoad(int port, int idle, int trickling) {
        for (int i = 0; i < idle; ++i)
            m_idle.push_back(Socket::connect("127.0.0.1", port, 3000, nullptr, "127.0.1." + std::to_string(1 + i / 8)));
        for (int i = 0; i < trickling; ++i)
            m_trickling.push_back(
                Socket::connect("127.0.0.1", port, 3000, nullptr, "127.0.2." + std::to_string(1 + i)));
        m_thread = std::thread([this] {
            while (!m_stop) {
                for (const Socket& s : m_trickling)
                    s.send("x", 1);
                for (int i = 0; i < 20 && !m_stop; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~HostileLoad() {
        m_stop = true;
        m_thread.join();
    }
    bool allConnected() const {
        return std::all_of(m_idle.begin(), m_idle.end(), [](const Socket& s) { return s.valid(); }) &&
               std::all_of(m_trickling.begin(), m_trickling.end(), [](const Socket& s) { return s.valid(); });
    }

private:
    std::vector<Socket> m_idle, m_trickling;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace

int main(int argc, char** argv) {
    const long long sliceMs = bench::numberArgument(argc, argv, "[milliseconds per slice, default 50]", 50, 1);
    // A settings store and data folder of its own, with every setting at its default.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QStringLiteral("data")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    createFolders(dataFolderPath());
    QFile::copy(QStringLiteral(":/sounds/receive.wav"),
                QString::fromStdString(dataFolderPath()) + QStringLiteral("receive.wav"));
    auto store = ProfileStore::open(ProfileStore::defaultPath());
    if (!store) {
        std::fprintf(stderr, "no settings store\n");
        return 2;
    }
    Profile profile(*store);

    const Records records = distinctRecords(
        "Message from Alice Smith to Bob/pc12.\r\n\r\nThe build is green again; the listener benchmark runs "
        "next.\r\nSee you at the meeting at three.\r\n-- \r\nAlice",
        1000);
    const std::string& record = records.front();

    CountingUi ui;
    auto listener = CReceiveThread::start(ui, 0);
    ProgramPath program(profile);
    while ((listener->port() == 0 && !listener->ended()) ||
           (program.listener()->port() == 0 && !program.listener()->ended()))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (listener->ended() || program.listener()->ended()) {
        std::fprintf(stderr, "a listener did not start\n");
        return 2;
    }
    ReferenceReceiver reference;
    const int listenerPort = listener->port();
    const int referencePort = reference.port();

    std::printf("%zu distinct records of %zu bytes, %d slices of %lld ms per receiver and load\n", records.size(),
                record.size(), kSlicePairs, sliceMs);
    bool goalMet = true;
    for (const int senders : {1, 4})
        goalMet &= compareWithReference("listener alone ", senders, referencePort, records, sliceMs,
                                        [&] { return measure(listenerPort, senders, records, sliceMs); });
    for (const int senders : {1, 4})
        goalMet &= compareWithReference("program's path", senders, referencePort, records, sliceMs,
                                        [&] { return program.measure(senders, records, sliceMs); });
    {
        // The same path recording into a history of its own, against the path above.
        HistoryOpening opening = HistoryStore::open(HistoryStore::defaultPath());
        if (!opening.store) {
            std::fprintf(stderr, "no history: %s\n", opening.error.c_str());
            return 2;
        }
        auto history = std::make_shared<HistoryWriter>(*opening.store, [](const std::string& why) {
            std::fprintf(stderr, "history not written: %s\n", why.c_str());
        });
        {
            ProgramPath recording(profile, history);
            while (recording.listener()->port() == 0 && !recording.listener()->ended())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            for (const int senders : {1, 4})
                goalMet &= compare(
                    "with history  ", senders, [&] { return recording.measure(senders, records, sliceMs); },
                    [&] { return program.measure(senders, records, sliceMs); });
        }
        history->flush(std::chrono::seconds(30));
        std::printf("history: %zu messages recorded, %zu dropped (queue full)\n", history->written(),
                    history->dropped());
        goalMet &= history->dropped() == 0;
    }

    constexpr int kSends = 300;
    const double quiet = medianAckMicros(listenerPort, record, kSends);
    double loaded = -1;
    {
        HostileLoad hostile(listenerPort, 100, 10);
        // Silent callers are taken after a second: from then on they hold their slots.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        if (hostile.allConnected())
            loaded = medianAckMicros(listenerPort, record, kSends);
    }
    const bool hostileMet = quiet > 0 && loaded > 0 && loaded <= 2 * quiet;
    goalMet &= hostileMet;
    std::printf("hostile load: median time to acknowledgement %.0f us with 100 idle and 10 trickling connections "
                "open, %.0f us without (%.2fx) -> goal (<= 2x) %s\n",
                loaded, quiet, quiet > 0 ? loaded / quiet : 0.0, hostileMet ? "met" : "NOT met");

    listener->requestStop();
    listener->waitForEnd(5000);
    WorkerThread::waitForAll(5000);
    return goalMet ? 0 : 1;
}
