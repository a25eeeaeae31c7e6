#pragma once
// How many messages each mailbox held at its last check. A check reports new mail only
// when a mailbox holds more than that; a failed check leaves 0, so the next successful
// one reports every waiting message again. One pair serves the whole process: a timer
// check and a check the user started may run at once, and the settings page resets the
// counts on the user interface thread, so each count is an atomic.
#include "core/platform/MailReport.h"

#include <atomic>

namespace quorvel {

struct LastMailCounts {
    std::atomic<int> first{0};
    std::atomic<int> second{0};

    std::atomic<int>& of(int mailboxId) { return mailboxId == mailbox::Second ? second : first; }
    void reset() {
        first = 0;
        second = 0;
    }
};

}  // namespace quorvel
