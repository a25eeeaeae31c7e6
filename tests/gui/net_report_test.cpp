// Reports of the network workers as the user sees them, and the way the workers' calls
// reach the GUI thread.
#include "frame_test_support.h"

#include "app/CommandIds.h"
#include "app/InvalidAddressesDialog.h"
#include "app/MainFrame.h"
#include "net/ReceiveThread.h"
#include "net/SendThread.h"
#include "platform/AppMessageBox.h"
#include "platform/QtUiPort.h"
#include "platform/Sound.h"
#include "platform/TrayIcon.h"
#include "platform/WorkerThread.h"
#include "settings/ProfileValues.h"
#include "widgets/CQCoolButton.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace quorvel;
using frametest::FrameEnv;
using Icon = AppMessageBox::Icon;

namespace {

QString list(int count) {
    QStringList hosts;
    for (int i = 0; i < count; ++i)
        hosts << QStringLiteral("host%1").arg(i, 2, 10, QLatin1Char('0'));
    return hosts.join(QStringLiteral("\r\n"));
}

}  // namespace

class NetReportTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        AppMessageBox::setTestMode(true);
        AppMessageBox::resetTestState();
        TrayController::setAvailabilityOverride(true);
        m_sounds.clear();
        Sound::setRecorder([this](const QString& request) { m_sounds << request; });
    }
    void cleanup() {
        Sound::setRecorder(nullptr);
        TrayController::setAvailabilityOverride(std::nullopt);
    }

    void report_data();
    void report();
    void invalidAddressesDialog();
    void incompatibleReceiverIsToldWithTheList();
    void lateReceiverBringsNoSecondBox_data();
    void lateReceiverBringsNoSecondBox();
    void reportsFromAWorkerArriveAsCopies();
    void workerBoxWaitsForTheUser();
    void boxOnTheGuiThreadDoesNotDeadlock();
    void closingReleasesWaitingWorkers();

private:
    QStringList m_sounds;
};

void NetReportTest::report_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("displaySendOk");
    QTest::addColumn<bool>("afterExit");
    QTest::addColumn<QString>("caption");  // empty: no box
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("pane0");
    QTest::addColumn<QStringList>("sounds");
    QTest::addColumn<int>("timerStops");
    QTest::addColumn<int>("dragEnds");

    const QString ok = QStringLiteral("Message has been send succesfully!");
    const QString notOk = QStringLiteral("Message has NOT been send to some host!");
    const QString busyBox = QStringLiteral(
        "Port 7777 busy by another application!\r\nClose another application or change default port and restart "
        "QuorvelMessenger!\r\n\r\nIt possible to continue work, but you cannot receive incoming messages!");
    const QString busyPane = QStringLiteral("Port 7777 is busy! Receiving don't possibly!");
    const QString invalid = QStringLiteral("The following addresse(s) possibly invalid\r\nor host(s) not respond:\r\n");
    const int info = int(Icon::Information), stop = int(Icon::Critical), warn = int(Icon::Warning);

    QTest::newRow("0 with box") << 0 << QString() << 0 << false << QStringLiteral("Send OK!") << ok << info << ok
                                << QStringList{} << 1 << 1;
    QTest::newRow("0 DisplaySendOK: sound, no box") << 0 << QString() << 1 << false << QString() << QString() << 0
                                                    << ok << QStringList{QStringLiteral("event:.Default")} << 1 << 1;
    QTest::newRow("0 after Exit") << 0 << QString() << 0 << true << QStringLiteral("Send OK!") << ok << info << ok
                                  << QStringList{} << 1 << 0;
    QTest::newRow("1 ignored") << 1 << QStringLiteral("x") << 0 << false << QString() << QString() << 0 << QString()
                               << QStringList{} << 0 << 0;
    QTest::newRow("2 listening") << 2 << QStringLiteral("7777") << 0 << false << QString() << QString() << 0
                                 << QStringLiteral("Port 7777 listening") << QStringList{} << 0 << 0;
    QTest::newRow("3 port busy") << 3 << QStringLiteral("7777") << 0 << false << QStringLiteral("Error creating socket!")
                                 << busyBox << stop << busyPane << QStringList{} << 0 << 0;
    QTest::newRow("3 after Exit keeps the pane") << 3 << QStringLiteral("7777") << 0 << true
                                                 << QStringLiteral("Error creating socket!") << busyBox << stop
                                                 << QString() << QStringList{} << 0 << 0;
    // A receiver that answers wrongly is told in the send's closing report instead.
    QTest::newRow("4 not a report of its own: ignored") << 4 << QStringLiteral("pc12") << 0 << false << QString()
                                                        << QString() << 0 << QString() << QStringList{} << 0 << 0;
    QTest::newRow("13 three hosts") << 13 << list(3) << 0 << false << QStringLiteral("3 host(s) not found!")
                                    << invalid + list(3) << warn << notOk << QStringList{} << 1 << 1;
    QTest::newRow("13 after Exit") << 13 << list(3) << 0 << true << QStringLiteral("3 host(s) not found!")
                                   << invalid + list(3) << warn << notOk << QStringList{} << 1 << 0;
    QTest::newRow("20 ten hosts still a box") << 20 << list(10) << 1 << false << QStringLiteral("10 host(s) not found!")
                                              << invalid + list(10) << warn << notOk << QStringList{} << 1 << 1;
    QTest::newRow("7 never sent: ignored") << 7 << QString() << 0 << false << QString() << QString() << 0 << QString()
                                           << QStringList{} << 0 << 0;
}

