// Reports of the network workers as the user sees them, and the way the workers' calls
// reach the GUI thread.
#include <atomic>
#include <optional>
#include <thread>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "core/net/CReceiveThread.h"
#include "core/net/CSendThread.h"
#include "core/platform/WorkerThread.h"
#include "core/settings/ProfileValues.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/InvalidAddressesDialog.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/QtUiPort.h"
#include "gui/desktop/Sound.h"
#include "gui/desktop/TrayController.h"
#include "gui/view/CZx20View.h"
#include "gui/widgets/CQCoolButton.h"
#include "gui/widgets/CommandIds.h"
#include "support/FrameFixture.h"
#include "support/LoopbackReceiver.h"
#include "support/SeamGuard.h"

using namespace quorvel;
using quorvel::test::FrameFixture;
using quorvel::test::LoopbackReceiver;
using quorvel::test::ReceiverBehaviour;
using quorvel::test::SeamGuard;
using quorvel::test::TestBoxes;
using Icon = AppMessageBox::Icon;

namespace {

// Names are "host" plus the index padded to two digits, so hosts(3) gives host00, host01 and
// host02.
std::vector<std::string> hosts(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(QStringLiteral("host%1").arg(i, 2, 10, QLatin1Char('0')).toStdString());
    return names;
}

// Joins with "\r\n", the separator the report boxes use. For example, list(2) is
// "host00\r\nhost01".
QString list(int count) {
    QStringList names;
    for (const std::string& name : hosts(count))
        names << QString::fromStdString(name);
    return names.join(QStringLiteral("\r\n"));
}

// A NotConfirmed report for the first count names of hosts(). The request id defaults to 1 when
// the test does not check which send ended.
SendReport notConfirmed(int count, bool incompatible = false, SendRequestId requestId = 1) {
    return {SendReport::Kind::NotConfirmed, requestId, hosts(count), incompatible};
}

// The one box with an OK button a report showed, or none when caption is empty.
void verifyTheOneBox(const QString& caption, const QString& boxText, int icon) {
    if (caption.isEmpty()) {
        QVERIFY(TestBoxes::shown().isEmpty());
        return;
    }
    QCOMPARE(TestBoxes::shown().size(), 1);
    const auto& box = TestBoxes::shown().first();
    QCOMPARE(box.caption, caption);
    QCOMPARE(box.text, boxText);
    // The icon is compared as an int because the data columns store it as an int.
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(box.buttons, AppMessageBox::Buttons::Ok);
}

}  // namespace

class NetReportTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before and cleanup after each test function and each data row. Each row
    // therefore gets a fresh SeamGuard, with the tray reported available.
    void init() {
        m_seams.emplace();
        SeamGuard::setTrayAvailable(true);
    }
    void cleanup() { m_seams.reset(); }

    void listenerReport_data();
    void listenerReport();
    void sendReport_data();
    void sendReport();
    void invalidAddressesDialog();
    void incompatibleReceiverIsToldWithTheList();
    void lateReceiverBringsNoSecondBox_data();
    void lateReceiverBringsNoSecondBox();
    void lateReportOfAnEarlierSendLeavesTheLaterOneTimed();
    void reportsFromAWorkerArriveAsCopies();
    void workerBoxWaitsForTheUser();
    void boxOnTheGuiThreadDoesNotDeadlock();
    void closingReleasesWaitingWorkers();

private:
    // Held in an optional so that init can construct the guard and cleanup destroy it for every
    // test.
    std::optional<SeamGuard> m_seams;
};

