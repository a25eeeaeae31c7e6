#pragma once
// The desktop's notification service (org.freedesktop.Notifications on the session bus):
// raises a notification with the program's icon and a default action, or replaces the one
// raised before. Calls never wait for the service: an answer that is still to come holds
// back the next notification, which then replaces the answered one; one withdrawn before
// its answer came is closed once the answer names it. A service the bus starts on demand
// (one of its activatable names, as several desktops install it) is started by the first
// notification; the bus is asked which names those are before the first one goes out.
// Without a service (no bus, nobody owning or activating the name, an error) nothing is
// raised and nothing is said.
//
// The body is the text of a message from someone else. A service that advertises
// "body-markup" reads it as markup (bold, links, pictures), so before the first notification
// the service's capabilities are asked for, once, and for such a service the body is escaped:
// it shows the sender's text as written, never their markup.
#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace quorvel {

class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    static const QString kService;
    static const QString kPath;
    static const QString kInterface;

    explicit DesktopNotifications(QObject* parent = nullptr);
    // Talks to the service on the given bus (tests use a private one).
    DesktopNotifications(const QDBusConnection& bus, QObject* parent = nullptr);

    // Shows summary and body; replaces the notification shown last unless it was closed.
    void show(const QString& summary, const QString& body);
    // Withdraws the notification shown last, if it is still there.
    void withdraw();

    // The id the service gave the notification shown last; 0 when there is none.
    uint currentId() const { return m_id; }

    // text with "&", "<" and ">" written as the markup of notification bodies reads them.
    static QString markupEscaped(const QString& text);

signals:
    // The user chose the notification shown last (its default action).
    void activated();
    // The notification shown last went away (expired, dismissed or withdrawn).
    void closed();

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    void send(const QString& summary, const QString& body);
    // Asks the bus whether it starts the service on demand; notifications wait for the answer.
    void askActivatable();
    // Asks the service what it can do; the texts wait for the answer.
    void askCapabilities();
    // Asks the service to close the notification with id (0: none).
    void close(uint id);

    QDBusConnection m_bus;
    enum class Capabilities { Unknown, Asked, Known };
    Capabilities m_capabilities = Capabilities::Unknown;
    bool m_bodyMarkup = false;    // the service reads bodies as markup
    bool m_activatable = false;   // the bus starts the service for a call
    uint m_id = 0;                // the notification shown last
    bool m_waiting = false;       // a call (Notify, GetCapabilities, the activatable names) awaits its answer
    bool m_withdrawn = false;     // ... and what it raises was withdrawn meanwhile,
    uint m_closedByWithdraw = 0;  // closing this one
    bool m_held = false;          // the texts below wait for that answer
    QString m_heldSummary;
    QString m_heldBody;
};

}  // namespace quorvel
