// Arrival of received messages at the main view: what is taken into the list, what the
// user sees (display, caption, compose box, destination), what is sounded, the full list,
// the pop-up, and one record travelling from a socket through the listener to the display.
#include <thread>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include "core/net/CReceiveThread.h"
#include "core/net/WireFormat.h"
#include "core/platform/Socket.h"
#include "core/settings/ProfileValues.h"
#include "gui/app/CMainFrame.h"
#include "gui/desktop/QtUiPort.h"
#include "gui/desktop/Resources.h"
#include "gui/desktop/TrayController.h"
#include "gui/widgets/CommandPictures.h"
#include "support/ArrivalFixture.h"
#include "support/SeamGuard.h"

using namespace quorvel::test;
using quorvel::CZx20View;

namespace {

// True when the cursor's selection runs from the first character to the last. characterCount also
// counts the final paragraph separator, so the text ends at characterCount minus one. For example,
// ">Hi\n>\n" has 6 characters and a characterCount of 7, so a selection from 0 to 6 counts as
// whole.
bool wholeTextSelected(const QPlainTextEdit* edit) {
    const QTextCursor cursor = edit->textCursor();
    return cursor.selectionStart() == 0 && cursor.selectionEnd() == edit->document()->characterCount() - 1;
}

}  // namespace

// Each slot builds its own ArrivalFixture, so no list, settings or sounds carry over from one test
// function to the next.
class ArrivalTest : public QObject {
    Q_OBJECT
private slots:
    // Resources are registered once for the whole run, before any slot builds a view.
    void initTestCase() { quorvel::initResources(); }

    void standardRecordIsShown();
    void textAndSenderKey_data();
    void textAndSenderKey();
    void nonStandardRecordChangesNothing_data();
    void nonStandardRecordChangesNothing();
    void outfilteredLogFailureToldOnce();
    void dontAutoLastKeepsTheDisplay();
    void firstMessageShownDespiteDontAutoLast();
    void composeBoxKeepsTheUsersText();
    void arrivalSound_data();
    void arrivalSound();
    void fullListRefuses_data();
    void fullListRefuses();
    void fullListKeepsTheUsersDraft();
    void popUpBringsTheWindowForward_data();
    void popUpBringsTheWindowForward();
    void recordFromSocketReachesTheDisplay();
    void messagesAcknowledgedBeforeTheEndAreHeld();
    void megabyteLineIsShownAndTheWindowAnswers();
    void burstIsShownOnceAndSoonAfter();
};

// The spy is attached before the first arrival, so it records exactly the emissions this arrival
// causes.
void ArrivalTest::standardRecordIsShown() {
    ArrivalFixture f;
    CZx20View& view = f.makeArrivalView();
    QSignalSpy counts(&view, &CZx20View::countDisplayChanged);

    view.receiveMessage(record("Message from Alice to Bob.\r\n\r\nHello Bob\r\nsecond line"), true);

    QCOMPARE(view.messageCount(), 1);
    QCOMPARE(view.currentMessage(), 1);
    // The record's CR LF line ends are expected as single line feeds on the display.
    QCOMPARE(f.display()->toPlainText(),
             shownText(QStringLiteral("Message from Alice to Bob.\n\nHello Bob\nsecond line")));
    QCOMPARE(view.storedMessage(1).sender, std::string("pc1/127.0.0.2"));
    // The stored text starts with the fixture clock's date and time, joined by ", ", and then CR
    // LF before the body.
    QCOMPARE(view.storedMessage(1).text, (kDate + QStringLiteral(", ") + kTime).toStdString() +
                                             "\r\nMessage from Alice to Bob.\r\n\r\nHello Bob\r\nsecond line");
    QCOMPARE(view.window()->windowTitle(), QStringLiteral("QuorvelMessenger [ 1 message ]"));
    QCOMPARE(counts.size(), 1);
    // Argument 1 of countDisplayChanged is the caption; argument 2 is the tray icon, checked in
    // dontAutoLastKeepsTheDisplay.
    QCOMPARE(counts.at(0).at(1).toString(), QStringLiteral("QuorvelMessenger [ 1 message ]"));

    // The compose box is prepared as the reply, addressed to the sender, all selected.
    QCOMPARE(f.destination()->currentText(), QStringLiteral("pc1/127.0.0.2"));
    // The lines before the blank line are left out of the quote. Each body line gets ">", and one
    // more ">" line closes the quote.
    QCOMPARE(f.compose()->toPlainText(), QStringLiteral(">Hello Bob\n>second line\n>\n"));
    QVERIFY(wholeTextSelected(f.compose()));
    // The reply is fully selected and focused, so typing replaces it at once.
    QVERIFY(f.compose()->hasFocus());

    // A second arrival moves the display on and counts in the plural.
    view.receiveMessage(record("Second", "pc2", "127.0.0.3"), true);
    // With DontAutoLast off, each arrival moves the display to the newest message.
    QCOMPARE(view.currentMessage(), 2);
    QCOMPARE(f.display()->toPlainText(), shownText(QStringLiteral("Second")));
    QCOMPARE(view.window()->windowTitle(), QStringLiteral("QuorvelMessenger [ 2 messages ]"));
    QCOMPARE(f.destination()->currentText(), QStringLiteral("pc2/127.0.0.3"));
}