void NetReportTest::listenerReport_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("afterExit");
    QTest::addColumn<QString>("caption");  // empty: no box
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("pane0");

    // The box text and the pane text for a busy port differ, so both are given.
    const QString busyBox = QStringLiteral(
        "Port 7777 busy by another application!\r\nClose another application or change default port and restart "
        "QuorvelMessenger!\r\n\r\nIt possible to continue work, but you cannot receive incoming messages!");
    const QString busyPane = QStringLiteral("Port 7777 is busy! Receiving don't possibly!");
    const int stop = int(Icon::Critical);

    // Codes 0 and 1 bring no box and leave pane 0 empty.
    QTest::newRow("0 ignored") << 0 << QString() << false << QString() << QString() << 0 << QString();
    QTest::newRow("1 ignored") << 1 << QStringLiteral("x") << false << QString() << QString() << 0 << QString();
    QTest::newRow("2 listening") << 2 << QStringLiteral("7777") << false << QString() << QString() << 0
                                 << QStringLiteral("Port 7777 listening");
    QTest::newRow("3 port busy") << 3 << QStringLiteral("7777") << false << QStringLiteral("Error creating socket!")
                                 << busyBox << stop << busyPane;
    // After Exit the critical box still comes up, but pane 0 stays empty.
    QTest::newRow("3 after Exit keeps the pane")
        << 3 << QStringLiteral("7777") << true << QStringLiteral("Error creating socket!") << busyBox << stop
        << QString();
    // A receiver that answers wrongly is told in the send's closing report instead.
    QTest::newRow("4 not a report of its own: ignored")
        << 4 << QStringLiteral("pc12") << false << QString() << QString() << 0 << QString();
    // Code 13 with a host list is not a listener report and is ignored.
    QTest::newRow("13 not a listener's: ignored") << 13 << list(3) << false << QString() << QString() << 0 << QString();
}

void NetReportTest::listenerReport() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(bool, afterExit);
    QFETCH(QString, caption);
    QFETCH(QString, boxText);
    QFETCH(int, icon);
    QFETCH(QString, pane0);

    FrameFixture env;
    env.create();
    // Exit is triggered before the report, so the frame handles the report as already closing.
    if (afterExit)
        env.frame->commandAction(command::Exit)->trigger();

    env.frame->OnNetReport(code, text);

    verifyTheOneBox(caption, boxText, icon);
    // Stops here when verifyTheOneBox failed, because its failure only left the helper.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(env.frame->paneText(0), pane0);
    QCOMPARE(m_seams->sounds, QStringList{});
    // Listener reports stop no send's timer and end no drag.
    QCOMPARE(env.view->timerStops, QList<SendRequestId>{});
    QCOMPARE(env.view->dragEnds, 0);
}

void NetReportTest::sendReport_data() {
    QTest::addColumn<int>("unconfirmed");
    QTest::addColumn<int>("displaySendOk");
    QTest::addColumn<bool>("afterExit");
    QTest::addColumn<QString>("caption");  // empty: no box
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("pane0");
    QTest::addColumn<QStringList>("sounds");
    QTest::addColumn<int>("dragEnds");

    const QString ok = QStringLiteral("Message has been send succesfully!");
    const QString notOk = QStringLiteral("Message has NOT been send to some host!");
    const QString invalid = QStringLiteral("The following addresse(s) possibly invalid\r\nor host(s) not respond:\r\n");
    const int info = int(Icon::Information), warn = int(Icon::Warning);

    // With all hosts confirmed and DisplaySendOK 0, an information box appears. With DisplaySendOK
    // 1 the ".Default" event sound plays instead and no box comes up.
    QTest::newRow("all confirmed, with box")
        << 0 << 0 << false << QStringLiteral("Send OK!") << ok << info << ok << QStringList{} << 1;
    QTest::newRow("all confirmed, DisplaySendOK: sound, no box")
        << 0 << 1 << false << QString() << QString() << 0 << ok << QStringList{QStringLiteral("event:.Default")} << 1;
    // After Exit the box still appears and the pane is written, but no drag is ended (dragEnds 0).
    QTest::newRow("all confirmed after Exit")
        << 0 << 0 << true << QStringLiteral("Send OK!") << ok << info << ok << QStringList{} << 0;
    QTest::newRow("three hosts") << 3 << 0 << false << QStringLiteral("3 host(s) not found!") << invalid + list(3)
                                 << warn << notOk << QStringList{} << 1;
    QTest::newRow("three hosts after Exit") << 3 << 0 << true << QStringLiteral("3 host(s) not found!")
                                            << invalid + list(3) << warn << notOk << QStringList{} << 0;
    // Ten unconfirmed hosts still get a warning box. Eleven open the dialog instead (see
    // invalidAddressesDialog), so ten is the largest count shown in a box.
    QTest::newRow("ten hosts still a box") << 10 << 1 << false << QStringLiteral("10 host(s) not found!")
                                           << invalid + list(10) << warn << notOk << QStringList{} << 1;
}

