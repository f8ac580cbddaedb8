// SPDX-License-Identifier: GPL-3.0-or-later
#include "updatebench.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUrl>

#include <algorithm>
#include <unistd.h>

namespace UpdateBench {

namespace {

// ORVEXA_BENCH_PROGRAM names another build of the program to time in its place, for a table of
// before and after.
const QString kOrvexa = qEnvironmentVariable("ORVEXA_BENCH_PROGRAM", QStringLiteral(ORVEXA_BENCH_ORVEXA));

// The samples of one contestant. A round appends to the lists only after its command succeeded, so
// the sample with one index belongs to one run, a failed run leaves no entry, and the two sides
// may end with different counts. Empty `seconds` means that no run of this side succeeded.
struct Side
{
    QVector<double> seconds;
    QVector<double> bytes;
    // Filled by figures() alone; allUpdates() leaves it empty.
    QVector<double> peakMiB;
};

// The bytes the server sent (bodies, the control file's too) since the log was last cleared.
qint64 bytesSent(const QString &log)
{
    QFile file(log);
    qint64 sum = 0;
    // Minus one tells an unreadable log from an empty one, which sums to 0.
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // The size is the third tab-separated field, so a line "a", "b", "1500" adds 1500. The
        // empty piece that split() leaves after a final newline has one field and is passed over
        // here.
        if (fields.size() >= 3)
            sum += fields.at(2).toLongLong();
    }
    return sum;
}

QByteArray sha1Of(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The file goes through the hash as a device, not as one array in memory, which matters for
    // the 1 GiB pair. A file that cannot be opened or read gives an empty array.
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

// Judges one measurement where less is better: 1.1 s against 1.0 s is ratio 1.10 and meets a
// target of 1.2. `ok` must point to a bool, since it is written here and read again for the last
// word of the text.
QString line(const QString &name, const QString &what, double ours, double base, const QString &unit,
             double target, bool *ok)
{
    // A base of zero gives infinity or NaN, and neither compares as <= target, so the result is
    // then a miss.
    const double ratio = ours / base;
    *ok = ratio <= target;
    // Each arg() call fills the lowest-numbered places left, so the calls must follow the numbers;
    // the one for the unit fills both %4. The verdict comes from the unrounded ratio: 1.204
    // against 1.2 prints as 1.20 and is still MISSED.
    return QStringLiteral("%1: %2 %3 %4 vs zsync %5 %4, ratio %6 (target <= %7) %8")
        .arg(name, what)
        .arg(ours, 0, 'f', unit == QLatin1String("s") ? 3 : 1)
        .arg(unit)
        .arg(base, 0, 'f', unit == QLatin1String("s") ? 3 : 1)
        .arg(ratio, 0, 'f', 2)
        .arg(target)
        .arg(*ok ? QStringLiteral("ok") : QStringLiteral("MISSED"));
}

// A user of its own below `root`: data home, home (with its settings and cache) and temporary folder.
QProcessEnvironment userAt(const QString &root)
{
    // Starts from the caller's environment so that PATH and the like still work for the commands
    // run with it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // mkpath() also succeeds on a folder that exists, so calling this again for a root already
    // populated, as the callers do, changes nothing there.
    for (const char *name : {"data", "home", "tmp"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(name));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    environment.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
    // Without these two variables the XDG defaults apply, .cache and .config below HOME. Inherited
    // values would lead the program to the folders of the user who runs the benchmark.
    environment.remove(QStringLiteral("XDG_CACHE_HOME"));
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // LC_ALL overrides LANG and the other locale variables that may have been inherited.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

QByteArray replaced(const QString &path, const QString &from, const QString &to)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll().replace(from.toUtf8(), to.toUtf8());
}

// `count` copies of `package` installed in the user at `root`, each updated from `source` (a zsync:
// address): one through the command line, the others made from it file by file, their package
// copies links to its bytes, as so many installs of one real package would have left them.
bool populate(const QString &root, int count, const QString &package, const QString &source)
{
    // Must be the same `root` that the caller later passes to userAt(), or the timed command would
    // not see these programs.
    const QProcessEnvironment environment = userAt(root);
    const QString first = QStringLiteral("Prog0000");
    const QString copy = root + QStringLiteral("/") + first + QStringLiteral(".AppImage");
    // The order matters: the link gives install a file to work on, and the update source is set
    // for the program that install made; the first step to fail ends the chain. A hard link needs
    // `package` and `root` on one file system.
    if ((!QFileInfo::exists(copy) &&
         ::link(QFile::encodeName(package).constData(), QFile::encodeName(copy).constData()) != 0) ||
        !runQuiet(kOrvexa, {QStringLiteral("install"), copy, QStringLiteral("--name"), first}, environment) ||
        !runQuiet(kOrvexa, {QStringLiteral("update"), QStringLiteral("--source"), first, source},
                  environment))
        return false;
    const QString data = root + QStringLiteral("/data");
    const QString entry = data + QStringLiteral("/applications/") + first + QStringLiteral(".desktop");
    const QString installed = data + QStringLiteral("/appimages/") + first + QStringLiteral(".AppImage");
    const QString record =
        data + QStringLiteral("/appimages/records/") + first + QStringLiteral(".AppImage.json");
    // Starts at 1 because program 0 is the one installed above: a count of 10 gives Prog0000 to
    // Prog0009.
    for (int i = 1; i < count; ++i) {
        // Padded to four digits, so 13 becomes Prog0013, as long as the name it replaces.
        const QString name = QStringLiteral("Prog%1").arg(i, 4, 10, QLatin1Char('0'));
        // Works on a copy, as QString::replace() changes its object. It replaces the name wherever
        // it occurs in the path, so `root` itself must not contain Prog0000.
        const auto made = [&first, &name](const QString &path) { return QString(path).replace(first, name); };
        QFile entryCopy(made(entry));
        QFile recordCopy(made(record));
        // link() fails when the new name exists, so `root` must hold no copies from an earlier
        // run; both callers remove it first. The two files are flushed and closed when they go out
        // of scope at the end of the round.
        if (!entryCopy.open(QIODevice::WriteOnly) || entryCopy.write(replaced(entry, first, name)) < 0 ||
            !recordCopy.open(QIODevice::WriteOnly) || recordCopy.write(replaced(record, first, name)) < 0 ||
            ::link(QFile::encodeName(installed).constData(),
                   QFile::encodeName(made(installed)).constData()) != 0 ||
            !QDir().mkpath(
                made(data + QStringLiteral("/appimages/homes/") + first + QStringLiteral(".AppImage_home"))))
            return false;
    }
    return true;
}

// Returns the port, which the server prints as its first line, or an empty string when it did not
// start or said nothing in time. The caller owns `server` and has to stop it.
QString startServer(QProcess *server, const QString &root, const QString &log, const QStringList &options)
{
    // Forwards errors to the benchmark's own stderr and leaves stdout as a channel of its own,
    // from which the port is read.
    server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server->start(QStringLiteral("python3"),
                  QStringList{QStringLiteral(ORVEXA_SOURCE_DIR "/tests/fixtures/update-server.py"), root,
                              QStringLiteral("--log"), log, QStringLiteral("--lifetime"),
                              QStringLiteral("7200")} +
                      options);
    // Waits up to 20 seconds for the first output, so no request is sent before the server has
    // spoken.
    if (!server->waitForStarted() || !server->waitForReadyRead(20000))
        return QString();
    return QString::fromLatin1(server->readLine().trimmed());
}

// `orvexa update --check` of 40 programs against a server that waits 150 ms before each answer,
// against the longest of single checks of some of them, each a whole command in a fresh process.
// The programs are copies of one package, as the figure was first measured, and so ask for one
// control file; with `distinct`, each asks for an address of its own on the same server, which
// shows what the bound of requests to one server leaves (reported only).
Figure manyChecks(const QString &updates, const QString &work, int runs, bool distinct)
{
    const QString name =
        distinct ? QStringLiteral("update_check_40_distinct") : QStringLiteral("update_check_40");
    QProcess server;
    const QString log = work + QStringLiteral("/slow-server.log");
    const QString port =
        startServer(&server, updates, log, {QStringLiteral("--delay"), QStringLiteral("150")});
    const QString root = work + QStringLiteral("/checks");
    // Leftovers of an earlier run would make the links in populate() fail.
    QDir(root).removeRecursively();
    // The copies' records are made from the first one's with its name replaced: so is the address.
    const QString source = QStringLiteral("zsync:http://127.0.0.1:%1/realistic-2.AppImage.zsync").arg(port) +
                           (distinct ? QStringLiteral("?for=Prog0000") : QString());
    // The port is tested first, so populate() never runs with an address that lacks one. On this
    // early return the destructor of QProcess ends a server that is still running.
    if (port.isEmpty() || !populate(root, 40, updates + QStringLiteral("/realistic-1.AppImage"), source))
        return Figure{name + QStringLiteral(": skipped (could not set the programs up)"), false, false};
    const QProcessEnvironment environment = userAt(root);
    QVector<double> all;
    QVector<double> single;
    // Warmed once: the first check keeps what it reads.
    runQuiet(kOrvexa, {QStringLiteral("update"), QStringLiteral("--check")}, environment);
    // Both kinds of check are timed in the same round, so a slow spell of the machine tends to
    // touch both medians.
    for (int i = 0; i < std::max(runs, 9); ++i) {
        all << timeCommand(kOrvexa, {QStringLiteral("update"), QStringLiteral("--check")}, environment);
        double longest = 0;
        // Four programs spread over the range 0 to 39 stand for all 40. With times of 0.31, 0.29,
        // 0.40 and 0.33 s the round's sample is 0.40.
        for (const int program : {0, 13, 26, 39})
            longest = std::max(longest,
                               timeCommand(kOrvexa,
                                           {QStringLiteral("update"), QStringLiteral("--check"),
                                            QStringLiteral("Prog%1").arg(program, 4, 10, QLatin1Char('0'))},
                                           environment));
        single << longest;
    }
    server.kill();
    server.waitForFinished();
    QDir(root).removeRecursively();
    Figure figure = ratioFigure(name, median(all), QStringLiteral("the longest single check"), median(single),
                                2.0, QStringLiteral("40 programs at 150 ms an answer"));
    if (distinct) {
        // Keeps what stands before the first " (target", which drops the target and the verdict
        // from the text.
        figure.line =
            figure.line.section(QStringLiteral(" (target"), 0, 0) + QStringLiteral(" (reported only)");
        figure.counted = false;
    }
    return figure;
}

// `orvexa update --all` of 10 programs, each a copy of the realistic package, against ten of
// Debian's zsync client side by side building the same new version from the same old one, both
// against a server that waits 150 ms before each answer.
QList<Figure> allUpdates(const QString &updates, const QString &work, int runs)
{
    QProcess server;
    const QString log = work + QStringLiteral("/slow-server.log");
    const QString port =
        startServer(&server, updates, log, {QStringLiteral("--delay"), QStringLiteral("150")});
    if (port.isEmpty())
        return {
            Figure{QStringLiteral("update_all_10: skipped (the local server did not start)"), false, false}};
    const QString seed = updates + QStringLiteral("/realistic-1.AppImage");
    const QString url = QStringLiteral("http://127.0.0.1:%1/realistic-2.AppImage.zsync").arg(port);
    // Hashed once, before any timing, to compare with what either side builds.
    const QByteArray wanted = sha1Of(updates + QStringLiteral("/realistic-2.AppImage"));
    const QString root = work + QStringLiteral("/all");
    Side ours;
    Side theirs;
    for (int i = 0; i < std::max(runs, 5); ++i) {
        for (bool mine : {true, false}) {
            // Both sides begin from nothing in each round: an update leaves the programs at the
            // new version, with nothing more to fetch, and files built by zsync must not be there
            // for the next turn.
            QDir(root).removeRecursively();
            QDir().mkpath(root);
            // Installs before the log is removed and the timer started, so neither time nor bytes
            // include the setup.
            if (mine && !populate(root, 10, seed, QStringLiteral("zsync:") + url)) {
                benchOut() << "  (could not install the ten programs)\n";
                continue;
            }
            QFile::remove(log);
            QElapsedTimer timer;
            timer.start();
            bool ok = true;
            if (mine) {
                ok = runQuiet(
                    kOrvexa,
                    {QStringLiteral("update"), QStringLiteral("--all"), QStringLiteral("--allow-http")},
                    userAt(root));
            } else {
                // Holds pointers because a QProcess cannot be copied; each is deleted after its
                // wait below.
                QList<QProcess *> clients;
                // All ten are started before the first wait, which is what makes them run side by
                // side.
                for (int client = 0; client < 10; ++client) {
                    auto *zsync = new QProcess;
                    zsync->setWorkingDirectory(root);
                    zsync->setStandardOutputFile(QProcess::nullDevice());
                    zsync->setStandardErrorFile(QProcess::nullDevice());
                    zsync->start(QStringLiteral("zsync"),
                                 {QStringLiteral("-q"), QStringLiteral("-i"), seed, QStringLiteral("-o"),
                                  root + QStringLiteral("/built-%1.AppImage").arg(client), url});
                    clients << zsync;
                }
                for (QProcess *zsync : qAsConst(clients)) {
                    // `ok` stands last so that the wait happens even after another client has
                    // failed; put first, it would skip the wait and the delete would kill a
                    // running client. Each wait lasts at most 600000 ms, ten minutes.
                    ok = zsync->waitForFinished(600000) && zsync->exitStatus() == QProcess::NormalExit &&
                         zsync->exitCode() == 0 && ok;
                    delete zsync;
                }
            }
            // Read before the hashing below, which is not part of the update.
            const double took = seconds(timer);
            if (!ok) {
                benchOut() << "  (" << (mine ? "orvexa update --all" : "zsync") << " failed)\n";
                continue;
            }
            if (i == 0) {
                // Every program is the new version, or every file built is.
                const QString folder =
                    mine ? root + QStringLiteral("/data/appimages/") : root + QLatin1Char('/');
                // The pattern leaves out the records, which end in .AppImage.json, and the
                // QDir::Files filter leaves out folders.
                const QStringList built = QDir(folder).entryList({QStringLiteral("*.AppImage")}, QDir::Files);
                int same = 0;
                for (const QString &file : built)
                    same += sha1Of(folder + file) == wanted ? 1 : 0;
                // Both numbers are needed: ten right files among eleven would pass the first test
                // alone.
                if (same != 10 || built.size() != 10)
                    benchOut() << "  (" << (mine ? "ours" : "zsync") << " built " << same
                               << " new versions of " << built.size() << " files, not ten)\n";
            }
            Side &side = mine ? ours : theirs;
            side.seconds << took;
            side.bytes << double(bytesSent(log));
        }
    }
    server.kill();
    server.waitForFinished();
    QDir(root).removeRecursively();
    if (ours.seconds.isEmpty() || theirs.seconds.isEmpty())
        return {Figure{QStringLiteral("update_all_10: skipped (a side failed)"), false, false}};
    bool ok = false;
    QList<Figure> found;
    // Medians, so that one unusually slow round does not decide the figure; the two may rest on
    // different numbers of rounds.
    QString text = line(QStringLiteral("update_all_10"), QStringLiteral("time"), median(ours.seconds),
                        median(theirs.seconds), QStringLiteral("s"), 1.5, &ok);
    // replace() changes `text` in place and the figure takes the result; `text` is then assigned
    // anew for the next line.
    found << Figure{text.replace(QStringLiteral("vs zsync"), QStringLiteral("vs ten zsync side by side")),
                    ok};
    // Divided by 1e6, so these are decimal megabytes: 50.5 MB against 50.0 MB is ratio 1.01,
    // within 1.02.
    text = line(QStringLiteral("update_all_10"), QStringLiteral("bytes on the wire"),
                median(ours.bytes) / 1e6, median(theirs.bytes) / 1e6, QStringLiteral("MB"), 1.02, &ok);
    found << Figure{text.replace(QStringLiteral("vs zsync"), QStringLiteral("vs ten zsync side by side")),
                    ok};
    return found;
}

} // namespace

QList<Figure> figures(const QString &updates, const QString &work, const QString &child, int runs)
{
    QTextStream &out = benchOut();
    QList<Figure> found;
    const QString log = work + QStringLiteral("/update-server.log");
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("python3"),
                 {QStringLiteral(ORVEXA_SOURCE_DIR "/tests/fixtures/update-server.py"), updates,
                  QStringLiteral("--log"), log, QStringLiteral("--lifetime"), QStringLiteral("7200")});
    if (!server.waitForStarted() || !server.waitForReadyRead(20000)) {
        found << Figure{QStringLiteral("update: skipped (the local server did not start)"), false, false};
        return found;
    }
    const QString port = QString::fromLatin1(server.readLine().trimmed());

    // One old and new version to update between: `seed` and `target` are file names below
    // `updates`, and `name` begins the text of its figures. With `timed` false, only the memory
    // figure is reported.
    struct Pair
    {
        const char *name;
        const char *seed;
        const char *target;
        double peakTarget; // MiB
        bool timed;
    };
    // The 1 GiB pair is there for its memory, which must not grow with the sizes.
    const Pair pairs[] = {
        {"update_one_file", "realistic-1.AppImage", "realistic-2.AppImage", 40, true},
        {"update_recompressed", "realistic-1.AppImage", "realistic-2-xz.AppImage", 40, true},
        {"update_1gib", "huge-1.AppImage", "huge-2.AppImage", 64, false},
    };
    const QString scratch = work + QStringLiteral("/update");
    for (const Pair &pair : pairs) {
        const QString seed = updates + QLatin1Char('/') + QLatin1String(pair.seed);
        const QString target = updates + QLatin1Char('/') + QLatin1String(pair.target);
        const QString url =
            QStringLiteral("http://127.0.0.1:%1/%2.zsync").arg(port, QLatin1String(pair.target));
        const QByteArray wanted = sha1Of(target);
        Side ours;
        Side theirs;
        // Three runs do for a pair judged on memory alone; a timed pair gets at least nine,
        // whatever `runs` says.
        const int count = pair.timed ? std::max(runs, 9) : 3;
        for (int i = 0; i < count; ++i) {
            for (bool mine : {true, false}) {
                // Removes the file built by the previous turn, so that each side writes its output
                // anew and the hash below cannot match an old one.
                QDir(scratch).removeRecursively();
                QDir().mkpath(scratch);
                const QString built = scratch + QStringLiteral("/built.AppImage");
                QFile::remove(log);
                // GNU time reports the command's own peak: the resident memory a spawned child counts
                // before its exec is the benchmark's.
                const QString peakFile = work + QStringLiteral("/update-peak");
                // %M is the maximum resident size in KiB, and -o sends it to a file, apart from
                // the command's own output.
                const QStringList measured{QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"),
                                           peakFile};
                QElapsedTimer timer;
                timer.start();
                // Both sides run under the same wrapper, so its cost is in both times. zsync also
                // gets the scratch folder as its working directory, so what it leaves there goes
                // with the next cleaning.
                const bool ok =
                    mine ? runQuiet(QStringLiteral("/usr/bin/time"),
                                    measured + QStringList{child, url, seed, built})
                         : runQuiet(QStringLiteral("/usr/bin/time"),
                                    measured + QStringList{QStringLiteral("zsync"), QStringLiteral("-q"),
                                                           QStringLiteral("-i"), seed, QStringLiteral("-o"),
                                                           built, url},
                                    {}, nullptr, scratch);
                const double took = seconds(timer);
                QFile peakText(peakFile);
                const qint64 peak =
                    peakText.open(QIODevice::ReadOnly) ? peakText.readAll().trimmed().toLongLong() : 0;
                // The result is hashed in the first round only, after the time was taken. A run
                // that fails here adds no sample to its side.
                if (!ok || (i == 0 && sha1Of(built) != wanted)) {
                    out << "  (" << (mine ? "ours" : "zsync") << " did not build " << pair.target << ")\n";
                    continue;
                }
                Side &side = mine ? ours : theirs;
                side.seconds << took;
                side.bytes << double(bytesSent(log));
                // From KiB to MiB: 40960 becomes 40.0.
                side.peakMiB << peak / 1024.0;
            }
        }
        QDir(scratch).removeRecursively();
        if (ours.seconds.isEmpty() || theirs.seconds.isEmpty()) {
            found << Figure{QStringLiteral("%1: skipped (a side failed)").arg(QLatin1String(pair.name)),
                            false, false};
            continue;
        }
        const QString name = QLatin1String(pair.name);
        bool ok = false;
        QString text;
        if (pair.timed) {
            text = line(name, QStringLiteral("time"), median(ours.seconds), median(theirs.seconds),
                        QStringLiteral("s"), 1.2, &ok);
            found << Figure{text, ok};
            text = line(name, QStringLiteral("bytes on the wire"), median(ours.bytes) / 1e6,
                        median(theirs.bytes) / 1e6, QStringLiteral("MB"), 1.02, &ok);
            found << Figure{text, ok};
        }
        // Unlike time and bytes, memory is held to a fixed limit, and zsync's peak is printed only
        // for comparison. A median of exactly 40.0 MiB still meets a target of 40.
        const double peak = median(ours.peakMiB);
        ok = peak <= pair.peakTarget;
        found << Figure{QStringLiteral("%1: peak resident memory %2 MiB (target <= %3 MiB; zsync %4 MiB) %5")
                            .arg(name)
                            .arg(peak, 0, 'f', 1)
                            .arg(pair.peakTarget)
                            .arg(median(theirs.peakMiB), 0, 'f', 1)
                            .arg(ok ? QStringLiteral("ok") : QStringLiteral("MISSED")),
                        ok};
    }
    // kill() only asks for the end; waiting for it lets the process be gone before its QProcess is
    // destroyed.
    server.kill();
    server.waitForFinished();
    return found;
}

QList<Figure> manyProgramFigures(const QString &updates, const QString &work, int runs)
{
    // The servers' log and the program folders are made below `work`, so it has to exist first.
    QDir().mkpath(work);
    // The two checks use the same folder and log, which works because each call stops its server
    // and removes its folder before the next begins.
    return QList<Figure>{manyChecks(updates, work, runs, false), manyChecks(updates, work, runs, true)} +
           allUpdates(updates, work, runs);
}

} // namespace UpdateBench
