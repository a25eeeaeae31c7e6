// The Address Book dialog: what it lists at each level and how it moves between levels,
// state marks toggled by click and Space, sorting, the view state kept in the profile,
// and the frame's command that opens it.
#include <QComboBox>
#include <QToolBar>
#include <QtTest>

#include "core/settings/ProfileValues.h"
#include "gui/app/QuorvelApplication.h"
#include "gui/desktop/Resources.h"
#include "gui/widgets/CQCoolButton.h"
#include "gui/widgets/CommandIds.h"
#include "support/AddressBookFixture.h"
#include "support/FrameFixture.h"
#include "support/SeamGuard.h"

using namespace quorvel;
using quorvel::test::TestBoxes;
using namespace Qt::StringLiterals;
using quorvel::test::AddressBookFixture;
using quorvel::test::boxes;

namespace {

// Root: Ann, Bob (inactive); Friends (inactive) with Carl; Work, empty.
void fillBook(AddressBookStore& book) {
    // An empty group name writes at the root level, outside any group.
    QVERIFY(book.WriteUser("", "Ann", "pc1", true));
    QVERIFY(book.WriteUser("", "Bob", "pc2", false));
    // Writing a user into a group that does not exist yet brings the group into being, as the root
    // rows below show.
    QVERIFY(book.WriteUser("Friends", "Carl", "9.0.0.1", true));
    QVERIFY(book.SetGroupActive("Friends", false));
    QVERIFY(book.CreateGroup("Work"));
}

// Returns the combo's item texts in index order, so the whole list can be compared in one step.
QStringList comboItems(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

}  // namespace

// In the row strings that f.rows() returns, "<name>" marks a group, "name/host" marks a user, and
// a leading "!" marks an inactive item, as fillBook's data shows.
class AddressBookDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { initResources(); }

    void rootLevelListsGroupsAboveUsersWithCountsAndTools();
    void groupsAreEnteredAndLeftByKeysMouseAndCombo();
    void spaceAndStateMarksToggleAndWriteTheStore();
    void sortingByHostPutsAddressesInNumberOrder();
    void usersWhoseHostAnsweredAreMarkedOnline();
    void columnWidthsAndSortSurviveReopening();
    void frameCommandOpensTheDialogAndReloadsTheView();
};

// At the root, groups are listed before users, and each part is sorted by name.
void AddressBookDialogTest::rootLevelListsGroupsAboveUsersWithCountsAndTools() {
    AddressBookFixture f;
    fillBook(*f.book);
    AddressBookDialog& dialog = f.open();

    QCOMPARE(f.rows(), (QStringList{u"!<Friends>"_s, u"<Work>"_s, u"Ann/pc1"_s, u"!Bob/pc2"_s}));
    // Counts cover only the current level: Friends and Work give 2 Groups, and Ann and Bob give 2
    // Users, while Carl, who is inside Friends, is not counted.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Address Book [2 Groups, 2 Users]"));
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("groupCombo"));
    // The root level's combo entry comes first, followed by the groups in list order.
    QCOMPARE(comboItems(combo), (QStringList{u"Outside Any Group"_s, u"Friends"_s, u"Work"_s}));
    QCOMPARE(combo->currentText(), QStringLiteral("Outside Any Group"));
    QCOMPARE(combo->toolTip(), QStringLiteral("Go to a different group"));
    QCOMPARE(f.list()->headerItem()->text(0), QStringLiteral("User"));
    QCOMPARE(f.list()->headerItem()->text(1), QStringLiteral("Host"));

    // The four tools: flat, never focused, with their tips; Remove only with a selection.
    const QList<QPair<const char*, QString>> tools{{"upButton", u"Up One Level (Backspace)"_s},
                                                   {"addUserButton", u"Add New User  (Insert)"_s},
                                                   {"addGroupButton", u"Add New Group (Ctrl+Insert)"_s},
                                                   {"removeButton", u"Remove Item"_s}};
    // Each of the four tools is checked the same way.
    for (const auto& [name, tip] : tools) {
        auto* button = dialog.findChild<CQCoolButton*>(QLatin1String(name));
        QVERIFY2(button, name);
        QCOMPARE(button->toolTip(), tip);
        QVERIFY(!button->isFocusable());
        // With no focus policy the tools never take keyboard focus away from the list.
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QVERIFY(button->isFlat());
    }
    // Up is off at the root because there is no level above it.
    QVERIFY(!dialog.findChild<CQCoolButton*>(QStringLiteral("upButton"))->isEnabled());
    QVERIFY(dialog.findChild<CQCoolButton*>(QStringLiteral("addGroupButton"))->isEnabled());
    auto* remove = dialog.findChild<CQCoolButton*>(QStringLiteral("removeButton"));
    QVERIFY(!remove->isEnabled());
    // Remove follows the selection: it is on while any row is selected and off again once the
    // selection is cleared.
    f.select({u"Ann"_s});
    QVERIFY(remove->isEnabled());
    f.list()->clearSelection();
    QVERIFY(!remove->isEnabled());

    // An empty book has no groups to count.
    AddressBookFixture empty;
    // With no groups at all, the groups part is left out of the title.
    QCOMPARE(empty.open().windowTitle(), QStringLiteral("Address Book [0 Users]"));
    QVERIFY(empty.rows().isEmpty());
}

