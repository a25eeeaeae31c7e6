/*
 * Finds pages of the HTML manual and opens them through the desktop shell, keeping what it learns
 * in one state object that HelpLauncher's static functions share for the run. htmlHelp checks in
 * this order: a viewer already known to be missing, a first probe for one, the page in the manual
 * folders, and finally the launch. It reports each ending through the done callback.
 * showHelpContents turns any outcome but Shown into the missing-help dialog, with a reason built
 * from the outcome.
 */
#include "gui/ui/HelpLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>

#include "core/platform/ShellLaunch.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/Shell.h"
#include "gui/ui/HtmlHelpMissingDialog.h"

namespace quorvel {
namespace {

// probed means the viewer check has run and unavailable means it found nothing. folders holds the
// list set by setManualFolders, or nullopt to search.
struct LauncherState {
    bool probed = false;
    bool unavailable = false;
    std::optional<QStringList> folders;
};

LauncherState& state() {
    // Made on first use and kept for the rest of the run.
    static LauncherState launcher;
    return launcher;
}

QString reasonText(HelpLauncher::Outcome outcome, int launchResult) {
    switch (outcome) {
    case HelpLauncher::Outcome::NoViewer:
        return QStringLiteral("No program that shows web pages was found on this computer. Install a web browser "
                              "and the xdg-utils package, then start QuorvelMessenger again.");
    case HelpLauncher::Outcome::NoManual:
        return QStringLiteral("The manual was not found in:\n") +
               HelpLauncher::manualFolders().join(QLatin1Char('\n')) +
               QStringLiteral("\nInstall QuorvelMessenger again to restore it.");
    case HelpLauncher::Outcome::NotOpened:
        return QStringLiteral("The manual could not be opened:\n") +
               QString::fromStdString(shell::launchFailureReason(launchResult));
    case HelpLauncher::Outcome::Shown:
        break;
    }
    // Shown needs no reason, so it yields an empty string.
    return {};
}

}  // namespace

const QString HelpLauncher::kContentsPage = QStringLiteral("index.html");

QStringList HelpLauncher::manualFolders() {
    // A list set through setManualFolders is returned as given; without one, the list is rebuilt
    // on every call.
    if (state().folders)
        return *state().folders;
    // Beside the program: installed, <prefix>/bin and <prefix>/share/...; built, the same
    // layout in the build folder.
    QStringList folders{QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                        QStringLiteral(QUORVEL_MANUAL_FROM_BINDIR))};
    // The XDG data folders follow the one beside the program. Each is compared after cleanPath, so
    // a folder reached by two spellings appears once.
    for (const QString& folder :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("quorvel-messenger/manual"),
                                   QStandardPaths::LocateDirectory))
        if (!folders.contains(QDir::cleanPath(folder)))
            folders.append(QDir::cleanPath(folder));
    return folders;
}

QString HelpLauncher::findPage(const QString& page) {
    for (const QString& folder : manualFolders()) {
        const QFileInfo file(folder + QLatin1Char('/') + page);
        // The first folder in list order that holds a readable file wins.
        if (file.isFile() && file.isReadable())
            return file.absoluteFilePath();
    }
    return {};
}

bool HelpLauncher::unavailable() { return state().unavailable; }

void HelpLauncher::setManualFolders(std::optional<QStringList> folders) { state().folders = std::move(folders); }

void HelpLauncher::forgetViewer() {
    state().probed = false;
    state().unavailable = false;
}

void HelpLauncher::htmlHelp(QWidget* owner, const QString& page, Done done) {
    LauncherState& launcher = state();
    if (launcher.unavailable) {
        done(Outcome::NoViewer, 0);
        return;
    }
    if (!launcher.probed) {
        launcher.probed = true;
        // Only the first request probes. A failed probe makes every later request end at once with
        // NoViewer until forgetViewer() is called.
        if (!Shell::canOpen()) {
            launcher.unavailable = true;
            done(Outcome::NoViewer, 0);
            return;
        }
    }
    const QString path = findPage(page);
    if (path.isEmpty()) {
        // A missing page does not mark help unavailable, so the next request looks for it again.
        done(Outcome::NoManual, 0);
        return;
    }
    // done is moved into the callback and runs only when the launch reports back. The earlier
    // outcomes pass 0 as the launch result.
    Shell::open(path, owner, [done = std::move(done)](int result) {
        done(shell::launchSucceeded(result) ? Outcome::Shown : Outcome::NotOpened, result);
    });
}

void showHelpContents(QWidget* owner) {
    HelpLauncher::htmlHelp(owner, HelpLauncher::kContentsPage, [owner](HelpLauncher::Outcome outcome, int result) {
        if (outcome == HelpLauncher::Outcome::Shown)
            return;
        HtmlHelpMissingDialog dialog(reasonText(outcome, result), owner);
        AppMessageBox::execDialog(dialog, dialog.reason(), AppMessageBox::Icon::Warning);
    });
}

}  // namespace quorvel
