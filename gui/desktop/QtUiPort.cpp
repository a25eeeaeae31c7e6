/*
 * Turns worker calls into queued signals on the port's thread and blocks workers asking for a box
 * until the box is done or the port closes. One mutex guards the sink, the pending boxes and the
 * closed flag. One condition variable wakes every waiting worker.
 */
#include "gui/desktop/QtUiPort.h"

#include <algorithm>

#include <QThread>

#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/TextConversion.h"

namespace quorvel {

QtUiPort::QtUiPort(QObject* parent) : QObject(parent) {}

QtUiPort::~QtUiPort() {
    // Released first: a worker in a box call holds its relay call open until then.
    close();
    detachWorkers();
}

void QtUiPort::setArrivalSink(std::shared_ptr<ArrivalSink> sink) {
    std::lock_guard lock(m_mutex);
    m_sink = std::move(sink);
}

bool QtUiPort::incomingMessage(const IncomingMessage& message, bool remote) {
    std::shared_ptr<ArrivalSink> sink;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        sink = m_sink;
    }
    // False when the port is closed or has no sink yet: the message is not taken.
    return sink && sink->receive(message, remote);
}

void QtUiPort::netReport(int code, const std::string& text) {
    // The text is converted on the caller's thread and carried by value. With this object as the
    // context, the lambda runs on the port's thread, and it is dropped if the port is deleted
    // first.
    QMetaObject::invokeMethod(
        this, [this, code, copy = toText(text)] { emit netReportArrived(code, copy); }, Qt::QueuedConnection);
}

void QtUiPort::sendReport(const SendReport& report) {
    QMetaObject::invokeMethod(
        this, [this, copy = report] { emit sendReportArrived(copy); }, Qt::QueuedConnection);
}

void QtUiPort::statusText(const std::string& text) {
    QMetaObject::invokeMethod(
        this, [this, copy = toText(text)] { emit statusTextChanged(copy); }, Qt::QueuedConnection);
}

void QtUiPort::mailCheckStarted(MailCheckId checkId) {
    QMetaObject::invokeMethod(
        this, [this, checkId] { emit mailCheckStartedArrived(checkId); }, Qt::QueuedConnection);
}

void QtUiPort::mailProgress(const MailProgress& progress) {
    QMetaObject::invokeMethod(
        this, [this, progress] { emit mailProgressArrived(progress); }, Qt::QueuedConnection);
}

void QtUiPort::mailResult(const MailResult& result) {
    QMetaObject::invokeMethod(
        this, [this, copy = result] { emit mailResultArrived(copy); }, Qt::QueuedConnection);
}

void QtUiPort::mailCheckEnded(MailCheckId checkId) {
    QMetaObject::invokeMethod(
        this, [this, checkId] { emit mailCheckEndedArrived(checkId); }, Qt::QueuedConnection);
}

void QtUiPort::mailTlsOffered(const std::string& address) {
    QMetaObject::invokeMethod(
        this, [this, copy = address] { emit mailTlsOfferedArrived(copy); }, Qt::QueuedConnection);
}

void QtUiPort::messageBox(const std::string& text) {
    const QString copy = toText(text);
    // On the GUI thread the box is shown directly: queueing it and then waiting would block the
    // very thread that must run it.
    if (QThread::currentThread() == thread()) {
        AppMessageBox::show(m_boxParent, copy);
        return;
    }
    auto box = std::make_shared<PendingBox>();
    {
        std::lock_guard lock(m_mutex);
        // A closed port neither shows the box nor blocks the worker.
        if (m_closed)
            return;
        m_pending.push_back(box);
    }
    // Queued with this object as context: if the port goes away first, close() releases us.
    QMetaObject::invokeMethod(
        this,
        [this, copy, box] {
            {
                // Checked again because close() may run between queueing and running, and that
                // worker has already been released.
                std::lock_guard lock(m_mutex);
                if (m_closed)
                    return;
            }
            AppMessageBox::show(m_boxParent, copy);
            finish(box);
        },
        Qt::QueuedConnection);
    // The predicate covers spurious wakeups and a finish() that ran before the wait began; done is
    // set only by finish() or close().
    std::unique_lock lock(m_mutex);
    m_released.wait(lock, [&] { return box->done; });
}

void QtUiPort::finish(const std::shared_ptr<PendingBox>& box) {
    {
        std::lock_guard lock(m_mutex);
        box->done = true;
        // Each waiting worker owns one box but all share one condition variable, so notify_all
        // wakes them all and each checks its own flag.
        m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), box), m_pending.end());
    }
    m_released.notify_all();
}

int QtUiPort::waitingWorkers() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_pending.size());
}

// After this, incomingMessage() returns false, every waiting worker's box counts as done, and
// queued boxes are skipped. The notify comes after the lock is released, so woken workers can take
// it at once.
void QtUiPort::close() {
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_sink.reset();
        for (const auto& box : m_pending)
            box->done = true;
        m_pending.clear();
    }
    m_released.notify_all();
}

}  // namespace quorvel