// Friends is entered with Return, left with Backspace, Work is entered with a double-click, and
// Friends again through the combo.
void AddressBookDialogTest::groupsAreEnteredAndLeftByKeysMouseAndCombo() {
    AddressBookFixture f;
    fillBook(*f.book);
    AddressBookDialog& dialog = f.open();
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("groupCombo"));

    f.select({u"Friends"_s});
    // Return on a selected group enters it.
    f.press(Qt::Key_Return);
    QCOMPARE(f.rows(), QStringList{u"Carl/9.0.0.1"_s});
    // Inside a group the title shows only the users count.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Address Book [1 Users]"));
    QCOMPARE(combo->currentText(), QStringLiteral("Friends"));
    QVERIFY(dialog.findChild<CQCoolButton*>(QStringLiteral("upButton"))->isEnabled());
    // Inside a group, Add New Group is off.
    QVERIFY(!dialog.findChild<CQCoolButton*>(QStringLiteral("addGroupButton"))->isEnabled());

    // Groups hold no groups: Ctrl+Insert does nothing here.
    f.press(Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(f.rows(), QStringList{u"Carl/9.0.0.1"_s});
    QCOMPARE(f.storedGroups(), (QStringList{u"!<Friends>"_s, u"<Work>"_s}));
    QVERIFY(!f.editor());
    QVERIFY(TestBoxes::shown().isEmpty());

    // Backspace goes up to the root and restores the combo.
    f.press(Qt::Key_Backspace);
    QCOMPARE(f.rows(), (QStringList{u"!<Friends>"_s, u"<Work>"_s, u"Ann/pc1"_s, u"!Bob/pc2"_s}));
    QCOMPARE(combo->currentText(), QStringLiteral("Outside Any Group"));

    // nameOf gives the point of the row's name cell in viewport coordinates.
    QTest::mouseDClick(f.list()->viewport(), Qt::LeftButton, {}, f.nameOf(u"Work"_s));
    // Work is empty, so entering it shows no rows and a zero count.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Address Book [0 Users]"));
    QVERIFY(f.rows().isEmpty());

    // setCurrentIndex alone does not emit activated, so the test emits it to act as a user's
    // choice; index 1 is Friends.
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    QCOMPARE(f.rows(), QStringList{u"Carl/9.0.0.1"_s});
    dialog.findChild<CQCoolButton*>(QStringLiteral("upButton"))->click();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Address Book [2 Groups, 2 Users]"));

    // F5 lists the root level again as the store now has it.
    QVERIFY(f.book->WriteUser("", "Dan", "pc4", true));
    f.press(Qt::Key_F5);
    QCOMPARE(f.rows(), (QStringList{u"!<Friends>"_s, u"<Work>"_s, u"Ann/pc1"_s, u"!Bob/pc2"_s, u"Dan/pc4"_s}));
}

