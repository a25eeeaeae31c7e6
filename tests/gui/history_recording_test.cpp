// The main view records through the program's history writer while "KeepHistory" is on: a
// message taken from the listener, and a send with its result once the frame passes on its
// report. With it off nothing is recorded. What the history tells comes into the main
// window's status bar from the writer's thread, and goes again once it is over.
#include <chrono>
#include <memory>
#include <thread>

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QtTest>

#include "core/history/HistoryStore.h"
#include "core/history/HistoryWriter.h"
#include "core/net/WireFormat.h"
#include "core/settings/ProfileValues.h"
#include "gui/app/HistoryNotices.h"
#include "support/FrameFixture.h"
#include "support/ViewFixture.h"

using quorvel::HistoryDirection;
using quorvel::HistoryEntry;
using quorvel::test::ViewFixture;
using namespace std::chrono_literals;

class HistoryRecordingTest : public QObject {
    Q_OBJECT

private slots:
    void recordsArrivalsAndSendsWhenKept_data();
    void recordsArrivalsAndSendsWhenKept();
    void turningItOnAsksForAWriterOnce();
    void noticesComeAndGoInTheStatusBar();
};

void HistoryRecordingTest::recordsArrivalsAndSendsWhenKept_data() {
    QTest::addColumn<bool>("keep");
    QTest::newRow("kept") << true;
    QTest::newRow("off") << false;
}

void HistoryRecordingTest::recordsArrivalsAndSendsWhenKept() {
    QFETCH(bool, keep);
    // The store outlives the view, which holds the writer to the end.
    QTemporaryDir folder;
    quorvel::HistoryOpening opening =
        quorvel::HistoryStore::open(QDir(folder.path()).filePath(QStringLiteral("history.db")).toStdString());
    QVERIFY2(opening.store, opening.error.c_str());
    ViewFixture f;
    quorvel::settings::KeepHistory.write(*f.profile, keep ? 1 : 0);
    auto writer = std::make_shared<quorvel::HistoryWriter>(*opening.store, [](const std::string&) {});
    quorvel::CZx20View& view = f.makeView();
    view.setHistory(writer);

    QVERIFY(view.arrivalSink()->receive(
        {quorvel::wire::encode("Bob", "Lunch?", "BOB", "bob@example.org"), "127.0.0.2", {}}, true));
    // Nothing listens on port 1 of this machine: the send fails fast, not confirmed.
    f.control<QComboBox>("destinationCombo")->setEditText(QStringLiteral("127.0.0.1:1"));
    f.control<QPlainTextEdit>("composeEdit")->setPlainText(QStringLiteral("On my way"));
    view.send();
    QTRY_COMPARE(int(f.ui.sendReports().size()), 1);
    const quorvel::SendReport report = f.ui.sendReports().front();
    view.recordSendReport(report);
    QVERIFY(writer->flush(10s));

    const auto received = opening.store->conversation("BOB/127.0.0.2", 10);
    const auto sent = opening.store->conversation("127.0.0.1:1", 10);
    QVERIFY2(received.ok() && sent.ok(), (received.error + sent.error).c_str());
    if (!keep) {
        QVERIFY(received.value.empty());
        QVERIFY(sent.value.empty());
        return;
    }
    QCOMPARE(int(received.value.size()), 1);
    QCOMPARE(received.value[0].text, std::string("Lunch?"));
    QCOMPARE(received.value[0].direction, HistoryDirection::Received);
    QCOMPARE(int(sent.value.size()), 1);
    const HistoryEntry& entry = sent.value[0];
    QCOMPARE(entry.direction, HistoryDirection::Sent);
    QCOMPARE(entry.text, std::string("On my way"));
    QCOMPARE(entry.timeMs, std::int64_t(f.clock.wall.load()) * 1000);
    QCOMPARE(entry.unconfirmed, report.unconfirmed);
    QVERIFY(!entry.confirmed());
}

// Switched on in Preferences while the program runs without a writer: the program is asked
// for one, once; switched on again with one, it is not asked.
void HistoryRecordingTest::turningItOnAsksForAWriterOnce() {
    ViewFixture f;
    quorvel::settings::KeepHistory.write(*f.profile, 0);
    quorvel::CZx20View& view = f.makeView();
    QSignalSpy wanted(&view, &quorvel::CZx20View::historyWanted);
    view.ReloadSettings();
    QCOMPARE(wanted.size(), 0);
    quorvel::settings::KeepHistory.write(*f.profile, 1);
    view.ReloadSettings();
    QCOMPARE(wanted.size(), 1);
    view.ReloadSettings();
    QCOMPARE(wanted.size(), 1);

    QTemporaryDir folder;
    quorvel::HistoryOpening opening =
        quorvel::HistoryStore::open(QDir(folder.path()).filePath(QStringLiteral("history.db")).toStdString());
    QVERIFY(opening.store);
    view.setHistory(std::make_shared<quorvel::HistoryWriter>(*opening.store, [](const std::string&) {}));
    quorvel::settings::KeepHistory.write(*f.profile, 0);
    view.ReloadSettings();
    quorvel::settings::KeepHistory.write(*f.profile, 1);
    view.ReloadSettings();
    QCOMPARE(wanted.size(), 1);
    view.setHistory(nullptr);
}

void HistoryRecordingTest::noticesComeAndGoInTheStatusBar() {
    using quorvel::HistoryNotice;
    quorvel::test::FrameFixture f;
    f.create();
    auto* notices = new quorvel::HistoryNotices(*f.frame);
    QSignalSpy unusable(notices, &quorvel::HistoryNotices::unusable);
    const quorvel::HistoryReport report = notices->reporter();
    const auto tellFromAnotherThread = [&report](HistoryNotice::Kind kind, const char* text) {
        std::thread([&report, kind, text] { report({kind, text}); }).join();
    };

    tellFromAnotherThread(HistoryNotice::Kind::Held, "The history file h is locked by another program.");
    QTRY_COMPARE(f.frame->paneText(0), QStringLiteral("The history file h is locked by another program."));
    tellFromAnotherThread(HistoryNotice::Kind::Failed, "Messages cannot be recorded in the history: disk full");
    QTRY_COMPARE(f.frame->paneText(0), QStringLiteral("The history file h is locked by another program.\n"
                                                      "Messages cannot be recorded in the history: disk full"));
    // Over: both go.
    tellFromAnotherThread(HistoryNotice::Kind::Recovered, "");
    QTRY_COMPARE(f.frame->paneText(0), QString());
    QCOMPARE(unusable.size(), 0);

    tellFromAnotherThread(HistoryNotice::Kind::Unusable, "The history file h is damaged.");
    QTRY_COMPARE(unusable.size(), 1);
    QCOMPARE(f.frame->paneText(0), QStringLiteral("The history file h is damaged."));
}

QTEST_MAIN(HistoryRecordingTest)
#include "history_recording_test.moc"
