// Auto-answer mode through the AutoAnswer box: the answer text kept in "AutoFile.qrk", the
// replies a fake peer on 127.0.0.1 receives, and the full list's notice to remote senders.
#include <memory>

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include "core/net/CReceiveThread.h"
#include "core/platform/Socket.h"
#include "core/platform/WorkerThread.h"
#include "core/settings/ProfileValues.h"
#include "gui/desktop/QtUiPort.h"
#include "gui/desktop/Resources.h"
#include "gui/widgets/CQCoolButton.h"
#include "support/ArrivalFixture.h"
#include "support/LoopbackReceiver.h"

using namespace quorvel::test;
using quorvel::CQCoolButton;
using quorvel::CZx20View;

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The view as Ann, whose replies go to the fake peer's port.
struct AnsweringFixture : ArrivalFixture {
    LoopbackReceiver peer;
    QStringList statuses;

    AnsweringFixture() {
        quorvel::settings::FullName.write(*profile, "Ann");
        quorvel::settings::SystemName.write(*profile, "ann-pc");
        quorvel::settings::TcpPort.write(*profile, peer.port());
        makeArrivalView();
        QObject::connect(view.get(), &CZx20View::statusMessage, [this](const QString& text) { statuses.append(text); });
    }
    // Waits until every reply has been delivered or has given up.
    std::vector<std::string> repliesWhenDone() {
        quorvel::WorkerThread::waitForAll(20000);
        return peer.records();
    }
};

std::string bodyOf(const std::string& record) { return quorvel::wire::decode(record).body; }

// A listener of its own handing the records it reads to the view, as the program's does.
// Records come from BOB at 127.0.0.1 to 127.0.0.2, so the listener sees another machine,
// and the view's replies go to the fake peer on 127.0.0.1.
struct Listening {
    quorvel::QtUiPort port;
    std::shared_ptr<quorvel::ReceiveThreadControl> control;

    explicit Listening(CZx20View& view) {
        port.setArrivalSink(view.arrivalDesk());
        control = quorvel::CReceiveThread::start(port, 0);
    }
    ~Listening() { stop(); }
    bool listening() const { return control->port() > 0; }
    // Sends body as BOB; true when the listener acknowledged it. The listener has decided
    // the record, and started any reply to it, before it answers or closes.
    bool send(const std::string& body) const {
        const std::string raw = quorvel::wire::encode("Bob", body, "BOB", "");
        int error = 0;
        const quorvel::Socket peer = quorvel::Socket::connect("127.0.0.2", control->port(), 5000, &error, "127.0.0.1");
        if (!peer.valid() || peer.send(raw.data(), raw.size()) != static_cast<long long>(raw.size()))
            return false;
        char ack[quorvel::wire::kAckReadSize] = {};
        return peer.receive(ack, sizeof ack, 5000) > 0;
    }
    // The listener is a worker too: it ends before the test waits for the replies' workers.
    void stop() {
        control->requestStop();
        control->waitForEnd(5000);
    }
};

}  // namespace

class AutoAnswerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { quorvel::initResources(); }

    void firstSwitchOnKeepsTheBoxAndSwitchOffSavesIt();
    void switchOnAppendsTheAnswerToADraft();
    void switchOffQuotesTheMessageOnDisplay();
    void enterDoesNotSendWhileSendIsOff_data();
    void enterDoesNotSendWhileSendIsOff();
    void answersRemoteAcceptedMessagesOnly();
    void fullListEndsTheModeAndRepliesOnceAMinute();
    void repliesReachTheAnnouncedPort();
    void untickingEndsTheAnswersAtOnce();
    void fullListEndsTheAnswersOnceThereIsRoom();
    void altASwitchesOnAndTheAnswerIsTyped_data();
    void altASwitchesOnAndTheAnswerIsTyped();
};

