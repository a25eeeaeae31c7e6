/*
 * Creates one tray controller per icon id, in a fixed order, each carrying the shared mail menu
 * and passing its double click on through this object's own doubleClicked signal. apply, remove
 * and removeAll then show or hide those controllers, finding each by id and falling back to the
 * error icon for an id it does not know.
 */
#include "gui/mail/MailIcons.h"

#include <QIcon>
#include <QString>

#include "gui/desktop/TextConversion.h"

namespace quorvel {
namespace {

QString pictureOf(int id) {
    switch (id) {
    case mailbox::First:
        return QStringLiteral(":/icons/mail.svg");
    case mailbox::Second:
        return QStringLiteral(":/icons/mail-second.svg");
    default:
        return QStringLiteral(":/icons/mail-error.svg");
    }
}

}  // namespace

MailIcons::MailIcons(QMenu* menu, QObject* parent) : QObject(parent) {
    // Slot i holds ids[i], so the last slot, which find falls back to, is always the error icon.
    const int ids[] = {mailbox::First, mailbox::Second, mailbox::ErrorIcon};
    for (std::size_t i = 0; i < m_icons.size(); ++i) {
        auto* tray = new TrayController(this);
        tray->setObjectName(QStringLiteral("mailIcon%1").arg(ids[i]));
        tray->setIcon(QIcon(pictureOf(ids[i])));
        tray->setMenu(menu);
        connect(tray, &TrayController::doubleClicked, this, &MailIcons::doubleClicked);
        new TrayIconAdapter(*tray, tray);
        m_icons[i] = {ids[i], tray};
    }
}

TrayController* MailIcons::find(int id) const {
    for (const Icon& icon : m_icons)
        if (icon.id == id)
            return icon.tray;
    // An id outside the table, say 7, gets the last slot, that is the error icon, rather than a
    // null pointer.
    return m_icons.back().tray;
}

void MailIcons::apply(const MailIconChange& change) {
    TrayController& tray = *find(change.icon);
    if (!change.show) {
        tray.hide();
        return;
    }
    const QString tip = toText(change.tip);
    // The same text is given as the tip along with its length in characters.
    tray.setTip(tip, tip.size());
    tray.show();
}

void MailIcons::remove(int id) { find(id)->hide(); }

void MailIcons::removeAll() {
    for (const Icon& icon : m_icons)
        icon.tray->hide();
}

}  // namespace quorvel
