#include "gui/desktop/QtUiPort.h"

#include "gui/desktop/TextConversion.h"

#include "gui/desktop/AppMessageBox.h"

#include <QThread>

#include <algorithm>

namespace quorvel {

QtUiPort::QtUiPort(QObject* parent, MessageHandOver::Limits limits) : QObject(parent), m_handOver(limits) {}

QtUiPort::~QtUiPort() { close(); }

bool QtUiPort::incomingMessage(const IncomingMessage& message, bool remote) {
    bool wasEmpty = false;
    if (!m_handOver.put(message, remote, &wasEmpty))
        return false;
    // One wake-up per batch: the GUI thread takes everything queued until then.
    if (wasEmpty)
        QMetaObject::invokeMethod(this, &QtUiPort::deliverPendingMessages, Qt::QueuedConnection);
    return true;
}

void QtUiPort::deliverPendingMessages() {
    // A box opened while a message is handled runs a nested event loop that may call this
    // again; the outer call goes on taking until nothing is left, so the order holds.
    if (m_delivering)
        return;
    m_delivering = true;
    for (auto items = m_handOver.takeAll(); !items.empty(); items = m_handOver.takeAll())
        emit messagesArrived(items);
    m_delivering = false;
}

void QtUiPort::netReport(int code, const std::string& text) {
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

void QtUiPort::messageBox(const std::string& text) {
    const QString copy = toText(text);
    if (QThread::currentThread() == thread()) {
        AppMessageBox::show(m_boxParent, copy);
        return;
    }
    auto box = std::make_shared<PendingBox>();
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        m_pending.push_back(box);
    }
    // Queued with this object as context: if the port goes away first, close() releases us.
    QMetaObject::invokeMethod(
        this,
        [this, copy, box] {
            {
                std::lock_guard lock(m_mutex);
                if (m_closed)
                    return;
            }
            AppMessageBox::show(m_boxParent, copy);
            finish(box);
        },
        Qt::QueuedConnection);
    std::unique_lock lock(m_mutex);
    m_released.wait(lock, [&] { return box->done; });
}

void QtUiPort::finish(const std::shared_ptr<PendingBox>& box) {
    {
        std::lock_guard lock(m_mutex);
        box->done = true;
        m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), box), m_pending.end());
    }
    m_released.notify_all();
}

int QtUiPort::waitingWorkers() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_pending.size());
}

void QtUiPort::close() {
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_handOver.close();
        for (const auto& box : m_pending)
            box->done = true;
        m_pending.clear();
    }
    m_released.notify_all();
}

}  // namespace quorvel
