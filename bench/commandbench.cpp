// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandbench.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <unistd.h>

namespace CommandBench {

namespace {

// Measures whole commands in fresh processes and reports each as a ratio to a baseline. figures
// first has populate build two users below the work folder, one with a single program and one with
// 600; each measurement then runs both sides in turn through sideBySide, and the two medians
// become one figure. The users are shared by most of the measurements, so a timed install is
// followed by an uninstall, and a timed uninstall is preceded by an install. Order matters: the
// homes are filled with files only after the install, show and uninstall figures, which therefore
// run without that load.
const QString kOrvexa = QStringLiteral(ORVEXA_BENCH_ORVEXA);
const QString kMinimal = QStringLiteral(ORVEXA_BENCH_MINIMAL);
const QString kStart = QStringLiteral(ORVEXA_BENCH_START);
const QString kList = QStringLiteral(ORVEXA_BENCH_LIST);

// A user of its own: data home, home and temporary folder below `root`.
QProcessEnvironment userAt(const QString &root)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // mkpath also succeeds for a folder that exists, so asking again for the same root only builds
    // the environment anew.
    for (const char *name : {"data", "home", "tmp"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(name));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    environment.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
    // Without this variable the cache falls back to .cache below HOME, which is inside `root`; an
    // inherited value would have the users share one cache outside it.
    environment.remove(QStringLiteral("XDG_CACHE_HOME"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // LC_ALL outranks LANG and every other LC_ variable that may be inherited, so the locale is
    // the same wherever the benchmark runs.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

bool orvexa(const QStringList &arguments, const QProcessEnvironment &environment)
{
    return runQuiet(kOrvexa, arguments, environment);
}

// The file's bytes with each `from` turned into `to`, or nothing when it cannot be opened. The
// file itself is not changed.
QByteArray replaced(const QString &path, const QString &from, const QString &to)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll().replace(from.toUtf8(), to.toUtf8());
}

// `count` programs in the user at `root`: one installed through the command line, the others
// made from it file by file, as so many installs would have left them.
bool populate(const QString &root, int count, const QString &fixture)
{
    // This comes before the copy below because it also creates `root`, and QFile::copy makes no
    // folders.
    const QProcessEnvironment environment = userAt(root);
    const QString first = QStringLiteral("Prog0000");
    const QString source = root + QStringLiteral("/") + first + QStringLiteral(".AppImage");
    if (!QFile::copy(fixture, source) ||
        !orvexa({QStringLiteral("install"), source, QStringLiteral("--name"), first}, environment))
        return false;
    const QString data = root + QStringLiteral("/data");
    const QString entry = data + QStringLiteral("/applications/") + first + QStringLiteral(".desktop");
    const QString package = data + QStringLiteral("/appimages/") + first + QStringLiteral(".AppImage");
    const QString record =
        data + QStringLiteral("/appimages/records/") + first + QStringLiteral(".AppImage.json");
    QFile recordFile(record);
    if (!recordFile.open(QIODevice::ReadOnly))
        return false;
    // The icon's path is known only from the record that the real install wrote; it stays empty
    // when the record names none, and then no icon is copied.
    const QString icon =
        QJsonDocument::fromJson(recordFile.readAll()).object().value(QStringLiteral("icon")).toString();
    for (int i = 1; i < count; ++i) {
        // Padded to four digits: 7 gives Prog0007. Up to 9999 the names are as long as Prog0000,
        // so the copied entries and records keep their size.
        const QString name = QStringLiteral("Prog%1").arg(i, 4, 10, QLatin1Char('0'));
        // Replaces the name everywhere in the path, so `root` itself must not contain Prog0000.
        const auto made = [&first, &name](const QString &path) { return QString(path).replace(first, name); };
        QFile entryCopy(made(entry));
        QFile recordCopy(made(record));
        // The chain stops at the first step that fails. The package is hard-linked, not copied:
        // 600 programs take the room of one, but they share one file, so writing into one of them
        // would change them all. Both open files are flushed and closed at the end of each round,
        // before the commands after the loop read them.
        if (!entryCopy.open(QIODevice::WriteOnly) || entryCopy.write(replaced(entry, first, name)) < 0 ||
            !recordCopy.open(QIODevice::WriteOnly) || recordCopy.write(replaced(record, first, name)) < 0 ||
            ::link(QFile::encodeName(package).constData(), QFile::encodeName(made(package)).constData()) !=
                0 ||
            !QDir().mkpath(
                made(data + QStringLiteral("/appimages/homes/") + first + QStringLiteral(".AppImage_home"))))
            return false;
        // The icon's path has to contain the program's name: otherwise made() returns the same
        // path, and QFile::copy refuses to replace an existing file.
        if (!icon.isEmpty() && !QFile::copy(icon, made(icon)))
            return false;
    }
    // The database the installs would have brought up to date, and one start that knows them all.
    return runQuiet(QStringLiteral("update-desktop-database"), {data + QStringLiteral("/applications")}) &&
           runQuiet(kStart, {}, environment);
}

// Heavy homes, as users who keep a browser's or an editor's data have them: `homes` of the user's
// programs get `files` small files each, in folders of 500.
bool fillHomes(const QString &root, int homes, int files)
{
    const QString folder = root + QStringLiteral("/data/appimages/homes");
    // Sorted by name, so the same homes are chosen in each run.
    const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Fewer homes than asked for is not an error; the loop ends with the names there are.
    for (int h = 0; h < homes && h < names.size(); ++h) {
        for (int f = 0; f < files; ++f) {
            const QString sub =
                folder + QLatin1Char('/') + names.at(h) + QStringLiteral("/cache/%1").arg(f / 500);
            // The folder is made once, at its first file: files 0 to 499 go to cache/0, file 500
            // starts cache/1, and 20,000 files fill 40 folders.
            if (f % 500 == 0 && !QDir().mkpath(sub))
                return false;
            QFile file(sub + QStringLiteral("/f%1").arg(f));
            if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(200, 'x')) != 200)
                return false;
        }
    }
    return true;
}

// Ours and the baseline in turn, `count` times each.
void sideBySide(int count, const std::function<double()> &ours, const std::function<double()> &base,
                QVector<double> *oursTimes, QVector<double> *baseTimes)
{
    // Taking turns spreads a slow spell of the machine over both sides instead of charging it to
    // one. Times are appended, so callers clear both vectors between figures.
    for (int i = 0; i < count; ++i) {
        *oursTimes << ours();
        *baseTimes << base();
    }
}

double timed(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QElapsedTimer timer;
    timer.start();
    // A failed command still yields its time, which enters the median; the printed line is the
    // only sign of it.
    if (!runQuiet(program, arguments, environment))
        benchOut() << "  (failed: " << program << ' ' << arguments.join(QLatin1Char(' ')) << ")\n";
    return seconds(timer);
}

// The time until `program` says its first line, as what it does after that is not waited for.
double timedToFirstLine(const QString &program, const QProcessEnvironment &environment)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    child.start(program, QStringList());
    // Output may arrive in pieces, so the loop goes on until a whole line is there. It also ends
    // when the wait fails, because the child closed or was silent for 60 seconds.
    while (!child.canReadLine() && child.waitForReadyRead(60000)) {
    }
    // Read before the wait for the end, so the child's closing is not counted.
    const double took = seconds(timer);
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        benchOut() << "  (failed: " << program << ")\n";
    return took;
}

// One timed install of `source` as `name`, taken back again untimed.
double timedInstall(const QString &source, const QString &name, const QProcessEnvironment &environment)
{
    const double took =
        timed(kOrvexa, {QStringLiteral("install"), source, QStringLiteral("--name"), name}, environment);
    // The uninstall lets the next round install the same name afresh, and --purge-home has the
    // home go with it. It runs after the time was taken.
    if (!orvexa({QStringLiteral("uninstall"), name, QStringLiteral("--purge-home")}, environment))
        benchOut() << "  (could not uninstall " << name << ")\n";
    return took;
}

} // namespace

