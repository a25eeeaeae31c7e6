/*
 * Shows a frameless dialog with the text, placed 100 pixels above the middle of the owner's screen
 * or else the primary screen, and returns after ms milliseconds.
 */
#include "gui/app/Notice.h"

#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "gui/desktop/AppMessageBox.h"

namespace quorvel {

void showNotice(QWidget& owner, const QString& text, int ms) {
    // The dialog lives on the stack, so it and its child label and layout go when the function
    // returns.
    QDialog notice(&owner, Qt::Dialog | Qt::FramelessWindowHint);
    notice.setObjectName(QStringLiteral("notice"));
    notice.setWindowIcon(owner.windowIcon());
    auto* label = new QLabel(AppMessageBox::displayText(text), &notice);
    label->setObjectName(QStringLiteral("noticeText"));
    label->setMargin(16);
    auto* layout = new QVBoxLayout(&notice);
    layout->addWidget(label);
    notice.adjustSize();
    QRect place = notice.frameGeometry();
    const QScreen* screen = owner.screen() ? owner.screen() : QGuiApplication::primaryScreen();
    if (screen)
        place.moveCenter(screen->availableGeometry().center() - QPoint(0, 100));
    notice.move(place.topLeft());
    notice.show();
    notice.repaint();
    // Keep painting while the notice stands; the time gives the workers room to end.
    QEventLoop wait;
    QTimer::singleShot(ms, &wait, &QEventLoop::quit);
    // User input stays queued, not dropped, until the single shot ends this loop.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace quorvel
