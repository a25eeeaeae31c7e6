// Moving through the held messages, deleting one or all, and filing the shown message's
// sender into the address book, driven through the view's commands.
#include <optional>

#include <QSignalSpy>
#include <QtTest>

#include "core/addressbook/AddressBookStore.h"
#include "core/settings/ProfileValues.h"
#include "gui/desktop/Resources.h"
#include "gui/widgets/CommandIds.h"
#include "support/ArrivalFixture.h"
#include "support/SeamGuard.h"

using namespace quorvel::test;
using quorvel::AppMessageBox;
namespace command = quorvel::command;
using quorvel::CZx20View;

namespace {

// Builds the text the compose box should hold after a move to the message with this body: the body
// after ">", then a line holding only ">". For "Message 2" that is ">Message 2\n>\n".
QString quoteOf(const QString& body) { return QStringLiteral(">") + body + QStringLiteral("\n>\n"); }

// Three messages from pc1, pc2 and pc3; the clock has moved on a second since.
struct ThreeHeld : ArrivalFixture {
    // Each Previous steps one message back from the last received, so current 3 runs no Previous,
    // 2 runs one and 1 runs two. The boxes are cleared last, so a test that counts
    // TestBoxes::shown() sees only the boxes its own commands bring up.
    explicit ThreeHeld(int current = 3) {
        makeArrivalView();
        for (int i = 1; i <= 3; ++i)
            view->receiveMessage(record("Message " + std::to_string(i), "pc" + std::to_string(i)), true);
        // A Delete in the same second as an arrival is ignored (see
        // deleteIgnoredInTheSecondOfAnArrival), so the clock moves on before any test deletes.
        clock.wall += 1;
        for (int k = 3; k > current; --k)
            view->runCommand(command::Previous);
        TestBoxes::clear();
    }
};

}  // namespace

// Each slot builds its own fixture, so no view, profile or box record carries over from one slot
// to the next.
class NavigationTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first slot, so every view built below has the resources set up.
    void initTestCase() { quorvel::initResources(); }

    void commandsOfferedWhereTheyLead();
    void previousAndNextShowAndPrepareTheReply();
    void deleteShowsTheMessageBefore();
    void deleteIgnoredInTheSecondOfAnArrival();
    void deletingTheLastMinimisesWhenAsked();
    void discardAllAsksFirst();
    // QtTest runs draftQuestion once for each row added here, with the row's values read by
    // QFETCH.
    void draftQuestion_data();
    void draftQuestion();
    void autoAnswerModeKeepsTheComposeBox();
    void addSenderReplacesAnInactiveUsersHost();
    void junkSendersListRejectsTheSender();
    void senderNameWithForbiddenCharacterIsRefused();
};

void NavigationTest::commandsOfferedWhereTheyLead() {
    ArrivalFixture f;
    CZx20View& view = f.makeArrivalView();
    // QVERIFY2 prints the command id, so a failure names the command that was wrongly enabled.
    for (const int id : {command::Previous, command::Next, command::Delete, command::DiscardAll,
                         command::AddToOutsideAnyGroup, command::AddToJunkSenders})
        QVERIFY2(!view.isCommandEnabled(id), qPrintable(QString::number(id)));

    // With two held messages and the second shown, only Next is off: nothing lies after the
    // second.
    f.receive(2);  // the second is shown
    QVERIFY(view.isCommandEnabled(command::Previous));
    QVERIFY(!view.isCommandEnabled(command::Next));
    QVERIFY(view.isCommandEnabled(command::Delete));
    QVERIFY(view.isCommandEnabled(command::DiscardAll));
    QVERIFY(view.isCommandEnabled(command::AddToOutsideAnyGroup));
    QVERIFY(view.isCommandEnabled(command::AddToJunkSenders));

    // The spy is made before the move, so it records the commandStatesChanged emitted by that
    // move.
    QSignalSpy states(&view, &CZx20View::commandStatesChanged);
    view.runCommand(command::Previous);
    QVERIFY(!states.isEmpty());
    QVERIFY(!view.isCommandEnabled(command::Previous));
    QVERIFY(view.isCommandEnabled(command::Next));
    // Previous on the first does nothing.
    view.runCommand(command::Previous);
    QCOMPARE(view.currentMessage(), 1);
}

