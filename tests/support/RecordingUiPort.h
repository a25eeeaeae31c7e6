#pragma once
// A UI port that records everything the workers hand to the user interface, in order,
// and lets a test wait for it. Workers call it from their own threads.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/platform/UiPort.h"

namespace quorvel {

// How a failed expectation prints a send report and the mail reports.
void PrintTo(const SendReport& report, std::ostream* out);
void PrintTo(const MailProgress& progress, std::ostream* out);
void PrintTo(const MailResult& result, std::ostream* out);

namespace test {

// Long enough for anything that should happen at once on a loaded machine.
inline constexpr std::chrono::milliseconds kWaitLimit{5000};

class RecordingUiPort final : public UiPort {
public:
    struct Arrival {
        IncomingMessage message;
        bool remote = false;
    };
    struct ListenerReport {
        int code = 0;
        std::string text;
    };
    struct Box {
        std::string text;
        int runningWorkers = 0;  // workers running when the box was asked for
    };

    RecordingUiPort() = default;
    // Workers that report later reach nothing.
    ~RecordingUiPort() override { detachWorkers(); }

    bool incomingMessage(const IncomingMessage& message, bool remote) override;
    void netReport(int code, const std::string& text) override;
    void sendReport(const SendReport& report) override;
    void statusText(const std::string& text) override;
    // Returns at once, as if the user had closed the box.
    void messageBox(const std::string& text) override;
    void mailCheckStarted(MailCheckId checkId) override;
    void mailProgress(const MailProgress& progress) override;
    void mailResult(const MailResult& result) override;
    void mailCheckEnded(MailCheckId checkId) override;
    void mailTlsOffered(const std::string& address) override;

    // From now on messages are not taken, as when the program is ending.
    void refuseMessages();

    // Whether count records have arrived within the time.
    bool waitForArrivals(std::size_t count, std::chrono::milliseconds limit = kWaitLimit);
    // The first listener report with code, if one comes within the time.
    std::optional<ListenerReport> waitForListenerReport(int code, std::chrono::milliseconds limit = kWaitLimit);
    // The first send report, if one comes within the time.
    std::optional<SendReport> waitForSendReport(std::chrono::milliseconds limit = kWaitLimit);
    // Every send report once count of them have come, or when the time is up.
    std::vector<SendReport> waitForSendReports(std::size_t count, std::chrono::milliseconds limit = kWaitLimit);
    // Whether the mail check has ended within the time.
    bool waitForMailCheckEnded(MailCheckId checkId, std::chrono::milliseconds limit = kWaitLimit);

    std::vector<Arrival> arrivals() const;
    std::vector<ListenerReport> listenerReports() const;
    std::vector<SendReport> sendReports() const;
    std::vector<std::string> statusTexts() const;
    // Status texts set after the first send report.
    std::vector<std::string> statusTextsAfterSendReport() const;
    bool sawStatusText(const std::string& text) const;
    std::vector<Box> boxes() const;
    std::vector<MailCheckId> startedMailChecks() const;
    std::vector<MailProgress> mailProgressReports() const;
    std::vector<MailResult> mailResults() const;
    std::vector<MailCheckId> endedMailChecks() const;
    std::vector<std::string> tlsOfferedMailboxes() const;

private:
    template <typename Done>
    bool waitUntil(std::chrono::milliseconds limit, Done done) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, done);
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_refusing = false;
    std::vector<Arrival> m_arrivals;
    std::vector<ListenerReport> m_listenerReports;
    std::vector<SendReport> m_sendReports;
    std::vector<std::string> m_statusTexts;
    std::size_t m_statusTextsBeforeSendReport = 0;  // how many came before the first send report
    std::vector<Box> m_boxes;
    std::vector<MailCheckId> m_startedMailChecks;
    std::vector<MailProgress> m_mailProgress;
    std::vector<MailResult> m_mailResults;
    std::vector<MailCheckId> m_endedMailChecks;
    std::vector<std::string> m_tlsOffered;
};

}  // namespace test
}  // namespace quorvel
