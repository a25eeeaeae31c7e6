/*
 * Builds the modal Preferences dialog, a tab widget holding the pages with OK and Cancel below,
 * and runs the OK and Cancel rounds over those pages. On OK it gathers the pages that were shown
 * and stops at the first one that fails validate(). It then asks each of them to confirm() and
 * writes them all inside one store transaction. Only once the store has taken them are the pages'
 * prepared files put in place and the dialog closed. Cancel asks every page, shown or not, to
 * cancel() before closing.
 */
#include "gui/preferences/CMyPropertySheet.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/platform/ProfileStore.h"
#include "core/platform/ProgramStore.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/ProgramFonts.h"
#include "gui/desktop/TextConversion.h"
#include "gui/preferences/PreferencesPage.h"
#include "gui/preferences/QFilteringSetup.h"
#include "gui/preferences/QGeneralSetup.h"
#include "gui/preferences/QInterfaceSetup.h"
#include "gui/widgets/CQCoolButton.h"

namespace quorvel {

CMyPropertySheet::CMyPropertySheet(Profile& profile, QWidget* parent)
    : QDialog(parent),
      m_profile(profile),
      m_tabs(new QTabWidget(this)),
      m_okButton(CQCoolButton::createOkButton(this)),
      m_cancelButton(new CQCoolButton(this)) {
    setObjectName(QStringLiteral("preferencesSheet"));
    setWindowTitle(QStringLiteral("Preferences"));
    m_tabs->setObjectName(QStringLiteral("preferencesTabs"));
    m_tabs->setFont(ProgramFonts::regular());

    m_okButton->setFont(ProgramFonts::regular());
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setText(QStringLiteral("Cancel"));
    m_cancelButton->setPicture(QIcon(QStringLiteral(":/buttons/cancel.svg")));
    m_cancelButton->setFont(ProgramFonts::regular());
    // Cancel goes through the reject() override, so the pages get their cancel() call too.
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);

    addPage(new QGeneralSetup(profile));
    addPage(new QInterfaceSetup(profile));
    addPage(new QFilteringSetup(profile));
}

void CMyPropertySheet::addPage(PreferencesPage* page) {
    m_tabs->addTab(page, page->title());
    // A refused field on a page behind another tab brings that tab to the front; the connection is
    // bound to m_tabs, so it goes away with the tabs.
    connect(page, &PreferencesPage::activationWanted, m_tabs, [this, page] { m_tabs->setCurrentWidget(page); });
}

int CMyPropertySheet::pageCount() const { return m_tabs->count(); }

PreferencesPage* CMyPropertySheet::page(int index) const {
    // Null when index is out of range or the tab does not hold a PreferencesPage; here only
    // addPage adds tabs.
    return qobject_cast<PreferencesPage*>(m_tabs->widget(index));
}

void CMyPropertySheet::setActivePage(int index) { m_tabs->setCurrentIndex(index); }
int CMyPropertySheet::activePage() const { return m_tabs->currentIndex(); }

void CMyPropertySheet::accept() {
    // Pages never shown are left out of every round, so their stored values stay as they are.
    QList<PreferencesPage*> seen;
    for (int i = 0; i < pageCount(); ++i) {
        if (page(i)->wasShown())
            seen.append(page(i));
    }
    for (PreferencesPage* shown : seen) {
        // The first refusal stops the round: later pages are not validated, nothing is confirmed
        // or written, and the sheet stays open.
        if (!shown->validate())
            return;
    }
    for (PreferencesPage* shown : seen)
        shown->confirm();

    QString error;
    // A page's write returning false makes the lambda return false, which the transaction takes as
    // failure; the failing page's text is then left in error.
    const bool stored = m_profile.store().transaction([&] {
        for (PreferencesPage* shown : seen) {
            if (!shown->write(m_profile, &error))
                return false;
        }
        return true;
    });
    if (!stored) {
        // A lock held by another program stops the transaction before any page writes.
        const StoreFailure failure = ProfileStore::lastFailure();
        // A page may fail without setting error, and then the store's own failure text is used; on
        // Locked it is always used, since no page wrote anything.
        if (error.isEmpty() || failure == StoreFailure::Locked)
            error = toText(storeWriteFailureText(m_profile.store().path(), failure));
        AppMessageBox::show(this,
                            QStringLiteral("The preferences could not be saved.\r\n") + error +
                                QStringLiteral("\r\n\r\nNothing has been changed. Press OK to try again, or Cancel to "
                                               "keep the settings as they were."),
                            {}, AppMessageBox::Icon::Critical);
        // Staying open keeps every field as typed, so OK can be pressed again.
        return;
    }
    for (PreferencesPage* shown : seen) {
        QString fileError;
        // A file that cannot be placed is reported but does not keep the sheet open, because the
        // settings are already stored.
        if (!shown->placeFiles(&fileError))
            AppMessageBox::show(this, fileError, {}, AppMessageBox::Icon::Critical);
    }
    QDialog::accept();
}

void CMyPropertySheet::reject() {
    // Every page, including ones never shown, gets cancel(); the base version does nothing.
    for (int i = 0; i < pageCount(); ++i)
        page(i)->cancel();
    QDialog::reject();
}

}  // namespace quorvel
