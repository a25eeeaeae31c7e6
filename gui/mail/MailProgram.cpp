/*
 * Decides how to start what the user named as the mail program. It first tries the text as one
 * executable file path, then as a command line split shell-style, whose first word is searched on
 * the PATH when it has no slash. Anything else goes whole to the desktop opener. Starts are
 * detached with all three standard streams on the null device, and no outcome is reported back.
 */
#include "gui/mail/MailProgram.h"

#include <string>
#include <vector>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "core/platform/ShellLaunch.h"
#include "gui/desktop/Shell.h"
#include "gui/desktop/TextConversion.h"

namespace quorvel {
namespace {

bool isProgramFile(const QString& path) {
    const QFileInfo file(path);
    return file.isFile() && file.isExecutable();
}

// Started on its own, so the program outlives this one and its output goes nowhere.
void startDetached(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.startDetached();
}

}  // namespace

void startMailProgram(const QString& program) {
    const QString named = program.trimmed();
    if (named.isEmpty())
        return;
    // A path with blanks in it names the whole file.
    if (isProgramFile(named)) {
        startDetached(named, {});
        return;
    }
    const std::vector<std::string> command = shell::splitExecLine(toBytes(named));
    if (!command.empty()) {
        QString file = toText(command.front());
        // A first word containing a slash is used as a path as it stands; otherwise findExecutable
        // returns an empty string when nothing on the PATH matches, and isProgramFile then rejects
        // it.
        if (!file.contains(QLatin1Char('/')))
            file = QStandardPaths::findExecutable(file);
        if (isProgramFile(file)) {
            QStringList arguments;
            for (std::size_t i = 1; i < command.size(); ++i)
                arguments.append(toText(command[i]));
            startDetached(file, arguments);
            return;
        }
    }
    // Reached also when splitting yields nothing or the program is not found; the result code
    // passed to the callback is ignored.
    Shell::open(named, nullptr, [](int) {});
}

}  // namespace quorvel
