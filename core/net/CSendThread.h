#pragma once
// Delivery of one message record to a list of addresses. A coordinator (CSendThread) walks
// the list, starts one delivery worker (CSendAddressThread) per address, keeps the time
// budget of the whole request and reports which addresses did not confirm the record.
// The addresses are read as core/net/AddressList.h describes.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/net/AddressList.h"
#include "core/net/SendReportTexts.h"
#include "core/platform/AutoResetEvent.h"
#include "core/platform/Clock.h"
#include "core/platform/UiPort.h"
#include "core/platform/WorkerThread.h"
#include "core/settings/ProfileValues.h"

namespace quorvel {

namespace sendtext {
inline constexpr std::string_view TooManyAddresses = "It's not recommended to send more than 256 messages at once time";
inline constexpr std::string_view Contacting = "Contacting host ";
inline constexpr std::string_view Sending = "Sending data to ";
inline constexpr std::string_view Verifying = "Verifying data from ";
inline constexpr std::string_view Ellipsis = " ...";
}  // namespace sendtext

inline constexpr int kPacingActiveWorkers = 252;   // from here on the coordinator waits for a worker to end
inline constexpr int kWarningActiveWorkers = 256;  // the request warns once when this many are active

// What one request's coordinator shares with its workers. Coordinator and workers hold it
// together, so a worker that is still signalling when the coordinator ends touches no
// freed memory.
struct SendRequestState {
    SendRequestState(std::shared_ptr<UiPort> port, bool quiet, SendRequestId id, std::string record, int defaultPort,
                     int delayMs, const Clock& ticks)
        : ui(std::move(port)),
          silent(quiet),
          requestId(id),
          m_strRecord(std::move(record)),
          m_nDefaultPort(defaultPort),
          clock(ticks),
          m_nDelay(delayMs) {}

    // Sets the status text, unless the request has closed its budget: after the closing
    // report no worker changes what the user was told.
    void status(const std::string& text);

    const std::shared_ptr<UiPort> ui;  // the port's relay for workers
    const bool silent;
    const SendRequestId requestId;
    const std::string m_strRecord;  // read by every worker, never copied per worker
    const int m_nDefaultPort;
    const Clock& clock;
    // Tick at which the budget closes; every step of every worker (name look-up, connect,
    // write, acknowledgement) ends by then. Set before the first worker starts.
    std::int64_t budgetEnd = 0;

    std::atomic<int> m_nActive{0};          // workers started and not yet ended; -1 in a silent request
    std::mutex lock;                        // guards m_arrPending, m_nDelay and incompatible
    std::vector<std::string> m_arrPending;  // one entry per started address; emptied when confirmed in time
    int m_nDelay;                           // the budget in ms; 0 once the coordinator has closed it
    bool incompatible = false;   // a receiver read the record and answered with a wrong acknowledgement, in time
    AutoResetEvent m_evAllDone;  // set when the active count drops to 0
    AutoResetEvent m_evOneDone;  // set each time a worker ends
};

// The coordinator of one request. Create it with new, note its requestId() and start() it;
// it deletes itself. In a silent request only the first address is served and nothing is
// reported; the workers still set their status texts. A reporting request ends with
// exactly one UiPort::sendReport carrying its request id, also when its own thread or a
// worker's cannot be created (their addresses then count as unconfirmed). The request and
// its workers hold the port's relay for workers (UiPort::forWorkers), not the port.
//
// A stop request (WorkerThread::stopAll) ends the request promptly: addresses not yet
// tried and deliveries under way count as unconfirmed, and the report still goes out.
class CSendThread final : public WorkerThread {
public:
    enum class Mode { Reporting, Silent };

    CSendThread(UiPort& ui, Mode mode, std::string addressList, std::string record, int defaultPort, int delayMs,
                const Clock& clock = SystemClock::instance())
        : CSendThread(ui.forWorkers(), mode, std::move(addressList), std::move(record), defaultPort, delayMs, clock) {}
    // Reports to ui, a port's relay for workers.
    CSendThread(std::shared_ptr<UiPort> ui, Mode mode, std::string addressList, std::string record, int defaultPort,
                int delayMs, const Clock& clock = SystemClock::instance());
    // Takes the port for addresses without one and the budget from the profile.
    CSendThread(UiPort& ui, Mode mode, std::string addressList, std::string record, const Profile& profile)
        : CSendThread(ui, mode, std::move(addressList), std::move(record), settings::TcpPort.read(profile),
                      settings::Delay.read(profile)) {}

    // Tells this request's report from those of other sends; unique in the process.
    SendRequestId requestId() const { return m_state->requestId; }
    // Runs callback on the coordinator's thread once the request has ended (in a silent
    // request: once its worker has ended, or at once when a stop request or the end of the
    // budget came before its worker started), or on the starting thread when the
    // coordinator's thread could not be created. Set it before start().
    void whenEnded(std::function<void()> callback) { m_onEnd = std::move(callback); }

protected:
    void run(std::stop_token stop) override;
    void notStarted() override;

private:
    // Starts the worker for one address; returns the active count after the start.
    int startWorker(std::string_view address);
    void waitUntil(std::int64_t end, AutoResetEvent& event, int activeLimit);

    std::string m_strAddressList;
    std::shared_ptr<SendRequestState> m_state;
    std::function<void()> m_onEnd;
};

// Delivers the record to one address. Created and started by the coordinator only.
class CSendAddressThread final : public WorkerThread {
public:
    // index is the address's entry in the pending list, negative in a silent request.
    CSendAddressThread(std::shared_ptr<SendRequestState> request, int index, std::string address)
        : m_request(std::move(request)), m_nIndex(index), m_strAddress(std::move(address)) {}

protected:
    void run(std::stop_token stop) override;
    // The address stays unconfirmed; the coordinator learns that this worker has ended.
    void notStarted() override { ended(); }
    // A connection and two small buffers: far below the default; many of these run at once.
    std::size_t stackBytes() const override { return std::size_t{256} << 10; }

private:
    enum class Outcome { Confirmed, NoAnswer, WrongAnswer };

    // Outcome of the exchange; nothing when no connection was made, the budget closed first
    // or the worker was asked to stop.
    std::optional<Outcome> deliver(const std::stop_token& stop);
    void record(Outcome outcome);
    void ended();
    long long msLeft() const;

    std::shared_ptr<SendRequestState> m_request;
    const int m_nIndex;
    const std::string m_strAddress;
};

}  // namespace quorvel
