// The destination box built from the address book: which items it offers, the address
// lists behind "< All users >" and the groups, the senders the filter treats as disabled,
// the groups of "Add sender to...", the item drawing and the type-ahead completion.
#include <QAbstractItemView>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <QtTest>

#include "core/addressbook/AddressBookStore.h"
#include "core/net/CReceiveThread.h"
#include "gui/addressbook/AddressBookDialog.h"
#include "gui/addressbook/AddressBookList.h"
#include "gui/app/CMainFrame.h"
#include "gui/desktop/QtUiPort.h"
#include "gui/view/CDestinationCombo.h"
#include "gui/widgets/ShortenedName.h"
#include "support/SeamGuard.h"
#include "support/ViewFixture.h"

using quorvel::test::TestBoxes;
using quorvel::test::ViewFixture;
using namespace Qt::StringLiterals;
using quorvel::CDestinationCombo;
using quorvel::CZx20View;
using quorvel::DestinationEntry;

namespace {

// Walks the rows in display order so a test can compare the whole item list, order included, in
// one QCOMPARE; an empty combo gives an empty list.
QStringList itemTexts(const QComboBox& combo) {
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i) {
        texts.append(combo.itemText(i));
    }
    return texts;
}

// The groups of "Add sender to..." with their command ids.
QList<QPair<int, QString>> addSenderGroups(const CZx20View& view) {
    // The command id is 20000 plus the group's enumeration index, not its position in the sorted
    // box. A group that is left out of the menu therefore leaves a gap: once the junk group at
    // index 0 drops out, Work still gets 20001.
    QList<QPair<int, QString>> groups;
    for (const quorvel::AddSenderGroup& group : view.destinations().addSenderGroups()) {
        groups.append({20000 + group.index, QString::fromStdString(group.name)});
    }
    return groups;
}

}  // namespace

// Each slot builds its own ViewFixture and address book, so no slot sees another's users or
// groups. Each _data slot feeds its rows to the slot of the same name.
class DestinationComboTest : public QObject {
    Q_OBJECT

private slots:
    void rootUsers_data();
    void rootUsers();
    void groupMembersLeaveOutInactiveUsers();
    void disabledGroupIsHiddenButFiled();
    void junkSendersOfferedButNeverFiled();
    void reloadRereadsTheBookAndEmptiesTheText();
    void fillSortsTheBookInOneGo_data();
    void fillSortsTheBookInOneGo();
    void portOpensBeforeTheListIsFilled();
    void itemsSortedWithIconsAnd17PixelsHigh();
    void usersWhoseHostAnsweredAreMarkedOnline();
    void droppedListShowsTheWidestItemWhole();
    void longNamesShortenedInTheMiddle_data();
    void longNamesShortenedInTheMiddle();
    void longGroupNameShortenedInTheListOnly();
    void listTakesTheMouseAfterTheAddressBook();
    void completionAndItsPauseAfterBackspaceOrDelete_data();
    void completionAndItsPauseAfterBackspaceOrDelete();
};

// Each row lists the root users in the order they are written, the items the box should show, the
// expected all-users list and the expected disabled-sender list. Across the rows, "< All users >"
// appears only when two or more users are active. Inactive users are never shown and go to the
// disabled list as name, slash, empty host and ";".
void DestinationComboTest::rootUsers_data() {
    QTest::addColumn<QStringList>("values");  // flag + name = host, in enumeration order
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("allUsers");
    QTest::addColumn<QString>("disabled");
    // With two active users the box leads with "< All users >", and that item's list joins each
    // "name/host" with a trailing ";".
    QTest::newRow("two active") << QStringList{u"1Ann=pc1"_s, u"1Bob=pc2"_s}
                                << QStringList{u"< All users >"_s, u"Ann/pc1"_s, u"Bob/pc2"_s} << u"Ann/pc1;Bob/pc2;"_s
                                << u""_s;
    // A single active user gets no "< All users >" item, yet allUsers still holds that one
    // address.
    QTest::newRow("one active") << QStringList{u"1Ann=pc1"_s} << QStringList{u"Ann/pc1"_s} << u"Ann/pc1;"_s << u""_s;
    // Inactive Bob is neither shown nor included in allUsers, and his disabled entry drops the
    // host: "Bob/;".
    QTest::newRow("active then inactive")
        << QStringList{u"1Ann=pc1"_s, u"0Bob=pc2"_s} << QStringList{u"Ann/pc1"_s} << u"Ann/pc1;"_s << u"Bob/;"_s;
    // The item stands for two or more active users, wherever inactive ones stand between them.
    QTest::newRow("inactive then one active")
        << QStringList{u"0Cid=pc3"_s, u"1Ann=pc1"_s} << QStringList{u"Ann/pc1"_s} << u"Ann/pc1;"_s << u"Cid/;"_s;
    // Inactive Bob, standing between two active users, leaves allUsers in enumeration order: Ann,
    // then Cid.
    QTest::newRow("active, inactive, active")
        << QStringList{u"1Ann=pc1"_s, u"0Bob=pc2"_s, u"1Cid=pc3"_s}
        << QStringList{u"< All users >"_s, u"Ann/pc1"_s, u"Cid/pc3"_s} << u"Ann/pc1;Cid/pc3;"_s << u"Bob/;"_s;
    QTest::newRow("inactive then two active")
        << QStringList{u"0Cid=pc3"_s, u"1Ann=pc1"_s, u"1Bob=pc2"_s}
        << QStringList{u"< All users >"_s, u"Ann/pc1"_s, u"Bob/pc2"_s} << u"Ann/pc1;Bob/pc2;"_s << u"Cid/;"_s;
    // An empty book gives no items and empty strings for both lists, not a lone separator.
    QTest::newRow("empty book") << QStringList{} << QStringList{} << u""_s << u""_s;
}

