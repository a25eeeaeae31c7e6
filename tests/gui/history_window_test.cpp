// The History window as the user works it, on 300 messages from and to 3 peers: the
// conversations newest first with their counts, the chosen one's messages in order, words
// found across all of them as they are typed, Reply into the main window, new messages
// appearing while it is open, the file held locked by another program without the window
// waiting for it, and the Interface page's history settings.
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>
#include <QtTest>

#include "core/history/HistoryStore.h"
#include "core/settings/ProfileValues.h"
#include "gui/history/HistoryWindow.h"
#include "gui/preferences/HistorySettings.h"
#include "gui/preferences/QInterfaceSetup.h"
#include "gui/view/HistoryViewer.h"
#include "gui/widgets/CommandIds.h"
#include "support/HistoryLockHolder.h"
#include "support/ViewFixture.h"

using quorvel::HistoryDirection;
using quorvel::HistoryEntry;
using quorvel::HistoryStore;
using quorvel::HistoryWindow;
using quorvel::test::TestBoxes;
using quorvel::test::ViewFixture;

namespace {

constexpr std::int64_t kStartMs = 1'780'000'000'000;  // a time in 2026
constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

const std::string kAlice = "alice/127.0.0.2";
const std::string kBob = "bob/127.0.0.3";
const std::string kSales = "Sales";

// 300 messages, 100 with each peer, taking turns: Alice's and Bob's received with every
// fifth one answered, Sales only sent to (every tenth not confirmed by one host). Bob's
// last message is the newest of all, Alice's conversation the oldest.
std::vector<HistoryEntry> threePeers() {
    std::vector<HistoryEntry> entries;
    for (int i = 0; i < 100; ++i) {
        const std::int64_t at = kStartMs + i * 60'000;
        const std::string n = std::to_string(i);
        entries.push_back({at,
                           i % 5 == 4 ? HistoryDirection::Sent : HistoryDirection::Received,
                           kAlice,
                           "alice",
                           "alice note " + n + (i == 42 ? "\r\nabout the Квартальный report" : ""),
                           {}});
        entries.push_back({at + 2, HistoryDirection::Sent, kSales, kSales, "sales memo " + n,
                           i % 10 == 9 ? std::vector<std::string>{"10.9.9.9"} : std::vector<std::string>{}});
        entries.push_back({at + 3,
                           i % 5 == 4 ? HistoryDirection::Sent : HistoryDirection::Received,
                           kBob,
                           "bob",
                           "bob says " + n + (i == 7 ? " lunch at noon" : ""),
                           {}});
    }
    return entries;
}

std::unique_ptr<HistoryStore> openHistory() {
    quorvel::HistoryOpening opening = HistoryStore::open(HistoryStore::defaultPath());
    if (!opening.store)
        qWarning("%s", opening.error.c_str());
    return std::move(opening.store);
}

QStringList conversationNames(const QTreeWidget& list) {
    QStringList names;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        names << list.topLevelItem(i)->text(0) + QLatin1Char(' ') + list.topLevelItem(i)->text(1);
    return names;
}

// The window, the view and its fixture, with the window opened by the view's command.
struct Opened {
    HistoryWindow* window = nullptr;
    QLineEdit* search = nullptr;
    QTreeWidget* conversations = nullptr;
    QTextBrowser* messages = nullptr;
    QLabel* status = nullptr;
    QPushButton* reply = nullptr;
};

Opened openWindow(quorvel::CZx20View& view) {
    view.runCommand(quorvel::command::History);
    Opened o;
    o.window = view.historyViewer().window();
    if (!o.window)
        return o;
    o.search = o.window->findChild<QLineEdit*>(QStringLiteral("historySearch"));
    o.conversations = o.window->findChild<QTreeWidget*>(QStringLiteral("historyConversations"));
    o.messages = o.window->findChild<QTextBrowser*>(QStringLiteral("historyMessages"));
    o.status = o.window->findChild<QLabel*>(QStringLiteral("historyStatus"));
    o.reply = o.window->findChild<QPushButton*>(QStringLiteral("historyReply"));
    return o;
}

void choose(QTreeWidget& list, const QString& name) {
    const QList<QTreeWidgetItem*> found = list.findItems(name, Qt::MatchExactly, 0);
    if (found.size() == 1)
        list.setCurrentItem(found.front());
    else
        qWarning("no single conversation %s", qPrintable(name));
}

}  // namespace

