#pragma once
// The Qt side of the UI port: workers call it from any thread; every call is queued as a
// copy to the GUI thread and comes out there as a signal. A message box call blocks the
// worker until the user closed the box; called on the GUI thread it simply shows the box.
// Received messages travel through a bounded hand-over: the listener waits while it is full.
#include "core/platform/MessageHandOver.h"
#include "core/platform/UiPort.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

Q_DECLARE_METATYPE(quorvel::IncomingMessage)
Q_DECLARE_METATYPE(quorvel::SendReport)
Q_DECLARE_METATYPE(quorvel::MailProgress)
Q_DECLARE_METATYPE(quorvel::MailResult)

namespace quorvel {

class QtUiPort final : public QObject, public UiPort {
    Q_OBJECT
public:
    explicit QtUiPort(QObject* parent = nullptr, MessageHandOver::Limits limits = {});
    // Releases every worker still waiting for a box.
    ~QtUiPort() override;

    bool incomingMessage(const IncomingMessage& message, bool remote) override;
    void netReport(int code, const std::string& text) override;
    void sendReport(const SendReport& report) override;
    void statusText(const std::string& text) override;
    void messageBox(const std::string& text) override;
    void mailCheckStarted(MailCheckId checkId) override;
    void mailProgress(const MailProgress& progress) override;
    void mailResult(const MailResult& result) override;
    void mailCheckEnded(MailCheckId checkId) override;

    // The window that owns the boxes shown for workers.
    void setBoxParent(QWidget* parent) { m_boxParent = parent; }
    // The program is ending: waiting workers are released, later boxes are not shown and
    // no further message is taken.
    void close();
    // Workers waiting for the user to close a box they asked for.
    int waitingWorkers() const;
    // Emits messagesArrived with every message taken and not yet delivered, in arrival order.
    // Runs by itself on the GUI thread; call it once more after close() and the listener's
    // end, so that no acknowledged message is lost.
    void deliverPendingMessages();

signals:
    // Records taken from the listener, in the order they arrived.
    void messagesArrived(const std::vector<quorvel::MessageHandOver::Item>& batch);
    void netReportArrived(int code, const QString& text);
    void sendReportArrived(const quorvel::SendReport& report);
    void statusTextChanged(const QString& text);
    void mailCheckStartedArrived(quorvel::MailCheckId checkId);
    void mailProgressArrived(const quorvel::MailProgress& progress);
    void mailResultArrived(const quorvel::MailResult& result);
    void mailCheckEndedArrived(quorvel::MailCheckId checkId);

private:
    struct PendingBox {
        bool done = false;
    };
    void finish(const std::shared_ptr<PendingBox>& box);

    MessageHandOver m_handOver;
    bool m_delivering = false;
    QPointer<QWidget> m_boxParent;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::vector<std::shared_ptr<PendingBox>> m_pending;
    bool m_closed = false;
};

}  // namespace quorvel