void DestinationComboTest::rootUsers() {
    QFETCH(QStringList, values);
    QFETCH(QStringList, items);
    QFETCH(QString, allUsers);
    QFETCH(QString, disabled);
    ViewFixture f;
    quorvel::AddressBookStore book(*f.profile);
    for (const QString& value : values) {
        // Splits at "=": the first character is the active flag ('1' means active), the rest of
        // the left part is the name and the right part is the host. For example, "0Bob=pc2" writes
        // an inactive Bob on pc2 at the root level.
        const QStringList parts = value.split(QLatin1Char('='));
        QVERIFY(book.WriteUser({}, parts[0].mid(1).toStdString(), parts[1].toStdString(), parts[0][0] == u'1'));
    }
    // The view is built only after the book is written, so its first fill reads these users.
    CZx20View& view = f.makeView();
    QCOMPARE(itemTexts(*f.control<QComboBox>("destinationCombo")), items);
    QCOMPARE(QString::fromStdString(view.destinations().allUsers()), allUsers);
    QCOMPARE(QString::fromStdString(view.destinations().disabledSenders()), disabled);
    // With no groups the id count stays at 1 and nothing is offered under "Add sender to..."; the
    // group tests below see the count rise to 2 and 3.
    QCOMPARE(view.groupIdCount(), 1);
    QVERIFY(addSenderGroups(view).isEmpty());
    auto* combo = f.control<CDestinationCombo>("destinationCombo");
    // Only rows that offer "< All users >" check its value; when the item is absent, findText
    // returns -1 and the check is skipped.
    const int all = combo->findText(QStringLiteral("< All users >"));
    if (all >= 0) {
        QCOMPARE(combo->itemValue(all), CDestinationCombo::kAllUsersValue);
    }
}

// Family is created empty; Friends comes into being through its first user, so Family takes
// enumeration index 0 and value 10, and Friends takes index 1 and value 11. The Friends entry
// lists only its active members, and inactive Bob goes to the disabled senders instead.
void DestinationComboTest::groupMembersLeaveOutInactiveUsers() {
    ViewFixture f;
    quorvel::AddressBookStore book(*f.profile);
    QVERIFY(book.CreateGroup("Family"));
    QVERIFY(book.WriteUser("Friends", "Ann", "pc1", true));
    QVERIFY(book.WriteUser("Friends", "Bob", "pc2", false));
    QVERIFY(book.WriteUser("Friends", "Cid", "pc3", true));
    CZx20View& view = f.makeView();
    auto* combo = f.control<CDestinationCombo>("destinationCombo");
    QCOMPARE(itemTexts(*combo), (QStringList{u"< Family >"_s, u"< Friends >"_s}));
    QCOMPARE(combo->itemValue(combo->findText(QStringLiteral("< Family >"))), 10);
    QCOMPARE(combo->itemValue(combo->findText(QStringLiteral("< Friends >"))), 11);
    QCOMPARE(view.destinations().groupMembers().size(), std::size_t(3));  // one per group and one spare
    QCOMPARE(view.destinations().groupMembers()[0], std::string());
    QCOMPARE(view.destinations().groupMembers()[1], std::string("Ann/pc1;Cid/pc3;"));
    QCOMPARE(view.destinations().disabledSenders(), std::string("Bob/;"));
    QCOMPARE(view.groupIdCount(), 3);
    // The menu ids follow enumeration order, 20000 and then 20001, with the names as stored.
    QCOMPARE(addSenderGroups(view), (QList<QPair<int, QString>>{{20000, u"Family"_s}, {20001, u"Friends"_s}}));
}

