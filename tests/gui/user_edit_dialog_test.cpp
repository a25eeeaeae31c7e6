// "Add or modify user" on its own: what it offers, the names and hosts it refuses before
// anything is stored, the question before a user without a host is kept, "&Add" staying
// open for the next user, "&Modify" closing, and the input kept when the store did not
// take it.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "gui/addressbook/UserEditDialog.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/Sound.h"
#include "support/SeamGuard.h"

using namespace quorvel;
using quorvel::test::TestBoxes;
using namespace Qt::StringLiterals;

namespace {

const QStringList kLevels{u"Outside Any Group"_s, u"Friends"_s, u"Work"_s};

// A dialog whose store writes are recorded, "add group/name/host" or "modify ...", and
// succeed as the test says.
struct Edit {
    // Shows the dialog and waits until it is the active window, because the tests read
    // QApplication::focusWidget(), which is only set for the active window. The wait's result is
    // ignored here.
    Edit() {
        dialog.show();
        (void)QTest::qWaitForWindowActive(&dialog);
    }
    // Copying is deleted because recorder() captures this. A copy would carry actions that write
    // into the original's list.
    Edit(const Edit&) = delete;
    Edit& operator=(const Edit&) = delete;

    // Builds an action that records "what group/name/host" into writes. It returns storeTakes as
    // read at call time, not at construction, so a test can set storeTakes = false after the
    // dialog exists and the next write fails.
    UserEditDialog::Action recorder(const QString& what) {
        return [this, what](const QString& group, const QString& name, const QString& host) {
            writes.append(what + u" "_s + group + u"/"_s + name + u"/"_s + host);
            return storeTakes;
        };
    }
    // Each accessor finds a child by object name and returns null when none matches. A renamed
    // widget therefore fails the test by a null dereference, not by a comparison.
    QLineEdit* name() const { return dialog.findChild<QLineEdit*>(u"userNameEdit"_s); }
    QLineEdit* host() const { return dialog.findChild<QLineEdit*>(u"userHostEdit"_s); }
    QComboBox* group() const { return dialog.findChild<QComboBox*>(u"groupCombo"_s); }
    QPushButton* button(const char* objectName) const {
        return dialog.findChild<QPushButton*>(QLatin1String(objectName));
    }

    test::SeamGuard seams;  // first made, last gone
    // Shares the list that the seam guard records played sounds into, so tests can clear and
    // compare it through the fixture.
    QStringList& sounds = seams.sounds;
    QStringList writes;
    bool storeTakes = true;
    // Declared last, so writes and storeTakes exist before the dialog can call its actions, and
    // the dialog is destroyed before them. The current group is passed as "friends" while the list
    // holds "Friends", and the first test expects "Friends" to be selected.
    UserEditDialog dialog{kLevels, u"friends"_s, recorder(u"add"_s), recorder(u"modify"_s)};
};

}  // namespace

class UserEditDialogTest : public QObject {
    Q_OBJECT
private slots:
    void offersTheLevelsWithTheCurrentOneSelected();
    void refusesBadInputBeforeAnythingIsStored_data();
    void refusesBadInputBeforeAnythingIsStored();
    void addStaysOpenForTheNextUser();
    void modifyChangesTheUserAndCloses();
    void inputStaysWhenTheStoreDoesNotTakeIt();
    void emptyHostIsKeptOnlyWhenTheUserSaysSo_data();
    void emptyHostIsKeptOnlyWhenTheUserSaysSo();
};

// Checks the dialog's initial state: title, group list and selection, labels, button texts and
// default, field limits, and Modify being enabled only once a user is set.
void UserEditDialogTest::offersTheLevelsWithTheCurrentOneSelected() {
    Edit e;
    QCOMPARE(e.dialog.windowTitle(), u"Add or modify user"_s);
    QStringList levels;
    for (int i = 0; i < e.group()->count(); ++i)
        levels.append(e.group()->itemText(i));
    QCOMPARE(levels, kLevels);
    QCOMPARE(e.group()->currentText(), u"Friends"_s);
    QStringList labels;
    for (const QLabel* label : e.dialog.findChildren<QLabel*>())
        labels.append(label->text());
    // The expected order is the order findChildren returns the labels in, so adding a label
    // anywhere shifts this list.
    QCOMPARE(labels, (QStringList{u"&User name:"_s, u"User &host:"_s, u"&Group:"_s}));
    QCOMPARE(e.button("addButton")->text(), u"&Add"_s);
    QVERIFY(e.button("addButton")->isDefault());
    QCOMPARE(e.button("modifyButton")->text(), u"&Modify"_s);
    QCOMPARE(e.button("closeButton")->text(), u"&Close"_s);
    // The 255-character limit counts characters. The byte limit on names is checked separately, as
    // the "name too long" row shows.
    QCOMPARE(e.name()->maxLength(), 255);
    QCOMPARE(e.host()->maxLength(), 255);
    // Without a user to change there is nothing to modify.
    QVERIFY(!e.button("modifyButton")->isEnabled());
    e.dialog.setUser(u"Ann"_s, u"pc1"_s);
    QVERIFY(e.button("modifyButton")->isEnabled());
    QCOMPARE(e.name()->text(), u"Ann"_s);
    QCOMPARE(e.host()->text(), u"pc1"_s);

    // Close ends the dialog with Rejected and stores nothing.
    e.button("closeButton")->click();
    QCOMPARE(e.dialog.result(), int(QDialog::Rejected));
    QVERIFY(e.writes.isEmpty());
}

