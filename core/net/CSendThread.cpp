#include "core/net/CSendThread.h"

#include <algorithm>

#include "core/net/SendReportTexts.h"
#include "core/net/WireFormat.h"
#include "core/platform/Socket.h"

namespace quorvel {
namespace {

std::string progressText(std::string_view what, std::string_view address) {
    std::string text(what);
    text.append(address).append(sendtext::Ellipsis);
    return text;
}

// Reports the addresses of a request that were not confirmed, sorted byte-wise. Empty
// entries (an empty address, or one confirmed) are not reported.
void reportOutcome(SendRequestState& request, std::vector<std::string> addresses, bool incompatible) {
    std::erase_if(addresses, [](const std::string& address) { return address.empty(); });
    std::sort(addresses.begin(), addresses.end());
    SendReport report;
    report.kind = addresses.empty() ? SendReport::Kind::AllConfirmed : SendReport::Kind::NotConfirmed;
    report.requestId = request.requestId;
    report.unconfirmed = std::move(addresses);
    report.incompatible = incompatible;
    request.ui->sendReport(report);
}

SendRequestId nextRequestId() {
    static std::atomic<SendRequestId> last{0};
    return ++last;
}

}  // namespace

void SendRequestState::status(const std::string& text) {
    std::lock_guard guard(lock);
    if (m_nDelay != 0)
        ui->statusText(text);
}

CSendThread::CSendThread(std::shared_ptr<UiPort> ui, Mode mode, std::string addressList, std::string record,
                         int defaultPort, int delayMs, const Clock& clock)
    : m_strAddressList(std::move(addressList)),
      m_state(std::make_shared<SendRequestState>(std::move(ui), mode == Mode::Silent, nextRequestId(),
                                                 std::move(record), defaultPort, delayMs, clock)) {}

void CSendThread::run(std::stop_token stop) {
    // Whichever way the request ends, the one who asked to hear of it does.
    struct EndNotice {
        const std::function<void()>& callback;
        ~EndNotice() {
            if (callback)
                callback();
        }
    } endNotice{m_onEnd};
    SendRequestState& state = *m_state;
    const Clock& clock = state.clock;
    const std::int64_t t0 = clock.tickMs();
    // Only this thread changes the budget, so it reads it without the lock.
    const std::int64_t budgetEnd = t0 + state.m_nDelay;
    state.budgetEnd = budgetEnd;
    bool warningArmed = true;

    AddressListWalker walker(m_strAddressList);
    bool workerStarted = false;
    while (!walker.done()) {
        if (walker.step()) {
            const int active = startWorker(walker.address());
            workerStarted = true;
            if (state.silent)
                walker.finish();
            if (active == kWarningActiveWorkers && warningArmed) {
                warningArmed = false;
                state.ui->messageBox(std::string(sendtext::TooManyAddresses));
            }
            if (active >= kPacingActiveWorkers)
                waitUntil(budgetEnd, state.m_evOneDone, kPacingActiveWorkers);
        }
        if (clock.tickMs() > budgetEnd || stop.stop_requested())
            break;
    }
    // Addresses the budget (or a stop) left no time for are not tried, but they are reported as not
    // confirmed: leaving them out would tell the user they had been delivered.
    {
        std::lock_guard guard(state.lock);
        while (!walker.done())
            if (walker.step())
                state.m_arrPending.emplace_back(walker.address());
    }

    if (state.silent) {
        // The single worker ends by the budget's end or at a stop request. When the stop or
        // the budget came before its address was read, there is none to wait for.
        if (workerStarted)
            state.m_evOneDone.wait();
        return;
    }

    waitUntil(budgetEnd, state.m_evAllDone, 1);

    std::vector<std::string> unconfirmed;
    bool incompatible = false;
    {
        std::lock_guard guard(state.lock);
        state.m_nDelay = 0;
        unconfirmed = std::move(state.m_arrPending);
        state.m_arrPending.clear();
        incompatible = state.incompatible;
    }
    reportOutcome(state, std::move(unconfirmed), incompatible);

    // Late workers still refer to this request; it ends only after the last of them.
    while (state.m_nActive.load() > 0)
        state.m_evOneDone.wait();
}

void CSendThread::notStarted() {
    // Nothing was tried: every address counts as unconfirmed.
    if (!m_state->silent)
        reportOutcome(*m_state, splitAddressList(m_strAddressList), false);
    if (m_onEnd)
        m_onEnd();
}

int CSendThread::startWorker(std::string_view address) {
    SendRequestState& state = *m_state;
    int index;
    {
        std::lock_guard guard(state.lock);
        state.m_arrPending.emplace_back(address);
        // The entry's own position: the active count cannot serve as index, since
        // workers that ended earlier have lowered it.
        index = static_cast<int>(state.m_arrPending.size()) - 1;
    }
    state.m_evAllDone.reset();
    int active = ++state.m_nActive;
    if (state.silent) {
        state.m_nActive = -1;
        active = -1;
        index = -1;
    }
    (new CSendAddressThread(m_state, index, std::string(address)))->start();
    return active;
}

// Waits on event until fewer than activeLimit workers are active or the budget has run
// out. An event may still be set from a worker that ended before the last start, so the
// count decides, not the event alone.
void CSendThread::waitUntil(std::int64_t end, AutoResetEvent& event, int activeLimit) {
    while (m_state->m_nActive.load() >= activeLimit) {
        const std::int64_t left = end - m_state->clock.tickMs();
        if (left <= 0)
            return;
        event.wait(left);
    }
}

long long CSendAddressThread::msLeft() const {
    return std::max<std::int64_t>(0, m_request->budgetEnd - m_request->clock.tickMs());
}

std::optional<CSendAddressThread::Outcome> CSendAddressThread::deliver(const std::stop_token& stop) {
    SendRequestState& request = *m_request;
    request.status(progressText(sendtext::Contacting, m_strAddress));
    const Endpoint endpoint = parseEndpoint(hostPartOf(m_strAddress), request.m_nDefaultPort);
    // The name look-up counts against the budget too.
    const Socket socket = Socket::connect(endpoint.host, endpoint.port, msLeft(), nullptr);
    if (!socket.valid())
        return std::nullopt;
    {
        std::lock_guard guard(request.lock);
        if (request.m_nDelay == 0)
            return std::nullopt;
    }

    // Writing and waiting for the acknowledgement share the one deadline, so a receiver
    // that stops reading holds this worker no longer than the budget.
    request.status(progressText(sendtext::Sending, m_strAddress));
    const std::string& record = request.m_strRecord;
    for (std::size_t offset = 0; offset < record.size(); offset += wire::kPieceSize) {
        const std::size_t piece = std::min(wire::kPieceSize, record.size() - offset);
        if (socket.sendAll(record.data() + offset, piece, msLeft()) != piece) {
            if (stop.stop_requested())
                return std::nullopt;
            return Outcome::NoAnswer;  // nothing was read back
        }
    }

    request.status(progressText(sendtext::Verifying, m_strAddress));
    char reply[wire::kAckReadSize];
    const long long got = socket.receive(reply, sizeof reply, msLeft());
    if (got > 0 && wire::isAcknowledged(std::string_view(reply, static_cast<std::size_t>(got)), record.size()))
        return Outcome::Confirmed;
    // A write or read cut short by a stop request says nothing about the receiver.
    if (stop.stop_requested())
        return std::nullopt;
    // Only an answer read back that is not the right number is one this program does not
    // give. Silence until the deadline, or a receiver closing without any answer (it
    // refused the message: its list is full, or it could not keep it), is no answer.
    return got > 0 ? Outcome::WrongAnswer : Outcome::NoAnswer;
}

// What the outcome means for the request: only while its budget is open, so nothing that
// happens after the closing report changes it or what the user sees.
void CSendAddressThread::record(Outcome outcome) {
    SendRequestState& request = *m_request;
    std::lock_guard guard(request.lock);
    if (request.m_nDelay == 0)
        return;
    if (outcome == Outcome::Confirmed && m_nIndex >= 0)
        request.m_arrPending[static_cast<std::size_t>(m_nIndex)].clear();
    if (outcome == Outcome::WrongAnswer)
        request.incompatible = true;
    request.ui->statusText(std::string(outcome == Outcome::Confirmed ? sendtext::Succeeded : sendtext::PossibleError));
}

void CSendAddressThread::ended() {
    SendRequestState& request = *m_request;
    if (--request.m_nActive == 0)
        request.m_evAllDone.set();
    request.m_evOneDone.set();
}

void CSendAddressThread::run(std::stop_token stop) {
    if (const std::optional<Outcome> outcome = deliver(stop))
        record(*outcome);
    ended();
}

}  // namespace quorvel