// "cab" is written before "ab", so it takes index 0 and is then disabled. It is hidden from the
// box but keeps its index, which is why "< ab >" carries 11 rather than 10.
void DestinationComboTest::disabledGroupIsHiddenButFiled() {
    ViewFixture f;
    quorvel::AddressBookStore book(*f.profile);
    QVERIFY(book.WriteUser("cab", "Dan", "pc4", true));
    QVERIFY(book.WriteUser("cab", "Eve", "pc5", false));
    QVERIFY(book.WriteUser("ab", "Ann", "pc1", true));
    QVERIFY(book.SetGroupActive("cab", false));
    CZx20View& view = f.makeView();
    QCOMPARE(itemTexts(*f.control<QComboBox>("destinationCombo")), QStringList{u"< ab >"_s});
    QCOMPARE(f.control<CDestinationCombo>("destinationCombo")->itemValue(0), 11);
    QCOMPARE(view.destinations().groupMembers()[0], std::string());  // disabled: no list
    QCOMPARE(view.destinations().groupMembers()[1], std::string("Ann/pc1;"));
    // Inactive members and the disabled group's active members, that list ended by one more ";".
    QCOMPARE(view.destinations().disabledSenders(), std::string("Eve/;Dan/pc4;;"));
    // A disabled group is still offered for filing senders, under the id its index gives it.
    QCOMPARE(addSenderGroups(view), (QList<QPair<int, QString>>{{20000, u"cab"_s}, {20001, u"ab"_s}}));
}

// A group named "Junk Senders" is shown in the box while it is active, but it is never offered
// under "Add sender to..."; it still counts toward the group ids, so the count is 2.
void DestinationComboTest::junkSendersOfferedButNeverFiled() {
    ViewFixture f;
    quorvel::AddressBookStore book(*f.profile);
    QVERIFY(book.WriteUser("Junk Senders", "Spam", "pc6", true));
    CZx20View& view = f.makeView();
    QCOMPARE(itemTexts(*f.control<QComboBox>("destinationCombo")), QStringList{u"< Junk Senders >"_s});
    QVERIFY(addSenderGroups(view).isEmpty());
    QCOMPARE(view.groupIdCount(), 2);

    // Marked inactive, as filing a junk sender does, it leaves the box and feeds the filter.
    QVERIFY(book.SetGroupActive("Junk Senders", false));
    QVERIFY(book.CreateGroup("Work"));
    // The spy is created before the reload, so it counts exactly the one notice the reload sends
    // when the offered groups change.
    QSignalSpy groupsChanged(&view, &CZx20View::addSenderGroupsChanged);
    view.reloadDestinationsKeepingSender();
    QCOMPARE(groupsChanged.count(), 1);
    QVERIFY(itemTexts(*f.control<QComboBox>("destinationCombo")).contains(QStringLiteral("< Work >")));
    QVERIFY(!itemTexts(*f.control<QComboBox>("destinationCombo")).contains(QStringLiteral("< Junk Senders >")));
    // Spam is the active member of a now disabled group, so the entry ends with the extra ";" that
    // any disabled group gets.
    QCOMPARE(view.destinations().disabledSenders(), std::string("Spam/pc6;;"));
    // Work keeps 20001 because the junk group still holds index 0 and is only left out of the
    // list.
    QCOMPARE(addSenderGroups(view), (QList<QPair<int, QString>>{{20001, u"Work"_s}}));

    // Spelled in other letter case it is still the same group, which filing senders uses.
    QVERIFY(book.RenameGroup("Junk Senders", "junk SENDERS"));
    view.reloadDestinationsKeepingSender();
    // After the rename the group is matched without regard to case, so it stays out of the menu.
    QCOMPARE(addSenderGroups(view), (QList<QPair<int, QString>>{{20001, u"Work"_s}}));
}

void DestinationComboTest::reloadRereadsTheBookAndEmptiesTheText() {
    ViewFixture f;
    quorvel::AddressBookStore book(*f.profile);
    QVERIFY(book.WriteUser({}, "Ann", "pc1", true));
    CZx20View& view = f.makeView();
    auto* combo = f.control<QComboBox>("destinationCombo");
    // Bob is written after the view is built, so the box keeps only Ann until a reload.
    QVERIFY(book.WriteUser({}, "Bob", "pc2", true));
    // Between rebuilds the view works from the last one.
    QCOMPARE(itemTexts(*combo), QStringList{u"Ann/pc1"_s});
    combo->setEditText(QStringLiteral("typed"));
    // The reload rereads the book: Bob makes two active users, bringing "< All users >" in, and
    // the text typed earlier is cleared with no item current.
    view.reloadDestinationsKeepingSender();
    QCOMPARE(itemTexts(*combo), (QStringList{u"< All users >"_s, u"Ann/pc1"_s, u"Bob/pc2"_s}));
    QCOMPARE(combo->currentText(), QString());
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(view.destinations().allUsers(), std::string("Ann/pc1;Bob/pc2;"));
}