void NetReportTest::report() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(int, displaySendOk);
    QFETCH(bool, afterExit);
    QFETCH(QString, caption);
    QFETCH(QString, boxText);
    QFETCH(int, icon);
    QFETCH(QString, pane0);
    QFETCH(QStringList, sounds);
    QFETCH(int, timerStops);
    QFETCH(int, dragEnds);

    FrameEnv env;
    env.create();
    settings::DisplaySendOK.write(env.profile, displaySendOk);
    if (afterExit)
        env.frame->commandAction(command::Exit)->trigger();

    env.frame->OnNetReport(code, text);

    if (caption.isEmpty()) {
        QVERIFY(AppMessageBox::shown().isEmpty());
    } else {
        QCOMPARE(AppMessageBox::shown().size(), 1);
        const auto& box = AppMessageBox::shown().first();
        QCOMPARE(box.caption, caption);
        QCOMPARE(box.text, boxText);
        QCOMPARE(int(box.icon), icon);
        QCOMPARE(box.buttons, AppMessageBox::Buttons::Ok);
    }
    QCOMPARE(env.frame->paneText(0), pane0);
    QCOMPARE(m_sounds, sounds);
    QCOMPARE(env.view->timerStops, timerStops);
    QCOMPARE(env.view->dragEnds, dragEnds);
}

void NetReportTest::invalidAddressesDialog() {
    for (const bool afterExit : {false, true}) {
        AppMessageBox::resetTestState();
        m_sounds.clear();
        FrameEnv env;
        env.create();
        if (afterExit)
            env.frame->OnExit();
        bool inspected = false;
        AppMessageBox::setDialogInspector([&](QDialog& dialog) {
            inspected = true;
            auto* addresses = dialog.findChild<QPlainTextEdit*>(QStringLiteral("addressList"));
            QVERIFY(addresses);
            QVERIFY(addresses->isReadOnly());
            QCOMPARE(addresses->toPlainText(), list(11).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            QVERIFY(dialog.findChild<CQCoolButton*>(QStringLiteral("okButton")));
            dialog.show();
            QCOMPARE(m_sounds, QStringList{QStringLiteral("event:SystemAsterisk")});
            dialog.findChild<CQCoolButton*>(QStringLiteral("okButton"))->click();
            QVERIFY(!dialog.isVisible());
        });
        env.frame->OnNetReport(21, list(11));
        QVERIFY(inspected);
        QCOMPARE(AppMessageBox::shown().size(), 1);
        QCOMPARE(AppMessageBox::shown().first().dialog, QStringLiteral("invalidAddressesDialog"));
        QCOMPARE(AppMessageBox::shown().first().caption, QStringLiteral("11 host(s) not found!"));
        QCOMPARE(env.frame->paneText(0), QStringLiteral("Message has NOT been send to some host!"));
        QCOMPARE(env.view->dragEnds, afterExit ? 0 : 1);
    }
}

// A receiver that answered wrongly is told in the send's one box (or dialog), below the
// list, never in a box of its own.
void NetReportTest::incompatibleReceiverIsToldWithTheList() {
    const QString incompatible = QStringLiteral("Incompatible type of remote receive program!\r\n"
                                                "Remote user accepted your message, but may be with some errors!");
    FrameEnv env;
    env.create();
    env.ui.sendReport(report::NotConfirmedBase + 2, "pc1\r\npc2", true);
    QTRY_COMPARE(AppMessageBox::shown().size(), 1);
    QCOMPARE(AppMessageBox::shown().first().caption, QStringLiteral("2 host(s) not found!"));
    QCOMPARE(AppMessageBox::shown().first().text,
             QStringLiteral("The following addresse(s) possibly invalid\r\nor host(s) not respond:\r\npc1\r\npc2") +
                 QStringLiteral("\r\n\r\n") + incompatible);

    AppMessageBox::resetTestState();
    QString note;
    AppMessageBox::setDialogInspector([&](QDialog& dialog) {
        if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("note")))
            note = label->text();
    });
    env.frame->OnNetReport(21, list(11), true);
    QCOMPARE(AppMessageBox::shown().size(), 1);
    QCOMPARE(AppMessageBox::shown().first().dialog, QStringLiteral("invalidAddressesDialog"));
    QCOMPARE(note, AppMessageBox::displayText(incompatible));
    QCOMPARE(env.frame->paneText(0), QStringLiteral("Message has NOT been send to some host!"));
}