// Each row gives the raw bytes, the text expected on the display, and the sender key expected both
// in the store and in the destination box.
void ArrivalTest::textAndSenderKey_data() {
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sender");

    // Builds a standard record with the wire encoder from a body and a sender name; the last
    // argument is left empty.
    auto encoded = [](const char* body, const char* senderName) {
        return QByteArray::fromStdString(quorvel::wire::encode("Alice", body, senderName, ""));
    };
    // The body holds a field marker, and the expected text keeps it verbatim instead of splitting
    // the record there.
    QTest::newRow("body holding /$1") << encoded("a /$1 b", "pc1") << QStringLiteral("a /$1 b")
                                      << QStringLiteral("pc1/127.0.0.2");
    // Even with an empty name the key is built, and it is just a slash followed by the peer
    // address.
    QTest::newRow("empty sender name") << encoded("Hi", "") << QStringLiteral("Hi") << QStringLiteral("/127.0.0.2");
    // The name is not folded to lower or upper case in the key.
    QTest::newRow("sender name keeps its case")
        << encoded("Hi", "PC-One") << QStringLiteral("Hi") << QStringLiteral("PC-One/127.0.0.2");
    // A name cannot add destinations to the reply: it goes to the peer alone.
    QTest::newRow("sender name holding ;") << encoded("Hi", "Bob;127.0.0.3:17001;Bob") << QStringLiteral("Hi")
                                           << QStringLiteral("Bob 127.0.0.3:17001 Bob/127.0.0.2");
    // Nor reorder what the destination box shows around it.
    QTest::newRow("sender name holding bidirectional controls")
        << encoded("Hi", "Bob\xE2\x80\xAEgnp.exe\xE2\x81\xA6") << QStringLiteral("Hi")
        << QStringLiteral("Bob gnp.exe /127.0.0.2");
    // This is a hand-written record whose /$4 field is followed by a line feed, which makes it
    // standard. Compare the "/$4 without line feed" row in nonStandardRecordChangesNothing_data,
    // which is refused.
    QTest::newRow("ends in /$4 and a line feed")
        << QByteArray("Alice/$0Hi there/$1pc1/$2Test QuorvelMessenger now!/$30/$4\n") << QStringLiteral("Hi there")
        << QStringLiteral("pc1/127.0.0.2");
}

