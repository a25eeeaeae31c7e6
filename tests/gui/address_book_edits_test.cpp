// Editing in the Address Book dialog: new groups and their names, in-place renames and
// their refusals, removal with its questions and the row selected after it, users added
// and changed through "Add or modify user", and writes the store does not take.
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include "gui/addressbook/UserEditDialog.h"
#include "gui/desktop/Resources.h"
#include "gui/widgets/CQCoolButton.h"
#include "support/AddressBookFixture.h"
#include "support/SeamGuard.h"

using namespace quorvel;
using quorvel::test::TestBoxes;
using namespace Qt::StringLiterals;
using quorvel::test::AddressBookFixture;
using quorvel::test::boxes;

namespace {

// The text of the box shown when a rename hits a name already in use, in the "title: text" form
// used by boxes().
const QString kNameTaken =
    u"Error Renaming Item: A item with the name you specified already exitst. Specify a different name"_s;
// The box text for a name that contains one of the refused characters, such as the semicolon used
// below.
const QString kForbidden =
    u"Error Renaming Item: Item cannot contain any of the following characters\r\n\t\t\"\\/:*?\"<>|;\""_s;

// Used on both the Address Book dialog and "Add or modify user", since each has a combo named
// groupCombo.
QComboBox* comboOf(QWidget* dialog) { return dialog->findChild<QComboBox*>(u"groupCombo"_s); }

QStringList comboItems(QWidget* dialog) {
    QStringList items;
    for (int i = 0; i < comboOf(dialog)->count(); ++i)
        items.append(comboOf(dialog)->itemText(i));
    return items;
}

// Fills "Add or modify user" and presses one of its buttons.
void fillAndPress(QDialog& dialog, const QString& name, const QString& host, const QString& group, const char* button) {
    dialog.findChild<QLineEdit*>(u"userNameEdit"_s)->setText(name);
    dialog.findChild<QLineEdit*>(u"userHostEdit"_s)->setText(host);
    QComboBox* combo = comboOf(&dialog);
    combo->setCurrentIndex(combo->findText(group));
    QCOMPARE(combo->currentText(), group);
    // The button is found by its object name, such as addButton or modifyButton.
    dialog.findChild<QPushButton*>(QLatin1String(button))->click();
}

}  // namespace

class AddressBookEditsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { initResources(); }

    void newGroupTakesTheFirstFreeNameAndIsNamedAtOnce();
    void noNewGroupWhenAllThousandAndTwentyFourNamesAreInUse();
    void renameRefusesATakenGroupNameAndReopensTheEditor();
    void renameAllowsAUserTheNameOfAGroupAndRefusesForbiddenCharacters();
    void removingSeveralUsersAsksOnceAndGroupsAlways();
    void removingOneItemSelectsTheRowThatTookItsPlace();
    void addingToAnotherGroupLeavesTheListAndAnExistingNameIsReplaced();
    void modifyingMovesAUserBetweenGroupsKeepingItsMark();
    void namesDifferingBeyondAsciiLettersAreTwoUsers();
    void aWriteTheStoreRefusesIsToldAndTheInputKept();
};

