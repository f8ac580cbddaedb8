// SPDX-License-Identifier: GPL-3.0-or-later
#include "programstart.h"

#include "core.h"
#include "datahome.h"
#include "systemtools.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace ProgramStart {

namespace {

// Turns a request to run a package into a Command, and a Command into a detached process. runOnce
// and open only look up the tool and script and start nothing; what they can't find is named in
// the command's missing field. start() reports that name, or else hands program and arguments to
// the current starter, which is this function unless setStarter has put another in its place.
bool startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

// Returned by reference so that setStarter can assign to it; the one static object is shared by
// the whole process.
std::function<bool(const QString &, const QStringList &)> &starter()
{
    static std::function<bool(const QString &, const QStringList &)> current = startDetached;
    return current;
}

// The data home's copy names the launch doctor; the shipped one stands in when the data home could
// not take a copy (a read-only data home), and then runs without the doctor.
QString launcherScript()
{
    const QString copy = DataHome(Core::dataHome().path()).launcherScript();
    if (QFileInfo(copy).isFile())
        return copy;
    const QString shipped = QCoreApplication::applicationDirPath() + QStringLiteral("/runapp.py");
    return QFileInfo(shipped).isFile() ? shipped : QString();
}

} // namespace

Command command(const QString &tool, const QStringList &arguments)
{
    Command made{SystemTools::path(tool), arguments, QString()};
    if (made.program.isEmpty())
        made.missing = tool;
    return made;
}

Command runOnce(const QString &package)
{
    const QString script = launcherScript();
    // Checked before python3 is looked up, so when both are absent the script is the one reported.
    if (script.isEmpty())
        return Command{QString(), {}, QStringLiteral("runapp.py")};
    return command(QStringLiteral("python3"), {script, QStringLiteral("--once"), package});
}

Command open(const InstalledProgram &program)
{
    const QString gio = SystemTools::path(QStringLiteral("gio"));
    // gio needs an entry to launch; a program without one takes the script path below, which uses
    // only the data home's copy.
    if (!gio.isEmpty() && !program.entry.isEmpty())
        return Command{gio, {QStringLiteral("launch"), program.entry}, QString()};
    const QString script = DataHome(Core::dataHome().path()).launcherScript();
    if (!QFileInfo(script).isFile())
        return Command{QString(), {}, QStringLiteral("runapp.py")};
    return command(QStringLiteral("python3"), {script, program.package, program.home});
}

QString start(const Command &command)
{
    // Comes first because a command with something missing may have an empty program.
    if (!command.missing.isEmpty())
        return QCoreApplication::translate("ProgramStart", "找不到 %1。").arg(command.missing);
    if (!starter()(command.program, command.arguments))
        return QCoreApplication::translate("ProgramStart", "%1 没有启动。").arg(command.program);
    return QString();
}

void setStarter(std::function<bool(const QString &, const QStringList &)> replacement)
{
    // An empty function brings the default starter back.
    starter() = replacement ? std::move(replacement) : startDetached;
}

} // namespace ProgramStart
