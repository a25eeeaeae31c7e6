#pragma once
// The program's notification-area icon. TrayController holds what the icon should be
// (picture, tip, shown or not, its menu) and is what the program and the tests drive;
// TrayIconAdapter mirrors it onto a QSystemTrayIcon and reports the clicks back.
#include <functional>

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QSystemTrayIcon;

namespace quorvel {

class TrayController : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxTipLength = 63;
    // How often a shown icon looks whether a notification area came or went: a panel that
    // starts after the program gets the icon within moments. One look asks the display
    // server for the tray selection's owner, which costs next to nothing.
    static constexpr int kWatchMs = 2000;

    explicit TrayController(QObject* parent = nullptr);

    // Whether the desktop offers a notification area. Qt's icon says "visible" even where
    // there is none, so the program asks this instead: Qt's own probe, or the one set
    // (nullptr: Qt's).
    static bool available();
    static void setAvailabilityProbe(std::function<bool()> probe);

    void setIcon(const QIcon& icon);
    QIcon icon() const { return m_icon; }
    // Tips longer than the notification area takes are cut.
    // The tip, cut to maxLength characters (the mail icons' tips come cut by their own rules).
    void setTip(const QString& tip, qsizetype maxLength = kMaxTipLength);
    QString tip() const { return m_tip; }
    void setMenu(QMenu* menu);
    QMenu* menu() const { return m_menu; }

    void show();
    void hide();
    bool isShown() const { return m_shown; }
    // Adds the icon again where it is meant to be shown, for a notification area that was
    // recreated meanwhile.
    void reAdd();

    // Called by the adapter (and tests) for the user's clicks.
    void click() { emit leftClicked(); }
    void doubleClick() { emit doubleClicked(); }

signals:
    void changed();
    // A notification area came (available) or went, while the icon is meant to be shown.
    void availabilityChanged(bool available);
    void reAddRequested();
    void leftClicked();
    void doubleClicked();

private:
    void watchAvailability();

    QIcon m_icon;
    QString m_tip;
    QPointer<QMenu> m_menu;
    bool m_shown = false;
    bool m_available = false;  // what the last look found
    QTimer m_watch;
};

class TrayIconAdapter : public QObject {
    Q_OBJECT
public:
    TrayIconAdapter(TrayController& controller, QObject* parent = nullptr);

private:
    void update();

    TrayController& m_controller;
    QSystemTrayIcon* m_icon;
};

}  // namespace quorvel
