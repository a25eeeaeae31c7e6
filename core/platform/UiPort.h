#pragma once
// How workers reach the user interface. The GUI implements it by queueing a copy of the
// data to its main thread; a worker never touches a widget. Every call copies what it is
// given, so the caller may drop its data as soon as the call returns.
#include <memory>
#include <mutex>
#include <string>

#include "core/platform/MailReport.h"
#include "core/platform/SendReport.h"

namespace quorvel {

// What the listener hands over for one received record.
struct IncomingMessage {
    std::string text;         // every byte read from the connection
    std::string peerAddress;  // the peer's dotted IPv4 address
    std::string extra;        // left empty by the listener
};

// Report codes of the listener.
namespace report {
inline constexpr int Listening = 2;  // text: the port in decimal
inline constexpr int PortBusy = 3;   // text: the port in decimal
}  // namespace report

// Where the program decides a received record: the listener's thread calls it, and it
// returns once the record's fate is settled (and, when messages are kept, its store file
// written): true when the record is to be acknowledged.
class ArrivalSink {
public:
    virtual ~ArrivalSink() = default;
    virtual bool receive(const IncomingMessage& message, bool remote) = 0;
};

class WorkerReportRelay;

class UiPort {
public:
    UiPort() = default;
    // Detaches the workers, as a last resort: a port that workers report to detaches them
    // first thing in its own destructor, while all of it is still there.
    virtual ~UiPort();
    UiPort(const UiPort&) = delete;
    UiPort& operator=(const UiPort&) = delete;

    // What a worker holds instead of a reference to this port: a shared relay that passes
    // every call on to this port until it is detached and drops calls after that (returning
    // at once; an incoming message is then not taken). A worker that reports after the
    // window has gone thus touches nothing that is gone. The same relay every time.
    std::shared_ptr<UiPort> forWorkers();

    // A record arrived; remote is true when it came from another machine. Returns once its
    // fate is decided: true when it is to be acknowledged, false when it must not be (it
    // could not be kept, or the program is ending).
    virtual bool incomingMessage(const IncomingMessage& message, bool remote) = 0;
    // A listener's report (codes above) with its text.
    virtual void netReport(int code, const std::string& text) = 0;
    // The one closing report of a send.
    virtual void sendReport(const SendReport& report) = 0;
    // The frame's status-bar message text.
    virtual void statusText(const std::string& text) = 0;
    // An application message box with an OK button; returns once the user closed it.
    virtual void messageBox(const std::string& text) = 0;

    // Mail checks; a port that shows no mail ignores them. Every check reports that it
    // started (an error told by an earlier check is then taken back), its results, and
    // that it ended; a check started from the progress window reports its steps as well.
    virtual void mailCheckStarted(MailCheckId /*checkId*/) {}
    virtual void mailProgress(const MailProgress& /*progress*/) {}
    virtual void mailResult(const MailResult& /*result*/) {}
    virtual void mailCheckEnded(MailCheckId /*checkId*/) {}
    // The server of the mailbox at address offered STLS, which the check had not known: from
    // now on its password is to go out encrypted only.
    virtual void mailTlsOffered(const std::string& /*address*/) {}

protected:
    // From now on the workers' calls are dropped; returns once none is being passed on.
    // Call it on a thread that none of those calls waits for.
    void detachWorkers();

private:
    std::mutex m_relayMutex;
    std::shared_ptr<WorkerReportRelay> m_relay;  // made on the first forWorkers()
};

}  // namespace quorvel
