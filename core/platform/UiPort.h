#pragma once
// How workers reach the user interface. The GUI implements it by queueing a copy of the
// data to its main thread; a worker never touches a widget. Every call copies what it is
// given, so the caller may drop its data as soon as the call returns.
#include <string>

namespace quorvel {

// What the listener hands over for one received record.
struct IncomingMessage {
    std::string text;         // every byte read from the connection
    std::string peerAddress;  // the peer's dotted IPv4 address
    std::string extra;        // left empty by the listener
};

// Report codes of the network workers.
namespace report {
inline constexpr int AllConfirmed = 0;
inline constexpr int Listening = 2;
inline constexpr int PortBusy = 3;
inline constexpr int NotConfirmedBase = 10;  // 10 + number of unconfirmed addresses
}  // namespace report

class UiPort {
public:
    virtual ~UiPort() = default;
    // A record arrived; remote is true when it came from another machine. May wait while
    // earlier records are still waiting for the user interface. Returns whether the record
    // was taken: false once the program is ending, and the record must then not be
    // acknowledged to its sender.
    virtual bool incomingMessage(const IncomingMessage& message, bool remote) = 0;
    // A network report (codes above) with its text.
    virtual void netReport(int code, const std::string& text) = 0;
    // The one closing report of a send: AllConfirmed, or NotConfirmedBase + N with the N
    // unconfirmed addresses joined by CR LF. incompatible: a receiver closed the connection
    // with a wrong or missing acknowledgement; it is told together with the list, never on
    // its own. A port that shows no send results may keep this forwarding.
    virtual void sendReport(int code, const std::string& unconfirmed, bool incompatible) {
        (void)incompatible;
        netReport(code, unconfirmed);
    }
    // The frame's status-bar message text.
    virtual void statusText(const std::string& text) = 0;
    // An application message box with an OK button; returns once the user closed it.
    virtual void messageBox(const std::string& text) = 0;
};

}  // namespace quorvel
