/*
 * Keeps the tray icon's wanted state in TrayController and mirrors it onto a QSystemTrayIcon
 * through TrayIconAdapter. Every setter emits changed(), and the adapter answers by copying
 * picture, tip and menu and making the icon visible only when it is shown and a notification area
 * is available. While shown, a timer looks at availability every kWatchMs and emits
 * availabilityChanged only when the answer differs. Clicks on the icon come back through click()
 * and doubleClick().
 */
#include "gui/desktop/TrayController.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace quorvel {
namespace {
// Empty until setAvailabilityProbe sets one; while empty, available() asks Qt.
std::function<bool()>& availabilityProbe() {
    static std::function<bool()> probe;
    return probe;
}
}  // namespace

TrayController::TrayController(QObject* parent) : QObject(parent) {
    m_watch.setInterval(kWatchMs);
    connect(&m_watch, &QTimer::timeout, this, &TrayController::watchAvailability);
}

void TrayController::watchAvailability() {
    const bool now = available();
    // Compared with the value show() or the previous look stored, so a steady state emits nothing.
    if (now == m_available)
        return;
    m_available = now;
    emit availabilityChanged(now);
}

bool TrayController::available() {
    if (availabilityProbe())
        return availabilityProbe()();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayController::setAvailabilityProbe(std::function<bool()> probe) { availabilityProbe() = std::move(probe); }

void TrayController::setIcon(const QIcon& icon) {
    m_icon = icon;
    emit changed();
}

void TrayController::setTip(const QString& tip, qsizetype maxLength) {
    m_tip = tip.left(maxLength);
    emit changed();
}

void TrayController::setMenu(QMenu* menu) {
    m_menu = menu;
    emit changed();
}

void TrayController::show() {
    m_shown = true;
    // Takes the current answer as the baseline, so the first timer tick reports no change that
    // already held when the icon was shown.
    m_available = available();
    m_watch.start();
    emit changed();
}

void TrayController::hide() {
    m_shown = false;
    m_watch.stop();
    emit changed();
}

void TrayController::reAdd() {
    if (m_shown)
        emit reAddRequested();
}

TrayIconAdapter::TrayIconAdapter(TrayController& controller, QObject* parent)
    : QObject(parent), m_controller(controller), m_icon(new QSystemTrayIcon(this)) {
    connect(&m_controller, &TrayController::changed, this, &TrayIconAdapter::update);
    connect(&m_controller, &TrayController::availabilityChanged, this, &TrayIconAdapter::update);
    connect(&m_controller, &TrayController::reAddRequested, m_icon, [this] {
        if (TrayController::available())
            m_icon->show();
    });
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_controller.click();
        else if (reason == QSystemTrayIcon::DoubleClick)
            m_controller.doubleClick();
    });
    update();
}

void TrayIconAdapter::update() {
    m_icon->setIcon(m_controller.icon());
    m_icon->setToolTip(m_controller.tip());
    // Set only when it differs, so a repeated changed() does not reattach the same menu.
    if (m_icon->contextMenu() != m_controller.menu())
        m_icon->setContextMenu(m_controller.menu());
    m_icon->setVisible(m_controller.isShown() && TrayController::available());
}

}  // namespace quorvel