void NetReportTest::sendReport() {
    QFETCH(int, unconfirmed);
    QFETCH(int, displaySendOk);
    QFETCH(bool, afterExit);
    QFETCH(QString, caption);
    QFETCH(QString, boxText);
    QFETCH(int, icon);
    QFETCH(QString, pane0);
    QFETCH(QStringList, sounds);
    QFETCH(int, dragEnds);

    FrameFixture env;
    env.create();
    settings::DisplaySendOK.write(env.profile, displaySendOk);
    if (afterExit)
        env.frame->commandAction(command::Exit)->trigger();

    // Seven differs from notConfirmed's default id of 1, so the timerStops check shows that the
    // report's own id reaches the view.
    constexpr SendRequestId kRequest = 7;
    env.frame->OnNetReport(unconfirmed == 0 ? SendReport{SendReport::Kind::AllConfirmed, kRequest, {}, false}
                                            : notConfirmed(unconfirmed, false, kRequest));

    verifyTheOneBox(caption, boxText, icon);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(env.frame->paneText(0), pane0);
    QCOMPARE(m_seams->sounds, sounds);
    // The view hears which send ended, so only that send's time stops.
    QCOMPARE(env.view->timerStops, QList<SendRequestId>{kRequest});
    QCOMPARE(env.view->dragEnds, dragEnds);
}

