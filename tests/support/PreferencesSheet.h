#pragma once
// The Preferences sheet as the user works it: its controls found by object name, a field
// typed over, OK and Cancel; and the sheet opened through the frame's "&Preferences..."
// command, as the user opens it.
#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include "gui/app/CMainFrame.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/preferences/CMyPropertySheet.h"
#include "gui/widgets/CommandIds.h"
#include "support/SeamGuard.h"

namespace quorvel::test {

struct OpenSheet {
    CMyPropertySheet& sheet;

    template <typename T>
    T* control(const char* name) const {
        T* found = sheet.findChild<T*>(QLatin1String(name));
        if (!found)
            qWarning("no control %s", name);
        return found;
    }
    QLineEdit* edit(const char* name) const { return control<QLineEdit>(name); }
    QCheckBox* box(const char* name) const { return control<QCheckBox>(name); }
    QAbstractButton* button(const char* name) const { return control<QAbstractButton>(name); }
    bool enabled(const char* name) const { return control<QWidget>(name)->isEnabled(); }

    void show(int page) const {
        sheet.setActivePage(page);
        QApplication::processEvents();
    }
    // Types text over what the field holds.
    void type(const char* field, const QString& text) const {
        QLineEdit* line = edit(field);
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, text);
    }
    void ok() const { button("okButton")->click(); }
    void cancel() const { button("cancelButton")->click(); }
};

// Opens the sheet through the frame's command and runs steps on it, shown, with page in
// front when one is named. False when no sheet was opened.
inline bool openPreferencesSheet(CMainFrame& frame, const std::function<void(const OpenSheet&)>& steps,
                                 std::optional<int> page = std::nullopt) {
    bool opened = false;
    TestBoxes::setDialogInspector([&](QDialog& dialog) {
        auto* sheet = qobject_cast<CMyPropertySheet*>(&dialog);
        if (!sheet)
            return;
        opened = true;
        sheet->show();
        if (page)
            sheet->setActivePage(*page);
        if (!QTest::qWaitForWindowExposed(sheet))
            qWarning("sheet not exposed");
        steps(OpenSheet{*sheet});
    });
    frame.commandAction(command::Preferences)->trigger();
    TestBoxes::setDialogInspector({});
    return opened;
}

}  // namespace quorvel::test
