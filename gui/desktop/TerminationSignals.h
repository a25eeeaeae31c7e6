#pragma once
// SIGTERM and SIGHUP as requests to end: a session manager that ends the session sends
// SIGTERM to the programs still running, and a closed terminal sends SIGHUP. Instead of
// dying at once, the program hears of them on its main thread (received()) and ends the
// way the end of the session does, saving what it keeps. One watcher at a time; it puts
// the default handling back when it goes.
#include <QObject>

class QSocketNotifier;

namespace quorvel {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    void readSignal();

    int m_fds[2] = {-1, -1};  // written by the handler, read on the main thread
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace quorvel
