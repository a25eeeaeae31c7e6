#pragma once
// The main window's notification-area icon: the program's picture with the tray menu, a
// tip that tells the messages held and whether anything listens (and why not), and the
// icon added again every two minutes while background work runs, for a notification area
// that was recreated meanwhile.
#include <QObject>
#include <QString>

#include "gui/desktop/TrayController.h"

class QIcon;
class QMenu;
class QTimer;

namespace quorvel {

class FrameTray : public QObject {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 120000;
    static const QString kListeningTip;

    // Shows the icon with the menu.
    FrameTray(QMenu* menu, QObject* parent);

    TrayController& controller() { return m_tray; }

    // What the view says of the held messages: the tip's first line and the picture.
    void showCount(const QString& tip, const QIcon& icon);
    // A listener's report (report::Listening, report::PortBusy) with its port.
    void followListener(int code, const QString& port);
    // The listener ended by itself: the tip says nothing listens, unless it already says why.
    void listenerGone();

    void startRefresh();
    void stopRefresh();

signals:
    // The icon was clicked: the window is wanted.
    void restoreRequested();
    // Every refresh, after the icon was added again.
    void refreshed();

private:
    void setNotListening(const QString& reason);
    void updateTip();

    TrayController m_tray;
    QTimer* m_refresh = nullptr;
    QString m_countTip = kListeningTip;  // what the view last said of the held messages
    QString m_notListening;              // why nothing listens; empty while listening
};

}  // namespace quorvel
