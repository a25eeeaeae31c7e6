// Help Contents (F1): the manual opened by the desktop's opener (the fake xdg-open of
// tests/fakebin, which records what it was asked), and the "not installed" dialog when
// there is no manual or nothing to show it with; the launcher gives up once for the run.
#include <optional>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "core/platform/ShellLaunch.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/Resources.h"
#include "gui/desktop/Shell.h"
#include "gui/ui/HelpLauncher.h"
#include "gui/ui/HtmlHelpMissingDialog.h"
#include "gui/ui/HyperlinkLabel.h"
#include "gui/widgets/CommandPictures.h"
#include "support/FrameFixture.h"
#include "support/SeamGuard.h"

using namespace quorvel;
using quorvel::test::FrameFixture;
using quorvel::test::TestBoxes;

namespace {

// Reads the requests the fake opener recorded, one per line. A missing log yields an empty list;
// init removes the log before each test, so that means nothing was opened. Blank lines are
// skipped, so a trailing newline adds no entry.
QStringList openerLog(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Keeps only the boxes recorded under the name "htmlHelpMissing", so other boxes shown during a
// test do not change the sizes compared below.
QList<AppMessageBox::Shown> helpDialogs() {
    QList<AppMessageBox::Shown> dialogs;
    for (const auto& shown : TestBoxes::shown())
        if (shown.dialog == QStringLiteral("htmlHelpMissing"))
            dialogs.append(shown);
    return dialogs;
}

// Asks for the contents page directly, with no frame, and waits up to ten seconds for the
// callback, ignoring its integer argument. A timeout returns nullopt, so the caller's comparison
// with an expected outcome fails instead of hanging.
std::optional<HelpLauncher::Outcome> helpAndWait() {
    std::optional<HelpLauncher::Outcome> outcome;
    HelpLauncher::htmlHelp(nullptr, HelpLauncher::kContentsPage,
                           [&outcome](HelpLauncher::Outcome result, int) { outcome = result; });
    return QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 10000) ? outcome : std::nullopt;
}

}  // namespace

class HelpTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once for the whole run. It keeps the PATH and the log path, and gives the manual folder
    // an index.html while the no-manual folder stays empty.
    void initTestCase() {
        initResources();
        m_path = qgetenv("PATH");
        // The check only looks for the substring in PATH; it does not check that the folder comes
        // first.
        QVERIFY2(m_path.contains("tests/fakebin"), "the fake xdg-open must come first in PATH");
        m_log = m_dir.filePath(QStringLiteral("xdg-open.log"));
        // The fake opener is told through this variable where to append each request.
        qputenv("QUORVEL_XDG_OPEN_LOG", m_log.toUtf8());
        // No web-page handler of this machine may stand in for the opener.
        qputenv("XDG_CONFIG_DIRS", m_dir.filePath(QStringLiteral("none")).toUtf8());
        // Both variables point at a folder that is never created, so they name no configuration or
        // data folder at all.
        qputenv("XDG_DATA_DIRS", m_dir.filePath(QStringLiteral("none")).toUtf8());
        m_manual = m_dir.filePath(QStringLiteral("manual"));
        m_noManual = m_dir.filePath(QStringLiteral("no-manual"));
        QDir().mkpath(m_manual);
        QDir().mkpath(m_noManual);
        QFile page(m_manual + QStringLiteral("/index.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><body>Manual</body></html>");
    }
    // Each test gets fresh seams and the empty folder listed ahead of the real one. A successful
    // request therefore shows the launcher passing over a folder with no manual.
    void init() {
        m_seams.emplace();
        HelpLauncher::setManualFolders(QStringList{m_noManual, m_manual});
        QFile::remove(m_log);
    }
    // Puts PATH back, because two tests replace it, then destroys the guard that init created.
    void cleanup() {
        qputenv("PATH", m_path);
        m_seams.reset();
    }

    void f1OpensTheManual();
    void f1WithoutManualShowsTheDialog();
    void launcherGivesUpOnceAndNeverLooksAgain();
    void manualTheOpenerCannotShowGivesTheReason();
    void dialogOffersWhereToGetHelpSupport();
    void enterInTheDialogPressesOk();
    void manualIsLookedForBesideTheProgram();

private:
    // Held in an optional so that it can be created in init and destroyed in cleanup for every
    // test.
    std::optional<test::SeamGuard> m_seams;
    // Created once for the run. It holds the log, both manual folders and the failing opener's
    // folder.
    QTemporaryDir m_dir;
    QByteArray m_path;
    QString m_log;
    QString m_manual;
    QString m_noManual;
};