class HistoryWindowTest : public QObject {
    Q_OBJECT

private slots:
    void conversationsNewestFirstWithTheirMessagesInOrder();
    void searchFindsWordsAcrossConversationsAsTyped();
    void namesRecordedWithControlsAreShownWithout();
    void namesAndWordsAreShownAsWritten();
    void replyPutsTheDestinationIntoTheMainWindow();
    void oneColleagueIsOneConversation();
    void reopenedItListsEveryConversation();
    void newMessagesAppearWhileOpen();
    void withoutAHistoryNothingIsCreated_data();
    void withoutAHistoryNothingIsCreated();
    void aFileHeldLockedNeverHoldsUpTheWindow();
    void interfacePageKeepsAgesAndClears();
};

void HistoryWindowTest::conversationsNewestFirstWithTheirMessagesInOrder() {
    ViewFixture f;
    auto store = openHistory();
    QVERIFY(store);
    QCOMPARE(store->insert(threePeers()), std::string());
    quorvel::CZx20View& view = f.makeView();
    const Opened o = openWindow(view);
    QVERIFY(o.window && o.search && o.conversations && o.messages && o.status && o.reply);
    QVERIFY(o.window->isVisible());
    QCOMPARE(o.window->windowTitle(), QStringLiteral("History"));

    QTRY_COMPARE(conversationNames(*o.conversations),
                 (QStringList{QStringLiteral("bob/127.0.0.3 100"), QStringLiteral("Sales 100"),
                              QStringLiteral("alice/127.0.0.2 100")}));
    // The latest conversation is chosen at once, its messages oldest first.
    QCOMPARE(o.conversations->currentItem()->text(0), QStringLiteral("bob/127.0.0.3"));
    QCOMPARE(o.status->text(), QStringLiteral("100 messages with bob/127.0.0.3."));
    const QString bob = o.messages->toPlainText();
    QVERIFY(bob.indexOf(QStringLiteral("bob says 0\n")) < bob.indexOf(QStringLiteral("bob says 99")));
    QVERIFY(bob.contains(QStringLiteral("From bob/127.0.0.3")));
    QVERIFY(bob.contains(QStringLiteral("To bob/127.0.0.3")));  // the answers sent
    QVERIFY(!bob.contains(QStringLiteral("alice")));
    QCOMPARE(bob.count(QStringLiteral("bob says")), 100);
    QVERIFY(o.reply->isEnabled());

    // A send not every host confirmed says which did not; a text of several lines keeps them.
    choose(*o.conversations, QStringLiteral("Sales"));
    QTRY_COMPARE(o.status->text(), QStringLiteral("100 messages with Sales."));
    const QString sales = o.messages->toPlainText();
    QCOMPARE(sales.count(QStringLiteral("Not confirmed by 10.9.9.9")), 10);
    QVERIFY(!sales.contains(QStringLiteral("From ")));
    choose(*o.conversations, QStringLiteral("alice/127.0.0.2"));
    QTRY_VERIFY(o.messages->toPlainText().contains(QStringLiteral("alice note 42\nabout the Квартальный report")));
}