void ArrivalTest::textAndSenderKey() {
    QFETCH(QByteArray, raw);
    QFETCH(QString, text);
    QFETCH(QString, sender);
    ArrivalFixture f;
    CZx20View& view = f.makeArrivalView();

    view.receiveMessage({raw.toStdString(), "127.0.0.2", {}}, true);

    QCOMPARE(view.messageCount(), 1);
    QCOMPARE(f.display()->toPlainText(), shownText(text));
    QCOMPARE(QString::fromStdString(view.storedMessage(1).sender), sender);
    // The destination box shows the same key as the store, so a reply goes back to that key.
    QCOMPARE(f.destination()->currentText(), sender);
}

// Every row must be refused: an empty text, a /$4 with no line feed, a missing /$2, text in
// another format, and no bytes at all.
void ArrivalTest::nonStandardRecordChangesNothing_data() {
    QTest::addColumn<QByteArray>("raw");
    QTest::newRow("empty text") << QByteArray("Alice/$0/$1pc1/$2Test QuorvelMessenger now!/$30/$4mail/$7");
    QTest::newRow("/$4 without line feed") << QByteArray("Alice/$0Hi/$1pc1/$2Test QuorvelMessenger now!/$30/$4");
    QTest::newRow("no /$2") << QByteArray("Alice/$0Hi/$1pc1/$7");
    QTest::newRow("plain text") << QByteArray("GET / HTTP/1.0\r\n\r\n");
    QTest::newRow("nothing") << QByteArray();
}