void AutoAnswerTest::firstSwitchOnKeepsTheBoxAndSwitchOffSavesIt() {
    AnsweringFixture f;
    const QString answerFile = ViewFixture::dataFile(QStringLiteral("AutoFile.qrk"));
    QVERIFY(!QFile::exists(answerFile));
    f.compose()->setFocus();
    QTest::keyClicks(f.compose(), QStringLiteral("Back at 3"));

    f.autoAnswerBox()->click();
    QVERIFY(f.view->autoAnswer());
    QVERIFY(f.autoAnswerBox()->isChecked());
    QVERIFY(!f.control<CQCoolButton>("sendButton")->isEnabled());
    QCOMPARE(f.compose()->toPlainText(), QStringLiteral("Back at 3"));
    QCOMPARE(f.statuses.last(), QStringLiteral("AutoAnswer mode."));

    f.compose()->appendPlainText(QStringLiteral("Ann"));
    f.autoAnswerBox()->click();
    QVERIFY(!f.view->autoAnswer());
    QVERIFY(f.control<CQCoolButton>("sendButton")->isEnabled());
    QCOMPARE(readFile(answerFile), QByteArray("Back at 3\r\nAnn"));
    // No message held: the answer stays in the box.
    QCOMPARE(f.compose()->toPlainText(), QStringLiteral("Back at 3\nAnn"));
    QCOMPARE(f.statuses.last(), QStringLiteral("Ready."));
}

void AutoAnswerTest::switchOnAppendsTheAnswerToADraft() {
    AnsweringFixture f;
    writeFile(ViewFixture::dataFile(QStringLiteral("AutoFile.qrk")), "Away\r\nuntil 3");
    f.compose()->setFocus();
    QTest::keyClicks(f.compose(), QStringLiteral("Dear Bob"));

    f.autoAnswerBox()->click();

    // The file's lines come back each ended by a line break; only they are selected.
    QCOMPARE(f.compose()->toPlainText(), QStringLiteral("Dear Bob\nAway\nuntil 3\n"));
    const QTextCursor cursor = f.compose()->textCursor();
    QCOMPARE(cursor.selectedText(), QStringLiteral("Away\u2029until 3\u2029"));
}

void AutoAnswerTest::switchOffQuotesTheMessageOnDisplay() {
    AnsweringFixture f;
    f.view->receiveMessage(record("Hello", "BOB", "127.0.0.1"), false);
    f.autoAnswerBox()->click();
    f.compose()->setPlainText(QStringLiteral("Back at 3"));
    f.destination()->setEditText(QString());

    f.autoAnswerBox()->click();

    QCOMPARE(f.compose()->toPlainText(), QStringLiteral(">Hello\n>\n"));
    QCOMPARE(f.destination()->currentText(), QStringLiteral("BOB/127.0.0.1"));
}

void AutoAnswerTest::enterDoesNotSendWhileSendIsOff_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("destination box") << QStringLiteral("destinationCombo");
    QTest::newRow("AutoAnswer box") << QStringLiteral("autoAnswerCheck");
}

