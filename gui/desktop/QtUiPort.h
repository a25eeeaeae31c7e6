#pragma once
// The Qt side of the UI port: workers call it from any thread; every call is queued as a
// copy to the GUI thread and comes out there as a signal. A message box call blocks the
// worker until the user closed the box; called on the GUI thread it simply shows the box.
// Received records go to the arrival sink on the listener's own thread, which decides them
// before they are acknowledged; the window hears of the outcome from the sink.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/platform/UiPort.h"

Q_DECLARE_METATYPE(quorvel::IncomingMessage)
Q_DECLARE_METATYPE(quorvel::SendReport)
Q_DECLARE_METATYPE(quorvel::MailProgress)
Q_DECLARE_METATYPE(quorvel::MailResult)

namespace quorvel {

class QtUiPort final : public QObject, public UiPort {
    Q_OBJECT
public:
    explicit QtUiPort(QObject* parent = nullptr);
    // Releases every worker still waiting for a box; workers that report later reach nothing.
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
    void mailTlsOffered(const std::string& address) override;

    // Where received records are decided from now on; until then none is taken.
    void setArrivalSink(std::shared_ptr<ArrivalSink> sink);
    // The window that owns the boxes shown for workers.
    void setBoxParent(QWidget* parent) { m_boxParent = parent; }
    // The program is ending: waiting workers are released, later boxes are not shown and
    // no further message is taken. Reports still arrive until the port is destroyed.
    void close();
    // Workers waiting for the user to close a box they asked for.
    int waitingWorkers() const;

signals:
    void netReportArrived(int code, const QString& text);
    void sendReportArrived(const quorvel::SendReport& report);
    void statusTextChanged(const QString& text);
    void mailCheckStartedArrived(quorvel::MailCheckId checkId);
    void mailProgressArrived(const quorvel::MailProgress& progress);
    void mailResultArrived(const quorvel::MailResult& result);
    void mailCheckEndedArrived(quorvel::MailCheckId checkId);
    void mailTlsOfferedArrived(const std::string& address);

private:
    struct PendingBox {
        bool done = false;
    };
    void finish(const std::shared_ptr<PendingBox>& box);

    QPointer<QWidget> m_boxParent;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::vector<std::shared_ptr<PendingBox>> m_pending;
    bool m_closed = false;
    std::shared_ptr<ArrivalSink> m_sink;  // under m_mutex
};

}  // namespace quorvel