void NavigationTest::previousAndNextShowAndPrepareTheReply() {
    ThreeHeld f;
    f.view->runCommand(command::Previous);
    QCOMPARE(f.view->currentMessage(), 2);
    QCOMPARE(f.display()->toPlainText(), shownText(QStringLiteral("Message 2")));
    QCOMPARE(f.destination()->currentText(), QStringLiteral("pc2/127.0.0.2"));
    QCOMPARE(f.compose()->toPlainText(), quoteOf(QStringLiteral("Message 2")));

    f.view->runCommand(command::Next);
    QCOMPARE(f.view->currentMessage(), 3);
    QCOMPARE(f.destination()->currentText(), QStringLiteral("pc3/127.0.0.2"));
    QCOMPARE(f.compose()->toPlainText(), quoteOf(QStringLiteral("Message 3")));
    // No box comes up because the compose box still holds the quote the view put there, not text
    // the user typed (compare draftQuestion).
    QVERIFY(f.compose()->hasFocus());
    QVERIFY(TestBoxes::shown().isEmpty());
}

// Starting on message 2, Delete shows message 1, the one before it. The title gives the new count,
// and countDisplayChanged fires once for the one Delete.
void NavigationTest::deleteShowsTheMessageBefore() {
    ThreeHeld f(2);
    QSignalSpy counts(f.view.get(), &CZx20View::countDisplayChanged);
    f.view->runCommand(command::Delete);
    QCOMPARE(f.view->messageCount(), 2);
    QCOMPARE(f.view->currentMessage(), 1);
    QCOMPARE(f.display()->toPlainText(), shownText(QStringLiteral("Message 1")));
    QCOMPARE(f.view->window()->windowTitle(), QStringLiteral("QuorvelMessenger [ 2 messages ]"));
    QCOMPARE(counts.size(), 1);

    // The first gives way to the one after it, now the first.
    f.view->runCommand(command::Delete);
    // When the first is deleted there is no message before it, so message 3 moves up to place 1.
    // The title switches to the singular "1 message".
    QCOMPARE(f.view->messageCount(), 1);
    QCOMPARE(f.view->currentMessage(), 1);
    QCOMPARE(f.display()->toPlainText(), shownText(QStringLiteral("Message 3")));
    QCOMPARE(f.destination()->currentText(), QStringLiteral("pc3/127.0.0.2"));
    QCOMPARE(f.compose()->toPlainText(), quoteOf(QStringLiteral("Message 3")));
    QCOMPARE(f.view->window()->windowTitle(), QStringLiteral("QuorvelMessenger [ 1 message ]"));
}

// A Delete meant for the message on display must not hit one that arrived in that second.
void NavigationTest::deleteIgnoredInTheSecondOfAnArrival() {
    // The Delete right after receive(2) falls in the arrival's second, so both messages stay.
    ArrivalFixture f;
    CZx20View& view = f.makeArrivalView();
    f.receive(2);
    view.runCommand(command::Delete);
    QCOMPARE(view.messageCount(), 2);

    f.clock.wall += 1;
    view.runCommand(command::Delete);
    QCOMPARE(view.messageCount(), 1);

    view.receiveMessage(record("Message 3"), true);
    f.clock.wall += 300;  // five minutes on: the same seconds, but not the same second
    view.runCommand(command::Delete);
    // The count is back to 1 because the third message arrived and this Delete removed one. A
    // check that compared only the seconds within the minute would have matched and ignored it.
    QCOMPARE(view.messageCount(), 1);
}

void NavigationTest::deletingTheLastMinimisesWhenAsked() {
    ArrivalFixture f;
    // The setting goes into the profile before the view is made.
    quorvel::settings::MinOnDelLast.write(*f.profile, 1);
    CZx20View& view = f.makeArrivalView();
    f.receive(1);
    // Moves out of the arrival's second so the Delete below takes effect.
    f.clock.wall += 1;
    QSignalSpy minimize(&view, &CZx20View::minimizeRequested);
    QSignalSpy counts(&view, &CZx20View::countDisplayChanged);

    view.runCommand(command::Delete);

    QCOMPARE(view.messageCount(), 0);
    // With nothing held, the position is 0, every pane is empty and the title falls back to the
    // version title.
    QCOMPARE(view.currentMessage(), 0);
    QCOMPARE(f.display()->toPlainText(), QString());
    QCOMPARE(f.destination()->currentText(), QString());
    QCOMPARE(f.compose()->toPlainText(), QString());
    QCOMPARE(view.window()->windowTitle(), QStringLiteral("QuorvelMessenger v2.0"));
    QCOMPARE(counts.size(), 1);
    // The third argument of countDisplayChanged is the tray icon. It is checked against the icon
    // for a count of zero by cache key.
    QCOMPARE(counts.first().at(2).value<QIcon>().cacheKey(), view.trayIconFor(0).cacheKey());
    // Exactly one minimise request, because MinOnDelLast is 1.
    QCOMPARE(minimize.size(), 1);
}

