#pragma once
// How many messages each mailbox held at its last check. A check reports new mail only
// when a mailbox holds more than that; a failed check leaves 0, so the next successful
// one reports every waiting message again. A count belongs to the mailbox it was found in,
// not to the slot: once the user gives a slot another address, the new mailbox starts from
// no count. One pair serves the whole process: a timer check and a check the user started
// may run at once, and the settings page resets the counts on the user interface thread.
#include <mutex>
#include <string>

#include "core/platform/MailReport.h"

namespace quorvel {

class LastMailCounts {
public:
    // What slot mailboxId (mailbox::First or Second) found at address when it last checked
    // it; 0 when the slot last checked another mailbox, or none.
    int of(int mailboxId, const std::string& address) const {
        std::lock_guard lock(m_mutex);
        const Slot& found = slot(mailboxId);
        return found.address == address ? found.count : 0;
    }
    // The mailbox that slot mailboxId last counted, and its count.
    std::string addressOf(int mailboxId) const {
        std::lock_guard lock(m_mutex);
        return slot(mailboxId).address;
    }
    void set(int mailboxId, const std::string& address, int count) {
        std::lock_guard lock(m_mutex);
        Slot& found = slot(mailboxId);
        found.address = address;
        found.count = count;
    }
    // The next check of either slot reports all waiting mail again.
    void reset() {
        std::lock_guard lock(m_mutex);
        m_first.count = 0;
        m_second.count = 0;
    }

private:
    struct Slot {
        std::string address;
        int count = 0;
    };
    Slot& slot(int mailboxId) { return mailboxId == mailbox::Second ? m_second : m_first; }
    const Slot& slot(int mailboxId) const { return mailboxId == mailbox::Second ? m_second : m_first; }

    mutable std::mutex m_mutex;
    Slot m_first;
    Slot m_second;
};

}  // namespace quorvel