// Each expected item is "text=value": 9 for "< All users >", 0 for a user, and 10 plus the
// enumeration index for a group. The punctuation row shows byte order after case folding: '9'
// comes before '<', '<' before '_', '_' before letters, and "-" before "b".
void DestinationComboTest::fillSortsTheBookInOneGo_data() {
    QTest::addColumn<QStringList>("users");   // flag + name = host, at the root level
    QTest::addColumn<QStringList>("groups");  // "-" before the name of an inactive one
    QTest::addColumn<QStringList>("items");   // text = value, in the order the box shows
    // With case ignored, alice, BEA, Bob and carl sort as if all were lower case. '<' comes before
    // any letter, so "< All users >" leads.
    QTest::newRow("letter case ignored") << QStringList{u"1carl=pc3"_s, u"1Bob=pc2"_s, u"1alice=pc1"_s, u"1BEA=pc4"_s}
                                         << QStringList{}
                                         << QStringList{u"< All users >=9"_s, u"alice/pc1=0"_s, u"BEA/pc4=0"_s,
                                                        u"Bob/pc2=0"_s, u"carl/pc3=0"_s};
    // Upper case is compared as lower case, so "_" comes before every letter.
    QTest::newRow("punctuation and digits")
        << QStringList{u"1Zed=h"_s, u"1_x=h"_s, u"19er=h"_s, u"1a-b=h"_s, u"1ab=h"_s} << QStringList{}
        << QStringList{u"9er/h=0"_s, u"< All users >=9"_s, u"_x/h=0"_s, u"a-b/h=0"_s, u"ab/h=0"_s, u"Zed/h=0"_s};
    // Characters beyond ASCII sort after every ASCII letter, so "Émile" follows "Zoe" even though
    // it looks like an E.
    QTest::newRow("beyond ASCII") << QStringList{u"1Zoe=h"_s, u"1Émile=h"_s, u"1emma=h"_s} << QStringList{}
                                  << QStringList{u"< All users >=9"_s, u"emma/h=0"_s, u"Zoe/h=0"_s, u"Émile/h=0"_s};
    // A name that starts another comes first: "/" sorts before letters and digits.
    QTest::newRow("name starting another")
        << QStringList{u"1Ann=PC2"_s, u"1Bob=pc"_s, u"1ann2=pc1"_s} << QStringList{}
        << QStringList{u"< All users >=9"_s, u"Ann/PC2=0"_s, u"ann2/pc1=0"_s, u"Bob/pc=0"_s};
    // Dan and Ann are inactive, leaving one active user, so Bob is shown alone without "< All
    // users >".
    QTest::newRow("inactive users left out")
        << QStringList{u"0Dan=pc4"_s, u"1Bob=pc2"_s, u"0Ann=pc1"_s} << QStringList{} << QStringList{u"Bob/pc2=0"_s};
    // A group keeps its enumeration index however it sorts; inactive ones are left out
    // but counted.
    QTest::newRow("groups among users") << QStringList{u"1Ann=pc1"_s, u"1bob=pc2"_s}
                                        << QStringList{u"work"_s, u"-Old"_s, u"all"_s, u"Friends"_s, u"Junk Senders"_s}
                                        << QStringList{u"< all >=12"_s,     u"< All users >=9"_s,
                                                       u"< Friends >=13"_s, u"< Junk Senders >=14"_s,
                                                       u"< work >=10"_s,    u"Ann/pc1=0"_s,
                                                       u"bob/pc2=0"_s};
    // Inactive "-c" is hidden but counted: b has index 0 (value 10), A has index 1 (value 11), and
    // A sorts first.
    QTest::newRow("groups only") << QStringList{} << QStringList{u"b"_s, u"A"_s, u"-c"_s}
                                 << QStringList{u"< A >=11"_s, u"< b >=10"_s};
    // An empty book fills nothing, so no rowsInserted signal is expected below.
    QTest::newRow("empty book") << QStringList{} << QStringList{} << QStringList{};
}

