/*
 * Runs one mail check on its worker: the first mailbox always, then the second unless its address
 * is empty or its progress window was closed. Each count found is stored at once in counts, held
 * by reference, for the next check to compare against. Every path ends with mailCheckEnded,
 * notStarted included.
 */
#include "core/mail/CheckMailThread.h"

namespace quorvel {
namespace {

// A static atomic counter shared by every check in the process, so ids never repeat; the first is
// 1.
MailCheckId nextCheckId() {
    static std::atomic<MailCheckId> last{0};
    return ++last;
}

}  // namespace

CCheckMailThread::CCheckMailThread(UiPort& ui, LastMailCounts& counts, MailCheckRequest request,
                                   std::shared_ptr<MailProgressWindow> progressWindow, Pop3Options options)
    : m_context{ui, nextCheckId(), progressWindow != nullptr, request.playSound, std::move(options)},
      m_counts(counts),
      m_request(std::move(request)),
      m_progressWindow(std::move(progressWindow)) {}

void CCheckMailThread::run() {
    UiPort& ui = m_context.ui;
    ui.mailCheckStarted(m_context.checkId);
    const std::string& first = m_request.first.address;
    m_counts.set(
        mailbox::First, first,
        CheckMailbox(m_context, first, m_request.first.password, mailbox::First, m_counts.of(mailbox::First, first)));
    const std::string& second = m_request.second.address;
    // With no second address its count is set to 0.
    if (second.empty())
        m_counts.set(mailbox::Second, second, 0);
    else if (!m_progressWindow || m_progressWindow->isOpen())
        m_counts.set(mailbox::Second, second,
                     CheckMailbox(m_context, second, m_request.second.password, mailbox::Second,
                                  m_counts.of(mailbox::Second, second)));
    ui.mailCheckEnded(m_context.checkId);
}

void CCheckMailThread::notStarted() {
    UiPort& ui = m_context.ui;
    // Told under the first mailbox's address; mailCheckEnded comes with no mailCheckStarted before
    // it.
    ui.mailResult({mailresult::InternalError, m_request.first.address, {}, m_request.playSound, m_context.checkId});
    ui.mailCheckEnded(m_context.checkId);
}

}  // namespace quorvel
