#include "gui/desktop/DesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace quorvel {

const QString DesktopNotifications::kService = QStringLiteral("org.freedesktop.Notifications");
const QString DesktopNotifications::kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString DesktopNotifications::kInterface = QStringLiteral("org.freedesktop.Notifications");

namespace {

const QString kProgramName = QStringLiteral("QuorvelMessenger");
// The icon's name in the desktop's icon theme, installed with the program.
const QString kIconName = QStringLiteral("quorvel-messenger");
const QString kDefaultAction = QStringLiteral("default");

}  // namespace

DesktopNotifications::DesktopNotifications(QObject* parent)
    : DesktopNotifications(QDBusConnection::sessionBus(), parent) {}

DesktopNotifications::DesktopNotifications(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {
    if (!m_bus.isConnected())
        return;
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
    askActivatable();
}

void DesktopNotifications::askActivatable() {
    const QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
    m_waiting = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        const QDBusPendingReply<QStringList> names = *answered;
        m_activatable = names.isValid() && names.value().contains(kService);
        m_waiting = false;
        m_withdrawn = false;  // nothing was raised yet
        if (m_held) {
            m_held = false;
            send(m_heldSummary, m_heldBody);
        }
    });
}

void DesktopNotifications::show(const QString& summary, const QString& body) {
    if (!m_bus.isConnected())
        return;
    if (m_waiting) {
        m_held = true;
        m_heldSummary = summary;
        m_heldBody = body;
        return;
    }
    send(summary, body);
}

QString DesktopNotifications::markupEscaped(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        if (c == u'&')
            escaped += QStringLiteral("&amp;");
        else if (c == u'<')
            escaped += QStringLiteral("&lt;");
        else if (c == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

void DesktopNotifications::askCapabilities() {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    // The first question starts a service the bus starts on demand.
    call.setAutoStartService(m_activatable);
    m_capabilities = Capabilities::Asked;
    m_waiting = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        m_waiting = false;
        // Nothing has been raised yet, so a withdraw meanwhile only dropped the texts held.
        m_withdrawn = false;
        const QDBusPendingReply<QStringList> reply = *answered;
        if (!reply.isValid()) {
            // No service: nothing is shown, and the next notification asks again.
            m_capabilities = Capabilities::Unknown;
            m_held = false;
            return;
        }
        m_capabilities = Capabilities::Known;
        m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
        if (m_held) {
            m_held = false;
            send(m_heldSummary, m_heldBody);
        }
    });
}

void DesktopNotifications::send(const QString& summary, const QString& body) {
    if (m_capabilities != Capabilities::Known) {
        m_held = true;
        m_heldSummary = summary;
        m_heldBody = body;
        askCapabilities();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // A single click on the notification takes the user to the message.
    const QStringList actions{kDefaultAction, QStringLiteral("Show")};
    const QVariantMap hints{{QStringLiteral("desktop-entry"), kIconName},
                            {QStringLiteral("category"), QStringLiteral("im.received")}};
    // The body was cut to its length before: escaping after the cut leaves no entity or tag
    // cut in half.
    call << kProgramName << m_id << kIconName << summary << (m_bodyMarkup ? markupEscaped(body) : body) << actions
         << hints << -1;
    // A service is started for the call only where the bus can start one: a desktop
    // without one stays quiet.
    call.setAutoStartService(m_activatable);
    m_waiting = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        m_waiting = false;
        const QDBusPendingReply<uint> reply = *answered;
        const uint id = reply.isValid() ? reply.value() : 0;
        if (m_withdrawn) {
            // Withdrawn while the service was raising it: it is taken down as soon as its id
            // is known (unless it was the one replaced, closed by the withdraw already), and
            // the next notification is a new one.
            m_withdrawn = false;
            if (id != m_closedByWithdraw)
                close(id);
            m_id = 0;
        } else {
            m_id = id;
        }
        if (m_held) {
            m_held = false;
            send(m_heldSummary, m_heldBody);
        }
    });
}

void DesktopNotifications::withdraw() {
    m_held = false;
    // The answer still to come names a notification that is already out of date.
    m_withdrawn = m_waiting;
    m_closedByWithdraw = m_id;
    close(m_id);
    m_id = 0;
}

void DesktopNotifications::close(uint id) {
    if (id == 0 || !m_bus.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << id;
    call.setAutoStartService(false);
    m_bus.asyncCall(call);
}

void DesktopNotifications::onActionInvoked(uint id, const QString& actionKey) {
    if (id != 0 && id == m_id && actionKey == kDefaultAction)
        emit activated();
}

void DesktopNotifications::onNotificationClosed(uint id, uint) {
    if (id == 0 || id != m_id)
        return;
    m_id = 0;
    emit closed();
}

}  // namespace quorvel