// The box shows the book sorted by text without regard to case, each entry with its value,
// and is filled with all of them at once, at the start and after every change of the book.
void DestinationComboTest::fillSortsTheBookInOneGo() {
    QFETCH(QStringList, users);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, items);
    ViewFixture f;
    quorvel::AddressBookStore book(*f.profile);
    for (const QString& user : users) {
        const QStringList parts = user.split(QLatin1Char('='));
        QVERIFY(book.WriteUser({}, parts[0].mid(1).toStdString(), parts[1].toStdString(), parts[0][0] == u'1'));
    }
    // Groups are created empty in list order, so their enumeration index follows the list. A
    // leading "-" marks a group to disable once it exists.
    for (const QString& group : groups) {
        const std::string name = (group.startsWith(u'-') ? group.mid(1) : group).toStdString();
        QVERIFY(book.CreateGroup(name));
        if (group.startsWith(u'-'))
            book.SetGroupActive(name, false);
    }
    CZx20View& view = f.makeView();
    auto* combo = f.control<CDestinationCombo>("destinationCombo");
    // Pairs each text with its value, so order and value are checked in one comparison.
    const auto shown = [combo] {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts.append(combo->itemText(i) + u'=' + QString::number(combo->itemValue(i)));
        return texts;
    };
    QCOMPARE(shown(), items);

    // The spy is attached after the first fill, so it counts only the insertion batches made by
    // the reload; a count of 1 means every entry arrived at once.
    QSignalSpy inserted(combo->model(), &QAbstractItemModel::rowsInserted);
    view.ReloadDestinations();
    QCOMPARE(shown(), items);
    QCOMPARE(inserted.count(), items.isEmpty() ? 0 : 1);
    // After a reload no item is current and the edit text is empty, whatever was shown before.
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(combo->currentText(), QString());
}

// The port opens before the destination box is filled, so that a long address book never
// keeps it closed; but only once the filters of arriving messages know the book.
void DestinationComboTest::portOpensBeforeTheListIsFilled() {
    ViewFixture f;
    quorvel::AddressBookStore book(*f.profile);
    QVERIFY(book.WriteUser({}, "Ann", "pc1", true));
    QVERIFY(book.WriteUser({}, "Bob", "pc2", true));
    quorvel::QtUiPort ui;
    quorvel::CMainFrame frame(*f.profile, ui);
    // The view is created without a parent and handed to the frame via setView below.
    auto* view = new CZx20View(*f.profile, ui, nullptr, f.clock);
    QStringList events;
    // The starter records what allUsers holds at the moment the frame calls it, and returns an
    // empty control so no receive thread runs.
    frame.setListenerStarter([&events, view] {
        events.append(u"listener, the filters knowing "_s + QString::fromStdString(view->destinations().allUsers()));
        return std::shared_ptr<quorvel::ReceiveThreadControl>();
    });
    frame.setView(view);
    auto* combo = view->findChild<CDestinationCombo*>(u"destinationCombo"_s);
    // Logs each insertion batch with its row count; here that is "< All users >", Ann and Bob, 3
    // rows.
    connect(combo->model(), &QAbstractItemModel::rowsInserted, combo,
            [&events](const QModelIndex&, int first, int last) { events.append(u"%1 items"_s.arg(last - first + 1)); });
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // The listener entry comes first and already sees both users; only then do the items arrive,
    // in a single batch of three.
    QCOMPARE(events, (QStringList{u"listener, the filters knowing Ann/pc1;Bob/pc2;"_s, u"3 items"_s}));
}

void DestinationComboTest::itemsSortedWithIconsAnd17PixelsHigh() {
    CDestinationCombo combo;
    // The entries are given unsorted; the box sorts them without regard to case, as in the
    // book-filled tests.
    combo.setDestinations(std::vector<DestinationEntry>{{"carl/pc3", CDestinationCombo::kUserValue},
                                                        {"< Friends >", 12},
                                                        {"Bob/pc2", CDestinationCombo::kUserValue},
                                                        {"alice/pc1", CDestinationCombo::kUserValue},
                                                        {"< All users >", CDestinationCombo::kAllUsersValue}});
    QCOMPARE(itemTexts(combo),
             (QStringList{u"< All users >"_s, u"< Friends >"_s, u"alice/pc1"_s, u"Bob/pc2"_s, u"carl/pc3"_s}));
    QCOMPARE(combo.itemValue(1), 12);
    // Row 5 lies past the last of the five items, and itemValue answers -1 for it.
    QCOMPARE(combo.itemValue(5), -1);
    // findPrefix ignores case, so "BO" finds Bob at row 3; it returns -1 when no item starts with
    // the text.
    QCOMPARE(combo.findPrefix(QStringLiteral("BO")), 3);
    QCOMPARE(combo.findPrefix(QStringLiteral("x")), -1);

    QStyleOptionViewItem option;
    option.initFrom(combo.view());
    for (int i = 0; i < combo.count(); ++i) {
        // Every row is 17 pixels high, whatever kind of entry it is.
        QCOMPARE(combo.itemDelegate()->sizeHint(option, combo.model()->index(i, 0)).height(), 17);
    }
    // Compares icons as 16x16 images. Values 0 and 8 draw the same picture, and so do 10 and 30,
    // while 9 differs from both, so users, "< All users >" and groups are each told apart.
    const auto key = [&combo](int value) { return combo.iconFor(value).pixmap(16, 16).toImage(); };
    QVERIFY(!key(0).isNull());
    QCOMPARE(key(0), key(8));
    QCOMPARE(key(10), key(30));
    QVERIFY(key(0) != key(9));
    QVERIFY(key(0) != key(10));
    QVERIFY(key(9) != key(10));
}

