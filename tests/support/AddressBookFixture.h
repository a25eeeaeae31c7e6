#pragma once
// What the Address Book tests share: a store of their own filled through the address book,
// the dialog opened and shown on it, and the list read back as a user sees it. Message
// boxes and sounds are recorded instead of shown or played.
#include <memory>

#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "core/addressbook/AddressBookStore.h"
#include "core/platform/ProfileStore.h"
#include "gui/addressbook/AddressBookDialog.h"
#include "gui/addressbook/AddressBookItemDelegate.h"
#include "gui/addressbook/AddressBookList.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/Sound.h"
#include "support/SeamGuard.h"

namespace quorvel::test {

class AddressBookFixture {
public:
    AddressBookFixture() {
        store = quorvel::ProfileStore::open(storePath().toStdString());
        profile = std::make_unique<quorvel::Profile>(*store);
        book = std::make_unique<quorvel::AddressBookStore>(
            *profile, QDir(dir.path()).filePath(QStringLiteral("data")).toStdString());
    }
    ~AddressBookFixture() { dialog.reset(); }

    QString storePath() const { return QDir(dir.path()).filePath(QStringLiteral("registry.db")); }

    // Opens the dialog on the store (or on another profile of it) and shows it.
    quorvel::AddressBookDialog& open(quorvel::Profile* on = nullptr) {
        dialog = std::make_unique<quorvel::AddressBookDialog>(on ? *on : *profile);
        dialog->show();
        (void)QTest::qWaitForWindowExposed(dialog.get());
        return *dialog;
    }
    quorvel::AddressBookList* list() const { return dialog->list(); }

    // The rows as shown: "<Group>", "name/host", "!" before an inactive one.
    QStringList rows() const {
        QStringList lines;
        for (const QTreeWidgetItem* item : list()->rows()) {
            const QString mark = quorvel::AddressBookList::isActive(item) ? QString() : QStringLiteral("!");
            const QString name = quorvel::AddressBookList::nameOf(item);
            lines.append(mark + (quorvel::AddressBookList::kindOf(item) == quorvel::ItemKind::Group
                                     ? QLatin1Char('<') + name + QLatin1Char('>')
                                     : name + QLatin1Char('/') + quorvel::AddressBookList::hostOf(item)));
        }
        return lines;
    }
    // The stored users of a level and the stored groups, written the same way.
    QStringList storedUsers(const std::string& group) const {
        QStringList lines;
        for (const quorvel::UserEntry& user : book->ListUsers(group))
            lines.append(QString::fromStdString((user.active ? "" : "!") + user.name + "/" + user.host));
        return lines;
    }
    QStringList storedGroups() const {
        QStringList lines;
        for (const quorvel::GroupEntry& group : book->ListGroups())
            lines.append(QString::fromStdString((group.active ? "<" : "!<") + group.name + ">"));
        return lines;
    }

    QTreeWidgetItem* row(const QString& name) const {
        for (QTreeWidgetItem* item : list()->rows())
            if (quorvel::AddressBookList::nameOf(item) == name)
                return item;
        qWarning("no row %s", qPrintable(name));
        return nullptr;
    }
    // Selects exactly these rows, the first one current.
    void select(const QStringList& names) const {
        list()->clearSelection();
        for (const QString& name : names)
            row(name)->setSelected(true);
        list()->setCurrentItem(row(names.first()), 0, QItemSelectionModel::NoUpdate);
        list()->setFocus();
    }
    QPoint markOf(const QString& name) const {
        return quorvel::AddressBookItemDelegate::markRect(list()->visualItemRect(row(name))).center();
    }
    QPoint nameOf(const QString& name) const {
        const QRect rect = list()->visualItemRect(row(name));
        return {list()->header()->sectionViewportPosition(0) + list()->header()->sectionSize(0) - 10,
                rect.center().y()};
    }
    // The in-place editor open on the current row, if any.
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(list()->indexWidget(list()->currentIndex())); }
    // Starts renaming a row with F2, types the text and ends with Enter.
    void rename(const QString& name, const QString& text) const {
        select({name});
        QTest::keyClick(list(), Qt::Key_F2);
        QLineEdit* edit = editor();
        QVERIFY(edit);
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QTest::keyClick(list(), static_cast<Qt::Key>(key), modifiers);
    }

    SeamGuard seams;  // first made, last gone
    QStringList& sounds = seams.sounds;
    QTemporaryDir dir;
    std::unique_ptr<quorvel::ProfileStore> store;
    std::unique_ptr<quorvel::Profile> profile;
    std::unique_ptr<quorvel::AddressBookStore> book;
    std::unique_ptr<quorvel::AddressBookDialog> dialog;
};

// The message boxes shown so far, "caption: text" each; dialogs are left out.
inline QStringList boxes() {
    QStringList lines;
    for (const quorvel::AppMessageBox::Shown& shown : TestBoxes::shown())
        if (shown.dialog.isEmpty())
            lines.append(shown.caption + QStringLiteral(": ") + shown.text);
    return lines;
}

}  // namespace quorvel::test