void NetReportTest::lateReceiverBringsNoSecondBox_data() {
    QTest::addColumn<QByteArray>("reply");  // empty: no answer at all
    QTest::newRow("never answers") << QByteArray();
    QTest::newRow("answers wrongly after the budget") << QByteArray("12");
}

// A send to a receiver that has not answered by the end of the budget shows its one box;
// whatever the receiver does later, no second box comes up over the user's work.
void NetReportTest::lateReceiverBringsNoSecondBox() {
    QFETCH(QByteArray, reply);
    constexpr int kBudgetMs = 300;
    QTcpServer receiver;
    QVERIFY(receiver.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    bool answered = false;
    connect(&receiver, &QTcpServer::newConnection, this, [&] {
        QTcpSocket* socket = receiver.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
            if (!socket->readAll().endsWith("/$7") || reply.isEmpty())
                return;
            QTimer::singleShot(3 * kBudgetMs, socket, [&, socket] {
                socket->write(reply);
                socket->disconnectFromHost();
                answered = true;
            });
        });
    });
    FrameEnv env;
    env.create();
    (new CSendThread(env.ui, CSendThread::Mode::Reporting, "Bob/127.0.0.1", "Ann/$0Hi/$1pc1/$2/$4/$7",
                     receiver.serverPort(), kBudgetMs))
        ->start();

    QTRY_COMPARE(AppMessageBox::shown().size(), 1);
    QCOMPARE(AppMessageBox::shown().first().caption, QStringLiteral("1 host(s) not found!"));
    QCOMPARE(AppMessageBox::shown().first().text,
             QStringLiteral("The following addresse(s) possibly invalid\r\nor host(s) not respond:\r\nBob/127.0.0.1"));
    QTRY_COMPARE(WorkerThread::running(), 0);
    if (!reply.isEmpty())
        QTRY_VERIFY(answered);
    QCoreApplication::processEvents();
    QCOMPARE(AppMessageBox::shown().size(), 1);
    QCOMPARE(env.frame->paneText(0), QStringLiteral("Message has NOT been send to some host!"));
}

void NetReportTest::reportsFromAWorkerArriveAsCopies() {
    FrameEnv env;
    env.create();
    std::thread worker([&] {
        std::string text = "7777";
        env.ui.netReport(report::Listening, text);
        text = "garbage";  // the port took its copy
        env.ui.statusText("Sending...");
        env.ui.incomingMessage({"record", "127.0.0.2", ""}, true);
    });
    worker.join();
    QTRY_COMPARE(env.view->received.size(), 1);
    QCOMPARE(env.view->received.first().first.peerAddress, std::string("127.0.0.2"));
    QVERIFY(env.view->received.first().second);
    // Queued in order: the status text came after the report.
    QCOMPARE(env.frame->paneText(0), QStringLiteral("Sending..."));
}

void NetReportTest::workerBoxWaitsForTheUser() {
    FrameEnv env;
    env.create();
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        env.ui.messageBox("Critical Error during initializations!");
        returned = true;
    });
    QTRY_COMPARE(AppMessageBox::shown().size(), 1);
    QCOMPARE(AppMessageBox::shown().first().caption, QStringLiteral("QuorvelMessenger 2.0"));
    QCOMPARE(AppMessageBox::shown().first().text, QStringLiteral("Critical Error during initializations!"));
    worker.join();
    QVERIFY(returned);
}

void NetReportTest::boxOnTheGuiThreadDoesNotDeadlock() {
    FrameEnv env;
    env.create();
    env.ui.messageBox("shown at once");
    QCOMPARE(AppMessageBox::shown().size(), 1);
}

void NetReportTest::closingReleasesWaitingWorkers() {
    FrameEnv env;
    env.create();
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        env.ui.messageBox("never shown");
        returned = true;
    });
    // The GUI thread does not serve events here: the box stays queued until close.
    QTest::qSleep(50);
    QVERIFY(!returned);
    env.ui.close();
    worker.join();
    QVERIFY(returned);
    QCoreApplication::processEvents();
    QVERIFY(AppMessageBox::shown().isEmpty());
}

QTEST_MAIN(NetReportTest)
#include "net_report_test.moc"
