// Messages kept across a restart: with "StoreAndLoad" on, every accepted message gets a file
// in the messages folder, a new view loads them back in the same order, and deleting a
// message deletes its file.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include "core/net/CReceiveThread.h"
#include "core/settings/ProfileValues.h"
#include "gui/app/CMainFrame.h"
#include "gui/desktop/QtUiPort.h"
#include "gui/desktop/Resources.h"
#include "gui/widgets/CommandIds.h"
#include "support/ArrivalFixture.h"
#include "support/SeamGuard.h"

using namespace quorvel::test;
using quorvel::AppMessageBox;
using quorvel::CZx20View;

namespace {

QString messagesFolder() { return ViewFixture::dataFile(QStringLiteral("messages/")); }

QStringList storeFiles() {
    return QDir(messagesFolder()).entryList({QStringLiteral("*.qrk")}, QDir::Files, QDir::Name);
}

// Store files as the program writes them, named so that the folder lists them in order.
void writeStoreFiles(int count) {
    for (int i = 0; i < count; ++i) {
        QFile file(messagesFolder() + QStringLiteral("%1 0 0  0pc.qrk").arg(i, 3, 10, QLatin1Char('0')));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("pc/127.0.0.9\r\ndate\r\nMessage %1").arg(i).toLatin1());
    }
}

struct StoringFixture : ArrivalFixture {
    explicit StoringFixture(int storeAndLoad = 1) {
        quorvel::settings::StoreAndLoad.write(*profile, storeAndLoad);
        QDir().mkpath(messagesFolder());
    }
    // Messages one second apart, as they would come.
    void receiveSpaced(const QStringList& bodies) {
        for (const QString& body : bodies) {
            clock.wall += 1;
            view->receiveMessage(record(body.toStdString(), "BOB", "127.0.0.9"), true);
        }
    }
    // The program ends and starts again on the same data folder.
    CZx20View& restart() {
        view.reset();
        return makeArrivalView();
    }
};

}  // namespace

class StoredMessagesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { quorvel::initResources(); }

    void messagesComeBackInTheirOrder();
    void dontAutoLastShowsTheOldestAfterStartUp();
    void storingOffLeavesTheFilesAlone();
    void deletingAMessageDeletesItsFile();
    void moreFilesThanTheListHoldsStayOnDisk();
    void unwritableFolderRefusesTheMessage();
    void startUpNoticeStaysUntilTheUserCausesAStatusText();
    void storingAgainTakesTheFailureFromTheStatusBar();
};