// Space and clicks on marks flip the active state of rows and write the change to the store at
// once.
void AddressBookDialogTest::spaceAndStateMarksToggleAndWriteTheStore() {
    AddressBookFixture f;
    fillBook(*f.book);
    f.open();

    f.select({u"Ann"_s});
    // The store's order differs from the list's: after the toggle, the toggled user is stored
    // after Bob.
    f.press(Qt::Key_Space);
    QCOMPARE(f.rows(), (QStringList{u"!<Friends>"_s, u"<Work>"_s, u"!Ann/pc1"_s, u"!Bob/pc2"_s}));
    QCOMPARE(f.storedUsers(""), (QStringList{u"!Bob/pc2"_s, u"!Ann/pc1"_s}));

    // A mark toggles its own row without touching the selection.
    QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, {}, f.markOf(u"Friends"_s));
    QCOMPARE(f.storedGroups(), (QStringList{u"<Friends>"_s, u"<Work>"_s}));
    QCOMPARE(f.list()->selectedRows(), QList<QTreeWidgetItem*>{f.row(u"Ann"_s)});

    // The mark of one of several selected rows toggles them all; Space does too.
    f.select({u"Ann"_s, u"Bob"_s, u"Work"_s});
    // Bob is among the selected rows, so clicking his mark flips all three: Ann and Bob become
    // active, Work becomes inactive, and Friends is left alone.
    QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, {}, f.markOf(u"Bob"_s));
    QCOMPARE(f.rows(), (QStringList{u"<Friends>"_s, u"!<Work>"_s, u"Ann/pc1"_s, u"Bob/pc2"_s}));
    QCOMPARE(f.storedUsers(""), (QStringList{u"Ann/pc1"_s, u"Bob/pc2"_s}));
    QCOMPARE(f.storedGroups(), (QStringList{u"<Friends>"_s, u"!<Work>"_s}));
    QCOMPARE(f.list()->selectedRows().size(), 3);
    // Space flips the same three selected rows back.
    f.press(Qt::Key_Space);
    QCOMPARE(f.rows(), (QStringList{u"<Friends>"_s, u"<Work>"_s, u"!Ann/pc1"_s, u"!Bob/pc2"_s}));
    QCOMPARE(f.storedGroups(), (QStringList{u"<Friends>"_s, u"<Work>"_s}));

    // A double-click on a mark is its two clicks and opens nothing.
    QTest::mouseDClick(f.list()->viewport(), Qt::LeftButton, {}, f.markOf(u"Friends"_s));
    QCOMPARE(f.storedGroups(), (QStringList{u"<Friends>"_s, u"<Work>"_s}));
    QCOMPARE(f.rows().first(), QStringLiteral("<Friends>"));
    QVERIFY(TestBoxes::shown().isEmpty());

    // Inside a group the users' marks write that group's key.
    f.select({u"Friends"_s});
    f.press(Qt::Key_Return);
    // The change is written under Friends, and the root users keep the state they had.
    QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, {}, f.markOf(u"Carl"_s));
    QCOMPARE(f.storedUsers("Friends"), QStringList{u"!Carl/9.0.0.1"_s});
    QCOMPARE(f.storedUsers(""), (QStringList{u"!Ann/pc1"_s, u"!Bob/pc2"_s}));
}

