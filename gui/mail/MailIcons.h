#pragma once
// The mail icons of the notification area: one for each mailbox that holds new mail
// (mailbox::First, mailbox::Second) and one for a check that failed (mailbox::ErrorIcon),
// each with its tip and the mail menu; a double click on any of them asks for the mail.
#include <array>

#include <QObject>

#include "core/mail/MailReportTexts.h"
#include "gui/desktop/TrayController.h"

class QMenu;

namespace quorvel {

class MailIcons : public QObject {
    Q_OBJECT
public:
    MailIcons(QMenu* menu, QObject* parent);

    // The icon of mailbox::First, mailbox::Second or mailbox::ErrorIcon (any other id: the
    // error icon).
    TrayController& icon(int id) const { return *find(id); }

    // Shows or removes the icon a check's result concerns.
    void apply(const MailIconChange& change);
    void remove(int id);
    void removeAll();

signals:
    void doubleClicked();

private:
    TrayController* find(int id) const;

    struct Icon {
        int id;
        TrayController* tray;
    };
    std::array<Icon, 3> m_icons{};
};

}  // namespace quorvel