void UserEditDialogTest::refusesBadInputBeforeAnythingIsStored_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("box");  // "caption: text", empty for none
    QTest::addColumn<QString>("sound");
    QTest::addColumn<QString>("focus");

    // An empty name is refused with the question sound only, no box, and focus goes back to the
    // name field.
    QTest::newRow("empty name") << QString() << u"pc1"_s << QString() << u"event:SystemQuestion"_s << u"userNameEdit"_s;
    QTest::newRow("forbidden character")
        << u"Ann/Bob"_s << u"pc1"_s
        << u"Error Renaming Item: Item cannot contain any of the following characters\r\n\t\t\"\\/:*?\"<>|;\""_s
        << QString() << u"userNameEdit"_s;
    // The name is 200 characters, each taking at least two bytes by the expected text, so at least
    // 400 bytes against the 254 allowed. It is still under the 255-character field limit, so only
    // the byte check can refuse it.
    QTest::newRow("name too long") << QString(200, QChar(0xe9)) << u"pc1"_s
                                   << u"Error Renaming Item: Item name is too long: it can have at most 254 bytes "
                                      u"(a letter outside the English alphabet takes two or more)."_s
                                   << QString() << u"userNameEdit"_s;
    QTest::newRow("host with a list separator")
        << u"Ann"_s << u"pc1;pc2"_s
        << u"Add or modify user: A host may not contain a semicolon (;), a slash (/) or control characters such as "
           u"line breaks or tabs."_s
        << QString() << u"userHostEdit"_s;
}

// Each row is tried with both buttons. A user is set first so Modify is enabled, and boxes and
// sounds are cleared before each click so the second pass compares only its own output.
void UserEditDialogTest::refusesBadInputBeforeAnythingIsStored() {
    QFETCH(QString, name);
    QFETCH(QString, host);
    QFETCH(QString, box);
    QFETCH(QString, sound);
    QFETCH(QString, focus);
    Edit e;
    e.dialog.setUser(u"Old"_s, u"pc0"_s);
    for (const char* button : {"addButton", "modifyButton"}) {
        TestBoxes::clear();
        e.sounds.clear();
        e.name()->setText(name);
        e.host()->setText(host);
        e.button(button)->click();
        QVERIFY(e.writes.isEmpty());
        QStringList boxes;
        for (const AppMessageBox::Shown& shown : TestBoxes::shown())
            boxes.append(shown.caption + u": "_s + shown.text);
        QCOMPARE(boxes, box.isEmpty() ? QStringList{} : QStringList{box});
        QCOMPARE(e.sounds, sound.isEmpty() ? QStringList{} : QStringList{sound});
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        // 0 is the result a QDialog holds before done() is called, so the dialog did not finish.
        QCOMPARE(e.dialog.result(), 0);
    }
}

// Focus is put on the host first, so finding it back on the name, with the name selected, shows
// the dialog moved it. The host " pc1 " is stored trimmed as "pc1".
void UserEditDialogTest::addStaysOpenForTheNextUser() {
    Edit e;
    e.name()->setText(u"Ann"_s);
    e.host()->setText(u" pc1 "_s);
    e.host()->setFocus();
    e.button("addButton")->click();
    QCOMPARE(e.writes, QStringList{u"add Friends/Ann/pc1"_s});
    QCOMPARE(e.dialog.result(), 0);
    QVERIFY(e.name()->hasFocus());
    QCOMPARE(e.name()->selectedText(), u"Ann"_s);

    // Enter in a field adds too: "&Add" is the default button.
    e.name()->setText(u"Bob"_s);
    // Index 0 is "Outside Any Group". The host field still holds "pc1" from the first add, so Add
    // leaves the host in place.
    e.group()->setCurrentIndex(0);
    QTest::keyClick(e.host(), Qt::Key_Return);
    QCOMPARE(e.writes.last(), u"add Outside Any Group/Bob/pc1"_s);
    QVERIFY(e.dialog.isVisible());
}