void HistoryWindowTest::searchFindsWordsAcrossConversationsAsTyped() {
    ViewFixture f;
    auto store = openHistory();
    QVERIFY(store);
    QCOMPARE(store->insert(threePeers()), std::string());
    const Opened o = openWindow(f.makeView());
    QVERIFY(o.window && o.search);

    struct Case {
        QString typed;
        QStringList conversations;  // with their match counts, newest match first
        QString shown;              // in the chosen (first) one's matches
        QString status;
    };
    const Case cases[] = {
        {QStringLiteral("LUNCH"),
         {QStringLiteral("bob/127.0.0.3 1")},
         QStringLiteral("bob says 7 lunch at noon"),
         QStringLiteral("1 message holds \"LUNCH\", in 1 conversation.")},
        // Word starts, every word required.
        {QStringLiteral("memo 4"),
         {QStringLiteral("Sales 11")},
         QStringLiteral("sales memo 49"),
         QStringLiteral("11 messages hold \"memo 4\", in 1 conversation.")},
        {QStringLiteral("квартал"),
         {QStringLiteral("alice/127.0.0.2 1")},
         QStringLiteral("Квартальный"),
         QStringLiteral("1 message holds \"квартал\", in 1 conversation.")},
        {QStringLiteral("99"),
         {QStringLiteral("bob/127.0.0.3 1"), QStringLiteral("Sales 1"), QStringLiteral("alice/127.0.0.2 1")},
         QStringLiteral("bob says 99"),
         QStringLiteral("3 messages hold \"99\", in 3 conversations.")},
        {QStringLiteral("nowhere"), {}, QString(), QStringLiteral("No message holds \"nowhere\".")},
    };
    for (const Case& c : cases) {
        o.search->clear();
        // Typed key by key where the test can press the keys; else put in as an input method does.
        bool ascii = true;
        for (const QChar ch : c.typed)
            ascii &= ch.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(o.search, c.typed);
        else
            o.search->insert(c.typed);
        QTRY_COMPARE_WITH_TIMEOUT(conversationNames(*o.conversations), c.conversations, 3000);
        QCOMPARE(o.status->text(), c.status);
        if (!c.shown.isEmpty())
            QVERIFY2(o.messages->toPlainText().contains(c.shown), qPrintable(c.typed));
        else
            QVERIFY(o.messages->toPlainText().trimmed().isEmpty());
    }
    // Choosing another conversation shows its matches only.
    o.search->setText(QStringLiteral("99"));
    QTRY_COMPARE_WITH_TIMEOUT(o.conversations->topLevelItemCount(), 3, 3000);
    choose(*o.conversations, QStringLiteral("alice/127.0.0.2"));
    QCOMPARE(o.messages->toPlainText().count(QStringLiteral("alice note 99")), 1);
    QVERIFY(!o.messages->toPlainText().contains(QStringLiteral("bob")));
    // Emptying the field brings every conversation back.
    o.search->clear();
    QTRY_COMPARE_WITH_TIMEOUT(conversationNames(*o.conversations),
                              (QStringList{QStringLiteral("bob/127.0.0.3 100"), QStringLiteral("Sales 100"),
                                           QStringLiteral("alice/127.0.0.2 100")}),
                              3000);
}

// A conversation recorded before names were cleaned: its controls show as blanks in the
// list, the heading, the status line and what Reply puts into the destination box, and its
// messages are still found under the key they were recorded with.
void HistoryWindowTest::namesRecordedWithControlsAreShownWithout() {
    ViewFixture f;
    auto store = openHistory();
    QVERIFY(store);
    const std::string key = "Bob\xE2\x80\xAEgnp.exe\xE2\x81\xA6/127.0.0.4";
    QCOMPARE(store->insert({{kStartMs, HistoryDirection::Received, key, "Bob\xE2\x80\xAEgnp.exe", "hi", {}}}),
             std::string());
    quorvel::CZx20View& view = f.makeView();
    const Opened o = openWindow(view);
    QVERIFY(o.window && o.reply);

    const QString shown = QStringLiteral("Bob gnp.exe /127.0.0.4");
    QTRY_COMPARE(conversationNames(*o.conversations), QStringList{shown + QStringLiteral(" 1")});
    QCOMPARE(o.conversations->topLevelItem(0)->toolTip(0), QStringLiteral("Bob gnp.exe"));
    choose(*o.conversations, shown);
    QVERIFY(o.messages->toPlainText().contains(QStringLiteral("From ") + shown));
    QVERIFY(o.messages->toPlainText().contains(QStringLiteral("hi")));
    QCOMPARE(o.status->text(), QStringLiteral("1 message with ") + shown + QLatin1Char('.'));
    QTest::mouseClick(o.reply, Qt::LeftButton);
    QCOMPARE(f.control<QComboBox>("destinationCombo")->currentText(), shown);
}