// New groups are named "My Group" plus the smallest number that makes the name free, compared
// without regard to case and against user names too: "my group" is taken by a user and "MY GROUP1"
// by a group, which leaves "My Group2".
void AddressBookEditsTest::newGroupTakesTheFirstFreeNameAndIsNamedAtOnce() {
    AddressBookFixture f;
    QVERIFY(f.book->WriteUser("", "my group", "pc1", true));  // a user's name counts too
    QVERIFY(f.book->CreateGroup("MY GROUP1"));
    AddressBookDialog& dialog = f.open();

    dialog.findChild<CQCoolButton*>(u"addGroupButton"_s)->click();
    // The new group goes to the top of the list instead of its sorted place, but the store appends
    // it after the existing group.
    QCOMPARE(f.rows(), (QStringList{u"<My Group2>"_s, u"<MY GROUP1>"_s, u"my group/pc1"_s}));
    QCOMPARE(f.storedGroups(), (QStringList{u"<MY GROUP1>"_s, u"<My Group2>"_s}));
    QCOMPARE(dialog.windowTitle(), u"Address Book [2 Groups, 1 Users]"_s);
    QCOMPARE(comboItems(&dialog), (QStringList{u"Outside Any Group"_s, u"MY GROUP1"_s, u"My Group2"_s}));

    // The new group's name is open for editing at once.
    QLineEdit* editor = f.editor();
    QVERIFY(editor);
    QCOMPARE(editor->text(), u"My Group2"_s);
    editor->setText(u"Pals"_s);
    // Return commits the edit; the rename is applied after the key event, so the check is retried
    // until it shows up.
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(f.rows().value(0), u"<Pals>"_s);
    QCOMPARE(f.storedGroups(), (QStringList{u"<MY GROUP1>"_s, u"<Pals>"_s}));
    QCOMPARE(comboItems(&dialog), (QStringList{u"Outside Any Group"_s, u"MY GROUP1"_s, u"Pals"_s}));

    // Ctrl+Insert does the same.
    f.press(Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(f.rows().first(), u"<My Group2>"_s);
    QVERIFY(boxes().isEmpty());
}

void AddressBookEditsTest::noNewGroupWhenAllThousandAndTwentyFourNamesAreInUse() {
    AddressBookFixture f;
    // "My Group" plus "My Group1" through "My Group1023" makes 1024 names, created in one
    // transaction; the && stops creating after the first failure.
    QVERIFY(f.store->transaction([&] {
        bool created = f.book->CreateGroup("My Group");
        for (int i = 1; i < 1024; ++i)
            created = created && f.book->CreateGroup("My Group" + std::to_string(i));
        return created;
    }));
    AddressBookDialog& dialog = f.open();
    QCOMPARE(dialog.windowTitle(), u"Address Book [1024 Groups, 0 Users]"_s);

    // Both the button and the key are tried, and neither creates a group, opens an editor or shows
    // a box.
    dialog.findChild<CQCoolButton*>(u"addGroupButton"_s)->click();
    f.press(Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(f.list()->topLevelItemCount(), 1024);
    QCOMPARE(f.book->groupCount(), std::size_t{1024});
    QCOMPARE(dialog.windowTitle(), u"Address Book [1024 Groups, 0 Users]"_s);
    QVERIFY(!f.editor());
    QVERIFY(boxes().isEmpty());
}

void AddressBookEditsTest::renameRefusesATakenGroupNameAndReopensTheEditor() {
    AddressBookFixture f;
    QVERIFY(f.book->WriteUser("Friends", "Ann", "pc1", true));
    QVERIFY(f.book->CreateGroup("Work"));
    AddressBookDialog& dialog = f.open();

    // "work" differs from Work only in case, which counts as the same name.
    f.rename(u"Friends"_s, u"work"_s);
    QTRY_COMPARE(boxes(), QStringList{kNameTaken});
    QCOMPARE(TestBoxes::shown().first().icon, AppMessageBox::Icon::Critical);
    // The editor is open again on the same group, with what the user typed.
    QLineEdit* editor = f.editor();
    QVERIFY(editor);
    // The editor reopens on the row that was being renamed.
    QCOMPARE(f.list()->currentItem(), f.row(u"Friends"_s));
    QCOMPARE(editor->text(), u"work"_s);
    QCOMPARE(f.storedGroups(), (QStringList{u"<Friends>"_s, u"<Work>"_s}));

    // The root level's name is taken too; a fresh name goes through, users and combo along.
    editor->setText(u"Outside any group"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(boxes().size(), 2);
    QCOMPARE(boxes().last(), kNameTaken);
    QTRY_VERIFY(f.editor());
    // With a free name the rename is stored, the group's user moves with it, and the combo
    // follows.
    f.editor()->setText(u"Pals"_s);
    QTest::keyClick(f.editor(), Qt::Key_Return);
    QTRY_COMPARE(f.storedGroups(), (QStringList{u"<Pals>"_s, u"<Work>"_s}));
    QCOMPARE(f.storedUsers("Pals"), QStringList{u"Ann/pc1"_s});
    QCOMPARE(f.rows(), (QStringList{u"<Pals>"_s, u"<Work>"_s}));
    QCOMPARE(comboItems(&dialog), (QStringList{u"Outside Any Group"_s, u"Pals"_s, u"Work"_s}));

    // Esc ends editing without a change; an empty name keeps the old one.
    f.select({u"Work"_s});
    // F2 starts editing the current row.
    QTest::keyClick(f.list(), Qt::Key_F2);
    QVERIFY(f.editor());
    f.editor()->setText(u"Gone"_s);
    QTest::keyClick(f.editor(), Qt::Key_Escape);
    // An empty name is not applied; qWait(0) lets the pending end of the edit run before checking.
    f.rename(u"Work"_s, QString());
    QTest::qWait(0);
    QCOMPARE(f.storedGroups(), (QStringList{u"<Pals>"_s, u"<Work>"_s}));
    // Neither the Esc nor the empty name showed a box.
    QCOMPARE(boxes().size(), 2);
    QVERIFY(dialog.isVisible());
}

void AddressBookEditsTest::renameAllowsAUserTheNameOfAGroupAndRefusesForbiddenCharacters() {
    AddressBookFixture f;
    QVERIFY(f.book->WriteUser("", "Ann", "pc1", false));
    QVERIFY(f.book->WriteUser("", "Bob", "pc2", true));
    QVERIFY(f.book->CreateGroup("Friends"));
    f.open();

    // A user may take a group's name, since users and groups are checked apart; the renamed row
    // keeps its place in the list.
    f.rename(u"Ann"_s, u"Friends"_s);
    QTRY_COMPARE(f.storedUsers(""), (QStringList{u"Bob/pc2"_s, u"!Friends/pc1"_s}));
    QCOMPARE(f.rows(), (QStringList{u"<Friends>"_s, u"!Friends/pc1"_s, u"Bob/pc2"_s}));
    QVERIFY(boxes().isEmpty());

    // The clash is with the user now named Friends, again ignoring case.
    f.rename(u"Bob"_s, u"friends"_s);
    QTRY_COMPARE(boxes(), QStringList{kNameTaken});
    QTRY_VERIFY(f.editor());
    // Closes the reopened editor so the next rename can start.
    QTest::keyClick(f.editor(), Qt::Key_Escape);

    // The semicolon is refused, and the stored users are left unchanged.
    f.rename(u"Bob"_s, u"B;ob"_s);
    QTRY_COMPARE(boxes().size(), 2);
    QCOMPARE(boxes().last(), kForbidden);
    QCOMPARE(f.storedUsers(""), (QStringList{u"Bob/pc2"_s, u"!Friends/pc1"_s}));
}

// More than one selected item brings a single count question first, and after that each selected
// group still gets its own question.
void AddressBookEditsTest::removingSeveralUsersAsksOnceAndGroupsAlways() {
    AddressBookFixture f;
    for (const char* name : {"Ann", "Bob", "Carl", "Dan"})
        QVERIFY(f.book->WriteUser("", name, "pc", true));
    QVERIFY(f.book->WriteUser("Friends", "Eve", "pc5", true));
    QVERIFY(f.book->CreateGroup("Work"));
    AddressBookDialog& dialog = f.open();

    // Three users: one question, then all three go.
    f.select({u"Ann"_s, u"Bob"_s, u"Dan"_s});
    TestBoxes::setNextAnswer(AppMessageBox::Answer::Yes);
    f.press(Qt::Key_Delete);
    // One question gives the count of all three selected items.
    QCOMPARE(boxes(), QStringList{u"Confirm Multiple Item Delete: Are you sure you want to delete these 3 items?"_s});
    QCOMPARE(TestBoxes::shown().first().buttons, AppMessageBox::Buttons::YesNo);
    QCOMPARE(f.storedUsers(""), QStringList{u"Carl/pc"_s});
    QCOMPARE(f.rows(), (QStringList{u"<Friends>"_s, u"<Work>"_s, u"Carl/pc"_s}));
    QCOMPARE(dialog.windowTitle(), u"Address Book [2 Groups, 1 Users]"_s);

    // A group among them is still asked about: No keeps it, Yes removes it.
    TestBoxes::clear();
    f.select({u"Friends"_s, u"Work"_s, u"Carl"_s});
    // The answers are used in order: Yes to the count question, No for Friends, Yes for Work.
    for (const auto answer : {AppMessageBox::Answer::Yes, AppMessageBox::Answer::No, AppMessageBox::Answer::Yes})
        TestBoxes::setNextAnswer(answer);
    dialog.findChild<CQCoolButton*>(u"removeButton"_s)->click();
    QCOMPARE(
        boxes(),
        (QStringList{
            u"Confirm Multiple Item Delete: Are you sure you want to delete these 3 items?"_s,
            u"Confirm User Group Delete: Are you sure you want to remove the user group \"Friends\" and all its content?"_s,
            u"Confirm User Group Delete: Are you sure you want to remove the user group \"Work\" and all its content?"_s}));
    // Friends was kept along with Eve inside it, while Work and Carl were removed.
    QCOMPARE(f.storedGroups(), QStringList{u"<Friends>"_s});
    QCOMPARE(f.storedUsers("Friends"), QStringList{u"Eve/pc5"_s});
    QCOMPARE(f.storedUsers(""), QStringList{});
    QCOMPARE(f.rows(), QStringList{u"<Friends>"_s});
    QCOMPARE(comboItems(&dialog), (QStringList{u"Outside Any Group"_s, u"Friends"_s}));
    QCOMPARE(dialog.windowTitle(), u"Address Book [1 Groups, 0 Users]"_s);

    // No to the first question ends the command.
    QVERIFY(f.book->WriteUser("", "Fay", "pc6", true));
    // Refreshes the list so the user written behind the dialog's back shows up.
    f.press(Qt::Key_F5);
    TestBoxes::clear();
    f.select({u"Friends"_s, u"Fay"_s});
    TestBoxes::setNextAnswer(AppMessageBox::Answer::No);
    f.press(Qt::Key_Delete);
    // A No to the count question stops the command before any group is asked about.
    QCOMPARE(boxes().size(), 1);
    QCOMPARE(f.rows(), (QStringList{u"<Friends>"_s, u"Fay/pc6"_s}));
}

void AddressBookEditsTest::removingOneItemSelectsTheRowThatTookItsPlace() {
    AddressBookFixture f;
    for (const char* name : {"Ann", "Bob", "Carl"})
        QVERIFY(f.book->WriteUser("", name, "pc", true));
    QVERIFY(f.book->CreateGroup("Friends"));
    QVERIFY(f.book->CreateGroup("Work"));
    f.open();

    // A single user is asked about, Yes by default.
    f.select({u"Bob"_s});
    // Carl moves into Bob's place and becomes both the selection and the current row.
    f.press(Qt::Key_Delete);
    QCOMPARE(boxes(), QStringList{u"Confirm User Delete: Are you sure you want to delete \"Bob\"?"_s});
    QCOMPARE(f.list()->selectedRows(), QList<QTreeWidgetItem*>{f.row(u"Carl"_s)});
    QCOMPARE(f.list()->currentItem(), f.row(u"Carl"_s));

    // The last row: the new last one for a user.
    f.press(Qt::Key_Delete);
    QCOMPARE(f.list()->selectedRows(), QList<QTreeWidgetItem*>{f.row(u"Ann"_s)});

    // A group is kept unless the user says Yes.
    f.select({u"Friends"_s});
    // With no queued answer the group question gets its default, which for a group keeps it.
    f.press(Qt::Key_Delete);
    QCOMPARE(f.storedGroups(), (QStringList{u"<Friends>"_s, u"<Work>"_s}));
    TestBoxes::setNextAnswer(AppMessageBox::Answer::Yes);
    f.press(Qt::Key_Delete);
    QCOMPARE(f.rows(), (QStringList{u"<Work>"_s, u"Ann/pc"_s}));
    // Work took Friends' place at the top and is selected.
    QCOMPARE(f.list()->selectedRows(), QList<QTreeWidgetItem*>{f.row(u"Work"_s)});
    // With nothing selected Delete does nothing.
    f.list()->clearSelection();
    TestBoxes::clear();
    // No box is shown and nothing is removed.
    f.press(Qt::Key_Delete);
    QVERIFY(boxes().isEmpty());
}

// Adding through "Add or modify user" keeps that dialog open for more entries and refreshes the
// list behind it.
void AddressBookEditsTest::addingToAnotherGroupLeavesTheListAndAnExistingNameIsReplaced() {
    AddressBookFixture f;
    QVERIFY(f.book->WriteUser("", "Bob", "pc2", false));
    QVERIFY(f.book->CreateGroup("Friends"));
    AddressBookDialog& dialog = f.open();

    // The inspector runs each time the edit dialog opens, and only the first opening does the
    // checks.
    int opened = 0;
    TestBoxes::setDialogInspector([&](QDialog& edit) {
        if (++opened > 1)
            return;
        QCOMPARE(edit.windowTitle(), u"Add or modify user"_s);
        QCOMPARE(comboItems(&edit), (QStringList{u"Outside Any Group"_s, u"Friends"_s}));
        QCOMPARE(comboOf(&edit)->currentText(), u"Outside Any Group"_s);
        // Modify is off when the dialog is opened for a new user.
        QVERIFY(!edit.findChild<QPushButton*>(u"modifyButton"_s)->isEnabled());

        // Dan is stored in Friends, so the root list does not gain a row.
        fillAndPress(edit, u"Dan"_s, u"pc4"_s, u"Friends"_s, "addButton");
        QCOMPARE(f.storedUsers("Friends"), QStringList{u"Dan/pc4"_s});
        QCOMPARE(f.rows(), (QStringList{u"<Friends>"_s, u"!Bob/pc2"_s}));

        // The dialog stays for the next user: an existing name gets the new host, active.
        fillAndPress(edit, u"bob"_s, u"pc9"_s, u"Outside Any Group"_s, "addButton");
        // The typed name matches Bob without regard to case and replaces him, with the new host
        // and the active state, under the name as typed.
        QCOMPARE(f.storedUsers(""), QStringList{u"bob/pc9"_s});
        QCOMPARE(f.rows(), (QStringList{u"<Friends>"_s, u"bob/pc9"_s}));

        fillAndPress(edit, u"Eve"_s, u"pc5"_s, u"Outside Any Group"_s, "addButton");
        QCOMPARE(f.rows(), (QStringList{u"<Friends>"_s, u"bob/pc9"_s, u"Eve/pc5"_s}));
        QCOMPARE(dialog.windowTitle(), u"Address Book [1 Groups, 2 Users]"_s);
        // Add does not close the dialog, so its result is still 0.
        QCOMPARE(edit.result(), 0);
    });
    f.press(Qt::Key_Insert);
    // Insert opened the dialog once.
    QCOMPARE(opened, 1);
    // The button and Enter on empty space open it as well.
    dialog.findChild<CQCoolButton*>(u"addUserButton"_s)->click();
    QCOMPARE(opened, 2);
}

// Modify writes a new name, host and group for the user while keeping its active mark; a name that
// matches another user at that level merges the two.
void AddressBookEditsTest::modifyingMovesAUserBetweenGroupsKeepingItsMark() {
    AddressBookFixture f;
    QVERIFY(f.book->WriteUser("", "Ann", "pc1", false));
    QVERIFY(f.book->WriteUser("", "Bob", "pc2", true));
    QVERIFY(f.book->WriteUser("Friends", "Carl", "pc3", true));
    AddressBookDialog& dialog = f.open();

    // The dialog opens filled with the double-clicked user's name and host.
    TestBoxes::setDialogInspector([&](QDialog& edit) {
        QCOMPARE(edit.findChild<QLineEdit*>(u"userNameEdit"_s)->text(), u"Ann"_s);
        QCOMPARE(edit.findChild<QLineEdit*>(u"userHostEdit"_s)->text(), u"pc1"_s);
        QVERIFY(edit.findChild<QPushButton*>(u"modifyButton"_s)->isEnabled());
        fillAndPress(edit, u"Anne"_s, u"pc7"_s, u"Friends"_s, "modifyButton");
        // Modify closes the dialog with Accepted.
        QCOMPARE(edit.result(), int(QDialog::Accepted));
    });
    // A double-click on a user opens the edit dialog, whereas on a group it enters the group.
    QTest::mouseDClick(f.list()->viewport(), Qt::LeftButton, {}, f.nameOf(u"Ann"_s));
    QCOMPARE(f.storedUsers(""), QStringList{u"Bob/pc2"_s});
    // Ann was inactive, and she arrives in Friends as Anne with her inactive mark kept.
    QCOMPARE(f.storedUsers("Friends"), (QStringList{u"Carl/pc3"_s, u"!Anne/pc7"_s}));
    QCOMPARE(f.rows(), (QStringList{u"<Friends>"_s, u"Bob/pc2"_s}));
    QCOMPARE(dialog.windowTitle(), u"Address Book [1 Groups, 1 Users]"_s);

    // Within the level: a new name and host in place; the name of another user merges them.
    f.select({u"Friends"_s});
    f.press(Qt::Key_Return);
    TestBoxes::setDialogInspector([&](QDialog& edit) {
        // Opened inside a group, the combo starts on that group.
        QCOMPARE(comboOf(&edit)->currentText(), u"Friends"_s);
        fillAndPress(edit, u"Carlos"_s, u"pc8"_s, u"Friends"_s, "modifyButton");
    });
    f.select({u"Carl"_s});
    // Return on a selected user opens the edit dialog.
    f.press(Qt::Key_Return);
    // Carl is renamed in place.
    QCOMPARE(f.rows(), (QStringList{u"!Anne/pc7"_s, u"Carlos/pc8"_s}));
    TestBoxes::setDialogInspector(
        [&](QDialog& edit) { fillAndPress(edit, u"anne"_s, u"pc9"_s, u"Friends"_s, "modifyButton"); });
    f.select({u"Carlos"_s});
    f.press(Qt::Key_Return);
    // "anne" matches Anne without regard to case: one user is left, with the typed name, the new
    // host, and the active state Carlos had.
    QCOMPARE(f.storedUsers("Friends"), QStringList{u"anne/pc9"_s});
    QCOMPARE(f.rows(), QStringList{u"anne/pc9"_s});
    // Only one user is left and there are no groups at this level.
    QCOMPARE(dialog.windowTitle(), u"Address Book [1 Users]"_s);
}

void AddressBookEditsTest::namesDifferingBeyondAsciiLettersAreTwoUsers() {
    // The store tells only ASCII letters apart without regard to case; the list does the same.
    AddressBookFixture f;
    // Written as UTF-8 bytes through the std::string interface.
    QVERIFY(f.book->WriteUser("", "\xc3\x89mile", "pc1", true));
    f.open();
    TestBoxes::setDialogInspector(
        [&](QDialog& edit) { fillAndPress(edit, u"\u00e9MILE"_s, u"pc2"_s, u"Outside Any Group"_s, "addButton"); });
    f.press(Qt::Key_Insert);
    // The added name is kept as its own row instead of replacing the existing user.
    QCOMPARE(f.rows(), (QStringList{u"\u00c9mile/pc1"_s, u"\u00e9MILE/pc2"_s}));
    // The store holds the same two users, in the same order as the list.
    QCOMPARE(f.storedUsers(""), f.rows());
}

// Every write through a read-only store fails; each failure is reported in a Critical box and
// leaves both the list and the input as they were.
void AddressBookEditsTest::aWriteTheStoreRefusesIsToldAndTheInputKept() {
    AddressBookFixture f;
    QVERIFY(f.book->WriteUser("", "Ann", "pc1", true));
    QVERIFY(f.book->WriteUser("Friends", "Bob", "pc2", true));
    const QStringList rows{u"<Friends>"_s, u"Ann/pc1"_s};
    // A second, read-only handle on the same file, so the dialog reads the real data but cannot
    // write it.
    std::unique_ptr<ProfileStore> readOnly = ProfileStore::openReadOnly(f.storePath().toStdString());
    QVERIFY(readOnly);
    Profile profile(*readOnly);
    AddressBookDialog& dialog = f.open(&profile);
    // The failure box names the store's path.
    const QString failure = u"Address Book: The address book could not be changed: the settings store\r\n"_s +
                            f.storePath() + u"\r\ndid not take the change."_s;

    // A new user: the box, and "Add or modify user" still holds what was typed.
    TestBoxes::setDialogInspector([&](QDialog& edit) {
        fillAndPress(edit, u"Dan"_s, u"pc4"_s, u"Outside Any Group"_s, "addButton");
        // The failure box is shown while "Add or modify user" is still open.
        QCOMPARE(boxes().size(), 1);
        QVERIFY(boxes().first().startsWith(failure));
        QCOMPARE(TestBoxes::shown().last().icon, AppMessageBox::Icon::Critical);
        QCOMPARE(edit.findChild<QLineEdit*>(u"userNameEdit"_s)->text(), u"Dan"_s);
        QCOMPARE(edit.findChild<QLineEdit*>(u"userHostEdit"_s)->text(), u"pc4"_s);
        // Result 0 means the dialog is still open, with the typed input still in it.
        QCOMPARE(edit.result(), 0);
    });
    f.press(Qt::Key_Insert);
    // The list still matches the store.
    QCOMPARE(f.rows(), rows);

    // A rename: the editor opens again with the new name.
    f.rename(u"Ann"_s, u"Anne"_s);
    QTRY_COMPARE(boxes().size(), 2);
    QTRY_VERIFY(f.editor());
    // The editor reopens with the rejected name in it.
    QCOMPARE(f.editor()->text(), u"Anne"_s);
    QTest::keyClick(f.editor(), Qt::Key_Escape);

    // A mark, a new group, a removal and a move: each told, the list as the store is.
    f.select({u"Ann"_s});
    f.press(Qt::Key_Space);
    f.press(Qt::Key_Insert, Qt::ControlModifier);
    f.press(Qt::Key_Delete);
    TestBoxes::setDialogInspector(
        [&](QDialog& edit) { fillAndPress(edit, u"Ann"_s, u"pc1"_s, u"Friends"_s, "modifyButton"); });
    // Seven boxes in all: the add and the rename from before, then one each for the mark, the new
    // group and the move, and a confirm question plus a failure for the delete.
    f.press(Qt::Key_Return);
    QCOMPARE(boxes().size(), 7);
    // The first two were checked above; confirm questions are skipped, and every other box has to
    // be a failure report.
    for (const QString& box : boxes().mid(2))
        if (!box.startsWith(u"Confirm"_s))
            QVERIFY2(box.startsWith(failure), qPrintable(box));
    QCOMPARE(f.rows(), rows);
    // The title still counts what the store holds.
    QCOMPARE(dialog.windowTitle(), u"Address Book [1 Groups, 1 Users]"_s);

    // Nothing stored was lost.
    QCOMPARE(f.storedUsers(""), QStringList{u"Ann/pc1"_s});
    QCOMPARE(f.storedUsers("Friends"), QStringList{u"Bob/pc2"_s});
    QCOMPARE(f.storedGroups(), QStringList{u"<Friends>"_s});
    f.dialog.reset();  // before the read-only store it works on
}

QTEST_MAIN(AddressBookEditsTest)
#include "address_book_edits_test.moc"