void NetReportTest::invalidAddressesDialog() {
    for (const bool afterExit : {false, true}) {
        // init runs once for the whole loop, so boxes and sounds are cleared by hand for each
        // pass.
        TestBoxes::clear();
        m_seams->sounds.clear();
        FrameFixture env;
        env.create();
        // Calls onExit directly, where the data-driven tests trigger the Exit action instead.
        if (afterExit)
            env.frame->onExit();
        bool inspected = false;
        // The inspector receives the dialog before the call returns. The address pane is read-only
        // and holds the eleven names with "\n" line breaks in place of "\r\n".
        TestBoxes::setDialogInspector([&](QDialog& dialog) {
            inspected = true;
            auto* addresses = dialog.findChild<QPlainTextEdit*>(QStringLiteral("addressList"));
            QVERIFY(addresses);
            QVERIFY(addresses->isReadOnly());
            QCOMPARE(addresses->toPlainText(), list(11).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            QVERIFY(dialog.findChild<CQCoolButton*>(QStringLiteral("okButton")));
            // Showing the dialog plays SystemAsterisk, and its OK button hides it again.
            dialog.show();
            QCOMPARE(m_seams->sounds, QStringList{QStringLiteral("event:SystemAsterisk")});
            dialog.findChild<CQCoolButton*>(QStringLiteral("okButton"))->click();
            QVERIFY(!dialog.isVisible());
        });
        // Eleven hosts, one more than the ten in sendReport's last row, so the dialog opens
        // instead of a box.
        env.frame->OnNetReport(notConfirmed(11));
        QVERIFY(inspected);
        QCOMPARE(TestBoxes::shown().size(), 1);
        QCOMPARE(TestBoxes::shown().first().dialog, QStringLiteral("invalidAddressesDialog"));
        QCOMPARE(TestBoxes::shown().first().caption, QStringLiteral("11 host(s) not found!"));
        QCOMPARE(env.frame->paneText(0), QStringLiteral("Message has NOT been send to some host!"));
        // As in sendReport, a drag is ended only when Exit has not been run.
        QCOMPARE(env.view->dragEnds, afterExit ? 0 : 1);
    }
}

// A receiver that answered wrongly is told in the send's one box (or dialog), below the
// list, never in a box of its own.
void NetReportTest::incompatibleReceiverIsToldWithTheList() {
    const QString incompatible = QStringLiteral("Incompatible type of remote receive program!\r\n"
                                                "Remote user accepted your message, but may be with some errors!");
    FrameFixture env;
    env.create();
    // The report goes through the port, not straight to the frame, so QTRY_COMPARE runs events
    // until it is delivered.
    env.ui.sendReport(SendReport{SendReport::Kind::NotConfirmed, 1, {"pc1", "pc2"}, true});
    QTRY_COMPARE(TestBoxes::shown().size(), 1);
    QCOMPARE(TestBoxes::shown().first().caption, QStringLiteral("2 host(s) not found!"));
    // The note on the incompatible receiver follows the host list after a blank line, in the same
    // box.
    QCOMPARE(TestBoxes::shown().first().text,
             QStringLiteral("The following addresse(s) possibly invalid\r\nor host(s) not respond:\r\npc1\r\npc2") +
                 QStringLiteral("\r\n\r\n") + incompatible);

    TestBoxes::clear();
    QString note;
    // In the dialog the note sits in a label named "note", read here whenever the label exists.
    TestBoxes::setDialogInspector([&](QDialog& dialog) {
        if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("note")))
            note = label->text();
    });
    env.frame->OnNetReport(notConfirmed(11, true));
    QCOMPARE(TestBoxes::shown().size(), 1);
    QCOMPARE(TestBoxes::shown().first().dialog, QStringLiteral("invalidAddressesDialog"));
    // The label holds the note after AppMessageBox::displayText, not the raw "\r\n" text.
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
    // "holding" never answers. "replyingAfter" answers "12" after 900 ms, three times the 300 ms
    // budget, so the answer comes only after the send has given up.
    LoopbackReceiver receiver(reply.isEmpty() ? ReceiverBehaviour::holding()
                                              : ReceiverBehaviour::replyingAfter(
                                                    std::chrono::milliseconds(3 * kBudgetMs), reply.toStdString()));
    FrameFixture env;
    env.create();
    (new CSendThread(env.ui, CSendThread::Mode::Reporting, "Bob/127.0.0.1", "Ann/$0Hi/$1pc1/$2/$4/$7", receiver.port(),
                     kBudgetMs))
        ->start();

    QTRY_COMPARE(TestBoxes::shown().size(), 1);
    QCOMPARE(TestBoxes::shown().first().caption, QStringLiteral("1 host(s) not found!"));
    QCOMPARE(TestBoxes::shown().first().text,
             QStringLiteral("The following addresse(s) possibly invalid\r\nor host(s) not respond:\r\nBob/127.0.0.1"));
    // Waits for every worker to finish and, when a reply is set, for the receiver to have sent it.
    // processEvents then delivers anything still queued, and the box count must still be 1.
    QTRY_COMPARE(WorkerThread::running(), 0);
    if (!reply.isEmpty())
        QTRY_COMPARE(receiver.answers(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(TestBoxes::shown().size(), 1);
    QCOMPARE(env.frame->paneText(0), QStringLiteral("Message has NOT been send to some host!"));
}

// The elapsed time counts the send under way: the report of an earlier send that comes in
// after a later send started leaves the later one's count running.
void NetReportTest::lateReportOfAnEarlierSendLeavesTheLaterOneTimed() {
    // Takes the record and never answers: a send to it ends with its budget.
    LoopbackReceiver silent(ReceiverBehaviour::holding());
    // The frame is built by hand rather than with create(), so the port and Delay are in the
    // profile before the frame exists. Any send to a host with no port given reaches the silent
    // receiver.
    FrameFixture env;
    settings::TcpPort.write(env.profile, silent.port());
    settings::Delay.write(env.profile, 500);
    env.frame = std::make_unique<CMainFrame>(env.profile, env.ui);
    // The starter returns an empty control, so the frame starts no listener of its own.
    env.frame->setListenerStarter([] { return std::shared_ptr<ReceiveThreadControl>(); });
    auto* view = new CZx20View(env.profile, env.ui);
    env.frame->setView(view);
    env.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(env.frame.get()));
    // Both widgets are found by object name and checked for null before use.
    auto* timer = view->findChild<QTimer*>(QStringLiteral("elapsedTimer"));
    auto* destination = view->findChild<QComboBox*>(QStringLiteral("destinationCombo"));
    QVERIFY(timer && destination);

    // Nothing listens on port 1: the first send fails at once, and its report waits in the
    // queue while the second send starts.
    destination->setEditText(QStringLiteral("127.0.0.1:1"));
    view->send();
    // The first worker has finished, but its report is still queued because this thread has run no
    // events since.
    QVERIFY(WorkerThread::waitForAll(5000));
    destination->setEditText(QStringLiteral("127.0.0.1"));
    view->send();
    // The second send starts the elapsed timer.
    QVERIFY(timer->isActive());

    // While QTRY_COMPARE runs events, the first send's queued report is delivered and shows its
    // box.
    QTRY_COMPARE(TestBoxes::shown().size(), 1);
    QCOMPARE(TestBoxes::shown().first().text,
             QStringLiteral("The following addresse(s) possibly invalid\r\nor host(s) not respond:\r\n127.0.0.1:1"));
    QVERIFY2(timer->isActive(), "the first send's report stopped the time of the second");
    // The second send's own report, at the end of its budget, stops it.
    QTRY_COMPARE_WITH_TIMEOUT(TestBoxes::shown().size(), 2, 10000);
    // The second box names the host without a port, so it belongs to the second send.
    QCOMPARE(TestBoxes::shown().last().text,
             QStringLiteral("The following addresse(s) possibly invalid\r\nor host(s) not respond:\r\n127.0.0.1"));
    QVERIFY(!timer->isActive());
}