// What a tool tip shows: Qt reads one that looks like markup as rich text.
QString shownToolTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// A peer's name and the typed words are text, never markup (a picture tag would load a
// local file); pasted words search what they can, a NUL among them too, and one word of
// 32,767 characters or a thousand words neither widen the window nor keep it busy.
void HistoryWindowTest::namesAndWordsAreShownAsWritten() {
    ViewFixture f;
    auto store = openHistory();
    QVERIFY(store);
    QCOMPARE(store->insert(threePeers()), std::string());
    const std::string name = "<b>Eve</b><img src=\"file:///etc/hostname\">";
    QCOMPARE(
        store->insert(
            {{kStartMs + 200 * 60'000, HistoryDirection::Received, name + "/127.0.0.5", name, "party tonight", {}}}),
        std::string());
    const Opened o = openWindow(f.makeView());
    QVERIFY(o.window && o.search && o.status);
    const QString key = QString::fromStdString(name) + QStringLiteral("/127.0.0.5");
    QTRY_COMPARE(o.conversations->topLevelItemCount(), 4);
    QCOMPARE(o.conversations->topLevelItem(0)->text(0), key);
    QCOMPARE(shownToolTip(o.conversations->topLevelItem(0)->toolTip(0)), QString::fromStdString(name));
    QTRY_COMPARE(o.status->text(), QStringLiteral("1 message with ") + key + QLatin1Char('.'));
    QCOMPARE(o.status->textFormat(), Qt::PlainText);

    struct Case {
        QString typed;
        QString status;
    };
    QString thousand;
    for (int i = 0; i < 1000; ++i)
        thousand += QStringLiteral("says%1 ").arg(i);
    const Case cases[] = {
        {QStringLiteral("<i>party</i>"), QStringLiteral("No message holds \"<i>party</i>\".")},
        {QStringLiteral("lunch") + QChar(0) + QStringLiteral("noon"),
         QStringLiteral("1 message holds \"lunch noon\", in 1 conversation.")},
        {QString(32767, u'w'),
         QStringLiteral("No message holds \"") + QString(60, u'w') + QChar(0x2026) + QStringLiteral("\".")},
        {thousand, QStringLiteral("No message holds \"says0 says1 says2 says3 says4 says5 says6 says7 says8 says9 ") +
                       QChar(0x2026) + QStringLiteral("\". Only the first 32 words were searched.")},
    };
    for (const Case& c : cases) {
        o.search->setText(c.typed);
        QTRY_COMPARE_WITH_TIMEOUT(o.status->text(), c.status, 10000);
        QVERIFY2(o.window->minimumSizeHint().width() < 1500, qPrintable(c.status));
    }
}

void HistoryWindowTest::replyPutsTheDestinationIntoTheMainWindow() {
    ViewFixture f;
    auto store = openHistory();
    QVERIFY(store);
    QCOMPARE(store->insert(threePeers()), std::string());
    quorvel::CZx20View& view = f.makeView();
    QSignalSpy popUps(&view, &quorvel::FrameView::popUpRequested);
    const Opened o = openWindow(view);
    QVERIFY(o.window && o.reply);

    QTRY_COMPARE(o.conversations->topLevelItemCount(), 3);
    choose(*o.conversations, QStringLiteral("alice/127.0.0.2"));
    QTest::mouseClick(o.reply, Qt::LeftButton);
    QCOMPARE(f.control<QComboBox>("destinationCombo")->currentText(), QStringLiteral("alice/127.0.0.2"));
    QCOMPARE(popUps.size(), 1);
    // From a search's result too, and with Enter on the conversation.
    o.search->setText(QStringLiteral("memo"));
    QTRY_COMPARE_WITH_TIMEOUT(conversationNames(*o.conversations), QStringList{QStringLiteral("Sales 100")}, 3000);
    o.conversations->setFocus();
    QTest::keyClick(o.conversations, Qt::Key_Return);
    QCOMPARE(f.control<QComboBox>("destinationCombo")->currentText(), QStringLiteral("Sales"));
    QCOMPARE(popUps.size(), 2);
    // Nothing found, nothing to answer.
    o.search->setText(QStringLiteral("nowhere"));
    QTRY_VERIFY_WITH_TIMEOUT(!o.reply->isEnabled(), 3000);
}

// What Bob sent and what was sent to his host at the "TCP Port" (as choosing him among the
// copies found writes it) are one conversation, from rows written before as they are.
void HistoryWindowTest::oneColleagueIsOneConversation() {
    ViewFixture f;
    auto store = openHistory();
    QVERIFY(store);
    const std::string port = std::to_string(quorvel::settings::TcpPort.read(*f.profile));
    QCOMPARE(store->insert({{kStartMs, HistoryDirection::Received, "pc-bob/10.81.0.2", "pc-bob", "hello, lunch?", {}},
                            {kStartMs + 1000,
                             HistoryDirection::Sent,
                             "pc-bob/10.81.0.2:" + port,
                             "pc-bob/10.81.0.2:" + port,
                             "hi Bob, lunch at noon",
                             {}},
                            {kStartMs + 2000, HistoryDirection::Received, kAlice, "alice", "from alice", {}}}),
             std::string());
    quorvel::CZx20View& view = f.makeView();
    const Opened o = openWindow(view);
    QVERIFY(o.window && o.conversations && o.messages);
    QTRY_COMPARE_WITH_TIMEOUT(
        conversationNames(*o.conversations),
        (QStringList{QStringLiteral("alice/127.0.0.2 1"), QString::fromStdString("pc-bob/10.81.0.2:" + port + " 2")}),
        3000);
    o.conversations->setCurrentItem(o.conversations->topLevelItem(1));
    QTRY_VERIFY_WITH_TIMEOUT(o.messages->toPlainText().contains(QStringLiteral("hello")), 3000);
    QVERIFY(o.messages->toPlainText().contains(QStringLiteral("hi Bob")));
    // A search finds both directions in the one conversation.
    o.search->setText(QStringLiteral("lunch"));
    QTRY_COMPARE_WITH_TIMEOUT(conversationNames(*o.conversations),
                              QStringList{QString::fromStdString("pc-bob/10.81.0.2:" + port + " 2")}, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(o.messages->toPlainText().contains(QStringLiteral("hello")), 3000);
}

// Reply brings the main window forward with the cursor in its compose box: the History
// window is a window of its own, not a dialog that window managers keep above the main
// window. Closed and opened again, it lists every conversation, not an old search.
void HistoryWindowTest::reopenedItListsEveryConversation() {
    ViewFixture f;
    auto store = openHistory();
    QVERIFY(store);
    QCOMPARE(store->insert(threePeers()), std::string());
    quorvel::CZx20View& view = f.makeView();
    view.show();
    Opened o = openWindow(view);
    QVERIFY(o.window && o.search && o.conversations && o.reply);
    QCOMPARE(o.window->windowType(), Qt::Window);
    QTRY_COMPARE_WITH_TIMEOUT(o.conversations->topLevelItemCount(), 3, 3000);
    o.search->setText(QStringLiteral("memo"));
    QTRY_COMPARE_WITH_TIMEOUT(conversationNames(*o.conversations), QStringList{QStringLiteral("Sales 100")}, 3000);
    QTest::mouseClick(o.reply, Qt::LeftButton);
    QCOMPARE(view.window()->focusWidget(), f.control<QPlainTextEdit>("composeEdit"));

    o.window->close();
    o = openWindow(view);
    QVERIFY(o.window && o.search && o.conversations);
    QCOMPARE(o.search->text(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(o.conversations->topLevelItemCount(), 3, 3000);
}

void HistoryWindowTest::newMessagesAppearWhileOpen() {
    ViewFixture f;
    auto store = openHistory();
    QVERIFY(store);
    QCOMPARE(store->insert(threePeers()), std::string());
    const Opened o = openWindow(f.makeView());
    QVERIFY(o.window);
    QTRY_COMPARE(o.conversations->topLevelItemCount(), 3);
    QCOMPARE(o.conversations->topLevelItem(0)->text(0), QStringLiteral("bob/127.0.0.3"));

    // Alice writes again: her conversation comes first, still chosen is Bob's.
    QCOMPARE(store->insert({{kStartMs + 101 * 60'000, HistoryDirection::Received, kAlice, "alice", "back again", {}}}),
             std::string());
    QTRY_COMPARE_WITH_TIMEOUT(o.conversations->topLevelItem(0)->text(0), QStringLiteral("alice/127.0.0.2"), 5000);
    QCOMPARE(o.conversations->topLevelItem(0)->text(1), QStringLiteral("101"));
    QCOMPARE(o.conversations->currentItem()->text(0), QStringLiteral("bob/127.0.0.3"));
    // Cleared behind its back, it shows nothing.
    QCOMPARE(store->clear(), std::string());
    QTRY_COMPARE_WITH_TIMEOUT(o.conversations->topLevelItemCount(), 0, 5000);
    QVERIFY(o.messages->toPlainText().trimmed().isEmpty());
    QVERIFY(!o.reply->isEnabled());
}

void HistoryWindowTest::withoutAHistoryNothingIsCreated_data() {
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QString>("note");
    QTest::newRow("kept") << true << QStringLiteral("No messages have been recorded yet.");
    QTest::newRow("off") << false
                         << QStringLiteral("No messages are recorded: \"Keep a history\" is off in Preferences.");
}

void HistoryWindowTest::withoutAHistoryNothingIsCreated() {
    QFETCH(bool, keep);
    QFETCH(QString, note);
    ViewFixture f;
    quorvel::settings::KeepHistory.write(*f.profile, keep ? 1 : 0);
    const Opened o = openWindow(f.makeView());
    QVERIFY(o.window);
    QTRY_COMPARE(o.status->text(), note);
    QCOMPARE(o.conversations->topLevelItemCount(), 0);
    QVERIFY(!o.reply->isEnabled());
    o.search->setText(QStringLiteral("anything"));
    QTest::qWait(200);
    QVERIFY(!QFileInfo::exists(QString::fromStdString(HistoryStore::defaultPath())));
}

// Another program holds the history locked (a rollback journal's writer): the window opens
// it on a thread of its own, so its own thread goes on at once; it says that the file is
// locked, not damaged, tries again while it is shown, and reads the file once the lock goes.
void HistoryWindowTest::aFileHeldLockedNeverHoldsUpTheWindow() {
    ViewFixture f;
    {
        auto store = openHistory();
        QVERIFY(store);
        QCOMPARE(store->insert(threePeers()), std::string());
    }
    quorvel::test::HistoryLockHolder holder(HistoryStore::defaultPath(),
                                            "PRAGMA journal_mode = DELETE; BEGIN EXCLUSIVE; DELETE FROM entries;");
    QVERIFY2(holder.holding(), holder.error().c_str());
    quorvel::CZx20View& view = f.makeView();

    const Opened o = openWindow(view);
    QVERIFY(o.window && o.status);
    // Whatever the file does can only be shown once this thread takes its next event: the
    // window did not open the file on it.
    QCOMPARE(o.status->text(), QStringLiteral("Reading the history..."));
    QTRY_VERIFY(o.status->text().startsWith(QStringLiteral("The history file ")));
    QVERIFY2(o.status->text().contains(
                 QStringLiteral(" is locked by another program (process %1 holds a ").arg(holder.pid())),
             qPrintable(o.status->text()));
    QVERIFY2(!o.status->text().contains(QStringLiteral("damaged")), qPrintable(o.status->text()));
    // Typing goes on meanwhile.
    QTest::keyClicks(o.search, QStringLiteral("lun"));
    QCOMPARE(o.search->text(), QStringLiteral("lun"));
    o.search->clear();

    holder.release();
    QTRY_COMPARE_WITH_TIMEOUT(o.conversations->topLevelItemCount(), 3, 10000);
    QCOMPARE(o.status->text(), QStringLiteral("100 messages with bob/127.0.0.3."));
}

void HistoryWindowTest::interfacePageKeepsAgesAndClears() {
    ViewFixture f;
    auto store = openHistory();
    QVERIFY(store);
    QCOMPARE(store->insert({{kStartMs, HistoryDirection::Received, kAlice, "alice", "very old", {}}}), std::string());
    const std::int64_t now = quorvel::SystemClock::instance().wallMs();
    QCOMPARE(store->insert({{now - 10 * kDayMs, HistoryDirection::Received, kBob, "bob", "ten days old", {}}}),
             std::string());

    {
        // The stored values shown: on, and never forgetting.
        quorvel::QInterfaceSetup page(*f.profile);
        auto* history = page.findChild<quorvel::HistorySettings*>();
        QVERIFY(history);
        QVERIFY(history->keepBox()->isChecked());
        QCOMPARE(history->keepBox()->text(), QStringLiteral("Keep a &history"));
        QVERIFY(!history->forgetBox()->isChecked());
        QVERIFY(!history->daysBox()->isEnabled());
        QCOMPARE(history->daysBox()->value(), quorvel::HistorySettings::kProposedDays);

        // Off, and forgetting after 30 days: stored, and what is older goes at once.
        history->keepBox()->setChecked(false);
        history->forgetBox()->setChecked(true);
        QVERIFY(history->daysBox()->isEnabled());
        history->daysBox()->setValue(30);
        QString error;
        QVERIFY(page.write(*f.profile, &error));
        QVERIFY(page.placeFiles(&error));
        QCOMPARE(error, QString());
    }
    QCOMPARE(quorvel::settings::KeepHistory.read(*f.profile), 0);
    QCOMPARE(quorvel::settings::HistoryDays.read(*f.profile), 30);
    const auto left = store->conversations();
    QCOMPARE(int(left.value.size()), 1);
    QCOMPARE(left.value[0].peerKey, kBob);

    quorvel::QInterfaceSetup page(*f.profile);
    auto* history = page.findChild<quorvel::HistorySettings*>();
    QVERIFY(history->forgetBox()->isChecked());
    QCOMPARE(history->daysBox()->value(), 30);
    // "Clear history..." asks first: No keeps everything, Yes removes it.
    TestBoxes::setNextAnswer(quorvel::AppMessageBox::Answer::No);
    history->clearButton()->click();
    QCOMPARE(TestBoxes::shown().size(), 1);
    QCOMPARE(TestBoxes::shown().back().icon, quorvel::AppMessageBox::Icon::Question);
    QCOMPARE(store->conversations().value.size(), std::size_t(1));
    TestBoxes::setNextAnswer(quorvel::AppMessageBox::Answer::Yes);
    history->clearButton()->click();
    QCOMPARE(TestBoxes::shown().size(), 2);
    QVERIFY(store->conversations().value.empty());
}

QTEST_MAIN(HistoryWindowTest)
#include "history_window_test.moc"