void DestinationComboTest::droppedListShowsTheWidestItemWhole() {
    ViewFixture f;
    quorvel::AddressBookStore book(*f.profile);
    QVERIFY(book.WriteUser({}, "Ann", "pc1", true));
    QVERIFY(book.WriteUser({}, "Dorothea Longname-Smithson", "workstation-dorothea.example.lan", true));
    // The box is narrower than the long user's text, so the popup has to grow past the box to show
    // that item whole.
    f.makeView(305, 460);  // a box 155 pixels wide
    auto* combo = f.control<CDestinationCombo>("destinationCombo");
    const int longest = combo->findText(u"Dorothea Longname-Smithson/workstation-dorothea.example.lan"_s);
    QVERIFY(longest >= 0);

    combo->showPopup();
    QAbstractItemView* list = combo->view();
    QTRY_VERIFY(list->isVisible());
    const QRect item = list->visualRect(combo->model()->index(longest, 0));
    // Asks for 20 pixels beyond the text's advance width; both the item rectangle and the viewport
    // must be at least that wide.
    const int needed = 20 + list->fontMetrics().horizontalAdvance(combo->itemText(longest));
    QVERIFY2(
        item.width() >= needed && list->viewport()->width() >= needed,
        qPrintable(u"item %1, list %2, text needs %3"_s.arg(item.width()).arg(list->viewport()->width()).arg(needed)));
    combo->hidePopup();
    // Waits until the popup is really hidden before reopening it after the reload.
    QTRY_VERIFY(!list->isVisible());

    // A short list keeps the width of the box.
    QVERIFY(book.DeleteUser({}, "Dorothea Longname-Smithson", true));
    f.view->reloadDestinationsKeepingSender();
    combo->showPopup();
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->window()->width(), combo->width());
    combo->hidePopup();
}

// Names of up to 60 characters stay whole. Longer ones keep the first 29 and the last 28 around
// "...", 60 in all. For example, 30 a's, a b and 30 c's become 29 a's, "..." and 28 c's.
// Characters are counted as the user sees them: an emoji or an accented e counts as one, so a cut
// never splits one.
void DestinationComboTest::longNamesShortenedInTheMiddle_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    const QString dots = u"..."_s;
    QTest::newRow("short") << u"Friends"_s << u"Friends"_s;
    QTest::newRow("60 characters") << QString(60, u'a') << QString(60, u'a');
    QTest::newRow("61 characters") << QString(30, u'a') + u'b' + QString(30, u'c')
                                   << QString(29, u'a') + dots + QString(28, u'c');
    // 29 + 196 + 28 makes 253 visible characters; the 28 emoji at the end survive whole even
    // though each takes two UTF-16 units.
    QTest::newRow("Cyrillic and emoji, 253 characters")
        << QString(29, u'Ж') + QString(196, u'x') + u"🙂"_s.repeated(28)
        << QString(29, u'Ж') + dots + u"🙂"_s.repeated(28);
    // An "e" with its combining accent is one character the user sees.
    const QString accented = u"e\u0301"_s;
    QTest::newRow("accents stay on their letters")
        << accented.repeated(70) << accented.repeated(29) + dots + accented.repeated(28);
}

void DestinationComboTest::longNamesShortenedInTheMiddle() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    // The expected and shortened strings must match exactly, the dots included.
    QCOMPARE(quorvel::widgets::shortenedName(name), shown);
}

// A name of 240 bytes does not stretch the dropped list across the screen: it is drawn
// shortened with its whole text as the tip, and picking it puts the whole name in the box.
void DestinationComboTest::longGroupNameShortenedInTheListOnly() {
    ViewFixture f;
    const QString group = u"Группа друзей 🙂 "_s + QString(200, u'x') + u" конец"_s;
    QVERIFY(quorvel::AddressBookStore(*f.profile).WriteUser(group.toStdString(), "Ann", "pc1", true));
    f.makeView(305, 460);
    auto* combo = f.control<CDestinationCombo>("destinationCombo");
    // The item wraps the group name in "< " and " >". Its tooltip carries the whole text, while
    // the list draws it shortened.
    const QString item = u"< "_s + group + u" >"_s;
    const int index = combo->findText(item);
    QVERIFY(index >= 0);
    QCOMPARE(combo->itemData(index, Qt::ToolTipRole).toString(), item);

    combo->showPopup();
    QAbstractItemView* list = combo->view();
    QTRY_VERIFY(list->isVisible());
    const QFontMetrics metrics = list->fontMetrics();
    const int shortened = 20 + metrics.horizontalAdvance(quorvel::widgets::shortenedName(item));
    // The popup may be at most 60 pixels wider than the shortened text plus its 20 pixel margin,
    // and narrower than half the full text.
    QVERIFY2(list->window()->width() < shortened + 60,
             qPrintable(u"list %1, shortened text %2"_s.arg(list->window()->width()).arg(shortened)));
    QVERIFY(list->window()->width() < metrics.horizontalAdvance(item) / 2);

    const QRect shownItem = list->visualRect(combo->model()->index(index, 0));
    // Clicking the shortened row must put the whole, unshortened item text in the box.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, shownItem.center());
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(combo->currentText(), item);
}

