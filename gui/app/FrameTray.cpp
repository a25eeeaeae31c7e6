/*
 * Keeps the main window's notification-area icon: its picture, its menu and a tip built from two
 * parts. showCount sets the count text the view last gave, and followListener and listenerGone set
 * why nothing listens. updateTip joins the two into the shown tip. A timer, which the owner starts
 * and stops, adds the icon again and then emits refreshed.
 */
#include "gui/app/FrameTray.h"

#include <QIcon>
#include <QTimer>

#include "core/platform/UiPort.h"

namespace quorvel {

const QString FrameTray::kListeningTip = QStringLiteral("QuorvelMessenger. Listening");

FrameTray::FrameTray(QMenu* menu, QObject* parent) : QObject(parent) {
    m_tray.setIcon(QIcon(QStringLiteral(":/icons/quorvel.svg")));
    updateTip();
    m_tray.setMenu(menu);
    connect(&m_tray, &TrayController::leftClicked, this, &FrameTray::restoreRequested);
    new TrayIconAdapter(m_tray, this);
    m_tray.show();

    m_refresh = new QTimer(this);
    m_refresh->setInterval(kRefreshMs);
    connect(m_refresh, &QTimer::timeout, this, [this] {
        // An emptied tip is set back to the listening text before the icon is added again, so a
        // re-added icon never has a blank tip.
        m_tray.setTip(m_tray.tip().isEmpty() ? kListeningTip : m_tray.tip());
        m_tray.reAdd();
        emit refreshed();
    });
}

void FrameTray::showCount(const QString& tip, const QIcon& icon) {
    m_countTip = tip;
    updateTip();
    m_tray.setIcon(icon);
}

void FrameTray::followListener(int code, const QString& port) {
    if (code == report::Listening)
        setNotListening({});
    else if (code == report::PortBusy)
        setNotListening(QStringLiteral("Not listening: port ") + port + QStringLiteral(" busy"));
}

void FrameTray::listenerGone() {
    // Only a missing reason is filled in, so a busy-port reason already in the tip stays.
    if (m_notListening.isEmpty())
        setNotListening(QStringLiteral("Not listening"));
}

void FrameTray::startRefresh() { m_refresh->start(); }
void FrameTray::stopRefresh() { m_refresh->stop(); }

void FrameTray::setNotListening(const QString& reason) {
    m_notListening = reason;
    updateTip();
}

// The tip says whether the program can receive: "QuorvelMessenger. Listening" or the
// message count, with the reason on a second line while nothing listens.
void FrameTray::updateTip() {
    if (m_notListening.isEmpty()) {
        m_tray.setTip(m_countTip);
        return;
    }
    // For example, with the count tip still kListeningTip and the reason "Not listening: port 4000
    // busy", the tip reads "QuorvelMessenger. Not listening: port 4000 busy". With a count tip,
    // the reason goes on a second line below it.
    QString tip = m_countTip == kListeningTip ? QStringLiteral("QuorvelMessenger. ") + m_notListening
                                              : m_countTip + QLatin1Char('\n') + m_notListening;
    // A tip longer than the tray allows drops the detailed reason and keeps the count line plus a
    // plain "Not listening".
    if (tip.size() > TrayController::kMaxTipLength)
        tip = m_countTip + QStringLiteral("\nNot listening");
    m_tray.setTip(tip);
}

}  // namespace quorvel