void NetReportTest::reportsFromAWorkerArriveAsCopies() {
    FrameFixture env;
    env.create();
    bool acknowledged = false;
    std::thread worker([&] {
        std::string text = "7777";
        // The port keeps its own copy of the text before returning, so the overwrite on the next
        // line reaches no report.
        env.ui.netReport(report::Listening, text);
        text = "garbage";  // the port took its copy
        env.ui.statusText("Sending...");
        // incomingMessage returns the decision on the record before the worker moves on.
        acknowledged = env.ui.incomingMessage({"record", "127.0.0.2", ""}, true);
    });
    worker.join();
    // The record is decided on the worker's own thread, before the call returns.
    QVERIFY(acknowledged);
    // Each taken entry pairs the record with the flag passed alongside it.
    const auto taken = env.view->sink->taken();
    QCOMPARE(taken.size(), 1);
    QCOMPARE(taken.first().first.peerAddress, std::string("127.0.0.2"));
    QVERIFY(taken.first().second);
    // Queued in order: the status text came after the report.
    QTRY_COMPARE(env.frame->paneText(0), QStringLiteral("Sending..."));
}

// A box asked for from a worker blocks that worker until the GUI thread shows it. QTRY_COMPARE
// runs the events that show it, and the join then finds the worker released.
void NetReportTest::workerBoxWaitsForTheUser() {
    FrameFixture env;
    env.create();
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        env.ui.messageBox("Critical Error during initializations!");
        returned = true;
    });
    QTRY_COMPARE(TestBoxes::shown().size(), 1);
    // With no caption given, the box uses the program name and version.
    QCOMPARE(TestBoxes::shown().first().caption, QStringLiteral("QuorvelMessenger 2.0"));
    QCOMPARE(TestBoxes::shown().first().text, QStringLiteral("Critical Error during initializations!"));
    worker.join();
    QVERIFY(returned);
}

// Asked for on the GUI thread, the box is shown before messageBox returns, with no event loop run.
void NetReportTest::boxOnTheGuiThreadDoesNotDeadlock() {
    FrameFixture env;
    env.create();
    env.ui.messageBox("shown at once");
    QCOMPARE(TestBoxes::shown().size(), 1);
}

void NetReportTest::closingReleasesWaitingWorkers() {
    FrameFixture env;
    env.create();
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        env.ui.messageBox("never shown");
        returned = true;
    });
    // The GUI thread serves no events here: once the worker waits for its box, only
    // close() can release it.
    for (int i = 0; i < 30000 && env.ui.waitingWorkers() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop polls for up to about thirty seconds until the worker is waiting. It has not
    // returned, because no event was served to show its box.
    QCOMPARE(env.ui.waitingWorkers(), 1);
    QVERIFY(!returned);
    // close() releases the waiting worker without its box being shown. processEvents then confirms
    // that no box comes up later.
    env.ui.close();
    worker.join();
    QVERIFY(returned);
    QCoreApplication::processEvents();
    QVERIFY(TestBoxes::shown().isEmpty());
}

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(NetReportTest)
#include "net_report_test.moc"
