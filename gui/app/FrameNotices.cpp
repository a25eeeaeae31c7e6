/*
 * Shows one desktop notification for messages that arrive while the main window is out of sight,
 * and takes it back once the window comes into sight. The constructor makes the service and
 * installs an event filter on the frame. Each arrival goes through ArrivalNotices, which turns the
 * burst into one summary and body for the service. Choosing the notification restores the window
 * on the slot noted at the last arrival. useBus replaces the service and also restarts the burst.
 */
#include "gui/app/FrameNotices.h"

#include <QEvent>

#include "core/settings/ProfileValues.h"
#include "gui/app/CMainFrame.h"
#include "gui/desktop/DesktopNotifications.h"
#include "gui/desktop/TextConversion.h"
#include "gui/view/FrameView.h"

namespace quorvel {

FrameNotices::FrameNotices(CMainFrame& frame, Profile& profile) : QObject(&frame), m_frame(frame), m_profile(profile) {
    m_service = new DesktopNotifications(this);
    connectService();
    m_frame.installEventFilter(this);
}

void FrameNotices::useBus(const QDBusConnection& bus) {
    // The old service is deleted before the new one is made, so its connections end with it. The
    // burst is reset, so the next arrival starts a new notification on the new bus.
    delete m_service;
    m_service = new DesktopNotifications(bus, this);
    m_notices.reset();
    connectService();
}

void FrameNotices::connectService() {
    connect(m_service, &DesktopNotifications::activated, this, &FrameNotices::openOnMessage);
    // Once the service reports the notification closed, the burst count starts again from nothing.
    connect(m_service, &DesktopNotifications::closed, this, [this] { m_notices.reset(); });
}

bool FrameNotices::windowInSight() const { return m_frame.isVisible() && !m_frame.isMinimized(); }

void FrameNotices::onMessagesArrived(const StoredMessage& latest, int slot, int count) {
    // Nothing is shown while the user can already see the window, or while the Notifications
    // setting reads 0.
    if (windowInSight() || settings::Notifications.read(m_profile) == 0)
        return;
    const ArrivalNotice notice = m_notices.arrived(latest, slot, count);
    // Noted so that choosing this notification opens the window on the message it tells of.
    m_slot = notice.slot;
    m_service->show(toText(notice.summary), toText(notice.body));
}

void FrameNotices::openOnMessage() {
    m_frame.onRestore();
    if (m_frame.view())
        m_frame.view()->showHeldMessage(m_slot);
}

// Once the window is in sight the user sees the messages there: the notification goes, and
// the next arrival out of sight starts a new one.
bool FrameNotices::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_frame && (event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange) &&
        windowInSight() && m_notices.burstCount() > 0) {
        m_notices.reset();
        m_service->withdraw();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quorvel