// Enter presses the Send button, which is off in auto-answer mode: the answer text must
// not go out as an ordinary message. Alt+Enter still sends.
void AutoAnswerTest::enterDoesNotSendWhileSendIsOff() {
    QFETCH(QString, control);
    AnsweringFixture f;
    f.compose()->setPlainText(QStringLiteral("Back at 3"));
    f.autoAnswerBox()->click();
    f.destination()->setEditText(QStringLiteral("127.0.0.1"));
    QSignalSpy elapsed(f.view.get(), &CZx20View::elapsedText);
    auto* target = f.view->findChild<QWidget*>(control);
    QVERIFY(target);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(elapsed.count(), 0);
    QVERIFY(f.repliesWhenDone().empty());
    QVERIFY(f.view->autoAnswer());
    QCOMPARE(f.destination()->currentText(), QStringLiteral("127.0.0.1"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::AltModifier);
    const std::vector<std::string> sent = f.repliesWhenDone();
    QCOMPARE(sent.size(), std::size_t(1));
    QVERIFY(bodyOf(sent[0]).find("Back at 3") != std::string::npos);
}

// Every accepted message from another machine is answered, with the box's text of that
// moment; one from this machine and a rejected one are not.
void AutoAnswerTest::answersRemoteAcceptedMessagesOnly() {
    AnsweringFixture f;
    f.compose()->setPlainText(QStringLiteral("Back at 3"));
    f.autoAnswerBox()->click();
    QSignalSpy popUps(f.view.get(), &CZx20View::popUpRequested);

    f.view->receiveMessage(record("From here", "me", "127.0.0.1"), false);  // this machine
    f.view->receiveMessage(record("Hello", "BOB", "127.0.0.1"), true);      // answered
    f.view->receiveMessage(record("Hello", "BOB", "127.0.0.1"), true);      // duplicate: rejected
    f.view->receiveMessage({"not a record/$7", "127.0.0.1", {}}, true);     // non-standard: rejected

    const std::vector<std::string> replies = f.repliesWhenDone();
    QCOMPARE(replies.size(), std::size_t(1));
    QCOMPARE(bodyOf(replies[0]), std::string("Autoanswer from Ann.\r\n\r\nBack at 3"));
    QCOMPARE(quorvel::wire::decode(replies[0]).senderName, std::string("ann-pc"));
    QCOMPARE(f.view->messageCount(), 2);
    QCOMPARE(f.destination()->currentText(), QStringLiteral("BOB/127.0.0.1"));
    // The answer stays in the box, and the window does not pop up.
    QCOMPARE(f.compose()->toPlainText(), QStringLiteral("Back at 3"));
    QCOMPARE(popUps.size(), 0);
}

void AutoAnswerTest::fullListEndsTheModeAndRepliesOnceAMinute() {
    AnsweringFixture f;
    for (int i = 1; i <= 100; ++i)  // from three addresses: one may hold only half of the list
        f.view->receiveMessage(record("Message " + std::to_string(i), "pc1", "127.0.0." + std::to_string(2 + i % 3)),
                               false);
    f.autoAnswerBox()->click();
    f.sounds.clear();

    f.view->receiveMessage(record("One too many", "BOB", "127.0.0.1"), true);

    QVERIFY(!f.view->autoAnswer());
    QVERIFY(!f.autoAnswerBox()->isChecked());
    QCOMPARE(f.view->messageCount(), 100);
    QCOMPARE(f.compose()->toPlainText(), kSorry);
    QCOMPARE(f.destination()->currentText(), QStringLiteral("127.0.0.1"));
    QCOMPARE(f.sounds.size(), 1);

    // A second message in the same minute gets no second reply, nor one from this machine.
    f.view->receiveMessage(record("Still there?", "BOB", "127.0.0.1"), true);
    f.view->receiveMessage(record("Local", "me", "127.0.0.1"), false);
    std::vector<std::string> replies = f.repliesWhenDone();
    QCOMPARE(replies.size(), std::size_t(1));
    QCOMPARE(bodyOf(replies[0]), std::string("Autoanswer from Ann.\r\n\r\nSorry, can't accept more than 100 "
                                             "messages.\r\n Try send your message later."));

    f.clock.tick += 60000;
    f.view->receiveMessage(record("A minute later", "BOB", "127.0.0.1"), true);
    replies = f.repliesWhenDone();
    QCOMPARE(replies.size(), std::size_t(2));
    QCOMPARE(f.sounds.size(), 4);
}

// A copy that announced a port of its own gets automatic replies there, as it gets the
// user's messages; nothing listens on the own "TCP Port".
void AutoAnswerTest::repliesReachTheAnnouncedPort() {
    ArrivalFixture f;
    LoopbackReceiver peer;
    quorvel::settings::FullName.write(*f.profile, "Ann");
    f.makeArrivalView();
    const int announced = peer.port();
    f.view->setAnnouncedPorts([announced](const std::string& address) -> std::optional<int> {
        return address == "127.0.0.1" ? std::optional<int>(announced) : std::nullopt;
    });
    f.compose()->setPlainText(QStringLiteral("Back at 3"));
    f.autoAnswerBox()->click();
    f.view->receiveMessage(record("Are you there?", "BOB", "127.0.0.1"), true);
    quorvel::WorkerThread::waitForAll(20000);
    const std::vector<std::string> replies = peer.records();
    QCOMPARE(int(replies.size()), 1);
    QCOMPARE(bodyOf(replies.front()), std::string("Autoanswer from Ann.\r\n\r\nBack at 3"));
}

// Unticking the box ends the answers with the next message, though the box is refilled
// with the quote of the message on display.
void AutoAnswerTest::untickingEndsTheAnswersAtOnce() {
    AnsweringFixture f;
    Listening listener(*f.view);
    QTRY_VERIFY_WITH_TIMEOUT(listener.listening(), 5000);
    QVERIFY(listener.send("Are you in?"));
    QTRY_COMPARE(f.display()->toPlainText(), shownText(QStringLiteral("Are you in?")));
    f.compose()->setPlainText(QStringLiteral("Back at 3"));
    f.autoAnswerBox()->click();
    QVERIFY(listener.send("Lunch?"));
    QTRY_COMPARE_WITH_TIMEOUT(f.peer.records().size(), std::size_t(1), 10000);
    QCOMPARE(bodyOf(f.peer.records()[0]), std::string("Autoanswer from Ann.\r\n\r\nBack at 3"));
    QTRY_COMPARE(f.display()->toPlainText(), shownText(QStringLiteral("Lunch?")));

    f.autoAnswerBox()->click();
    QVERIFY(!f.autoAnswerBox()->isChecked());
    QCOMPARE(f.statuses.last(), QStringLiteral("Ready."));
    QCOMPARE(f.compose()->toPlainText(), QStringLiteral(">Lunch?\n>\n"));
    f.clock.tick += 61000;  // past the once-a-minute limit of replies to one colleague
    QVERIFY(listener.send("Still away?"));
    listener.stop();

    QCOMPARE(f.repliesWhenDone().size(), std::size_t(1));
    QCOMPARE(f.view->messageCount(), 3);
}

// A full list ends auto-answer mode: once there is room again, messages are taken and no
// longer answered, neither with the shown message's quote nor with the "Sorry" notice.
void AutoAnswerTest::fullListEndsTheAnswersOnceThereIsRoom() {
    AnsweringFixture f;
    Listening listener(*f.view);
    QTRY_VERIFY_WITH_TIMEOUT(listener.listening(), 5000);
    for (int i = 1; i <= 100; ++i)  // from three addresses: one may hold only half of the list
        f.view->receiveMessage(record("Message " + std::to_string(i), "pc1", "127.0.0." + std::to_string(2 + i % 3)),
                               false);
    f.compose()->setPlainText(QStringLiteral("Back at 3"));
    f.autoAnswerBox()->click();

    QVERIFY(!listener.send("One too many"));  // refused: not acknowledged
    QTRY_VERIFY(!f.autoAnswerBox()->isChecked());
    QVERIFY(!f.view->autoAnswer());
    QTRY_COMPARE(f.compose()->toPlainText(), kSorry);
    QTRY_COMPARE_WITH_TIMEOUT(f.peer.records().size(), std::size_t(1), 10000);

    f.view->ClearMessageList();
    f.clock.tick += 61000;
    QVERIFY(listener.send("Room again?"));
    QTRY_COMPARE(f.view->messageCount(), 1);
    listener.stop();

    const std::vector<std::string> replies = f.repliesWhenDone();
    QCOMPARE(replies.size(), std::size_t(1));
    QCOMPARE(bodyOf(replies[0]), std::string("Autoanswer from Ann.\r\n\r\nSorry, can't accept more than 100 "
                                             "messages.\r\n Try send your message later."));
}

void AutoAnswerTest::altASwitchesOnAndTheAnswerIsTyped_data() {
    QTest::addColumn<QByteArray>("stored");  // "AutoFile.qrk", none when null
    QTest::newRow("first time in the profile") << QByteArray();
    QTest::newRow("answer kept from before") << QByteArray("Away until 3");
}

// Alt+A ticks the box and leaves the focus in the compose box: the answer typed next goes
// there, in place of what the program had put there, and does not untick the box.
void AutoAnswerTest::altASwitchesOnAndTheAnswerIsTyped() {
    QFETCH(QByteArray, stored);
    AnsweringFixture f;
    if (!stored.isNull())
        writeFile(ViewFixture::dataFile(QStringLiteral("AutoFile.qrk")), stored);
    f.view->receiveMessage(record("Are you in?", "BOB", "127.0.0.1"), false);
    QCOMPARE(f.compose()->toPlainText(), QStringLiteral(">Are you in?\n>\n"));
    f.destination()->setFocus();
    QTRY_VERIFY(f.destination()->hasFocus());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(f.view->autoAnswer());
    QTRY_VERIFY(f.compose()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" Back at 5"));

    QVERIFY(f.autoAnswerBox()->isChecked());
    QVERIFY(f.view->autoAnswer());
    QCOMPARE(f.compose()->toPlainText(), QStringLiteral(" Back at 5"));
}

QTEST_MAIN(AutoAnswerTest)
#include "auto_answer_test.moc"
