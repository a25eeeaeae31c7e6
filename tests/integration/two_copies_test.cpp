// Two copies of the real program, each on a home of its own: what one sends from its window
// arrives in the other's window as a message from another machine, with caption, tray icon
// and a prepared reply, and with message storing on it is all there again after a restart.
#include <QImage>
#include <QJsonArray>

#include "gui/view/CountIcons.h"
#include "messenger_process.h"

using namespace quorvel;
using namespace messengerprocess;

namespace {

constexpr int kWaitMs = 20000;

QImage imageOf(const QJsonObject& state) {
    return QImage::fromData(QByteArray::fromBase64(state.value(QStringLiteral("trayIcon")).toString().toLatin1()),
                            "PNG")
        .convertToFormat(QImage::Format_ARGB32);
}

QImage countIconImage(int index) {
    return drawCountIcon(index).pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Sender and text of every held message, in the list's order.
QStringList messagesOf(const QJsonObject& state) {
    QStringList messages;
    for (const QJsonValue& message : state.value(QStringLiteral("messages")).toArray())
        messages << message[QStringLiteral("sender")].toString() + QLatin1Char('|') +
                        message[QStringLiteral("text")].toString();
    return messages;
}

// The display box without its first line, the arrival date and time.
QString displayedText(const QJsonObject& state) {
    const QString display = state.value(QStringLiteral("display")).toString();
    return display.mid(display.indexOf(QLatin1Char('\n')) + 1);
}

}  // namespace

class TwoCopiesTest : public QObject {
    Q_OBJECT
private slots:
    void messageTravelsBetweenWindowsAndSurvivesARestart();
};

void TwoCopiesTest::messageTravelsBetweenWindowsAndSurvivesARestart() {
    Home ann, bob;
    QVERIFY(ann.dir.isValid() && bob.dir.isValid());
    QVERIFY(preparePort(ann) > 0);
    const int bobPort = testsupport::freeListeningPort();
    QVERIFY(bobPort > 0);
    {
        auto store = ann.openStore();
        QVERIFY(store);
        Profile profile(*store);
        settings::FullName.write(profile, "Ann Example");
        settings::SystemName.write(profile, "annpc");
        settings::Signature.write(profile, "");
    }
    {
        auto store = bob.openStore();
        QVERIFY(store);
        Profile profile(*store);
        settings::TcpPort.write(profile, bobPort);
        settings::StoreAndLoad.write(profile, 1);
    }

    QProcess annCopy, bobCopy;
    startMessenger(annCopy, ann, {}, true);
    startMessenger(bobCopy, bob, {}, true);
    QString annChannel, bobChannel;
    waitForChannel(ann, {}, annChannel);
    waitForChannel(bob, {}, bobChannel);
    QVERIFY(!annChannel.isEmpty() && !bobChannel.isEmpty());
    // Bob listens on every address: 127.0.0.2 reaches it, from 127.0.0.1, another machine.
    QTRY_VERIFY_WITH_TIMEOUT(Socket::connect("127.0.0.2", bobPort, 200, nullptr).valid(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!remoteState(bobChannel).isEmpty(), kWaitMs);
    QCOMPARE(remoteState(bobChannel).value(QStringLiteral("caption")).toString(),
             QStringLiteral("QuorvelMessenger v2.0"));

    const QString address = QStringLiteral("127.0.0.2:%1").arg(bobPort);
    QCOMPARE(remoteSend(annChannel, address, QStringLiteral("Hello Bob\nare you there?")), QByteArray("ok"));
    QJsonObject state;
    QTRY_COMPARE_WITH_TIMEOUT((state = remoteState(bobChannel)).value(QStringLiteral("caption")).toString(),
                              QStringLiteral("QuorvelMessenger [ 1 message ]"), kWaitMs);
    QCOMPARE(state.value(QStringLiteral("trayTip")).toString(), QStringLiteral("QuorvelMessenger [ 1 message ]"));
    QCOMPARE(imageOf(state), countIconImage(1));
    QVERIFY(imageOf(state) != countIconImage(2));
    QCOMPARE(displayedText(state),
             QStringLiteral("Message from Ann Example to %1.\n\nHello Bob\nare you there?").arg(address));
    // The reply is prepared to the sender at the address it came from.
    QCOMPARE(state.value(QStringLiteral("destination")).toString(), QStringLiteral("annpc/127.0.0.1"));
    QCOMPARE(state.value(QStringLiteral("compose")).toString(), QStringLiteral(">Hello Bob\n>are you there?\n>\n"));
    QTRY_COMPARE_WITH_TIMEOUT(remoteState(annChannel).value(QStringLiteral("status")).toString(),
                              QStringLiteral("Message has been send succesfully!"), kWaitMs);

    // Two more, each sent once the one before has arrived, so that their order is known.
    for (const QString& text : {QStringLiteral("Second"), QStringLiteral("Third")}) {
        const int before = remoteState(bobChannel).value(QStringLiteral("messages")).toArray().size();
        QCOMPARE(remoteSend(annChannel, address, text), QByteArray("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(remoteState(bobChannel).value(QStringLiteral("messages")).toArray().size(),
                                  before + 1, kWaitMs);
    }
    QTRY_COMPARE_WITH_TIMEOUT((state = remoteState(bobChannel)).value(QStringLiteral("caption")).toString(),
                              QStringLiteral("QuorvelMessenger [ 3 messages ]"), kWaitMs);
    const QStringList held = messagesOf(state);
    QCOMPARE(held.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(held[i].startsWith(QStringLiteral("annpc/127.0.0.1|")), qPrintable(held[i]));
        QVERIFY2(held[i].endsWith(QStringList{QStringLiteral("are you there?"), QStringLiteral("Second"),
                                              QStringLiteral("Third")}[i]),
                 qPrintable(held[i]));
    }

    stop(bobCopy);
    QCOMPARE(bobCopy.exitStatus(), QProcess::NormalExit);
    startMessenger(bobCopy, bob, {}, true);
    waitForChannel(bob, {}, bobChannel);
    QTRY_COMPARE_WITH_TIMEOUT((state = remoteState(bobChannel)).value(QStringLiteral("caption")).toString(),
                              QStringLiteral("QuorvelMessenger [ 3 messages ]"), kWaitMs);
    QCOMPARE(messagesOf(state), held);
    QCOMPARE(imageOf(state), countIconImage(3));
    QCOMPARE(state.value(QStringLiteral("current")).toInt(), 3);
    QCOMPARE(displayedText(state), QStringLiteral("Message from Ann Example to %1.\n\nThird").arg(address));
    QCOMPARE(state.value(QStringLiteral("compose")).toString(), QStringLiteral(">Third\n>\n"));

    stop(annCopy);
    stop(bobCopy);
}

QTEST_MAIN(TwoCopiesTest)
#include "two_copies_test.moc"