void UserEditDialogTest::modifyChangesTheUserAndCloses() {
    Edit e;
    e.dialog.setUser(u"Ann"_s, u"pc1"_s);
    e.host()->setText(u"pc7"_s);
    // Index 2 is "Work"; the name stays "Ann" from setUser.
    e.group()->setCurrentIndex(2);
    e.button("modifyButton")->click();
    QCOMPARE(e.writes, QStringList{u"modify Work/Ann/pc7"_s});
    QCOMPARE(e.dialog.result(), int(QDialog::Accepted));
}

// With the store refusing, each button writes once, yet the dialog neither closes nor clears its
// fields.
void UserEditDialogTest::inputStaysWhenTheStoreDoesNotTakeIt() {
    Edit e;
    e.storeTakes = false;
    e.dialog.setUser(u"Ann"_s, u"pc1"_s);
    e.name()->setText(u"Anne"_s);
    e.button("modifyButton")->click();
    e.button("addButton")->click();
    QCOMPARE(e.writes, (QStringList{u"modify Friends/Anne/pc1"_s, u"add Friends/Anne/pc1"_s}));
    QCOMPARE(e.dialog.result(), 0);
    QVERIFY(e.dialog.isVisible());
    QCOMPARE(e.name()->text(), u"Anne"_s);
    QCOMPARE(e.host()->text(), u"pc1"_s);
}

void UserEditDialogTest::emptyHostIsKeptOnlyWhenTheUserSaysSo_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("answer");  // "yes", "no", empty: the box's default
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("write");  // empty: nothing stored
    QTest::addColumn<QString>("focus");

    QTest::newRow("add, keep") << "addButton"
                               << ""
                               << "yes" << true << "add Friends/Ann/"
                               << "userNameEdit";
    QTest::newRow("add, fill in") << "addButton"
                                  << ""
                                  << "no" << true << ""
                                  << "userHostEdit";
    // With no answer set, the box's own default is taken, and the row expects it to store nothing
    // and return focus to the host.
    QTest::newRow("add, Enter") << "addButton"
                                << ""
                                << "" << true << ""
                                << "userHostEdit";
    // A host of blanks counts as empty and, once kept, is stored trimmed to nothing.
    QTest::newRow("blanks, keep") << "addButton"
                                  << "   "
                                  << "yes" << true << "add Friends/Ann/"
                                  << "userNameEdit";
    // An empty focus column means the dialog closed with Accepted, as Modify does after a write.
    QTest::newRow("modify, keep") << "modifyButton"
                                  << ""
                                  << "yes" << true << "modify Friends/Ann/"
                                  << "";
    QTest::newRow("modify, fill in") << "modifyButton"
                                     << ""
                                     << "no" << true << ""
                                     << "userHostEdit";
    // With a host given no question is shown, and Add stores directly.
    QTest::newRow("host given") << "addButton"
                                << "pc1"
                                << "" << false << "add Friends/Ann/pc1"
                                << "userNameEdit";
}

// Runs one row: sets a user so Modify is enabled, enters "Ann" and the row's host, queues the
// answer if any, clicks the row's button, then checks the question, the write and where focus or
// the result ends up.
void UserEditDialogTest::emptyHostIsKeptOnlyWhenTheUserSaysSo() {
    QFETCH(QString, button);
    QFETCH(QString, host);
    QFETCH(QString, answer);
    QFETCH(bool, asked);
    QFETCH(QString, write);
    QFETCH(QString, focus);
    Edit e;
    e.dialog.setUser(u"Old"_s, u"pc0"_s);
    e.name()->setText(u"Ann"_s);
    e.host()->setText(host);
    if (!answer.isEmpty())
        TestBoxes::setNextAnswer(answer == u"yes"_s ? AppMessageBox::Answer::Yes : AppMessageBox::Answer::No);
    // The button name is converted to Latin-1 because button() takes a const char* object name.
    e.button(button.toLatin1().constData())->click();

    if (asked) {
        QCOMPARE(TestBoxes::shown().size(), 1);
        const AppMessageBox::Shown& box = TestBoxes::shown().first();
        QCOMPARE(box.caption, u"Add or modify user"_s);
        QCOMPARE(box.text, u"The host of this user is empty: messages to it cannot be delivered.\r\n"
                           u"Keep the user without a host?"_s);
        QCOMPARE(box.icon, AppMessageBox::Icon::Question);
        QCOMPARE(box.buttons, AppMessageBox::Buttons::YesNo);
    } else {
        QVERIFY(TestBoxes::shown().isEmpty());
    }
    QCOMPARE(e.writes, write.isEmpty() ? QStringList{} : QStringList{write});
    // Neither the question nor the answer plays a sound.
    QVERIFY(e.sounds.isEmpty());
    if (focus.isEmpty()) {
        QCOMPARE(e.dialog.result(), int(QDialog::Accepted));
    } else {
        QCOMPARE(e.dialog.result(), 0);
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    }
}

QTEST_MAIN(UserEditDialogTest)
#include "user_edit_dialog_test.moc"
