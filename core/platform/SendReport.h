#pragma once
// The closing report of one send, as the delivery coordinator hands it to the user
// interface (net/SendReportTexts.h says what the user is told of it).
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

// Tells one send from every other send of the process; 0 is no send.
using SendRequestId = std::uint64_t;

struct SendReport {
    enum class Kind { AllConfirmed, NotConfirmed };

    Kind kind = Kind::AllConfirmed;
    SendRequestId requestId = 0;
    // The addresses that did not confirm the message in time, sorted byte-wise; empty
    // exactly when every address confirmed it.
    std::vector<std::string> unconfirmed;
    // A receiver answered with a wrong acknowledgement (one that closed without any has
    // refused the message and is only unconfirmed). It is told together with the list,
    // never on its own.
    bool incompatible = false;

    bool operator==(const SendReport&) const = default;
};

}  // namespace quorvel
