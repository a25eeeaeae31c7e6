#include "net/SendThread.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cctype>

#include "net/WireFormat.h"
#include "platform/Socket.h"

namespace quorvel {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string progressText(std::string_view what, std::string_view address) {
    std::string text(what);
    text.append(address).append(sendtext::Ellipsis);
    return text;
}

// Keeps a blocking send from hanging on a peer that stops reading.
void limitSendTime(const Socket& socket, long long ms) {
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(ms / 1000);
    limit.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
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

Endpoint parseEndpoint(std::string_view hostPart, int defaultPort) {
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
        if (!std::isdigit(static_cast<unsigned char>(c)) || port > kHighestAddressPort)
            break;
        port = port * 10 + (c - '0');
    }
    if (!negative && port >= 1 && port <= kHighestAddressPort)
        endpoint.port = static_cast<int>(port);
    return endpoint;
}

CSendThread::CSendThread(UiPort& ui, Mode mode, std::string addressList, std::string record, int defaultPort,
                         int delayMs, const Clock& clock)
    : m_strAddressList(std::move(addressList)),
      m_state(std::make_shared<SendRequestState>(ui, mode == Mode::Silent, std::move(record), defaultPort,
                                                 delayMs, clock)) {}

void CSendThread::run() {
    SendRequestState& state = *m_state;
    const Clock& clock = state.clock;
    const std::int64_t t0 = clock.tickMs();
    // Only this thread changes the budget, so it reads it without the lock.
    const std::int64_t budgetEnd = t0 + state.m_nDelay;
    state.workerDeadline = budgetEnd + kWorkerGraceMs;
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
        // The single worker's own time-outs bound this wait.
        state.m_evOneDone.wait();
        return;
    }

    waitUntil(budgetEnd, state.m_evAllDone, 1);

    std::vector<std::string> unconfirmed;
    {
        std::lock_guard guard(state.lock);
        state.m_nDelay = 0;
        for (auto& entry : state.m_arrPending)
            if (!entry.empty())
                unconfirmed.push_back(std::move(entry));
        state.m_arrPending.clear();
    }
    std::sort(unconfirmed.begin(), unconfirmed.end());
    std::string list;
    for (const auto& address : unconfirmed) {
        if (!list.empty())
            list.append("\r\n");
        list.append(address);
    }
    const int count = static_cast<int>(unconfirmed.size());
    state.ui.netReport(count == 0 ? report::AllConfirmed : report::NotConfirmedBase + count, list);

    // Late workers still deliver into this request; it ends only after the last of them.
    while (state.m_nActive.load() > 0)
        state.m_evOneDone.wait();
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
    return std::max<std::int64_t>(1, m_request->workerDeadline - m_request->clock.tickMs());
}

void CSendAddressThread::deliver() {
    SendRequestState& request = *m_request;
    UiPort& ui = request.ui;
    const std::string_view hostPart = hostPartOf(m_strAddress);
    ui.statusText(progressText(sendtext::Contacting, m_strAddress));
    const Endpoint endpoint = parseEndpoint(hostPart, request.m_nDefaultPort);
    Socket socket = Socket::connect(endpoint.host, endpoint.port, msLeft(), nullptr);
    if (!socket.valid())
        return;
    {
        std::lock_guard guard(request.lock);
        if (request.m_nDelay == 0)
            return;
    }

    ui.statusText(progressText(sendtext::Sending, m_strAddress));
    const std::string& record = request.m_strRecord;
    limitSendTime(socket, msLeft());
    for (std::size_t offset = 0; offset < record.size(); offset += wire::kPieceSize)
        socket.send(record.data() + offset, std::min(wire::kPieceSize, record.size() - offset));

    ui.statusText(progressText(sendtext::Verifying, m_strAddress));
    char reply[wire::kAckReadSize];
    const long long got = socket.receive(reply, sizeof reply, msLeft());
    const bool confirmed =
        got > 0 && wire::isAcknowledged(std::string_view(reply, static_cast<std::size_t>(got)), record.size());
    if (confirmed) {
        if (m_nIndex >= 0) {
            std::lock_guard guard(request.lock);
            if (request.m_nDelay != 0)
                request.m_arrPending[static_cast<std::size_t>(m_nIndex)].clear();
        }
        ui.statusText(std::string(sendtext::Succeeded));
    } else {
        ui.statusText(std::string(sendtext::PossibleError));
        if (m_nIndex >= 0)
            ui.netReport(report::Incompatible, std::string(hostPart));
    }
}

void CSendAddressThread::run() {
    deliver();
    SendRequestState& request = *m_request;
    if (--request.m_nActive == 0)
        request.m_evAllDone.set();
    request.m_evOneDone.set();
}

}  // namespace quorvel