// A message is taken first, so the test can see that a refusal leaves the display, compose box,
// destination and caption as they were.
void ArrivalTest::nonStandardRecordChangesNothing() {
    QFETCH(QByteArray, raw);
    ArrivalFixture f;
    CZx20View& view = f.makeArrivalView();
    view.receiveMessage(record("Held"), true);
    const QString display = f.display()->toPlainText();
    const QString compose = f.compose()->toPlainText();
    const QString title = view.window()->windowTitle();
    // The first arrival's sound is cleared, so the check below sees only what the refused record
    // caused.
    f.sounds.clear();
    QSignalSpy counts(&view, &CZx20View::countDisplayChanged);

    // The peer differs from the held message's peer, so any change of destination would show
    // below.
    view.receiveMessage({raw.toStdString(), "127.0.0.9", {}}, true);

    QCOMPARE(view.messageCount(), 1);
    QCOMPARE(view.currentMessage(), 1);
    QCOMPARE(f.display()->toPlainText(), display);
    QCOMPARE(f.compose()->toPlainText(), compose);
    // The destination still names the held message's sender, not the refused record's peer.
    QCOMPARE(f.destination()->currentText(), QStringLiteral("pc1/127.0.0.2"));
    QCOMPARE(view.window()->windowTitle(), title);
    QCOMPARE(counts.size(), 0);
    QVERIFY(f.sounds.isEmpty());
    // The outfiltered log, on by default, keeps the whole record.
    QFile log(ViewFixture::dataFile(QStringLiteral("outfiltered.txt")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    // The entry starts with a heading line and a row of asterisks, each ended by CR LF, and holds
    // the raw bytes after them.
    QVERIFY(logged.startsWith("Non Standard Message.\r\n*******************************************\r\n"));
    QVERIFY(logged.contains(raw));
}

// The log is written only with "SaveDead" on; one that cannot be written is reported once,
// and the arrivals behind it are handled all the same.
void ArrivalTest::outfilteredLogFailureToldOnce() {
    ArrivalFixture f;
    // With SaveDead at 0 nothing is written, so even a path that cannot be written brings up no
    // box.
    quorvel::settings::SaveDead.write(*f.profile, 0);
    f.profile->writeString("Settings", "DeadFileName", "/nonexistent/folder/log.txt");
    CZx20View& view = f.makeArrivalView();
    view.receiveMessage(record("Held"), true);
    view.receiveMessage(record("Held"), true);  // a duplicate
    QCoreApplication::processEvents();          // a box would be shown by now
    QVERIFY(TestBoxes::shown().isEmpty());

    quorvel::settings::SaveDead.write(*f.profile, 1);
    // The changed value takes effect on the existing view only after ReloadSettings.
    view.ReloadSettings();
    view.receiveMessage(record("Held"), true);
    view.receiveMessage(record("Held"), true);
    // The two refused copies each try to write, yet one box is expected. QTRY lets the box come
    // from the event loop.
    QTRY_COMPARE(TestBoxes::shown().size(), 1);
    QCOMPARE(TestBoxes::shown().first().text,
             QStringLiteral("Unable writing outfiltered message to file: /nonexistent/folder/log.txt"));
    view.receiveMessage(record("Next"), true);
    // Only the first "Held" and "Next" are counted. The three later copies of "Held" are refused
    // as duplicates, and that is what sends them to the log.
    QCOMPARE(view.messageCount(), 2);
    QCoreApplication::processEvents();  // a box would be shown by now
    QCOMPARE(TestBoxes::shown().size(), 1);
}

void ArrivalTest::dontAutoLastKeepsTheDisplay() {
    ArrivalFixture f;
    CZx20View& view = f.makeArrivalView();
    // Each message comes from its own name, pc1 to pc3, so the destination shows which message a
    // prepared reply belongs to.
    for (int i = 1; i <= 3; ++i)
        view.receiveMessage(record("Message " + std::to_string(i), "pc" + std::to_string(i)), true);
    QCOMPARE(view.currentMessage(), 3);
    // The setting is turned on after three arrivals and applies from ReloadSettings onward.
    quorvel::settings::DontAutoLast.write(*f.profile, 1);
    view.ReloadSettings();
    QSignalSpy counts(&view, &CZx20View::countDisplayChanged);

    view.receiveMessage(record("Message 4", "pc4"), true);

    QCOMPARE(view.messageCount(), 4);
    // The count grows to four while the display stays on message 3.
    QCOMPARE(view.currentMessage(), 3);
    QCOMPARE(f.display()->toPlainText(), shownText(QStringLiteral("Message 3")));
    QCOMPARE(view.storedMessage(4).sender, std::string("pc4/127.0.0.2"));
    QCOMPARE(view.window()->windowTitle(), QStringLiteral("QuorvelMessenger [ 4 messages ]"));
    // One emission is expected, because the count and caption change even though the display does
    // not.
    QCOMPARE(counts.size(), 1);
    const QIcon icon = counts.at(0).at(2).value<QIcon>();
    // The icon is compared by rendering both at 32x32, because QIcon has no equality operator.
    QCOMPARE(icon.pixmap(32, 32).toImage(), view.trayIconFor(4).pixmap(32, 32).toImage());
    // The reply being prepared is the one to the message on display.
    QCOMPARE(f.destination()->currentText(), QStringLiteral("pc3/127.0.0.2"));
    QCOMPARE(f.compose()->toPlainText(), QStringLiteral(">Message 3\n>\n"));
    // One sound per arrival, four in all, whether or not the message was put on display.
    QCOMPARE(f.sounds.size(), 4);
}

// With nothing on display yet, the first arrival is shown even with DontAutoLast on. Later ones
// are only counted.
void ArrivalTest::firstMessageShownDespiteDontAutoLast() {
    ArrivalFixture f;
    quorvel::settings::DontAutoLast.write(*f.profile, 1);
    CZx20View& view = f.makeArrivalView();

    view.receiveMessage(record("First"), true);
    QCOMPARE(view.currentMessage(), 1);
    QCOMPARE(f.display()->toPlainText(), shownText(QStringLiteral("First")));

    view.receiveMessage(record("Second"), true);
    QCOMPARE(view.messageCount(), 2);
    QCOMPARE(view.currentMessage(), 1);
    QCOMPARE(f.display()->toPlainText(), shownText(QStringLiteral("First")));
    QCOMPARE(view.window()->windowTitle(), QStringLiteral("QuorvelMessenger [ 2 messages ]"));
}

void ArrivalTest::composeBoxKeepsTheUsersText() {
    ArrivalFixture f;
    CZx20View& view = f.makeArrivalView();
    view.receiveMessage(record("Question?", "pc1"), true);
    QVERIFY(f.compose()->toPlainText().startsWith(QStringLiteral(">Question?")));

    // The user writes over the prepared reply and picks another destination.
    f.compose()->setFocus();
    // The prepared reply is fully selected, so the typed words replace it and the box holds only
    // them.
    QTest::keyClicks(f.compose(), QStringLiteral("My own answer"));
    f.destination()->setEditText(QStringLiteral("Bob/pc12"));
    view.receiveMessage(record("Another", "pc2"), true);
    QCOMPARE(view.currentMessage(), 2);
    // The display moved on to message 2, but neither the user's text nor the chosen destination
    // was replaced.
    QCOMPARE(f.compose()->toPlainText(), QStringLiteral("My own answer"));
    QCOMPARE(f.destination()->currentText(), QStringLiteral("Bob/pc12"));

    // Once the user has emptied the box it is prepared again.
    f.compose()->selectAll();
    // Delete with the whole text selected empties the box, and an empty box counts as free to
    // prepare again.
    QTest::keyClick(f.compose(), Qt::Key_Delete);
    QVERIFY(f.compose()->toPlainText().isEmpty());
    view.receiveMessage(record("Third", "pc3"), true);
    // The reply is prepared again, and the destination follows the new sender too.
    QCOMPARE(f.compose()->toPlainText(), QStringLiteral(">Third\n>\n"));
    QCOMPARE(f.destination()->currentText(), QStringLiteral("pc3/127.0.0.2"));
}

void ArrivalTest::arrivalSound_data() {
    QTest::addColumn<int>("enableSound");
    QTest::addColumn<QString>("soundFile");  // empty: not set
    QTest::addColumn<QString>("played");     // empty: nothing

    // File names are appended straight to this folder path, as the expected URLs show.
    const QString data = ViewFixture::dataFile({});
    QTest::newRow("default sound in the data folder")
        << 1 << QString() << QStringLiteral("file:") + data + QStringLiteral("receive.wav");
    QTest::newRow("relative name in the data folder")
        << 1 << QStringLiteral("ding.wav") << QStringLiteral("file:") + data + QStringLiteral("ding.wav");
    QTest::newRow("absolute path") << 1 << QStringLiteral("/opt/sounds/ding.wav")
                                   << QStringLiteral("file:/opt/sounds/ding.wav");
    // With sound off nothing is played, whatever the file setting.
    QTest::newRow("sound off") << 0 << QString() << QString();
}

void ArrivalTest::arrivalSound() {
    QFETCH(int, enableSound);
    QFETCH(QString, soundFile);
    QFETCH(QString, played);
    ArrivalFixture f;
    // The settings are written before the view is built, so they are read when it is built.
    quorvel::settings::EnableSound.write(*f.profile, enableSound);
    // An empty column leaves SoundFile unset, so the default name applies.
    if (!soundFile.isEmpty())
        quorvel::settings::SoundFile.write(*f.profile, soundFile.toStdString());
    CZx20View& view = f.makeArrivalView();

    view.receiveMessage(record("Ring"), true);

    // f.sounds lists each played URL, so one arrival gives one entry or none.
    QCOMPARE(f.sounds, played.isEmpty() ? QStringList() : QStringList{played});
}

void ArrivalTest::fullListRefuses_data() {
    // When remote is true, the expected destination is the refused peer's address alone. When it
    // is false, the earlier sender key stays.
    QTest::addColumn<bool>("remote");
    QTest::addColumn<QString>("destination");
    QTest::newRow("from another machine") << true << QStringLiteral("127.0.0.9");
    QTest::newRow("from this machine") << false << QStringLiteral("pc1/127.0.0.2");
}

void ArrivalTest::fullListRefuses() {
    QFETCH(bool, remote);
    QFETCH(QString, destination);
    ArrivalFixture f;
    CZx20View& view = f.makeArrivalView();
    // 99 plus one more brings the list to 100, the size at which the next record is refused.
    f.receive(99);
    QCOMPARE(view.messageCount(), 99);
    view.receiveMessage(record("Message 100"), true);
    QCOMPARE(view.messageCount(), 100);
    f.sounds.clear();
    QSignalSpy counts(&view, &CZx20View::countDisplayChanged);

    view.receiveMessage(record("One too many", "pc9", "127.0.0.9"), remote);

    QCOMPARE(view.messageCount(), 100);
    QCOMPARE(view.currentMessage(), 100);
    // Asking for an index past the list gives an empty text here, so nothing was stored at 101.
    QVERIFY(view.storedMessage(101).text.empty());
    QCOMPARE(f.display()->toPlainText(), shownText(QStringLiteral("Message 100")));
    QCOMPARE(view.window()->windowTitle(), QStringLiteral("QuorvelMessenger [ 100 messages ]"));
    QCOMPARE(counts.size(), 0);
    // The compose box is replaced by the fixed kSorry reply, because the user had typed nothing.
    QCOMPARE(f.compose()->toPlainText(), kSorry);
    QCOMPARE(f.destination()->currentText(), destination);
    // The refused arrival still plays one sound.
    QCOMPARE(f.sounds.size(), 1);
}

// Here the user has written a draft, so the full list must not overwrite it with the kSorry reply.
void ArrivalTest::fullListKeepsTheUsersDraft() {
    ArrivalFixture f;
    CZx20View& view = f.makeArrivalView();
    f.receive(100);
    f.compose()->setFocus();
    QTest::keyClicks(f.compose(), QStringLiteral("Draft for Bob"));
    f.destination()->setEditText(QStringLiteral("Bob/pc12"));
    f.sounds.clear();

    view.receiveMessage(record("One too many", "pc9", "127.0.0.9"), true);

    QCOMPARE(view.messageCount(), 100);
    QCOMPARE(f.compose()->toPlainText(), QStringLiteral("Draft for Bob"));
    QCOMPARE(f.destination()->currentText(), QStringLiteral("Bob/pc12"));
    QCOMPARE(f.sounds.size(), 1);
}

void ArrivalTest::popUpBringsTheWindowForward_data() {
    QTest::addColumn<int>("popup");
    QTest::addColumn<bool>("minimise");  // false: hidden in the tray
    QTest::addColumn<bool>("shown");
    QTest::newRow("pop-up on, hidden") << 1 << false << true;
    QTest::newRow("pop-up on, minimised") << 1 << true << true;
    QTest::newRow("pop-up off, hidden") << 0 << false << false;
    QTest::newRow("pop-up off, minimised") << 0 << true << false;
}

void ArrivalTest::popUpBringsTheWindowForward() {
    QFETCH(int, popup);
    QFETCH(bool, minimise);
    QFETCH(bool, shown);
    ArrivalFixture f;
    // Without a tray a minimised window stays minimised instead of hiding.
    SeamGuard::setTrayAvailable(false);
    quorvel::initialization::Popup.write(*f.profile, popup);
    quorvel::QtUiPort port;
    // The listener starter returns an empty pointer, so no socket is opened and arrivals come only
    // through the port.
    auto frame = std::make_unique<quorvel::CMainFrame>(*f.profile, port);
    frame->setListenerStarter([] { return std::shared_ptr<quorvel::ReceiveThreadControl>(); });
    auto* view = new CZx20View(*f.profile, port, nullptr, f.clock, f.formatter);
    frame->setView(view);
    frame->show();
    // The test waits for the window to be exposed before minimising or hiding it, so the state
    // change applies to a mapped window.
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    if (minimise) {
        frame->showMinimized();
        QTRY_VERIFY(frame->isMinimized());
    } else {
        frame->hide();
    }

    // incomingMessage returns true once the record is taken. The count rises at once, but the
    // window shows it only when its event loop runs.
    QVERIFY(port.incomingMessage(record("Wake up"), true));
    QCOMPARE(view->messageCount(), 1);
    // The window presents the arrival once its event loop runs.
    QTRY_COMPARE(frame->windowTitle(), QStringLiteral("QuorvelMessenger [ 1 message ]"));

    // "shown" means visible and not minimised. With the pop-up off, a hidden window stays hidden
    // and a minimised one stays minimised.
    const bool visibleAndNormal = frame->isVisible() && !frame->isMinimized();
    QCOMPARE(visibleAndNormal, shown);
    // The frame is destroyed here, before the fixture f that supplies its profile.
    frame.reset();
}

void ArrivalTest::recordFromSocketReachesTheDisplay() {
    ArrivalFixture f;
    quorvel::QtUiPort port;
    auto frame = std::make_unique<quorvel::CMainFrame>(*f.profile, port);
    // The listener is asked for port 0, and the test later expects a port above zero, so the
    // system picks a free one.
    frame->setListenerStarter([&port] { return quorvel::CReceiveThread::start(port, 0); });
    auto* view = new CZx20View(*f.profile, port, nullptr, f.clock, f.formatter);
    frame->setView(view);
    frame->show();  // the view's first show starts the listener
    // The listener's real port is known only once it has started, hence the wait of up to 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(frame->listener() && frame->listener()->port() > 0, 5000);

    // Sent from 127.0.0.2, so the listener sees another machine.
    const std::string raw = quorvel::wire::encode("Alice", "Over the wire", "pc1", "alice@example.org");
    int error = 0;
    const quorvel::Socket peer =
        quorvel::Socket::connect("127.0.0.1", frame->listener()->port(), 5000, &error, "127.0.0.2");
    QVERIFY2(peer.valid(), qPrintable(QStringLiteral("connect failed: %1").arg(error)));
    QCOMPARE(peer.send(raw.data(), raw.size()), static_cast<long long>(raw.size()));
    char ack[quorvel::wire::kAckReadSize] = {};
    const long long read = peer.receive(ack, sizeof ack, 5000);
    QVERIFY(read > 0);
    // The acknowledgement is the decimal count of bytes received; for example, a 60-byte record is
    // answered with "60".
    QCOMPARE(std::string(ack, std::size_t(read)), std::to_string(raw.size()));

    // No QTRY here: the message is already counted when the acknowledgement arrives.
    QCOMPARE(view->messageCount(), 1);  // held before the acknowledgement
    // The display is found by its object name, and it updates only through the event loop, hence
    // the retry.
    QTRY_COMPARE_WITH_TIMEOUT(view->findChild<QPlainTextEdit*>(QStringLiteral("displayEdit"))->toPlainText(),
                              shownText(QStringLiteral("Over the wire")), 5000);
    QCOMPARE(view->storedMessage(1).sender, std::string("pc1/127.0.0.2"));
    QCOMPARE(frame->windowTitle(), QStringLiteral("QuorvelMessenger [ 1 message ]"));

    // The listener is stopped and all worker threads are waited for before the frame is destroyed.
    frame->stopListener();
    QVERIFY(quorvel::WorkerThread::waitForAll(5000));
    frame.reset();
}

// At exit the port is closed before the listener has ended: what it acknowledged was
// decided and held before the acknowledgement, and nothing later is taken.
void ArrivalTest::messagesAcknowledgedBeforeTheEndAreHeld() {
    ArrivalFixture f;
    quorvel::QtUiPort port;
    auto* view = new CZx20View(*f.profile, port, nullptr, f.clock, f.formatter);
    // No frame owns the view here, so the unique_ptr deletes it.
    std::unique_ptr<CZx20View> owner(view);
    QVERIFY2(!port.incomingMessage(record("Before"), true), "no record is taken before the view is there");
    port.setArrivalSink(view->arrivalDesk());

    QVERIFY(port.incomingMessage(record("First"), true));
    QVERIFY(port.incomingMessage(record("Second"), true));
    QCOMPARE(view->messageCount(), 2);
    // After close the port refuses records, but those already held stay in the list.
    port.close();
    QVERIFY(!port.incomingMessage(record("Too late"), true));

    QCOMPARE(view->messageCount(), 2);
    // The text after the first CR LF, past the date line, must be the body exactly.
    QCOMPARE(view->storedMessage(1).text.substr(view->storedMessage(1).text.find("\r\n") + 2), std::string("First"));
    QCOMPARE(view->storedMessage(2).text.substr(view->storedMessage(2).text.find("\r\n") + 2), std::string("Second"));
}

// A message of one line of almost a megabyte: laid out as one line it would keep the window
// busy for minutes. It is shown in lines of bounded length, the held text stays whole, and
// the window goes on answering.
void ArrivalTest::megabyteLineIsShownAndTheWindowAnswers() {
    ArrivalFixture f;
    CZx20View& view = f.makeArrivalView();
    // 1,048,576 minus 200 gives a 1,048,376-character line with no line end.
    const std::string line((1 << 20) - 200, 'w');

    view.receiveMessage(record(line), true);
    bool answered = false;
    // The zero-delay timer fires only when the event loop runs again, so "answered" shows the
    // window got back to its loop within 10 s.
    QTimer::singleShot(0, [&answered] { answered = true; });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);

    QCOMPARE(view.messageCount(), 1);
    // The stored text is longer by its date line and must end with the whole line unchanged.
    QVERIFY(view.storedMessage(1).text.size() > line.size());
    QCOMPARE(view.storedMessage(1).text.substr(view.storedMessage(1).text.size() - line.size()), line);
    const QTextDocument* shown = f.display()->document();
    // At about 1,024 characters per block, 1,048,376 characters make over 1,000 blocks.
    QVERIFY(shown->blockCount() > 1000);
    int longest = 0;
    for (QTextBlock block = shown->begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length());
    // QTextBlock::length counts the block separator, so 1025 allows 1,024 characters per block.
    QVERIFY2(longest <= 1025, qPrintable(QString::number(longest)));
    // The quoted reply in the compose box is also split into many blocks.
    QVERIFY(f.compose()->document()->blockCount() > 1000);
}

// Records decided on the listener's thread wake the window once for all that arrive before
// it presents them: they are presented once, and a record right after that a moment later
// rather than not at all.
void ArrivalTest::burstIsShownOnceAndSoonAfter() {
    ArrivalFixture f;
    CZx20View& view = f.makeArrivalView();
    QSignalSpy counts(&view, &CZx20View::countDisplayChanged);
    // The desk is used from another thread below, while the view stays on this one.
    quorvel::ArrivalDesk& desk = *view.arrivalDesk();

    // The three records come from another thread, and it is joined before anything is checked.
    std::thread listener([&desk] {
        for (const char* body : {"One", "Two", "Three"})
            desk.receive(record(body), true);
    });
    listener.join();
    // The count is already 3 after the join, but the display changes only once the event loop
    // runs.
    QCOMPARE(view.messageCount(), 3);
    QTRY_COMPARE(f.display()->toPlainText(), shownText(QStringLiteral("Three")));
    // One emission and one sound are expected for all three records.
    QCOMPARE(counts.count(), 1);
    QCOMPARE(f.sounds.size(), 1);

    // The fourth record arrives after the burst was presented, so it must bring its own wake-up.
    std::thread(&quorvel::ArrivalDesk::receive, &desk, record("Four"), true).join();
    QCOMPARE(view.messageCount(), 4);
    QTRY_COMPARE_WITH_TIMEOUT(f.display()->toPlainText(), shownText(QStringLiteral("Four")), 5000);
    QCOMPARE(view.window()->windowTitle(), QStringLiteral("QuorvelMessenger [ 4 messages ]"));
    // The second presentation adds exactly one emission and one sound.
    QCOMPARE(counts.count(), 2);
    QCOMPARE(f.sounds.size(), 2);
}

// QTEST_MAIN creates the application object and runs the private slots in the order they are
// declared.
QTEST_MAIN(ArrivalTest)
#include "arrival_test.moc"
