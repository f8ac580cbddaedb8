// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcommand.h"

#include "childprocess.h"

namespace ShortCommand {

// Runs a program to its end or to the time limit and reports whether it succeeded, with what it
// wrote to standard error; a child that has not finished by then goes to stop().
Result run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    ChildProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(kTimeoutMs);
    Result result;
    result.ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    result.standardError = process.readAllStandardError();
    if (!finished)
        stop(process);
    return result;
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    // kill() only sends the signal; this wait collects the ended child.
    process.waitForFinished(kTimeoutMs);
}

} // namespace ShortCommand
