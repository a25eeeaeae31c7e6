// "Who is on the network": the window lists the copies it is fed, follows them as they change,
// puts the chosen one into the destination box by Enter or a double click, and files it into
// the address book. The frame opens it from the Tools menu; the test feeds the list, so nothing
// is sent to the network.
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

#include "core/addressbook/AddressBookStore.h"
#include "core/settings/ProfileValues.h"
#include "gui/discovery/PeersWindow.h"
#include "support/FrameFixture.h"
#include "support/SeamGuard.h"

using namespace quorvel;
using discovery::Peer;
using namespace Qt::StringLiterals;

namespace {

Peer peer(const char* address, int port, const char* system, const char* full) {
    return Peer{address, port, system, full, 1700000000, 0};
}

QStringList rows(const QTreeWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        lines.append(item->text(0) + u'|' + item->text(1) + u'|' + item->text(2));
    }
    return lines;
}

}  // namespace

class PeersWindowTest : public QObject {
    Q_OBJECT
private slots:
    void listsTheFedCopiesAndFollowsThem();
    void enterAndDoubleClickFillTheDestinationBox();
    void fileButtonAddsTheCopyToTheChosenGroup();
    void searchAgainAsksTheNetwork();
    void emptyListSaysWhyAndSwitchesDiscoveryOn();

private:
    struct Env {
        test::FrameFixture frame;
        std::vector<Peer> fed;
        int probes = 0;
        PeersWindow* window = nullptr;
        QTreeWidget* list = nullptr;

        void open() {
            frame.create();
            frame.frame->setPeerSource([this] { return fed; }, [this] { ++probes; });
            frame.frame->commandAction(command::WhoIsOn)->trigger();
            window = frame.frame->peersWindow();
            QVERIFY(window);
            QVERIFY(window->isVisible());
            list = window->findChild<QTreeWidget*>(QStringLiteral("peersList"));
            QVERIFY(list);
        }
    };
};

