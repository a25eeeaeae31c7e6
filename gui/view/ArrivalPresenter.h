#pragma once
// The main view's arrivals: the arrival desk decides every received record on the
// listener's thread; the presenter shows what it decided (display, caption, tray, compose
// box, sound) at most ten times a second, so that a flood costs the window little and the
// user sees the same as after each message.
#include <string>

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "core/messages/StoredMessage.h"
#include "gui/view/ViewControls.h"

class QTimer;
class QWidget;

namespace quorvel {

class ArrivalDesk;
class AutoAnswer;
class Composer;
class MessageNavigation;
struct ArrivalNews;
struct IncomingMessage;

class ArrivalPresenter : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPresentIntervalMs = 100;

    // Boxes are shown over view.
    ArrivalPresenter(const ViewControls& controls, ArrivalDesk& desk, Composer& composer, AutoAnswer& autoAnswer,
                     MessageNavigation& navigation, QWidget* view);

    // The cached settings: the sound on arrival, and whether an arrival brings the window up.
    void setSound(bool enabled, const std::string& soundFile);
    bool popupOnReceipt() const { return m_bPopup; }
    void setPopupOnReceipt(bool popup) { m_bPopup = popup; }

    // Why messages cannot be kept now; empty while they can.
    const std::string& storeFailure() const { return m_storeFailure; }

    // Has the desk decide a record on this thread and presents the outcome at once;
    // true when it would be acknowledged.
    bool receiveNow(const IncomingMessage& message, bool remote);
    // The desk has news: presented now, or once the interval since the last time is over.
    void onArrivalsDecided();

signals:
    void statusMessage(const QString& text);
    // The status text of a failure that is over.
    void statusWithdrawn(const QString& text);
    // A message was taken while pop-up on receipt is on.
    void popUpRequested();
    // count messages were taken, the latest of them held in slot; after any pop-up.
    void messagesArrived(const quorvel::StoredMessage& latest, int slot, int count);
    // The number of held messages changed, or what the tray tip says of storing them.
    void countChanged();

private:
    void presentArrivals();
    void refuseWhenFull(const ArrivalNews& news);
    void tellFilterLogFailure(const std::string& path);
    void tellStoreFailure(const std::string& reason);
    void popUpOnArrival();
    void refreshComposeFromCurrent();
    void playArrivalSound();

    ViewControls m_controls;
    ArrivalDesk& m_desk;
    Composer& m_composer;
    AutoAnswer& m_autoAnswer;
    MessageNavigation& m_navigation;
    QWidget* m_view;

    bool m_bPopup = false;
    bool m_enableSound = true;
    std::string m_soundFile;
    std::string m_storeFailure;
    QString m_storeFailureText;  // the status text of the store failure told; empty when none

    // News waits while this runs; when the last presentation was.
    QTimer* m_presentTimer = nullptr;
    QElapsedTimer m_lastPresented;
};

}  // namespace quorvel
