#include "gui/mail/MailChecker.h"

#include "gui/desktop/DesktopKeyring.h"
#include "gui/desktop/QtUiPort.h"

namespace quorvel {

MailChecker::MailChecker(QtUiPort& ui) : m_ui(ui), m_keyring(&desktopKeyring()) {}

MailCheckId MailChecker::start(const MailCheckRequest& request, std::shared_ptr<MailProgressWindow> progressWindow) {
    auto* check = new CCheckMailThread(m_ui, m_counts, request, std::move(progressWindow), m_options);
    const MailCheckId id = check->checkId();
    // A check without a worker reports an internal error and its end all the same.
    check->start();
    return id;
}

}  // namespace quorvel