void StoredMessagesTest::messagesComeBackInTheirOrder() {
    StoringFixture f;
    f.makeArrivalView();
    f.receiveSpaced({QStringLiteral("First"), QStringLiteral("Second\r\nline two"), QStringLiteral("Third")});
    QCOMPARE(storeFiles().size(), 3);
    const quorvel::StoredMessage second = f.view->storedMessage(2);
    QVERIFY(QFile::exists(QString::fromStdString(second.filePath)));

    CZx20View& view = f.restart();

    QCOMPARE(view.messageCount(), 3);
    QCOMPARE(view.currentMessage(), 3);
    QCOMPARE(view.window()->windowTitle(), QStringLiteral("QuorvelMessenger [ 3 messages ]"));
    QCOMPARE(view.storedMessage(2).text, second.text);
    QCOMPARE(view.storedMessage(2).sender, second.sender);
    QCOMPARE(view.storedMessage(2).filePath, second.filePath);
    QCOMPARE(f.display()->toPlainText(), shownText(QStringLiteral("Third")));
    QCOMPARE(f.destination()->currentText(), QStringLiteral("BOB/127.0.0.9"));
    QCOMPARE(f.compose()->toPlainText(), QStringLiteral(">Third\n>\n"));
    QCOMPARE(QString::fromStdString(view.storedMessage(1).text),
             shownText(QStringLiteral("First")).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

void StoredMessagesTest::dontAutoLastShowsTheOldestAfterStartUp() {
    StoringFixture f;
    f.makeArrivalView();
    f.receiveSpaced({QStringLiteral("First"), QStringLiteral("Second")});
    quorvel::settings::DontAutoLast.write(*f.profile, 1);

    CZx20View& view = f.restart();

    QCOMPARE(view.messageCount(), 2);
    QCOMPARE(view.currentMessage(), 1);
    QCOMPARE(f.display()->toPlainText(), shownText(QStringLiteral("First")));
}

void StoredMessagesTest::storingOffLeavesTheFilesAlone() {
    StoringFixture f;
    f.makeArrivalView();
    f.receiveSpaced({QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")});
    quorvel::settings::StoreAndLoad.write(*f.profile, 0);

    CZx20View& view = f.restart();

    QCOMPARE(view.messageCount(), 0);
    QCOMPARE(view.window()->windowTitle(), QStringLiteral("QuorvelMessenger v2.0"));
    QCOMPARE(storeFiles().size(), 3);
    // A message taken while storing is off gets no file.
    f.receiveSpaced({QStringLiteral("Fourth")});
    QCOMPARE(storeFiles().size(), 3);
    QVERIFY(view.storedMessage(1).filePath.empty());
}

void StoredMessagesTest::deletingAMessageDeletesItsFile() {
    StoringFixture f;
    f.makeArrivalView();
    f.receiveSpaced({QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")});
    f.clock.wall += 1;
    const QString second = QString::fromStdString(f.view->storedMessage(2).filePath);
    f.view->runCommand(quorvel::command::Previous);

    f.view->runCommand(quorvel::command::Delete);

    QVERIFY(!QFile::exists(second));
    QCOMPARE(storeFiles().size(), 2);
    TestBoxes::setNextAnswer(AppMessageBox::Answer::Yes);
    f.view->runCommand(quorvel::command::DiscardAll);
    QCOMPARE(storeFiles().size(), 0);
}

// The list holds 105 messages; the files beyond stay on disk and the user is told once.
void StoredMessagesTest::moreFilesThanTheListHoldsStayOnDisk() {
    StoringFixture f;
    writeStoreFiles(107);
    QStringList statuses;
    f.view = std::make_unique<CZx20View>(*f.profile, f.ui, nullptr, f.clock, f.formatter);
    QObject::connect(f.view.get(), &CZx20View::startupNotice, [&](const QString& text) { statuses.append(text); });
    f.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));

    QCOMPARE(f.view->messageCount(), 105);
    QCOMPARE(f.view->window()->windowTitle(), QStringLiteral("QuorvelMessenger [ 105 messages ]"));
    QCOMPARE(storeFiles().size(), 107);
    QCOMPARE(statuses.size(), 1);
    QVERIFY2(statuses.first().startsWith(QStringLiteral("2 more stored messages")), qPrintable(statuses.first()));
}

// A messages folder that cannot be written to (here: a plain file stands in its place, which
// stops the superuser too): the message is refused, so its sender learns that it did not
// arrive; the status bar and the tray tip say why, once, until a message is stored again.
void StoredMessagesTest::unwritableFolderRefusesTheMessage() {
    StoringFixture f;
    QVERIFY(QDir(messagesFolder()).removeRecursively());
    QFile blocker(messagesFolder().chopped(1));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    f.makeArrivalView();
    QStringList statuses;
    QObject::connect(f.view.get(), &CZx20View::statusMessage, [&](const QString& text) { statuses.append(text); });
    QSignalSpy counts(f.view.get(), &CZx20View::countDisplayChanged);

    QVERIFY(!f.view->receiveMessage(record("Hello", "BOB", "127.0.0.9"), true));
    QVERIFY(!f.view->receiveMessage(record("Again", "BOB", "127.0.0.9"), true));
    QCOMPARE(f.view->messageCount(), 0);
    QCOMPARE(f.display()->toPlainText(), QString());
    QCOMPARE(statuses, QStringList{QStringLiteral("A message could not be stored (Not a directory) and was refused: "
                                                  "its sender is told it did not arrive.")});
    QVERIFY(!counts.isEmpty());
    QCOMPARE(counts.last().at(1).toString(), QStringLiteral("Messages cannot be stored: Not a directory"));
    QVERIFY(TestBoxes::shown().isEmpty());

    // Room again: the next message is stored, held and shown, and the tip counts again.
    QVERIFY(QFile::remove(messagesFolder().chopped(1)));
    QVERIFY(QDir().mkpath(messagesFolder()));
    QVERIFY(f.view->receiveMessage(record("Hello", "BOB", "127.0.0.9"), true));
    QCOMPARE(f.view->messageCount(), 1);
    QCOMPARE(storeFiles().size(), 1);
    QCOMPARE(f.display()->toPlainText(), shownText(QStringLiteral("Hello")));
    QCOMPARE(counts.last().at(1).toString(), QStringLiteral("QuorvelMessenger [ 1 message ]"));
}

// In the main window the notice of files left unread is not replaced by the listener's
// report of its port: both are shown until the user causes the next status text.
void StoredMessagesTest::startUpNoticeStaysUntilTheUserCausesAStatusText() {
    StoringFixture f;
    writeStoreFiles(107);
    quorvel::QtUiPort ui;
    quorvel::CMainFrame frame(*f.profile, ui);
    frame.setListenerStarter([] { return std::shared_ptr<quorvel::ReceiveThreadControl>(); });
    auto* view = new CZx20View(*f.profile, ui, nullptr, f.clock, f.formatter);
    frame.setView(view);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    const QString notice = frame.paneText(0);
    QVERIFY2(notice.startsWith(QStringLiteral("2 more stored messages were left in the messages folder")),
             qPrintable(notice));

    frame.OnNetReport(quorvel::report::Listening, QStringLiteral("17777"));
    QCOMPARE(frame.paneText(0), notice + QStringLiteral("\nPort 17777 listening"));
    ui.statusText("Message has been send succesfully!");  // an automatic reply's outcome
    QTRY_COMPARE(frame.paneText(0), notice + QStringLiteral("\nMessage has been send succesfully!"));

    // The user switches auto-answer on: that text takes the pane, and the notice is done.
    view->findChild<QCheckBox*>(QStringLiteral("autoAnswerCheck"))->click();
    QCOMPARE(frame.paneText(0), QStringLiteral("AutoAnswer mode."));
    frame.OnNetReport(quorvel::report::Listening, QStringLiteral("17777"));
    QCOMPARE(frame.paneText(0), QStringLiteral("Port 17777 listening"));
}

// The main window's status bar tells why a message could not be stored until one can be
// stored again; then the text goes.
void StoredMessagesTest::storingAgainTakesTheFailureFromTheStatusBar() {
    StoringFixture f;
    QVERIFY(QDir(messagesFolder()).removeRecursively());
    QFile blocker(messagesFolder().chopped(1));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    quorvel::QtUiPort ui;
    quorvel::CMainFrame frame(*f.profile, ui);
    frame.setListenerStarter([] { return std::shared_ptr<quorvel::ReceiveThreadControl>(); });
    auto* view = new CZx20View(*f.profile, ui, nullptr, f.clock, f.formatter);
    frame.setView(view);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    QVERIFY(!view->receiveMessage(record("Hello", "BOB", "127.0.0.9"), true));
    const QString failure = QStringLiteral("A message could not be stored (Not a directory) and was refused: "
                                           "its sender is told it did not arrive.");
    QCOMPARE(frame.paneText(0), failure);

    QVERIFY(QFile::remove(messagesFolder().chopped(1)));
    QVERIFY(QDir().mkpath(messagesFolder()));
    QVERIFY(view->receiveMessage(record("Hello", "BOB", "127.0.0.9"), true));
    QCOMPARE(frame.paneText(0), QString());
}

QTEST_MAIN(StoredMessagesTest)
#include "stored_messages_test.moc"
