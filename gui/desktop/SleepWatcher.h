#pragma once
// Tells when the system is about to suspend and when it has resumed, from logind's
// PrepareForSleep signal on the system bus. Without a bus (or without logind) it stays
// silent.
#include <QDBusConnection>
#include <QObject>

namespace quorvel {

class SleepWatcher : public QObject {
    Q_OBJECT
public:
    explicit SleepWatcher(QObject* parent = nullptr);
    // Watches the given bus (tests use a private bus with a stand-in logind).
    SleepWatcher(const QDBusConnection& bus, QObject* parent = nullptr);

    bool isWatching() const { return m_watching; }

signals:
    void suspending();
    void resumed();

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    bool m_watching = false;
};

}  // namespace quorvel
