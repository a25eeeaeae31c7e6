/*
 * Stands in for the program's UI port in tests. Each callback, called from any thread, appends
 * what it got to its own list under one mutex and notifies m_changed. The waitFor methods hand
 * waitUntil a limit and a test on those lists. The getters return copies taken under the same
 * lock, so a test reads a fixed snapshot while workers go on reporting. The PrintTo overloads let
 * the test framework show send reports, mail progress and results readably in failure messages.
 */
#include "support/RecordingUiPort.h"

#include <algorithm>

#include "core/platform/WorkerThread.h"

namespace quorvel {

// Prints the kind, the request id, each unconfirmed address quoted, and "incompatible" only when
// set; with no addresses it reads, for example, {all confirmed, request 3, [ ]}.
void PrintTo(const SendReport& report, std::ostream* out) {
    *out << "{" << (report.kind == SendReport::Kind::AllConfirmed ? "all confirmed" : "not confirmed") << ", request "
         << report.requestId << ", [";
    for (const std::string& address : report.unconfirmed)
        *out << " \"" << address << "\"";
    *out << " ]" << (report.incompatible ? ", incompatible" : "") << "}";
}

void PrintTo(const MailProgress& progress, std::ostream* out) {
    *out << "{check " << progress.checkId << ", mailbox " << progress.mailbox << ", stage " << progress.stage << "}";
}

// An empty detail and false flags are left out of the text.
void PrintTo(const MailResult& result, std::ostream* out) {
    *out << "{code " << result.code << ", \"" << result.address << "\", count \"" << result.countText << "\""
         << (result.playSound ? ", sound" : "") << ", check " << result.checkId
         << (result.detail.empty() ? "" : ", \"" + result.detail + "\"") << (result.unencrypted ? ", unencrypted" : "")
         << "}";
}

namespace test {

bool RecordingUiPort::incomingMessage(const IncomingMessage& message, bool remote) {
    std::lock_guard lock(m_mutex);
    // After refuseMessages(), each arrival is dropped with false; nothing is recorded and no
    // waiter is woken.
    if (m_refusing)
        return false;
    m_arrivals.push_back({message, remote});
    m_changed.notify_all();
    return true;
}

void RecordingUiPort::netReport(int code, const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_listenerReports.push_back({code, text});
    m_changed.notify_all();
}

void RecordingUiPort::sendReport(const SendReport& report) {
    std::lock_guard lock(m_mutex);
    // The number of status texts at the first send report marks where statusTextsAfterSendReport
    // begins; later reports leave it as it is.
    if (m_sendReports.empty())
        m_statusTextsBeforeSendReport = m_statusTexts.size();
    m_sendReports.push_back(report);
    m_changed.notify_all();
}

void RecordingUiPort::statusText(const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_statusTexts.push_back(text);
    m_changed.notify_all();
}

void RecordingUiPort::messageBox(const std::string& text) {
    // Keeps, beside the text, the count that WorkerThread::running() gave when the box was asked
    // for.
    const int running = WorkerThread::running();
    std::lock_guard lock(m_mutex);
    m_boxes.push_back({text, running});
    m_changed.notify_all();
}

void RecordingUiPort::mailCheckStarted(MailCheckId checkId) {
    std::lock_guard lock(m_mutex);
    m_startedMailChecks.push_back(checkId);
    m_changed.notify_all();
}

void RecordingUiPort::mailProgress(const MailProgress& progress) {
    std::lock_guard lock(m_mutex);
    m_mailProgress.push_back(progress);
    m_changed.notify_all();
}

void RecordingUiPort::mailResult(const MailResult& result) {
    std::lock_guard lock(m_mutex);
    m_mailResults.push_back(result);
    m_changed.notify_all();
}

void RecordingUiPort::mailCheckEnded(MailCheckId checkId) {
    std::lock_guard lock(m_mutex);
    m_endedMailChecks.push_back(checkId);
    m_changed.notify_all();
}

void RecordingUiPort::mailTlsOffered(const std::string& address) {
    std::lock_guard lock(m_mutex);
    m_tlsOffered.push_back(address);
    m_changed.notify_all();
}

void RecordingUiPort::refuseMessages() {
    std::lock_guard lock(m_mutex);
    m_refusing = true;
}

bool RecordingUiPort::waitForArrivals(std::size_t count, std::chrono::milliseconds limit) {
    // This is true once at least count arrivals are recorded, counting those that came before the
    // call.
    return waitUntil(limit, [&] { return m_arrivals.size() >= count; });
}

std::optional<RecordingUiPort::ListenerReport> RecordingUiPort::waitForListenerReport(int code,
                                                                                      std::chrono::milliseconds limit) {
    std::optional<ListenerReport> found;
    // Each check looks for the first report with this code; found carries it out of the predicate,
    // and it stays empty when none came within the limit.
    waitUntil(limit, [&] {
        const auto report = std::find_if(m_listenerReports.begin(), m_listenerReports.end(),
                                         [code](const ListenerReport& r) { return r.code == code; });
        if (report != m_listenerReports.end())
            found = *report;
        return found.has_value();
    });
    return found;
}

std::optional<SendReport> RecordingUiPort::waitForSendReport(std::chrono::milliseconds limit) {
    std::optional<SendReport> found;
    waitUntil(limit, [&] {
        // This gives the first send report ever recorded, even one that came before the call.
        if (!m_sendReports.empty())
            found = m_sendReports.front();
        return found.has_value();
    });
    return found;
}

std::vector<SendReport> RecordingUiPort::waitForSendReports(std::size_t count, std::chrono::milliseconds limit) {
    // This returns all the reports so far whether or not count was reached, so the caller has to
    // check the size.
    waitUntil(limit, [&] { return m_sendReports.size() >= count; });
    return sendReports();
}

bool RecordingUiPort::waitForMailCheckEnded(MailCheckId checkId, std::chrono::milliseconds limit) {
    return waitUntil(limit, [&] {
        // This is also true when the check ended before the call.
        return std::find(m_endedMailChecks.begin(), m_endedMailChecks.end(), checkId) != m_endedMailChecks.end();
    });
}

std::vector<RecordingUiPort::Arrival> RecordingUiPort::arrivals() const {
    std::lock_guard lock(m_mutex);
    return m_arrivals;
}

std::vector<RecordingUiPort::ListenerReport> RecordingUiPort::listenerReports() const {
    std::lock_guard lock(m_mutex);
    return m_listenerReports;
}

std::vector<SendReport> RecordingUiPort::sendReports() const {
    std::lock_guard lock(m_mutex);
    return m_sendReports;
}

std::vector<std::string> RecordingUiPort::statusTexts() const {
    std::lock_guard lock(m_mutex);
    return m_statusTexts;
}

std::vector<std::string> RecordingUiPort::statusTextsAfterSendReport() const {
    std::lock_guard lock(m_mutex);
    // Empty until the first send report. After it, for example with 2 texts before the first
    // report and 5 in all, the last 3 are returned.
    if (m_sendReports.empty())
        return {};
    return {m_statusTexts.begin() + static_cast<std::ptrdiff_t>(m_statusTextsBeforeSendReport), m_statusTexts.end()};
}

bool RecordingUiPort::sawStatusText(const std::string& text) const {
    std::lock_guard lock(m_mutex);
    return std::find(m_statusTexts.begin(), m_statusTexts.end(), text) != m_statusTexts.end();
}

std::vector<RecordingUiPort::Box> RecordingUiPort::boxes() const {
    std::lock_guard lock(m_mutex);
    return m_boxes;
}

std::vector<MailCheckId> RecordingUiPort::startedMailChecks() const {
    std::lock_guard lock(m_mutex);
    return m_startedMailChecks;
}

std::vector<MailProgress> RecordingUiPort::mailProgressReports() const {
    std::lock_guard lock(m_mutex);
    return m_mailProgress;
}

std::vector<MailResult> RecordingUiPort::mailResults() const {
    std::lock_guard lock(m_mutex);
    return m_mailResults;
}

std::vector<MailCheckId> RecordingUiPort::endedMailChecks() const {
    std::lock_guard lock(m_mutex);
    return m_endedMailChecks;
}

std::vector<std::string> RecordingUiPort::tlsOfferedMailboxes() const {
    std::lock_guard lock(m_mutex);
    return m_tlsOffered;
}

}  // namespace test
}  // namespace quorvel
