#pragma once
// "Preferences": the modal sheet of the program's settings, one tab per page (General,
// Interface, Filtering; further pages are added after them), with flat OK and Cancel
// buttons and no Apply. OK stores what the pages the user has seen hold and closes the
// sheet; a refused field or a store that does not take the values keeps it open with
// everything the user typed. Cancel stores nothing, and undoes what a page stored at once.
//
//   CMyPropertySheet sheet(profile, frame);
//   sheet.addPage(new QEMail(profile, checker));     // a fourth page
//   sheet.setActivePage(CMyPropertySheet::EMail);
//   AppMessageBox::execDialog(sheet);
#include <QDialog>

class QTabWidget;

namespace quorvel {

class CQCoolButton;
class PreferencesPage;
class Profile;

class CMyPropertySheet : public QDialog {
    Q_OBJECT
public:
    enum Page { General = 0, Interface = 1, Filtering = 2, EMail = 3 };

    explicit CMyPropertySheet(Profile& profile, QWidget* parent = nullptr);

    // Appends page after the others; the sheet owns it from now on.
    void addPage(PreferencesPage* page);
    int pageCount() const;
    PreferencesPage* page(int index) const;
    // The page in front when the sheet opens, or at once while it is open.
    void setActivePage(int index);
    int activePage() const;

    // OK: every page the user has seen is checked, then asked to confirm, then written in
    // one transaction. The sheet closes only when all of it was stored.
    void accept() override;
    // Cancel, Esc or the close box: every page undoes what it stored while open.
    void reject() override;

private:
    Profile& m_profile;
    QTabWidget* m_tabs;
    CQCoolButton* m_okButton;
    CQCoolButton* m_cancelButton;
};

}  // namespace quorvel