// Host sorting compares dotted addresses by their numbers and puts names after them, while groups
// stay on top.
void AddressBookDialogTest::sortingByHostPutsAddressesInNumberOrder() {
    AddressBookFixture f;
    QVERIFY(f.book->WriteUser("", "ann", "10.0.0.2", true));
    QVERIFY(f.book->WriteUser("", "Bob", "pc1", true));
    QVERIFY(f.book->WriteUser("", "carl", "9.0.0.1", true));
    QVERIFY(f.book->CreateGroup("Zoo"));
    QVERIFY(f.book->CreateGroup("Apes"));
    f.open();
    // By default the list is sorted by name without regard to case, so "Bob" falls between "ann"
    // and "carl".
    QCOMPARE(f.rows(), (QStringList{u"<Apes>"_s, u"<Zoo>"_s, u"ann/10.0.0.2"_s, u"Bob/pc1"_s, u"carl/9.0.0.1"_s}));

    QHeaderView* header = f.list()->header();
    // Clicks 5 pixels inside the column's header section, at half the header's height.
    const auto clickHeader = [header](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    clickHeader(1);
    QCOMPARE(f.rows(), (QStringList{u"<Apes>"_s, u"<Zoo>"_s, u"carl/9.0.0.1"_s, u"ann/10.0.0.2"_s, u"Bob/pc1"_s}));
    // A second click on the same column reverses the order; the groups keep their place above the
    // users.
    clickHeader(1);
    QCOMPARE(f.rows(), (QStringList{u"<Apes>"_s, u"<Zoo>"_s, u"Bob/pc1"_s, u"ann/10.0.0.2"_s, u"carl/9.0.0.1"_s}));
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Another column starts ascending; groups stay on top the other way round too.
    clickHeader(0);
    QCOMPARE(f.rows(), (QStringList{u"<Apes>"_s, u"<Zoo>"_s, u"ann/10.0.0.2"_s, u"Bob/pc1"_s, u"carl/9.0.0.1"_s}));
    clickHeader(0);
    // Descending by name reverses the groups too.
    QCOMPARE(f.rows(), (QStringList{u"<Zoo>"_s, u"<Apes>"_s, u"carl/9.0.0.1"_s, u"Bob/pc1"_s, u"ann/10.0.0.2"_s}));
    // Only the left button sorts.
    QTest::mouseClick(header->viewport(), Qt::RightButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    // After the right click, the sort indicator is still on column 0.
    QCOMPARE(header->sortIndicatorSection(), 0);
}

// Column widths and sort order are written to the profile when the dialog goes away and are read
// back when it opens again.
void AddressBookDialogTest::columnWidthsAndSortSurviveReopening() {
    AddressBookFixture f;
    QVERIFY(f.book->WriteUser("", "ann", "10.0.0.2", true));
    QVERIFY(f.book->WriteUser("", "carl", "9.0.0.1", true));
    f.open();
    QHeaderView* header = f.list()->header();
    // The defaults, 165 and 150 pixels of the reference desktop, at least that wide here.
    QVERIFY(header->sectionSize(0) >= 165);
    QVERIFY(header->sectionSize(1) >= 150);

    header->resizeSection(0, 211);
    header->resizeSection(1, 97);
    // Descending by host.
    f.list()->sortBy(1, false);
    // Destroying the dialog is what stores its view state, so the profile is read only after the
    // reset.
    f.dialog.reset();
    QCOMPARE(addressbook::SortColumn.read(*f.profile), 1);
    QCOMPARE(addressbook::SortAscending.read(*f.profile), settings::kOff);

    f.open();
    QCOMPARE(f.list()->header()->sectionSize(0), 211);
    QCOMPARE(f.list()->header()->sectionSize(1), 97);
    QCOMPARE(f.rows(), (QStringList{u"ann/10.0.0.2"_s, u"carl/9.0.0.1"_s}));
    QCOMPARE(f.list()->header()->sortIndicatorOrder(), Qt::DescendingOrder);

    // Widths that would hide a column open it a little.
    f.dialog.reset();
    // Writes unusable widths straight into the profile, so the next open has to correct them.
    QVERIFY(addressbook::Column1.write(*f.profile, 0));
    QVERIFY(addressbook::Column2.write(*f.profile, -40));
    f.open();
    QVERIFY(f.list()->header()->sectionSize(0) >= 20);
    QVERIFY(f.list()->header()->sectionSize(1) >= 20);
}

// Checks that the frame's AddressBook command opens the dialog, marks the frame as in the address
// book while it is open, and reloads the view's destinations once afterwards.
void AddressBookDialogTest::frameCommandOpensTheDialogAndReloadsTheView() {
    test::SeamGuard seams;
    quorvel::test::FrameFixture env;
    env.create();
    QAction* command = env.frame->commandAction(command::AddressBook);
    // The command stays off until offerAddressBook is called.
    QVERIFY(!command->isEnabled());

    AddressBookStore(env.profile).WriteUser("", "Ann", "pc1", true);
    // Offering the book turns the command on and places it on the toolbar.
    offerAddressBook(*env.frame, env.profile);
    QVERIFY(command->isEnabled());
    QVERIFY(env.frame->toolBar()->actions().contains(command));

    QStringList listed;
    // The inspector runs while the dialog is up, so it can see the frame's state and the listed
    // rows during that time.
    TestBoxes::setDialogInspector([&](QDialog& dialog) {
        auto* book = qobject_cast<AddressBookDialog*>(&dialog);
        QVERIFY(book);
        QVERIFY(env.frame->inAddressBook());
        for (const QTreeWidgetItem* item : book->list()->rows())
            listed.append(AddressBookList::nameOf(item));
    });
    // Triggering is synchronous here: by the next line the dialog has already come and gone.
    command->trigger();
    QCOMPARE(listed, QStringList{u"Ann"_s});
    QVERIFY(!env.frame->inAddressBook());
    // Exactly one reload follows the dialog.
    QCOMPARE(env.view->destinationReloads, 1);
}

// The third constructor argument is asked about each user's host, and rows whose host answers get
// an "online" tip and an icon in the Host column.
void AddressBookDialogTest::usersWhoseHostAnsweredAreMarkedOnline() {
    AddressBookFixture f;
    QVERIFY(f.book->WriteUser("", "ann", "10.0.0.2", true));
    QVERIFY(f.book->WriteUser("", "Bob", "pc1:7000", true));
    QVERIFY(f.book->WriteUser("", "carl", "9.0.0.1", true));
    QVERIFY(f.book->CreateGroup("Friends"));
    // The port is part of the host string that the predicate matches, so "pc1:7000" has to match
    // exactly.
    const QStringList answering{u"10.0.0.2"_s, u"pc1:7000"_s};
    // Built directly rather than through the fixture, so the predicate can be supplied.
    quorvel::AddressBookDialog dialog(*f.profile, nullptr, [&answering](const std::string& host) {
        return answering.contains(QString::fromStdString(host));
    });
    QStringList online;
    for (const QTreeWidgetItem* item : dialog.list()->rows()) {
        if (quorvel::AddressBookList::isOnline(item)) {
            online.append(quorvel::AddressBookList::nameOf(item));
            QCOMPARE(item->toolTip(1), u"online"_s);
            QVERIFY(!item->icon(1).isNull());
        }
    }
    // Carl's host does not answer, so he is left out, and the group row is never reported online.
    QCOMPARE(online, (QStringList{u"ann"_s, u"Bob"_s}));
}

QTEST_MAIN(AddressBookDialogTest)
#include "address_book_dialog_test.moc"
