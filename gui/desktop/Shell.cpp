/*
 * Launches xdg-open on an address and reports its result once, through whichever comes first: its
 * exit, a failure to start, or the grace timer. A failing opener, or none on the PATH, falls back
 * to the text/html handler's command line, started detached. A test opener and grace time, held in
 * one static, replace all of this.
 */
#include "gui/desktop/Shell.h"

#include <memory>

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include "core/platform/DesktopHandler.h"
#include "core/platform/ShellLaunch.h"

namespace quorvel {
namespace {

// Shared by every call; setOpener and setGraceMs change it for all later opens.
struct Seams {
    std::function<void(const QString&, Shell::Done)> opener;
    int graceMs = Shell::kGraceMs;
};

Seams& seams() {
    static Seams state;
    return state;
}

// Empty when xdg-open is not on the PATH.
QString opener() { return QStandardPaths::findExecutable(QStringLiteral("xdg-open")); }

// A program named without a folder is looked up on the PATH.
QString resolved(const QString& program) {
    return program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
}

// Why a program could not be started, as far as the file tells.
int startFailure(const QString& program) {
    const QFileInfo file(program);
    // Missing or unnamed programs map to kFileNotFound, unrunnable files or folders to
    // kAccessDenied, and anything else to kOutOfResources.
    if (program.isEmpty() || !file.exists())
        return shell::kFileNotFound;
    if (!file.isExecutable() || file.isDir())
        return shell::kAccessDenied;
    return shell::kOutOfResources;
}

// The default web-page handler's program and arguments for address; empty when there is
// no such handler.
QStringList handlerCommand(const QString& address) {
    const auto exec = defaultHandlerExec(XdgFolders::fromEnvironment(), "text/html");
    if (!exec)
        return {};
    QStringList command;
    for (const std::string& part : shell::handlerCommand(*exec, address.toStdString()))
        command.append(QString::fromStdString(part));
    return command;
}

QProcess* quietProcess(const QString& program, const QStringList& arguments) {
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    return process;
}

// Starts the default web-page handler on address; without one, the opener's result stands.
void openWithHandler(const QString& address, int openerResult, const Shell::Done& done) {
    // done always runs before this returns. The QProcess object is freed on return, while
    // startDetached leaves the started program running on its own.
    QStringList command = handlerCommand(address);
    if (command.isEmpty()) {
        done(openerResult);
        return;
    }
    const QString program = resolved(command.takeFirst());
    std::unique_ptr<QProcess> process(quietProcess(program, command));
    if (program.isEmpty() || !process->startDetached()) {
        done(startFailure(program));
        return;
    }
    done(shell::kLaunched);
}

}  // namespace

void Shell::setOpener(std::function<void(const QString&, Done)> opener) { seams().opener = std::move(opener); }

void Shell::setGraceMs(int ms) { seams().graceMs = ms; }

bool Shell::canOpen() {
    if (seams().opener || !opener().isEmpty())
        return true;
    // about:blank only serves to build a command line whose program can be checked.
    const QStringList command = handlerCommand(QStringLiteral("about:blank"));
    return !command.isEmpty() && QFileInfo(resolved(command.first())).isExecutable();
}

void Shell::open(const QString& address, const QObject* context, Done done) {
    const QPointer<const QObject> guard(context);
    const bool guarded = context != nullptr;
    // guarded tells a null context, whose done always runs, from a context since destroyed, whose
    // done is skipped.
    Done report = [guard, guarded, done = std::move(done)](int result) {
        if (!guarded || guard)
            done(result);
    };
    if (seams().opener) {
        seams().opener(address, std::move(report));
        return;
    }

    const QString program = opener();
    if (program.isEmpty()) {
        // With no opener, kNoAssociation is the result reported when no handler exists either.
        openWithHandler(address, shell::kNoAssociation, report);
        return;
    }
    // The process is kept until it ends, even past the grace time: deleting a running
    // QProcess would kill the opener while it still hands the address on.
    QProcess* process = quietProcess(program, {address});
    // The flag is shared by three paths (exit, start failure, timer), so done runs at most once
    // and later paths only clean up.
    auto reported = std::make_shared<bool>(false);
    const auto finish = [address, report, reported](int result) {
        if (*reported)
            return;
        *reported = true;
        // A failing opener result hands the address to the default handler, which reports in its
        // place.
        if (shell::launchSucceeded(result))
            report(result);
        else
            openWithHandler(address, result, report);
    };
    QObject::connect(process, &QProcess::finished, process, [process, finish](int code, QProcess::ExitStatus status) {
        // A crash counts as kOutOfResources; a normal exit has its code mapped by
        // openerExitResult.
        finish(status == QProcess::NormalExit ? shell::openerExitResult(code) : shell::kOutOfResources);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, program, finish](QProcess::ProcessError error) {
                         // Other errors are ignored here; a crash still arrives through finished
                         // as an abnormal exit.
                         if (error != QProcess::FailedToStart)
                             return;
                         finish(startFailure(program));
                         process->deleteLater();
                     });
    // The timer's context is the process, so an opener that ends and is deleted before the grace
    // time cancels it. Example: an opener still waiting after 3000 ms reports kLaunched, and its
    // later exit only deletes the process.
    QTimer::singleShot(seams().graceMs, process, [finish] { finish(shell::kLaunched); });
    process->start();
}

}  // namespace quorvel
