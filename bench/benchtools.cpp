// SPDX-License-Identifier: GPL-3.0-or-later
#include "benchtools.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs commands quietly, times them and turns the times into report lines. runQuiet spawns one
// command and waits for it, and timeCommand puts a timer around that. A caller gathers such times,
// reduces them with median and hands two results to ratioFigure, which decides whether the target
// was met.
extern char **environ;

QTextStream &benchOut()
{
    static QTextStream out(stdout);
    return out;
}

double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    // `values` is a copy, so sorting leaves the caller's order alone.
    std::sort(values.begin(), values.end());
    const int n = values.size();
    // 3, 1, 2 gives 2; 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double seconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

// Started with posix_spawn, which does not fork this process. After a fork every page of the
// benchmark's memory is copy-on-write, and what runs next in it takes a fault for each page it
// writes: loads measured right after a baseline command took 7-9 ms instead of 3-4 ms, even when
// the command was /bin/true. The wizard pays no such cost before a load, so the benchmark must not.
bool runQuiet(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
              qint64 *peakKiB, const QString &workingFolder)
{
    // These arrays own the text argv points into: they are filled before a pointer is taken and
    // must stay unchanged until posix_spawnp returns.
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> assignments;
    for (const QString &assignment : environment.toStringList())
        assignments.push_back(assignment.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &assignment : assignments)
        envp.push_back(assignment.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A command that reads its input meets end of file at once instead of waiting at the terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray folder = QFile::encodeName(workingFolder);
    if (!workingFolder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    pid_t pid = -1;
    // A program name without a slash is looked up in PATH. An empty environment means this
    // process's own, not a bare one.
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(),
                                     environment.isEmpty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    int status = 0;
    struct rusage usage = {};
    // wait4 reports the usage of this one child; a wait interrupted by a signal is taken up again.
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return false;
    }
    if (peakKiB)
        *peakKiB = usage.ru_maxrss;
    // A command ended by a signal counts as failed too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double timeCommand(const QString &program, const QStringList &arguments,
                   const QProcessEnvironment &environment)
{
    QElapsedTimer timer;
    timer.start();
    // A failure is only reported; the time is returned all the same.
    if (!runQuiet(program, arguments, environment))
        benchOut() << "  (baseline command failed: " << program << ")\n";
    return seconds(timer);
}

Figure ratioFigure(const QString &name, double ours, const QString &baseName, double base, double target,
                   const QString &oursName)
{
    const double ratio = ours / base;
    // The unrounded ratio is compared: 1.204 against 1.2 prints as 1.20 and is still MISSED. A
    // base of 0 gives infinity or NaN, which misses any finite target.
    const bool ok = ratio <= target;
    return {QStringLiteral("%1 %2 s vs %3 %4 s, ratio %5 (target <= %6) %7")
                .arg(oursName.isEmpty() ? name + QLatin1Char(':') : name + QStringLiteral(": ") + oursName)
                .arg(ours, 0, 'f', 3)
                .arg(baseName)
                .arg(base, 0, 'f', 3)
                .arg(ratio, 0, 'f', 2)
                .arg(target)
                .arg(ok ? QStringLiteral("ok") : QStringLiteral("MISSED")),
            ok};
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}
