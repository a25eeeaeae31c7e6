#include "core/net/SendThread.h"

#include <algorithm>
#include <cctype>

#include "core/net/SendReportTexts.h"
#include "core/net/WireFormat.h"
#include "core/platform/Socket.h"

namespace quorvel {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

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
    request.ui.sendReport(report);
}

SendRequestId nextRequestId() {
    static std::atomic<SendRequestId> last{0};
    return ++last;
}

}  // namespace

AddressListWalker::AddressListWalker(std::string_view list) : m_list(list) { m_list.push_back(';'); }

bool AddressListWalker::step() {
    if (m_list[m_index] != ';') {
        ++m_index;
        return false;
    }
    m_address = std::string_view(m_list).substr(m_start, m_index - m_start);
    ++m_index;
    while (m_index < m_list.size() && (isBlank(m_list[m_index]) || m_list[m_index] == ';'))
        ++m_index;
    m_start = m_index;
    return true;
}

std::vector<std::string> splitAddressList(std::string_view list) {
    std::vector<std::string> addresses;
    AddressListWalker walker(list);
    while (!walker.done())
        if (walker.step())
            addresses.emplace_back(walker.address());
    return addresses;
}

bool namesAnyAddress(std::string_view list) {
    for (const std::string& address : splitAddressList(list))
        if (address.find_first_not_of(" \t") != std::string::npos)
            return true;
    return false;
}

std::string_view hostPartOf(std::string_view address) {
    const auto slash = address.rfind('/');
    return slash == std::string_view::npos ? address : address.substr(slash + 1);
}

Endpoint parseEndpoint(std::string_view hostPart, int defaultPort, int highestPort) {
    Endpoint endpoint{std::string(hostPart), defaultPort};
    const auto colon = hostPart.rfind(':');
    if (colon == std::string_view::npos)
        return endpoint;
    endpoint.host = std::string(hostPart.substr(0, colon));
    // Leading white space, an optional sign, then digits; anything else ends the number.
    std::string_view digits = hostPart.substr(colon + 1);
    while (!digits.empty() && std::isspace(static_cast<unsigned char>(digits.front())))
        digits.remove_prefix(1);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    long long port = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c)) || port > highestPort)
            break;
        port = port * 10 + (c - '0');
    }
    if (!negative && port >= 1 && port <= highestPort)
        endpoint.port = static_cast<int>(port);
    return endpoint;
}

std::string sendRefusal(std::size_t recordBytes) {
    if (recordBytes <= wire::kMaxRecordBytes)
        return {};
    return "This message is too large to send: it takes " + std::to_string(recordBytes) +
           " bytes, and a receiver takes at most " + std::to_string(wire::kMaxRecordBytes) +
           " bytes (1 MiB).\r\nShorten the text and send it again.";
}

void SendRequestState::status(const std::string& text) {
    std::lock_guard guard(lock);
    if (m_nDelay != 0)
        ui.statusText(text);
}

CSendThread::CSendThread(UiPort& ui, Mode mode, std::string addressList, std::string record, int defaultPort,
                         int delayMs, const Clock& clock)
    : m_strAddressList(std::move(addressList)),
      m_state(std::make_shared<SendRequestState>(ui, mode == Mode::Silent, nextRequestId(), std::move(record),
                                                 defaultPort, delayMs, clock)) {}

void CSendThread::run() {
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
    while (!walker.done()) {
        if (walker.step()) {
            const int active = startWorker(walker.address());
            if (state.silent)
                walker.finish();
            if (active == kWarningActiveWorkers && warningArmed) {
                warningArmed = false;
                state.ui.messageBox(std::string(sendtext::TooManyAddresses));
            }
            if (active >= kPacingActiveWorkers)
                waitUntil(budgetEnd, state.m_evOneDone, kPacingActiveWorkers);
        }
        if (clock.tickMs() > budgetEnd)
            break;
    }
    // Addresses the budget left no time for are not tried, but they are reported as not
    // confirmed: leaving them out would tell the user they had been delivered.
    {
        std::lock_guard guard(state.lock);
        while (!walker.done())
            if (walker.step())
                state.m_arrPending.emplace_back(walker.address());
    }

    if (state.silent) {
        // The single worker ends by the budget's end.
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

std::optional<CSendAddressThread::Outcome> CSendAddressThread::deliver() {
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
    bool timedOut = false;
    for (std::size_t offset = 0; offset < record.size(); offset += wire::kPieceSize) {
        const std::size_t piece = std::min(wire::kPieceSize, record.size() - offset);
        if (socket.sendAll(record.data() + offset, piece, msLeft(), &timedOut) != piece)
            return timedOut ? Outcome::NoAnswer : Outcome::WrongAnswer;
    }

    request.status(progressText(sendtext::Verifying, m_strAddress));
    char reply[wire::kAckReadSize];
    const long long got = socket.receive(reply, sizeof reply, msLeft(), &timedOut);
    if (got > 0 && wire::isAcknowledged(std::string_view(reply, static_cast<std::size_t>(got)), record.size()))
        return Outcome::Confirmed;
    // Silence until the deadline is no answer; anything else (a wrong number, or the
    // receiver closing without one) is an answer this program does not give.
    return timedOut ? Outcome::NoAnswer : Outcome::WrongAnswer;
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
    request.ui.statusText(std::string(outcome == Outcome::Confirmed ? sendtext::Succeeded : sendtext::PossibleError));
}

void CSendAddressThread::ended() {
    SendRequestState& request = *m_request;
    if (--request.m_nActive == 0)
        request.m_evAllDone.set();
    request.m_evOneDone.set();
}

void CSendAddressThread::run() {
    if (const std::optional<Outcome> outcome = deliver())
        record(*outcome);
    ended();
}

}  // namespace quorvel