// The first DiscardAll is answered No and leaves all three messages. The second is answered Yes
// and removes them all.
void NavigationTest::discardAllAsksFirst() {
    ThreeHeld f;
    QSignalSpy minimize(f.view.get(), &CZx20View::minimizeRequested);
    TestBoxes::setNextAnswer(AppMessageBox::Answer::No);
    f.view->runCommand(command::DiscardAll);
    QCOMPARE(f.view->messageCount(), 3);
    QCOMPARE(TestBoxes::shown().size(), 1);
    QCOMPARE(TestBoxes::shown().first().text, QStringLiteral("Do you wish to delete all incoming messages?"));
    QCOMPARE(TestBoxes::shown().first().buttons, AppMessageBox::Buttons::YesNo);

    TestBoxes::setNextAnswer(AppMessageBox::Answer::Yes);
    f.view->runCommand(command::DiscardAll);
    QCOMPARE(f.view->messageCount(), 0);
    QCOMPARE(f.view->window()->windowTitle(), QStringLiteral("QuorvelMessenger v2.0"));
    QCOMPARE(minimize.size(), 0);  // "MinOnDelLast" is off
}

// Each row gives the text typed into the compose box, the answer queued for a box, whether a box
// is expected and whether the quote replaces the draft. The blank "  " row shows that whitespace
// alone counts as no draft: nothing is asked and the quote goes in.
void NavigationTest::draftQuestion_data() {
    QTest::addColumn<QString>("draft");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("draft, No") << QStringLiteral("Dear pc2") << int(AppMessageBox::Answer::No) << true << false;
    QTest::newRow("draft, Yes") << QStringLiteral("Dear pc2") << int(AppMessageBox::Answer::Yes) << true << true;
    QTest::newRow("blank box") << QStringLiteral("  ") << int(AppMessageBox::Answer::No) << false << true;
}

void NavigationTest::draftQuestion() {
    QFETCH(QString, draft);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, replaced);
    ThreeHeld f;
    // Focus plus select-all makes the typed keys replace the quote the fixture left in the compose
    // box.
    f.compose()->setFocus();
    f.compose()->selectAll();
    QTest::keyClicks(f.compose(), draft);
    // The answer is queued before the move and is used only if a box comes up.
    TestBoxes::setNextAnswer(AppMessageBox::Answer(answer));

    f.view->runCommand(command::Previous);

    QCOMPARE(TestBoxes::shown().size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(TestBoxes::shown().first().text,
                 QStringLiteral("The message text has changed and not send!\r\nDo you wish to replace its with "
                                "\"quotes\" of new message?"));
    // The move happens whatever the answer.
    QCOMPARE(f.view->currentMessage(), 2);
    QCOMPARE(f.display()->toPlainText(), shownText(QStringLiteral("Message 2")));
    // When kept, the compose box holds the typed draft unchanged, even though the shown message
    // changed.
    QCOMPARE(f.compose()->toPlainText(), replaced ? quoteOf(QStringLiteral("Message 2")) : draft);
}

void NavigationTest::autoAnswerModeKeepsTheComposeBox() {
    ThreeHeld f;
    // Clicking the box turns auto-answer on. In that mode moves leave the typed text alone and ask
    // nothing, even though it differs from the quote.
    f.autoAnswerBox()->click();
    QVERIFY(f.view->autoAnswer());
    f.compose()->setPlainText(QStringLiteral("Back at 3"));
    f.view->runCommand(command::Previous);
    f.view->runCommand(command::Previous);
    QCOMPARE(f.view->currentMessage(), 1);
    QCOMPARE(f.compose()->toPlainText(), QStringLiteral("Back at 3"));
    QVERIFY(TestBoxes::shown().isEmpty());
}