// After the Address Book was used (users added, a group named in Cyrillic with an emoji,
// sorted, a rename left with Esc, the dialog closed with Esc) nothing holds the mouse: the
// dropped destination list follows the pointer and a click picks the entry under it.
void DestinationComboTest::listTakesTheMouseAfterTheAddressBook() {
    ViewFixture f;
    quorvel::QtUiPort ui;
    quorvel::CMainFrame frame(*f.profile, ui);
    // An empty control means no receive thread runs during the test.
    frame.setListenerStarter([] { return std::shared_ptr<quorvel::ReceiveThreadControl>(); });
    frame.setView(new CZx20View(*f.profile, ui, nullptr, f.clock));
    // The frame's dialog factory runs the dialog through execDialog; the inspector set below
    // drives it while it runs.
    frame.setAddressBookDialog([&f](quorvel::CMainFrame& owner) {
        quorvel::AddressBookDialog dialog(*f.profile, &owner);
        quorvel::AppMessageBox::execDialog(dialog);
    });
    TestBoxes::setDialogInspector([](QDialog& shown) {
        // The cast holds because the Address Book dialog is the only dialog opened before the
        // inspector is cleared.
        auto& dialog = static_cast<quorvel::AddressBookDialog&>(shown);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.addUser(quorvel::AddressBookDialog::kRootLevel, u"Ann"_s, u"pc1"_s));
        QVERIFY(dialog.addUser(quorvel::AddressBookDialog::kRootLevel, u"Bob"_s, u"pc2"_s));
        quorvel::AddressBookList* list = dialog.list();
        // addNewGroup puts the focus in a rename editor for the new group's name, which the next
        // check requires.
        dialog.addNewGroup();
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && editor->objectName() == u"renameEditor"_s);
        // Letters beyond ASCII come as the input method's text, not as keys.
        qobject_cast<QLineEdit*>(editor)->setText(u"Друзья 🙂"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(list->findRow(quorvel::ItemKind::Group, u"Друзья 🙂"_s));
        // Clicks column 1 twice and then column 0, each click 5 pixels into the header section at
        // mid-height, so the list is re-sorted three times.
        for (int column : {1, 1, 0}) {
            QWidget* header = list->header()->viewport();
            QTest::mouseClick(header, Qt::LeftButton, {},
                              QPoint(list->header()->sectionViewportPosition(column) + 5, header->height() / 2));
        }
        // F2 on Bob opens the rename editor. Esc then drops "Борис", so Bob keeps his name and the
        // box later finds "Bob/pc2".
        list->selectOnly(list->findRow(quorvel::ItemKind::User, u"Bob"_s));
        QTest::keyClick(list, Qt::Key_F2);
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == u"renameEditor"_s);
        qobject_cast<QLineEdit*>(QApplication::focusWidget())->setText(u"Борис"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!list->findChild<QWidget*>(u"renameEditor"_s));
        // The second Esc, sent to the list, closes the whole dialog.
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!dialog.isVisible());
    });
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.onAddressBook();
    // The inspector is cleared so no later dialog is driven by it.
    TestBoxes::setDialogInspector({});

    // After the dialog closes, nothing may still hold the mouse or keyboard, and no popup may be
    // open.
    QVERIFY(!QWidget::mouseGrabber());
    QVERIFY(!QWidget::keyboardGrabber());
    QVERIFY(!QApplication::activePopupWidget());
    auto* combo = frame.findChild<CDestinationCombo*>(u"destinationCombo"_s);
    QVERIFY(combo->findText(u"< Друзья 🙂 >"_s) >= 0);
    QStyleOptionComboBox option;
    option.initFrom(combo);
    // The arrow rectangle is computed for an editable combo, so the click lands on the arrow
    // rather than the line edit.
    option.editable = true;
    const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
    QTest::mouseClick(combo, Qt::LeftButton, {}, arrow.center());
    QAbstractItemView* list = combo->view();
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), list->window());

    const int bob = combo->findText(u"Bob/pc2"_s);
    const QPoint onBob = list->visualRect(combo->model()->index(bob, 0)).center();
    // Moving the pointer alone must make Bob current; the click then picks him and closes the
    // list.
    QTest::mouseMove(list->viewport(), onBob);
    QTRY_COMPARE(list->currentIndex().row(), bob);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onBob);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(combo->currentText(), u"Bob/pc2"_s);
}

