#pragma once
// Shows pages of the program's HTML manual with the desktop's programs. The first request
// looks for something that can show web pages; finding nothing, help stays unavailable
// for the rest of the run and every later request fails at once without looking again.
// What was found stays in use for the run.
#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

class QWidget;

namespace quorvel {

class HelpLauncher {
public:
    enum class Outcome { Shown, NoViewer, NoManual, NotOpened };
    // How the request went; for NotOpened, the launch result as well.
    using Done = std::function<void(Outcome outcome, int launchResult)>;

    static const QString kContentsPage;

    // Opens page (a file name relative to the manual folder). done runs once the outcome
    // is known, unless owner is gone by then.
    static void htmlHelp(QWidget* owner, const QString& page, Done done);

    // The folders the manual is looked for in: the one installed or built beside the
    // program, then those of the XDG data folders.
    static QStringList manualFolders();
    // The full path of page in the first manual folder that holds it; empty if none does.
    static QString findPage(const QString& page);
    static bool unavailable();

    // Other manual folders (nullopt: the ones above).
    static void setManualFolders(std::optional<QStringList> folders);
    // Looks for a viewer again at the next request, as after the desktop's programs changed.
    static void forgetViewer();
};

// The Help Contents command (F1): the manual's contents page, or, when it cannot be
// shown, the dialog that says so and why.
void showHelpContents(QWidget* owner);

}  // namespace quorvel
