// The tests' guard of the program's stand-ins: while it stands, boxes and sounds are
// recorded; once it goes, the program's own pieces are back, whatever a test set meanwhile.
#include <atomic>
#include <stop_token>

#include <QDialog>
#include <QDir>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

#include "support/SeamGuard.h"

using namespace quorvel;
using quorvel::test::SeamGuard;
using quorvel::test::TestBoxes;
using Answer = AppMessageBox::Answer;

namespace {

// Worker whose only job is to set the caller's flag, so the test can see that a started thread
// really ran once the guard is gone.
class SetsFlag final : public WorkerThread {
public:
    explicit SetsFlag(std::atomic<bool>& ran) : m_ran(ran) {}

private:
    void run(std::stop_token) override { m_ran = true; }
    std::atomic<bool>& m_ran;
};

// Asks a Yes/No question with Yes as the default; the empty caption is recorded as the application
// title, as the checks below expect.
Answer askYesNo() {
    return AppMessageBox::show(nullptr, QStringLiteral("Sure?"), {}, AppMessageBox::Icon::Question,
                               AppMessageBox::Buttons::YesNo, Answer::Yes);
}

}  // namespace

class SeamGuardTest : public QObject {
    Q_OBJECT
private slots:
    void boxesAreRecordedAndAnsweredInTurn();
    void everythingSetWhileItStandsIsUndoneAfter();
};

// Queued answers are used once, in order; every box and dialog, answered or not, lands in one
// record in the order shown.
void SeamGuardTest::boxesAreRecordedAndAnsweredInTurn() {
    SeamGuard seams;
    TestBoxes::setNextAnswer(Answer::No);
    QCOMPARE(askYesNo(), Answer::No);
    QCOMPARE(askYesNo(), Answer::Yes);  // no answer left: the default button
    AppMessageBox::inform(nullptr, QStringLiteral("Done."));

    QDialog dialog;
    dialog.setObjectName(QStringLiteral("someDialog"));
    dialog.setWindowTitle(QStringLiteral("Some Dialog"));
    QString inspected;
    TestBoxes::setDialogInspector([&inspected](QDialog& shown) { inspected = shown.objectName(); });
    // The dialog is not really run: the inspector sees it and the call reports Accepted.
    QCOMPARE(AppMessageBox::execDialog(dialog, QStringLiteral("Why")), int(QDialog::Accepted));
    QCOMPARE(inspected, QStringLiteral("someDialog"));

    const QList<AppMessageBox::Shown>& shown = TestBoxes::shown();
    // Four records: two questions, the notice and the dialog, whose window title becomes the
    // caption.
    QCOMPARE(shown.size(), 4);
    QCOMPARE(shown[0].caption, AppMessageBox::applicationTitle());
    QCOMPARE(shown[0].text, QStringLiteral("Sure?"));
    QCOMPARE(shown[0].icon, AppMessageBox::Icon::Question);
    QCOMPARE(shown[0].buttons, AppMessageBox::Buttons::YesNo);
    QCOMPARE(shown[2].text, QStringLiteral("Done."));
    QCOMPARE(shown[3].caption, QStringLiteral("Some Dialog"));
    QCOMPARE(shown[3].text, QStringLiteral("Why"));
    QCOMPARE(shown[3].dialog, QStringLiteral("someDialog"));
}

void SeamGuardTest::everythingSetWhileItStandsIsUndoneAfter() {
    QTemporaryDir empty;
    const QString missingSound = QDir(empty.path()).filePath(QStringLiteral("missing.wav"));
    const int beepsBefore = Sound::beeps();
    {
        SeamGuard seams;
        TestBoxes::setNextAnswer(Answer::No);
        // Fails the test if it is ever called, which only the dialog run under the next guard
        // could do if this inspector survived.
        TestBoxes::setDialogInspector([](QDialog&) { QFAIL("inspector outlived its guard"); });
        AppMessageBox::inform(nullptr, QStringLiteral("Recorded."));
        Sound::playFile(missingSound);
        QCOMPARE(seams.sounds, QStringList{QStringLiteral("file:") + missingSound});
        // Under the guard a sound is only recorded as "file:" plus its path; no beep is made even
        // for a missing file.
        QCOMPARE(Sound::beeps(), beepsBefore);
        QVERIFY(!TrayController::available());
        SeamGuard::setTrayAvailable(true);
        QVERIFY(TrayController::available());
        WorkerThread::setStartLimit([] { return true; });
        HelpLauncher::setManualFolders(QStringList{empty.path()});
        Shell::setOpener([](const QString&, const Shell::Done& done) { done(0); });
    }
    // The tray answer is back to what Qt reports for this desktop, not the true set above.
    QCOMPARE(TrayController::available(), QSystemTrayIcon::isSystemTrayAvailable());
    QVERIFY(HelpLauncher::manualFolders() != QStringList{empty.path()});
    // The missing file falls back to the desktop's beep: the sound went to the real player.
    Sound::playFile(missingSound);
    QCOMPARE(Sound::beeps(), beepsBefore + 1);
    std::atomic<bool> ran{false};
    // The worker must start and finish within the wait, so the start limit set above is gone.
    QVERIFY((new SetsFlag(ran))->start());
    QVERIFY(WorkerThread::waitForAll(10000));
    QVERIFY(ran);

    // A new guard starts with no records, answers or inspector left from the last.
    SeamGuard next;
    QVERIFY(TestBoxes::shown().isEmpty());
    // The No queued in the old block must not carry over, so the default Yes comes back.
    QCOMPARE(askYesNo(), Answer::Yes);
    QDialog dialog;
    QCOMPARE(AppMessageBox::execDialog(dialog), int(QDialog::Accepted));
}

QTEST_MAIN(SeamGuardTest)
#include "seam_guard_test.moc"