// Bob/pc7 filed into a group that holds an inactive Bob: asked, and on Yes stored inactive
// with the new host.
void NavigationTest::addSenderReplacesAnInactiveUsersHost() {
    ArrivalFixture f;
    CZx20View& view = f.makeArrivalView();
    view.receiveMessage(record("Hi", "Bob", "pc7"), true);
    // Filed inactive after the message came (before, the filters would have rejected it).
    quorvel::AddressBookStore book(*f.profile);
    QVERIFY(book.CreateGroup("Team"));
    QVERIFY(book.WriteUser("Team", "Bob", "pc1", false));
    // Clears any box from the arrival, so the count below is only the replace question, which Yes
    // answers.
    TestBoxes::clear();
    TestBoxes::setNextAnswer(AppMessageBox::Answer::Yes);

    view.AddSenderToGroup("Team");

    QCOMPARE(TestBoxes::shown().size(), 1);
    QCOMPARE(TestBoxes::shown().first().caption, QStringLiteral("User Already Exist."));
    QCOMPARE(
        TestBoxes::shown().first().text,
        QStringLiteral("User with name 'Bob' already exist in Address Book.\r\nDo you wish to replace his address?"));
    // The host is replaced by the sender's, while the inactive flag the entry had stays.
    const std::optional<quorvel::UserEntry> bob = book.findUser("Team", "Bob");
    QVERIFY(bob);
    QCOMPARE(bob->host, std::string("pc7"));
    QVERIFY(!bob->active);
}

// "Junk Senders List" creates the inactive group, files the sender there, keeps him out of
// the destination box, and the filters reject him from then on.
void NavigationTest::junkSendersListRejectsTheSender() {
    ArrivalFixture f;
    CZx20View& view = f.makeArrivalView();
    view.receiveMessage(record("Buy now", "Spammer", "127.0.0.9"), true);
    // Drops sounds from the arrival, so only the command's own sound is compared.
    f.sounds.clear();

    view.runCommand(command::AddToJunkSenders);

    quorvel::AddressBookStore book(*f.profile);
    // The group is inactive while the user in it is active. The sender stays in the destination
    // box, and no destination entry names the junk group.
    QVERIFY(!book.IsGroupActive("Junk Senders"));
    const std::optional<quorvel::UserEntry> junk = book.findUser("Junk Senders", "Spammer");
    QVERIFY(junk);
    QCOMPARE(junk->host, std::string("127.0.0.9"));
    QVERIFY(junk->active);
    QCOMPARE(f.destination()->currentText(), QStringLiteral("Spammer/127.0.0.9"));
    for (int i = 0; i < f.destination()->count(); ++i)
        QVERIFY2(!f.destination()->itemText(i).contains(QStringLiteral("Junk")),
                 qPrintable(f.destination()->itemText(i)));
    QCOMPARE(f.sounds, QStringList{QStringLiteral("event:CCSelect")});

    f.clock.wall += 1;
    // A later record under "SPAMMER" from another host is still rejected and the count stays 1.
    // The filter therefore matches this name without regard to case or host.
    view.receiveMessage(record("Buy again", "SPAMMER", "127.0.0.10"), true);
    QCOMPARE(view.messageCount(), 1);
}

void NavigationTest::senderNameWithForbiddenCharacterIsRefused() {
    ArrivalFixture f;
    CZx20View& view = f.makeArrivalView();
    view.receiveMessage(record("Hi", "a:b", "127.0.0.9"), true);
    TestBoxes::clear();

    // "a:b" holds ':', one of the characters the box lists, so nothing is filed.
    view.runCommand(command::AddToOutsideAnyGroup);

    QCOMPARE(TestBoxes::shown().size(), 1);
    QCOMPARE(TestBoxes::shown().first().caption, QStringLiteral("Error Renaming Item"));
    QCOMPARE(TestBoxes::shown().first().text,
             QStringLiteral("Item cannot contain any of the following characters\r\n\t\t\"\\/:*?\"<>|;\""));
    // ListUsers with an empty group argument returns nothing, so no user was written anywhere.
    QVERIFY(quorvel::AddressBookStore(*f.profile).ListUsers({}).empty());
}

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(NavigationTest)
#include "navigation_test.moc"