QList<Figure> figures(const QString &inputs, const QString &work, int runs)
{
    QList<Figure> found;
    // Leftovers of an earlier run would make populate fail, as QFile::copy does not overwrite.
    // Everything in `work` is lost here and again at the end.
    QDir(work).removeRecursively();
    const QString fixture = QStringLiteral(ORVEXA_FIXTURE_DIR "/basic.AppImage");
    const QString one = work + QStringLiteral("/one");
    const QString many = work + QStringLiteral("/many");
    if (!populate(one, 1, fixture) || !populate(many, 600, fixture)) {
        // Without both users there is nothing to compare, so one uncounted figure stands for the
        // whole part.
        found << Figure{QStringLiteral("command line: skipped (could not install the programs)"), false,
                        false};
        return found;
    }
    const QProcessEnvironment oneUser = userAt(one);
    const QProcessEnvironment manyUsers = userAt(many);
    // A few milliseconds each: many runs, so that one late wake-up does not move the median.
    const int quickRuns = std::max(runs, 25);
    QVector<double> ours, base;

    for (const char *command : {"--version", "list"}) {
        ours.clear();
        base.clear();
        // The lambdas capture by reference, which holds because sideBySide calls them before it
        // returns and keeps neither.
        sideBySide(
            quickRuns, [&] { return timed(kOrvexa, {QLatin1String(command)}, oneUser); },
            [&] { return timed(kMinimal, {}, oneUser); }, &ours, &base);
        // The figure's name drops the dashes: --version becomes cli_version, list becomes
        // cli_list.
        found << ratioFigure(QStringLiteral("cli_") +
                                 QString::fromLatin1(command).remove(QStringLiteral("--")),
                             median(ours), QStringLiteral("a minimal QCoreApplication"), median(base), 2.0,
                             QStringLiteral("orvexa %1").arg(QLatin1String(command)));
    }

    // The realistic package through the command line, against what any install must do at least.
    {
        const QString package = inputs + QStringLiteral("/realistic-zstd.AppImage");
        const QString user = work + QStringLiteral("/cli-install");
        const QProcessEnvironment environment = userAt(user);
        const QString scratch = work + QStringLiteral("/cli-install-baseline");
        // update-mime-database reads its sources from the packages folder below the one it is
        // given, so the baseline gets a small tree of that shape.
        QDir().mkpath(scratch + QStringLiteral("/mime/packages"));
        QDir().mkpath(scratch + QStringLiteral("/applications"));
        writeFile(scratch + QStringLiteral("/mime/packages/bench.xml"),
                  "<?xml version=\"1.0\"?>\n<mime-info "
                  "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">"
                  "<mime-type type=\"application/x-orvexa-bench\"><comment>Bench</comment>"
                  "<glob pattern=\"*.orvexa-bench\"/></mime-type></mime-info>\n");
        // The entry names the type declared above, so update-desktop-database has an association
        // to write.
        writeFile(scratch + QStringLiteral("/applications/bench.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Bench\nExec=true %F\n"
                  "MimeType=application/x-orvexa-bench;\n");
        QProcessEnvironment mimeEnvironment = QProcessEnvironment::systemEnvironment();
        // Turns off the syncing to disk in update-mime-database, so the baseline is not made
        // slower by waiting for the disk.
        mimeEnvironment.insert(QStringLiteral("PKGSYSTEM_ENABLE_FSYNC"), QStringLiteral("0"));
        ours.clear();
        base.clear();
        sideBySide(
            runs, [&] { return timedInstall(package, QStringLiteral("Realistic"), environment); },
            [&] {
                // Removed before the timer starts, so that cp creates a new file in each round and
                // the removal is not counted. In the first round there is nothing to remove.
                QFile::remove(scratch + QStringLiteral("/copy.AppImage"));
                QElapsedTimer timer;
                timer.start();
                runQuiet(QStringLiteral("cp"), {package, scratch + QStringLiteral("/copy.AppImage")});
                runQuiet(QStringLiteral("update-mime-database"), {scratch + QStringLiteral("/mime")},
                         mimeEnvironment);
                runQuiet(QStringLiteral("update-desktop-database"),
                         {scratch + QStringLiteral("/applications")});
                return seconds(timer);
            },
            &ours, &base);
        found << ratioFigure(QStringLiteral("cli_install"), median(ours),
                             QStringLiteral("cp + update-mime-database + update-desktop-database"),
                             median(base), 1.5, QStringLiteral("orvexa install of the realistic package"));
        QDir(user).removeRecursively();
        QDir(scratch).removeRecursively();
    }

    // With 600 programs against with one: an install of a small package, and a start.
    const QString source = work + QStringLiteral("/Bench.AppImage");
    // The source lies outside both users' folders, and both install from this same file.
    QFile::copy(fixture, source);
    ours.clear();
    base.clear();
    sideBySide(
        std::max(runs, 15), [&] { return timedInstall(source, QStringLiteral("Bench"), manyUsers); },
        [&] { return timedInstall(source, QStringLiteral("Bench"), oneUser); }, &ours, &base);
    // The target lets the large user be a fifth slower: 0.055 s against 0.050 s is 1.10 and ok,
    // 0.065 s is 1.30 and MISSED.
    found << ratioFigure(QStringLiteral("install_600"), median(ours), QStringLiteral("with 1"), median(base),
                         1.2, QStringLiteral("orvexa install with 600 programs installed"));
    // Finding one program among many: shown, and uninstalled (installed again untimed).
    ours.clear();
    base.clear();
    sideBySide(
        quickRuns,
        [&] {
            // Prog0001 is one of the programs populate made by copying; the other user has only
            // Prog0000 to show.
            return timed(kOrvexa, {QStringLiteral("show"), QStringLiteral("Prog0001")}, manyUsers);
        },
        [&] {
            return timed(kOrvexa, {QStringLiteral("show"), QStringLiteral("Prog0000")}, oneUser);
        },
        &ours, &base);
    found << ratioFigure(QStringLiteral("show_600"), median(ours), QStringLiteral("with 1"), median(base),
                         1.2, QStringLiteral("orvexa show with 600 programs installed"));
    const auto timedUninstall = [&source](const QProcessEnvironment &environment) {
        // The install is outside the measured time, as the timer runs only inside timed().
        if (!orvexa({QStringLiteral("install"), source, QStringLiteral("--name"), QStringLiteral("Bench")},
                    environment))
            benchOut() << "  (could not install Bench)\n";
        const double took =
            timed(kOrvexa, {QStringLiteral("uninstall"), QStringLiteral("Bench")}, environment);
        // The timed uninstall is run without --purge-home, so a home it leaves is removed here,
        // untimed, and the next round starts without it. The data home is read from the
        // environment, so it is the same user's.
        QDir(environment.value(QStringLiteral("XDG_DATA_HOME")) +
             QStringLiteral("/appimages/homes/Bench.AppImage_home"))
            .removeRecursively();
        return took;
    };
    ours.clear();
    base.clear();
    sideBySide(
        std::max(runs, 15), [&] { return timedUninstall(manyUsers); },
        [&] { return timedUninstall(oneUser); }, &ours, &base);
    found << ratioFigure(QStringLiteral("uninstall_600"), median(ours), QStringLiteral("with 1"),
                         median(base), 1.2, QStringLiteral("orvexa uninstall with 600 programs installed"));

    // The list in the window, to its first painted rows, with heavy homes on both sides: 20 of the
    // 600 programs' homes, and the one program's, hold 20,000 files each.
    if (!fillHomes(many, 20, 20000) || !fillHomes(one, 1, 20000)) {
        // Marked as not counted, and the start-up figure below is still measured.
        found << Figure{QStringLiteral("list_600: skipped (could not fill the homes)"), false, false};
    } else {
        ours.clear();
        base.clear();
        // timedToFirstLine stops at the line that reports the painted rows, so closing the window
        // is left out on both sides.
        sideBySide(
            std::max(runs, 15), [&] { return timedToFirstLine(kList, manyUsers); },
            [&] { return timedToFirstLine(kList, oneUser); }, &ours, &base);
        found << ratioFigure(
            QStringLiteral("list_600"), median(ours), QStringLiteral("with 1"), median(base), 1.5,
            QStringLiteral("the list of installed programs opened with 600 programs, heavy homes"));
    }

    // A start as users meet it: nothing has changed in the data home for a while.
    ::sleep(3);
    // One untimed start for each user, so that the first timed start is not the first to meet the
    // homes filled above.
    runQuiet(kStart, {}, manyUsers);
    runQuiet(kStart, {}, oneUser);
    ours.clear();
    base.clear();
    sideBySide(
        quickRuns, [&] { return timed(kStart, {}, manyUsers); }, [&] { return timed(kStart, {}, oneUser); },
        &ours, &base);
    found << ratioFigure(QStringLiteral("startup_600"), median(ours), QStringLiteral("with 1"), median(base),
                         1.2, QStringLiteral("start-up with 600 programs installed"));
    QDir(work).removeRecursively();
    return found;
}

} // namespace CommandBench
