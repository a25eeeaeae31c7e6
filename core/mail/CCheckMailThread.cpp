/*
 * Runs one mail check on its worker: the first mailbox always, then the second unless it has no
 * address, its progress window was closed or a stop was asked. Each mailbox's count goes through
 * keep into the shared counts, where the next check compares against it. mailCheckStarted and
 * mailCheckEnded enclose the check, and notStarted still sends mailCheckEnded, so the port sees
 * every check id end.
 */
#include "core/mail/CCheckMailThread.h"

namespace quorvel {
namespace {

// A static atomic counter shared by every check in the process, so two workers never get the same
// id; the first is 1.
MailCheckId nextCheckId() {
    static std::atomic<MailCheckId> last{0};
    return ++last;
}

}  // namespace

// The context holds the port's relay for workers, not the port, so the worker never needs the port
// itself to outlive it.
CCheckMailThread::CCheckMailThread(UiPort& ui, std::shared_ptr<LastMailCounts> counts, MailCheckRequest request,
                                   std::shared_ptr<MailProgressWindow> progressWindow, Pop3Options options)
    : m_context{ui.forWorkers(), nextCheckId(), progressWindow != nullptr, request.playSound, std::move(options)},
      m_counts(std::move(counts)),
      m_request(std::move(request)),
      m_progressWindow(std::move(progressWindow)) {}

void CCheckMailThread::run(std::stop_token stop) {
    UiPort& ui = *m_context.ui;
    LastMailCounts& counts = *m_counts;
    ui.mailCheckStarted(m_context.checkId);
    // What a check cut short by a stop request found says nothing about the mailbox.
    const auto keep = [&](int mailboxId, const std::string& address, int count) {
        if (!stop.stop_requested())
            counts.set(mailboxId, address, count);
    };
    const std::string& first = m_request.first.address;
    keep(mailbox::First, first,
         CheckMailbox(m_context, first, m_request.first.password, mailbox::First, counts.of(mailbox::First, first),
                      m_request.first.tlsOffered));
    const std::string& second = m_request.second.address;
    // With no second address its count is still set, to 0, unless a stop was asked.
    if (second.empty())
        keep(mailbox::Second, second, 0);
    else if ((!m_progressWindow || m_progressWindow->isOpen()) && !stop.stop_requested())
        keep(mailbox::Second, second,
             CheckMailbox(m_context, second, m_request.second.password, mailbox::Second,
                          counts.of(mailbox::Second, second), m_request.second.tlsOffered));
    ui.mailCheckEnded(m_context.checkId);
}

// The failure is told under the first mailbox's address, and mailCheckEnded follows with no
// mailCheckStarted before it.
void CCheckMailThread::notStarted() {
    UiPort& ui = *m_context.ui;
    ui.mailResult({mailresult::InternalError, m_request.first.address, {}, m_request.playSound, m_context.checkId});
    ui.mailCheckEnded(m_context.checkId);
}

}  // namespace quorvel