void DestinationComboTest::completionAndItsPauseAfterBackspaceOrDelete_data() {
    QTest::addColumn<int>("pauseKey");
    QTest::newRow("backspace") << int(Qt::Key_Backspace);
    QTest::newRow("delete") << int(Qt::Key_Delete);
}

void DestinationComboTest::completionAndItsPauseAfterBackspaceOrDelete() {
    QFETCH(int, pauseKey);
    ViewFixture f;
    quorvel::AddressBookStore book(*f.profile);
    // Bob and Bea share the first letter, so which completion appears depends on the second
    // letter.
    QVERIFY(book.WriteUser({}, "Bob", "pc12", true));
    QVERIFY(book.WriteUser({}, "Bea", "pc13", true));
    f.makeView();
    auto* combo = f.control<CDestinationCombo>("destinationCombo");
    QLineEdit* edit = combo->lineEdit();
    combo->setFocus();
    QTRY_VERIFY(combo->hasFocus());

    // Typing "bo" completes to the first item that starts with it, ignoring case and taking the
    // item's own case. The added "b/pc12" is left selected, so the next key replaces it.
    QTest::keyClicks(combo, QStringLiteral("bo"));
    QCOMPARE(edit->text(), QStringLiteral("Bob/pc12"));
    QCOMPARE(edit->selectedText(), QStringLiteral("b/pc12"));
    // The highlighted completion goes with the next key; no new completion follows it.
    QTest::keyClick(combo, Qt::Key(pauseKey));
    // The pause key turns completion off, and it stays off through the following Backspace, so
    // "Bo" becomes "B" without completing again.
    QVERIFY(!combo->autoComplete());
    QCOMPARE(edit->text(), QStringLiteral("Bo"));
    QTest::keyClick(combo, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QStringLiteral("B"));
    // Any other key brings the completion back.
    QTest::keyClick(combo, Qt::Key_E);
    QVERIFY(combo->autoComplete());
    // "Be" now completes to Bea, the only item that starts that way.
    QCOMPARE(edit->text(), QStringLiteral("Bea/pc13"));
    QCOMPARE(edit->selectedText(), QStringLiteral("a/pc13"));
    // A text that no item starts with stays as typed.
    QTest::keyClick(combo, Qt::Key_X);
    // The x replaces the selected "a/pc13" and completes nothing, leaving "Bex".
    QCOMPARE(edit->text(), QStringLiteral("Bex"));
}

void DestinationComboTest::usersWhoseHostAnsweredAreMarkedOnline() {
    CDestinationCombo combo;
    combo.setDestinations(std::vector<DestinationEntry>{{"Ann/10.0.0.5", CDestinationCombo::kUserValue},
                                                        {"Bob/bobpc:7000", CDestinationCombo::kUserValue},
                                                        {"Cid/10.0.0.9", CDestinationCombo::kUserValue},
                                                        {"< Friends >", 12}});
    QStringList asked;
    QStringList answering{u"10.0.0.5"_s, u"bobpc:7000"_s};
    // The presence callback receives the text after the slash, with a port if there is one, and
    // answers whether that host is online; every call is logged.
    combo.setPresence([&](const std::string& host) {
        asked.append(QString::fromStdString(host));
        return answering.contains(QString::fromStdString(host));
    });
    const auto marked = [&combo] {
        QStringList names;
        for (int i = 0; i < combo.count(); ++i)
            if (combo.isMarkedOnline(i))
                names.append(combo.itemText(i));
        return names;
    };
    QVERIFY(marked().isEmpty());
    // Dropping the list down brings the marks up to date; only users are asked about.
    combo.showPopup();
    // The hosts are asked in item order, and the group row is skipped.
    QCOMPARE(asked, (QStringList{u"10.0.0.5"_s, u"bobpc:7000"_s, u"10.0.0.9"_s}));
    QCOMPARE(marked(), (QStringList{u"Ann/10.0.0.5"_s, u"Bob/bobpc:7000"_s}));
    const int ann = combo.findText(u"Ann/10.0.0.5"_s);
    // A marked user gets "online" as its tooltip.
    QCOMPARE(combo.itemData(ann, Qt::ToolTipRole).toString(), u"online"_s);
    combo.hidePopup();
    // Ann's copy stopped answering: her mark goes.
    answering.removeFirst();
    // updateOnlineMarks asks again without dropping the list down. Ann loses both her mark and her
    // tooltip.
    combo.updateOnlineMarks();
    QCOMPARE(marked(), QStringList{u"Bob/bobpc:7000"_s});
    QVERIFY(combo.itemData(ann, Qt::ToolTipRole).isNull());
}

// QTEST_MAIN creates the application and runs every slot. The moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(DestinationComboTest)
#include "destination_combo_test.moc"
