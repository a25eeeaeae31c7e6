#pragma once
// quorvel-send run as a user would run it, with a home of the test's own.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace quorvel::test {

struct SendToolRun {
    int exitCode = -1;  // -1 when it did not start or did not end normally
    QByteArray out;
    QByteArray err;
};

// Runs quorvel-send with arguments, home as its home and settings and data folders under it,
// input on its standard input, and environment's entries added to its environment.
inline SendToolRun runSendTool(const QString& home, const QStringList& arguments, const QByteArray& input = {},
                               const QProcessEnvironment& environment = {}) {
    QProcess process;
    QProcessEnvironment whole = QProcessEnvironment::systemEnvironment();
    whole.insert(QStringLiteral("HOME"), home);
    whole.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    whole.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    whole.insert(environment);
    process.setProcessEnvironment(whole);
    process.start(QStringLiteral(QUORVEL_SEND_BIN), arguments);
    if (!process.waitForStarted(10000))
        return {};
    process.write(input);
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(60000);
    SendToolRun result;
    result.exitCode = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

}  // namespace quorvel::test
