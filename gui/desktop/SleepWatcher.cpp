/*
 * Relays logind's PrepareForSleep signal from a D-Bus connection as suspending() or resumed(); on
 * an unconnected bus nothing is subscribed.
 */
#include "gui/desktop/SleepWatcher.h"

namespace quorvel {

SleepWatcher::SleepWatcher(QObject* parent) : SleepWatcher(QDBusConnection::systemBus(), parent) {}

SleepWatcher::SleepWatcher(const QDBusConnection& bus, QObject* parent) : QObject(parent) {
    if (!bus.isConnected())
        return;
    QDBusConnection connection(bus);
    // m_watching records whether the subscription was made, so isWatching() tells whether either
    // signal can ever arrive.
    m_watching = connection.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                    this, SLOT(onPrepareForSleep(bool)));
}

void SleepWatcher::onPrepareForSleep(bool sleeping) {
    if (sleeping)
        emit suspending();
    else
        emit resumed();
}

}  // namespace quorvel
