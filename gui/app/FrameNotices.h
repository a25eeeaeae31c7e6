#pragma once
// Desktop notifications for messages that arrive while the main window is hidden or
// minimised: one notification per burst, updated with the count, withdrawn when the window
// comes up; choosing it brings the window up on the message it tells of. "Notifications"
// in the profile switches them off.
#include <QDBusConnection>
#include <QObject>

#include "core/messages/ArrivalNotices.h"

namespace quorvel {

class CMainFrame;
class DesktopNotifications;
class Profile;

class FrameNotices : public QObject {
    Q_OBJECT
public:
    // Watches frame; talks to the notification service on the session bus.
    FrameNotices(CMainFrame& frame, Profile& profile);

    // The notification service on another bus (tests use a private one).
    void useBus(const QDBusConnection& bus);

    // count messages were taken, the latest of them held in slot.
    void onMessagesArrived(const StoredMessage& latest, int slot, int count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool windowInSight() const;
    void connectService();
    void openOnMessage();

    CMainFrame& m_frame;
    Profile& m_profile;
    DesktopNotifications* m_service = nullptr;
    ArrivalNotices m_notices;
    int m_slot = 0;  // where the notification shown opens the window
};

}  // namespace quorvel