void HelpTest::f1OpensTheManual() {
    FrameFixture env;
    env.create();
    QAction* contents = env.frame->commandAction(command::HelpContents);
    QVERIFY(contents->isEnabled());
    QCOMPARE(contents->shortcut(), QKeySequence(Qt::Key_F1));
    contents->trigger();
    // Exactly one request is expected, for the index page of the second folder, since the first
    // folder has no manual.
    QTRY_COMPARE(openerLog(m_log), QStringList{m_manual + QStringLiteral("/index.html")});

    // A direct request afterwards also reports Shown, and neither request has recorded a
    // missing-help dialog.
    QCOMPARE(helpAndWait(), HelpLauncher::Outcome::Shown);
    QVERIFY(helpDialogs().isEmpty());
}

void HelpTest::f1WithoutManualShowsTheDialog() {
    // Replaces the list set in init, so no listed folder has a manual.
    HelpLauncher::setManualFolders(QStringList{m_noManual});
    FrameFixture env;
    env.create();
    env.frame->commandAction(command::HelpContents)->trigger();
    // Compared without waiting, so the dialog has been recorded by the time trigger returns.
    QCOMPARE(helpDialogs().size(), 1);
    QCOMPARE(helpDialogs().first().caption, QStringLiteral("HTML Help Support NOT Installed!"));
    QCOMPARE(helpDialogs().first().text, QStringLiteral("The manual was not found in:\n") + m_noManual +
                                             QStringLiteral("\nInstall QuorvelMessenger again to restore it."));
    QVERIFY(openerLog(m_log).isEmpty());
    // A missing manual does not mark the launcher unavailable, unlike the missing viewer in the
    // next test.
    QVERIFY(!HelpLauncher::unavailable());

    // Once the manual is there, the next request shows it.
    HelpLauncher::setManualFolders(QStringList{m_manual});
    env.frame->commandAction(command::HelpContents)->trigger();
    // QTRY is needed because the opener runs as a separate process and logs after trigger returns.
    QTRY_COMPARE(openerLog(m_log).size(), 1);
}

void HelpTest::launcherGivesUpOnceAndNeverLooksAgain() {
    // Nothing on the PATH can open a page, and no handler is configured.
    qputenv("PATH", m_dir.filePath(QStringLiteral("none")).toUtf8());
    // With PATH naming a folder that does not exist, the launcher finds no opener, reports
    // NoViewer and marks itself unavailable.
    QCOMPARE(helpAndWait(), HelpLauncher::Outcome::NoViewer);
    QVERIFY(HelpLauncher::unavailable());

    // The opener is back and the manual is there, yet the launcher does not look again.
    qputenv("PATH", m_path);
    // The result stays NoViewer even with PATH restored. The empty log checked below shows that
    // the opener was never run.
    QCOMPARE(helpAndWait(), HelpLauncher::Outcome::NoViewer);
    FrameFixture env;
    env.create();
    env.frame->commandAction(command::HelpContents)->trigger();
    QCOMPARE(helpDialogs().size(), 1);
    QVERIFY(helpDialogs().first().text.startsWith(QStringLiteral("No program that shows web pages was found")));
    QVERIFY(openerLog(m_log).isEmpty());
}