void PeersWindowTest::listsTheFedCopiesAndFollowsThem() {
    Env env;
    env.fed = {peer("10.0.0.2", 7777, "annpc", "Ann Example"), peer("10.0.0.10", 7000, "bobpc", "Bob Example")};
    env.open();
    QCOMPARE(env.window->windowTitle(), QStringLiteral("Who is on the network"));
    QCOMPARE(env.frame.frame->commandAction(command::WhoIsOn)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    QCOMPARE(rows(env.list),
             (QStringList{u"annpc|Ann Example|10.0.0.2:7777"_s, u"bobpc|Bob Example|10.0.0.10:7000"_s}));
    QVERIFY(!env.list->topLevelItem(0)->text(3).isEmpty());
    // Bob's copy is chosen; it stays chosen while Ann's goes and Cid's comes.
    env.list->setCurrentItem(env.list->topLevelItem(1));
    env.fed = {peer("10.0.0.10", 7000, "bobpc", "Bob Example"), peer("10.0.0.11", 7777, "cidpc", "Cid")};
    QTRY_COMPARE_WITH_TIMEOUT(rows(env.list),
                              (QStringList{u"bobpc|Bob Example|10.0.0.10:7000"_s, u"cidpc|Cid|10.0.0.11:7777"_s}),
                              3 * PeersWindow::kRefreshMs);
    QCOMPARE(env.list->currentItem()->text(0), QStringLiteral("bobpc"));
    // Nobody left: nothing to file.
    env.fed.clear();
    env.window->refresh();
    QCOMPARE(env.list->topLevelItemCount(), 0);
    QVERIFY(!env.window->findChild<QPushButton*>(QStringLiteral("fileButton"))->isEnabled());
}

void PeersWindowTest::enterAndDoubleClickFillTheDestinationBox() {
    Env env;
    env.fed = {peer("10.0.0.2", 7777, "annpc", "Ann Example"), peer("10.0.0.10", 7000, "bobpc", "Bob Example")};
    env.open();
    env.list->setCurrentItem(env.list->topLevelItem(1));
    env.list->setFocus();
    QTest::keyClick(env.list, Qt::Key_Return);
    QCOMPARE(env.frame.view->destinationTexts, QStringList{u"bobpc/10.0.0.10:7000"_s});
    QVERIFY(env.window->isVisible());
    const QRect cell = env.list->visualItemRect(env.list->topLevelItem(0));
    // A double click is a press and release, then the second press.
    QTest::mouseClick(env.list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(env.list->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(env.frame.view->destinationTexts, (QStringList{u"bobpc/10.0.0.10:7000"_s, u"annpc/10.0.0.2:7777"_s}));
}

void PeersWindowTest::fileButtonAddsTheCopyToTheChosenGroup() {
    Env env;
    env.fed = {peer("10.0.0.2", 7777, "annpc", "Ann Example"), peer("10.0.0.10", 7000, "bobpc", "Bob Example")};
    {
        AddressBookStore book(env.frame.profile, env.frame.dir.path().toStdString());
        QVERIFY(book.CreateGroup("Friends"));
        QVERIFY(book.WriteUser("Friends", "keep", "10.9.9.9", true));
    }
    env.open();
    QMenu* menu = env.window->fileMenu();
    emit menu->aboutToShow();
    QStringList items;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            items.append(action->text());
    QCOMPARE(items, (QStringList{u"&Outside Any Group"_s, u"Friends"_s}));
    const int reloads = env.frame.view->destinationReloads;
    // Ann's copy, on the usual port, is filed by its address alone.
    menu->actions().last()->trigger();
    AddressBookStore book(env.frame.profile, env.frame.dir.path().toStdString());
    QStringList friends;
    for (const UserEntry& user : book.ListUsers("Friends"))
        friends.append(QString::fromStdString(user.name + "/" + user.host));
    QCOMPARE(friends, (QStringList{u"keep/10.9.9.9"_s, u"annpc/10.0.0.2"_s}));
    QCOMPARE(env.frame.view->destinationReloads, reloads + 1);
    // Bob's copy listens on a port of its own, which is filed with it.
    env.list->setCurrentItem(env.list->topLevelItem(1));
    emit menu->aboutToShow();
    menu->findChild<QAction*>(QStringLiteral("fileOutsideAnyGroup"))->trigger();
    QStringList root;
    for (const UserEntry& user : book.ListUsers(""))
        root.append(QString::fromStdString(user.name + "/" + user.host));
    QVERIFY2(root.contains(QStringLiteral("bobpc/10.0.0.10:7000")), qPrintable(root.join(u' ')));
}

void PeersWindowTest::searchAgainAsksTheNetwork() {
    Env env;
    env.open();
    // Discovery is off in a new profile: opening the window asked once.
    QCOMPARE(env.probes, 1);
    QTest::mouseClick(env.window->findChild<QPushButton*>(QStringLiteral("probeButton")), Qt::LeftButton);
    QCOMPARE(env.probes, 2);
}

// It is on the tool bar and in the tray menu. With discovery off everywhere (the default),
// the empty list says why and offers to switch it on, as Preferences would; once on, or
// once a copy answers, the offer goes. The frame's background work is not started, so
// switching it on sends nothing.
void PeersWindowTest::emptyListSaysWhyAndSwitchesDiscoveryOn() {
    Env env;
    env.frame.create();
    QVERIFY(env.frame.frame->toolBar()->actions().contains(env.frame.frame->commandAction(command::WhoIsOn)));
    QAction* inTray = env.frame.frame->trayMenu()->findChild<QAction*>(QStringLiteral("trayWhoIsOn"));
    QVERIFY(inTray);
    env.frame.frame->setPeerSource([&env] { return env.fed; }, [&env] { ++env.probes; });
    inTray->trigger();
    PeersWindow* window = env.frame.frame->peersWindow();
    QVERIFY(window && window->isVisible());
    auto* why = window->findChild<QLabel*>(QStringLiteral("peersEmpty"));
    auto* switchOn = window->findChild<QPushButton*>(QStringLiteral("switchOnButton"));
    QVERIFY(why && switchOn);
    QVERIFY(why->isVisible() && switchOn->isVisible());
    QVERIFY(why->text().contains(u"\"Find others on the network\""_s));
    QVERIFY(why->text().contains(u"off in this one"_s));
    const int probes = env.probes;

    QTest::mouseClick(switchOn, Qt::LeftButton);
    QCOMPARE(settings::Discovery.read(env.frame.profile), settings::kOn);
    QCOMPARE(env.probes, probes + 1);  // and asks the network at once
    QVERIFY(!switchOn->isVisible());
    QVERIFY(why->isVisible() && !why->text().contains(u"off in this one"_s));

    env.fed = {peer("127.0.0.2", 7777, "pc-bob", "Bob")};
    window->refresh();
    QVERIFY(!why->isVisible());
}

QTEST_MAIN(PeersWindowTest)
#include "peers_window_test.moc"
