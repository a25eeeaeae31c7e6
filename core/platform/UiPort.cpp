/*
 * Puts a relay between workers and a UiPort. The port makes one relay on the first request and
 * shares it. Each override forwards to the port while attached. Detaching clears the target, then
 * blocks until calls already forwarded have returned. After that each call returns at once, with
 * false for an incoming message.
 */
#include "core/platform/UiPort.h"

#include <condition_variable>

namespace quorvel {

// Passes the calls of workers on to a port until the port detaches it. A call is not made
// under the lock, since some wait long (a message box waits for the user): the relay counts
// the calls under way instead, and detaching waits for that count to reach zero.
class WorkerReportRelay final : public UiPort {
public:
    explicit WorkerReportRelay(UiPort& target) : m_target(&target) {}
    ~WorkerReportRelay() override = default;

    // Clearing the target first keeps new calls out. Waiting on m_idle then covers calls already
    // past the check, so the port may go away once this returns.
    void detach() {
        std::unique_lock lock(m_mutex);
        m_target = nullptr;
        m_idle.wait(lock, [this] { return m_calls == 0; });
    }

    bool incomingMessage(const IncomingMessage& message, bool remote) override {
        return pass(false, [&](UiPort& port) { return port.incomingMessage(message, remote); });
    }
    void netReport(int code, const std::string& text) override {
        pass([&](UiPort& port) { port.netReport(code, text); });
    }
    void sendReport(const SendReport& report) override {
        pass([&](UiPort& port) { port.sendReport(report); });
    }
    void statusText(const std::string& text) override {
        pass([&](UiPort& port) { port.statusText(text); });
    }
    void messageBox(const std::string& text) override {
        pass([&](UiPort& port) { port.messageBox(text); });
    }
    void mailCheckStarted(MailCheckId checkId) override {
        pass([&](UiPort& port) { port.mailCheckStarted(checkId); });
    }
    void mailProgress(const MailProgress& progress) override {
        pass([&](UiPort& port) { port.mailProgress(progress); });
    }
    void mailResult(const MailResult& result) override {
        pass([&](UiPort& port) { port.mailResult(result); });
    }
    void mailCheckEnded(MailCheckId checkId) override {
        pass([&](UiPort& port) { port.mailCheckEnded(checkId); });
    }
    void mailTlsOffered(const std::string& address) override {
        pass([&](UiPort& port) { port.mailTlsOffered(address); });
    }

private:
    // The void calls reuse the general pass with a dummy int result; its detached value 0 is
    // discarded.
    template <typename Call>
    void pass(Call call) {
        pass(0, [&](UiPort& port) {
            call(port);
            return 0;
        });
    }
    template <typename Result, typename Call>
    Result pass(Result detached, Call call) {
        UiPort* target = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (!m_target)
                return detached;
            target = m_target;
            ++m_calls;
        }
        // Decrements in a destructor, so the count also falls when the forwarded call throws.
        // notify_all runs after the lock is released.
        struct Done {
            WorkerReportRelay& relay;
            ~Done() {
                {
                    std::lock_guard lock(relay.m_mutex);
                    --relay.m_calls;
                }
                relay.m_idle.notify_all();
            }
        } done{*this};
        return call(*target);
    }

    std::mutex m_mutex;
    std::condition_variable m_idle;
    UiPort* m_target;  // under m_mutex; null once detached
    int m_calls = 0;   // under m_mutex
};

// Does nothing when no worker ever asked for the relay.
UiPort::~UiPort() { detachWorkers(); }

std::shared_ptr<UiPort> UiPort::forWorkers() {
    std::lock_guard lock(m_relayMutex);
    if (!m_relay)
        m_relay = std::make_shared<WorkerReportRelay>(*this);
    return m_relay;
}

void UiPort::detachWorkers() {
    std::shared_ptr<WorkerReportRelay> relay;
    {
        std::lock_guard lock(m_relayMutex);
        // The relay is copied out so that detach, which can block, runs without m_relayMutex held.
        // The shared pointer keeps the relay alive meanwhile.
        relay = m_relay;
    }
    if (relay)
        relay->detach();
}

}  // namespace quorvel