void HelpTest::manualTheOpenerCannotShowGivesTheReason() {
    const QString bin = m_dir.filePath(QStringLiteral("failing-bin"));
    QDir().mkpath(bin);
    QFile opener(bin + QStringLiteral("/xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    // The script exits with status 4 without recording anything.
    opener.write("#!/bin/sh\nexit 4\n");
    opener.close();
    opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
    // Prepending the folder keeps the fake opener on PATH but shadows it with the failing one.
    qputenv("PATH", bin.toUtf8() + ':' + m_path);

    FrameFixture env;
    env.create();
    env.frame->commandAction(command::HelpContents)->trigger();
    // The exit status is only known after the process ends, hence the wait; the expected text is
    // the reason the dialog gives for status 4.
    QTRY_COMPARE(helpDialogs().size(), 1);
    QCOMPARE(helpDialogs().first().text,
             QStringLiteral("The manual could not be opened:\nThe filename association is\nincomplete or invalid."));
}

// The dialog is built directly with a reason, and each label is found by its text or object name
// rather than its position.
void HelpTest::dialogOffersWhereToGetHelpSupport() {
    HtmlHelpMissingDialog dialog(QStringLiteral("Something is missing."));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("HTML Help Support NOT Installed!"));
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts.append(label->text());
    QVERIFY(
        texts.contains(QStringLiteral("Sorry, but you don't have HTML Help support installed. You need install latest "
                                      "version (at least 4.0) of Microsoft Internet Explorer from")));
    QVERIFY(
        texts.contains(QStringLiteral("or you may use Internet Explorer 3.x and HTML Help Run-time component from")));
    QVERIFY(
        texts.contains(QStringLiteral("or you can install Microsoft Windows 98 or Microsoft Windows NT 5.0. In others "
                                      "case you can't use on-line help in QuorvelMessenger.")));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("reason"))->text(), QStringLiteral("Something is missing."));
    const auto* browser = dialog.findChild<HyperlinkLabel*>(QStringLiteral("browserLink"));
    const auto* runtime = dialog.findChild<HyperlinkLabel*>(QStringLiteral("helpRuntimeLink"));
    QVERIFY(browser && runtime);
    QCOMPARE(browser->address(), HtmlHelpMissingDialog::kBrowserAddress);
    QCOMPARE(runtime->address(), HtmlHelpMissingDialog::kHelpRuntimeAddress);
}

void HelpTest::enterInTheDialogPressesOk() {
    QStringList opened;
    // Replaces the opener with one that records the address and reports kLaunched at once, so no
    // process is started.
    Shell::setOpener([&opened](const QString& address, Shell::Done done) {
        opened.append(address);
        done(shell::kLaunched);
    });
    HtmlHelpMissingDialog dialog(QStringLiteral("Something is missing."));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
    auto* browser = dialog.findChild<HyperlinkLabel*>(QStringLiteral("browserLink"));
    QVERIFY(ok && browser);
    QVERIFY(ok->isDefault());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // OK is the default button and already has focus when the dialog opens.
    QCOMPARE(QApplication::focusWidget(), ok);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Return on OK accepts and closes the dialog without opening any address.
    QVERIFY(opened.isEmpty());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    // From OK, Tab reaches the first address; Enter then opens it.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // A single Tab from OK must land on the browser link, which fixes the tab order that starts at
    // OK.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), browser);
    QTest::keyClick(browser, Qt::Key_Return);
    QCOMPARE(opened, QStringList{HtmlHelpMissingDialog::kBrowserAddress});
}

void HelpTest::manualIsLookedForBesideTheProgram() {
    // nullopt drops the list set in init, so manualFolders returns its default list, whose first
    // entry is built from the executable's folder.
    HelpLauncher::setManualFolders(std::nullopt);
    const QStringList folders = HelpLauncher::manualFolders();
    QVERIFY(!folders.isEmpty());
    // Installed: <prefix>/bin/quorvel-messenger finds <prefix>/share/quorvel-messenger/manual.
    QCOMPARE(folders.first(), QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                              QStringLiteral("/../share/quorvel-messenger/manual")));
}

QTEST_MAIN(HelpTest)
#include "help_test.moc"
