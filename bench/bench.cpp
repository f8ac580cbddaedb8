// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmarks of loading, scanning, installing and starting, each measured several times
// in one run and compared with a baseline run side by side:
//   orvexa_bench [--runs N] [--results FILE]
//                [--only load|scan|install|startup|launcher|iso|realistic|peer|commands|update|update-many]
// Inputs are generated under the build tree on the first run.
#include "appimage.h"
#include "benchtools.h"
#include "commandbench.h"
#include "core.h"
#include "datahome.h"
#include "packagescan.h"
#include "systemtools.h"
#include "updatebench.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifdef ORVEXA_HAVE_LIBAPPIMAGE
#include <appimage/appimage.h>
#include <appimage/utils/logging.h>
#endif

namespace {

QTextStream &out = benchOut();

// On the global pool, as the loading worker runs it: the listing shares the pool with it.
PackageScan scanOnPool(const QString &root)
{
    QFutureWatcher<PackageScan> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<PackageScan>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(scanPackage, root, QString()));
    loop.exec();
    return watcher.result();
}

} // namespace

namespace {

struct Command
{
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
};

// A baseline of several commands, one after the other, timed as one.
double timeCommands(const QList<Command> &commands)
{
    QElapsedTimer timer;
    timer.start();
    for (const Command &command : commands) {
        if (!runQuiet(command.program, command.arguments, command.environment))
            out << "  (baseline command failed: " << command.program << ")\n";
    }
    return seconds(timer);
}

// The entries at the top of a package's payload that are not folders (desktop entry, icon,
// .DirIcon, AppRun): what loading needs from the root besides usr/share.
QStringList rootFiles(const QString &package, qint64 offset)
{
    QProcess list;
    list.setStandardErrorFile(QProcess::nullDevice());
    list.start(QStringLiteral("unsquashfs"),
               {QStringLiteral("-lls"), QStringLiteral("-o"), QString::number(offset), package});
    if (!list.waitForFinished(600000) || list.exitCode() != 0)
        return {};
    QStringList names;
    const QString prefix = QStringLiteral(" squashfs-root/");
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const int at = line.indexOf(prefix);
        if (at < 0 || line.startsWith(QLatin1Char('d')))
            continue;
        QString name = line.mid(at + prefix.size());
        if (line.startsWith(QLatin1Char('l')))
            name = name.left(name.indexOf(QStringLiteral(" -> ")));
        if (!name.contains(QLatin1Char('/')))
            names << name;
    }
    return names;
}

qint64 statusField(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct LoadRun
{
    double seconds = 0;
    double worstLateMs = 0;
    qint64 peakKb = 0;
    int descriptions = 0;
    bool icon = false;
};

LoadRun timedLoad(const QString &package)
{
    Core::clearTmp(true);
    AppImage record;
    LoadRun result;
    QEventLoop loop;
    QObject::connect(&record, &AppImage::loadFinish, &loop, &QEventLoop::quit);
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QElapsedTimer sinceTick;
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        result.worstLateMs = std::max(result.worstLateMs, sinceTick.nsecsElapsed() / 1e6 - 10.0);
        sinceTick.restart();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(600000);

    resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    sinceTick.start();
    ticker.start();
    record.load(package);
    loop.exec();
    result.seconds = seconds(timer);
    ticker.stop();
    result.peakKb = statusField("VmHWM:");
    result.descriptions = record.m_mimeList.size();
    result.icon = !record.icon().source.isEmpty();
    return result;
}

// timedLoad() in a process of its own, started for this one load.
LoadRun firstLoad(const QString &package)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-load"), package});
    LoadRun result;
    result.seconds = -1;
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return result;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() == 3) {
        result.seconds = fields[0].toDouble();
        result.descriptions = fields[1].toInt();
        result.icon = fields[2] == "1";
    }
    return result;
}

// The first load of `package` in a fresh process against unsquashfs of the paths loading needs
// (`needed`), side by side; a load must find `descriptions` descriptions and an icon.
Figure firstLoadFigure(const QString &name, const QString &package, qint64 offset, const QStringList &needed,
                       int descriptions, const QString &work, int runs)
{
    const QString fresh = work + QStringLiteral("/unsquashfs-needed");
    QVector<double> firstLoads;
    QVector<double> extracts;
    for (int i = 0; i < runs; ++i) {
        QDir(fresh).removeRecursively();
        const QStringList arguments{QStringLiteral("-q"),
                                    QStringLiteral("-n"),
                                    QStringLiteral("-d"),
                                    fresh,
                                    QStringLiteral("-o"),
                                    QString::number(offset),
                                    package};
        extracts << timeCommand(QStringLiteral("unsquashfs"), arguments + needed);
        for (const QString &path : needed) {
            const QFileInfo extracted(fresh + QLatin1Char('/') + path);
            if (!extracted.exists() && !extracted.isSymLink())
                out << "  (unsquashfs did not extract " << path << ")\n";
        }
        const LoadRun first = firstLoad(package);
        firstLoads << first.seconds;
        if (first.descriptions != descriptions || !first.icon)
            out << "  (the first load of " << package << " in a fresh process found " << first.descriptions
                << " descriptions and " << (first.icon ? "an" : "no") << " icon, expected " << descriptions
                << " and an icon)\n";
    }
    QDir(fresh).removeRecursively();
    return ratioFigure(name, median(firstLoads), QStringLiteral("unsquashfs of the needed paths"),
                       median(extracts), 1.3, QStringLiteral("first load in a fresh process"));
}

#ifdef ORVEXA_HAVE_LIBAPPIMAGE
struct PeerRun
{
    double seconds = 0;
    int result = -1;
    int entries = 0;
    int icons = 0;
    int descriptions = 0;
    int thumbnails = 0;
    QString complaint; // its last warning or error, if any
};

// libappimage's warnings and errors are kept for the report; it also prints every file it extracts
// to stdout, where the figures go, so that is silenced around the call.
QString peerComplaint;

void quietPeerLog()
{
    appimage::utils::setLoggerCallback(
        [](const appimage::utils::LogLevel &level, const std::string &message) {
            if (level >= appimage::utils::LogLevel::WARNING)
                peerComplaint = QString::fromStdString(message).trimmed();
        });
}

int filesBelow(const QString &folder)
{
    int count = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

// libappimage registers into an empty data home, and writes its thumbnails under HOME (the version
// in Debian 12 ignores XDG_CACHE_HOME; it is pointed there too for others), so all of them point
// into the scratch folder, which starts empty every time.
PeerRun timedRegister(const QString &package, const QString &scratch)
{
    QDir(scratch).removeRecursively();
    const QString dataHome = scratch + QStringLiteral("/data");
    QDir().mkpath(dataHome);
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    const bool hadCacheHome = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    const QByteArray savedCacheHome = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    qputenv("HOME", QFile::encodeName(scratch));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(scratch + QStringLiteral("/.cache")));
    const QByteArray path = QFile::encodeName(package);

    PeerRun run;
    peerComplaint.clear();
    out.flush();
    std::fflush(stdout);
    const int sink = ::open("/dev/null", O_WRONLY);
    const int savedStdout = ::dup(1);
    ::dup2(sink, 1);
    QElapsedTimer timer;
    timer.start();
    run.result = appimage_register_in_system(path.constData(), false);
    run.seconds = seconds(timer);
    std::cout.flush();
    std::fflush(stdout);
    ::dup2(savedStdout, 1);
    ::close(savedStdout);
    ::close(sink);
    run.complaint = peerComplaint;

    qputenv("XDG_DATA_HOME", savedDataHome);
    qputenv("HOME", savedHome);
    if (hadCacheHome)
        qputenv("XDG_CACHE_HOME", savedCacheHome);
    else
        qunsetenv("XDG_CACHE_HOME");
    run.entries = QDir(dataHome + QStringLiteral("/applications"))
                      .entryList({QStringLiteral("*.desktop")}, QDir::Files)
                      .size();
    run.icons = filesBelow(dataHome + QStringLiteral("/icons"));
    run.descriptions = filesBelow(dataHome + QStringLiteral("/mime/packages"));
    run.thumbnails = filesBelow(scratch + QStringLiteral("/.cache/thumbnails"));
    return run;
}
#endif

// Clears what an earlier install() of the package left, so the next one starts from the same state.
void clearInstall(const QString &dataHome, const QString &fileName, const QString &name)
{
    QFile::remove(dataHome + QStringLiteral("/appimages/") + fileName);
    QFile::remove(dataHome + QStringLiteral("/applications/") + name + QStringLiteral(".desktop"));
    QDir(dataHome + QStringLiteral("/appimages/homes")).removeRecursively();
    QDir(dataHome + QStringLiteral("/mime")).removeRecursively();
    QDir(dataHome + QStringLiteral("/appimages/icons")).removeRecursively();
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() < 3 ? QStringLiteral("unknown")
                             : QString::fromLatin1(fields[0] + ", " + fields[1] + ", " + fields[2]);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 5;
    QString only; // one figure's name: measure just that one (for profiling)
    QString resultsFile = QStringLiteral(ORVEXA_SOURCE_DIR "/bench/RESULTS.md");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--results"))
            resultsFile = args[i + 1];
        else if (args[i] == QLatin1String("--only"))
            only = args[i + 1];
    }

    // A child of the benchmark: the first load in a fresh process, as a user waits for it after
    // dropping a package on the window.
    if (args.size() == 3 && args[1] == QLatin1String("--first-load")) {
        // The program's debug log, away from the benchmark's output.
        ::dup2(::open("/dev/null", O_WRONLY | O_CLOEXEC), 2);
        if (!Core::init())
            return 2;
        // The window has drawn its texts before a package can be dropped on it: the font database,
        // which any painting sets up first, is ready by then.
        {
            QImage canvas(16, 16, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&canvas);
            painter.drawText(0, 12, QStringLiteral("A"));
        }
        const LoadRun run = timedLoad(args[2]);
        out << run.seconds << ' ' << run.descriptions << ' ' << (run.icon ? 1 : 0) << '\n';
        out.flush();
        Core::removeWorkArea();
        return 0;
    }

    const QString base = QStringLiteral(ORVEXA_BENCH_DIR);
    const QString inputs = base + QStringLiteral("/inputs");
    // Other work on the machine weighs on the baselines and on ours alike; the record says how much.
    const QString loadBefore = loadAverage();
    out << "Preparing inputs in " << inputs << " ...\n";
    out.flush();
    QStringList inputArguments{QStringLiteral(ORVEXA_SOURCE_DIR "/bench/make-inputs.py"),
                               inputs,
                               QStringLiteral("--tool"),
                               QStringLiteral(ORVEXA_FIXTURE_TOOL),
                               QStringLiteral("--stub"),
                               QStringLiteral(ORVEXA_FIXTURE_STUB)};
#ifdef ORVEXA_BENCH_FUSE_RUNTIME
    inputArguments << QStringLiteral("--fuse-runtime") << QStringLiteral(ORVEXA_BENCH_FUSE_RUNTIME);
#endif
    if (!runQuiet(QStringLiteral("python3"), inputArguments)) {
        out << "could not generate the inputs\n";
        return 2;
    }
    const QString large = inputs + QStringLiteral("/large.AppImage");
    const QString iso = inputs + QStringLiteral("/iso.AppImage");

    const QString work = base + QStringLiteral("/work");
    QDir(work).removeRecursively();
    const QString dataHome = work + QStringLiteral("/data");
    const QString tmp = work + QStringLiteral("/tmp");
    QDir().mkpath(dataHome);
    QDir().mkpath(tmp);
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    qputenv("TMPDIR", QFile::encodeName(tmp));
    qputenv("HOME", QFile::encodeName(work));

    // The program's debug log goes where it would go in use: away from the terminal.
    const int sink = ::open("/dev/null", O_WRONLY);
    const int savedStderr = ::dup(2);
    ::dup2(sink, 2);

    if (!Core::init()) {
        ::dup2(savedStderr, 2);
        out << "Core::init failed\n";
        return 2;
    }
    const qint64 offset = AppImage::payloadOffset(large);
    QList<Figure> figures;

    const auto wanted = [&only](const char *name) { return only.isEmpty() || only == QLatin1String(name); };
    QVector<double> ours, baseline, stalls, peaks;

    // load, gui_stall and rss: one load of the large package, against a bare unsquashfs.
    if (wanted("load") || wanted("scan") || wanted("install")) {
        const QString fresh = work + QStringLiteral("/unsquashfs-out");
        const int loads = wanted("load") ? runs : 1; // the scan needs one extracted tree
        for (int i = 0; i < loads; ++i) {
            QDir(fresh).removeRecursively();
            baseline << timeCommand(QStringLiteral("unsquashfs"),
                                    {QStringLiteral("-q"), QStringLiteral("-n"), QStringLiteral("-d"), fresh,
                                     QStringLiteral("-o"), QString::number(offset), large});
            const LoadRun run = timedLoad(large);
            ours << run.seconds;
            stalls << run.worstLateMs;
            peaks << run.peakKb / 1024.0;
        }
        QDir(fresh).removeRecursively();
        if (wanted("load")) {
            figures << ratioFigure(QStringLiteral("load"), median(ours), QStringLiteral("unsquashfs"),
                                   median(baseline), 1.3);
            const double stall = median(stalls);
            figures << Figure{
                QStringLiteral("gui_stall: %1 ms worst timer lateness during a load (target < 50 ms) %2")
                    .arg(stall, 0, 'f', 1)
                    .arg(stall < 50 ? QStringLiteral("ok") : QStringLiteral("MISSED")),
                stall < 50};
            const double peak = *std::max_element(peaks.begin(), peaks.end());
            figures << Figure{
                QStringLiteral("rss: %1 MB peak resident memory during a load (target < 150 MB) %2")
                    .arg(peak, 0, 'f', 1)
                    .arg(peak < 150 ? QStringLiteral("ok") : QStringLiteral("MISSED")),
                peak < 150};
        }
    }

    // load_first: the benchmark's own package as a user meets it, in a fresh process.
    if (wanted("load")) {
        QStringList needed = rootFiles(large, offset);
        needed.prepend(QStringLiteral("usr/share"));
        figures << firstLoadFigure(QStringLiteral("load_first"), large, offset, needed, 400, work, runs);
    }

    // scan: the worker alone on the extracted tree, against find handing every file to xmllint to
    // parse: what any scan must do at least, as telling descriptions by their content means reading
    // each file, and taking their types and comments means parsing it (a listing of the names
    // alone, find -type f, reads none of them).
    if (wanted("scan")) {
        ours.clear();
        baseline.clear();
        const QString share = Core::appRootDir().path() + QStringLiteral("/usr/share");
        for (int i = 0; i < runs; ++i) {
            baseline << timeCommand(
                QStringLiteral("sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("find \"$1\" -type f -exec xmllint --noout {} + >/dev/null 2>&1"),
                 QStringLiteral("sh"), share});
            QElapsedTimer timer;
            timer.start();
            const PackageScan found = scanOnPool(Core::appRootDir().path());
            ours << seconds(timer);
            if (found.mimeList.size() != 400)
                out << "  (scan found " << found.mimeList.size() << " descriptions, expected 400)\n";
        }
        figures << ratioFigure(QStringLiteral("scan"), median(ours), QStringLiteral("find + xmllint --noout"),
                               median(baseline), 3.0);
    }

    // install: the loaded large package, against what any installation must do at least: copy the
    // package and its 400 descriptions, and rebuild a MIME database from them.
    ours.clear();
    baseline.clear();
    if (wanted("install")) {
        AppImage record;
        QEventLoop loop;
        QObject::connect(&record, &AppImage::loadFinish, &loop, &QEventLoop::quit);
        record.load(large);
        loop.exec();
        record.setName(QStringLiteral("Large"));
        record.setIcon(AppIcon{QPixmap(), QStringLiteral("x"), AppIcon::Theme});
        const QString copy = work + QStringLiteral("/cp-copy");
        const QString mimeScratch = work + QStringLiteral("/mime-scratch");
        // As the installer runs it.
        QProcessEnvironment mimeEnvironment = QProcessEnvironment::systemEnvironment();
        mimeEnvironment.insert(QStringLiteral("PKGSYSTEM_ENABLE_FSYNC"), QStringLiteral("0"));
        // The descriptions under names of their own, as the installer gives them, to copy from.
        const QString descriptions = work + QStringLiteral("/descriptions");
        QDir().mkpath(descriptions);
        QStringList sources;
        for (const MimeInfo &info : qAsConst(record.m_mimeList)) {
            const QString name =
                QStringLiteral("%1-%2.xml").arg(sources.size()).arg(QFileInfo(info.path).baseName());
            if (QFile::copy(info.path, descriptions + QLatin1Char('/') + name))
                sources << descriptions + QLatin1Char('/') + name;
        }
        if (sources.size() != 400)
            out << "  (install baseline has " << sources.size() << " descriptions, expected 400)\n";
        for (int i = 0; i < runs; ++i) {
            QFile::remove(copy);
            // The descriptions are copied into place and the database is built from nothing, as the
            // installer's is after clearInstall: the files a run removed are the ones the next makes.
            QDir(mimeScratch).removeRecursively();
            QDir().mkpath(mimeScratch + QStringLiteral("/packages"));
            baseline << timeCommands(
                {{QStringLiteral("cp"), {large, copy}, {}},
                 {QStringLiteral("cp"),
                  QStringList{QStringLiteral("-t"), mimeScratch + QStringLiteral("/packages")} + sources,
                  {}},
                 {QStringLiteral("update-mime-database"), {mimeScratch}, mimeEnvironment}});
            clearInstall(dataHome, QStringLiteral("large.AppImage"), QStringLiteral("Large"));
            QElapsedTimer timer;
            timer.start();
            if (!record.install())
                out << "  (install failed: " << record.lastError() << ")\n";
            ours << seconds(timer);
        }
        if (!QFileInfo::exists(mimeScratch + QStringLiteral("/mime.cache")))
            out << "  (update-mime-database wrote no mime.cache)\n";
        QFile::remove(copy);
        QDir(mimeScratch).removeRecursively();
        clearInstall(dataHome, QStringLiteral("large.AppImage"), QStringLiteral("Large"));
        QDir(descriptions).removeRecursively();
        figures << ratioFigure(
            QStringLiteral("install"), median(ours),
            QStringLiteral("cp of the package and its descriptions + update-mime-database"), median(baseline),
            1.3);
    }

    // load_realistic and peer: a package shaped like most real ones, its payload packed with zstd and
    // with xz. Loading needs only usr/share and the files at the root, so unsquashfs of just those is
    // the baseline; libappimage registering the same package in-process is the peer.
    QList<Figure> realisticFigures;
    QList<Figure> peerFigures;
    if (wanted("realistic") || wanted("peer")) {
        for (const QString &compression : {QStringLiteral("zstd"), QStringLiteral("xz")}) {
            const QString package = inputs + QStringLiteral("/realistic-%1.AppImage").arg(compression);
            const qint64 packageOffset = AppImage::payloadOffset(package);
            QStringList needed = rootFiles(package, packageOffset);
            if (needed.isEmpty())
                out << "  (found no files at the root of " << package << ")\n";
            needed.prepend(QStringLiteral("usr/share"));
            QString peerSkipped;
#ifdef ORVEXA_HAVE_LIBAPPIMAGE
            quietPeerLog();
            const int peerType = appimage_get_type(QFile::encodeName(package).constData(), false);
            if (peerType != 2)
                peerSkipped = QStringLiteral("libappimage takes it for type %1, not 2").arg(peerType);
#else
            peerSkipped = QStringLiteral("libappimage was not found when the benchmark was built");
#endif
            const bool measurePeer = wanted("peer") && peerSkipped.isEmpty();
            const QString peerScratch = work + QStringLiteral("/peer");
            QVector<double> loads;
            QVector<double> registers;
            // Each side takes a few milliseconds here, where one late wake-up moves a median of five.
            const int quickRuns = std::max(runs, 25);
            // The realistic figure: unsquashfs and the first load of a fresh process, side by side.
            if (wanted("realistic"))
                realisticFigures << firstLoadFigure(QStringLiteral("load_realistic_") + compression, package,
                                                    packageOffset, needed, 1, work, quickRuns);
            // The peer's figure, in-process on both sides, apart from the fresh processes above, whose
            // start-ups would weigh on the loads of this one.
            for (int i = 0; i < quickRuns; ++i) {
                const LoadRun run = timedLoad(package);
                loads << run.seconds;
                if (run.descriptions != 1 || !run.icon)
                    out << "  (loading " << package << " found " << run.descriptions << " descriptions and "
                        << (run.icon ? "an" : "no") << " icon, expected 1 and an icon)\n";
#ifdef ORVEXA_HAVE_LIBAPPIMAGE
                if (measurePeer) {
                    const PeerRun peer = timedRegister(package, peerScratch);
                    registers << peer.seconds;
                    // Its result is 1 also when only the thumbnail failed, after the registration.
                    if (peer.result != 0 || peer.entries != 1 || i == quickRuns - 1)
                        out << "  (libappimage on " << QFileInfo(package).fileName() << ": type " << peerType
                            << ", register returned " << peer.result << "; desktop entries " << peer.entries
                            << ", icons " << peer.icons << ", MIME descriptions " << peer.descriptions
                            << ", thumbnails " << peer.thumbnails
                            << (peer.complaint.isEmpty() ? QString()
                                                         : QStringLiteral("; logged: ") + peer.complaint)
                            << ")\n";
                }
#endif
            }
            QDir(peerScratch).removeRecursively();
            if (measurePeer)
                peerFigures << ratioFigure(QStringLiteral("peer_") + compression, median(loads),
                                           QStringLiteral("libappimage register"), median(registers), 2.0,
                                           QStringLiteral("load"));
            else if (wanted("peer"))
                peerFigures << Figure{QStringLiteral("peer_%1: skipped (%2)").arg(compression, peerSkipped),
                                      false, false};
        }
        Core::clearTmp(true);
    }
    figures << realisticFigures << peerFigures;

    if (wanted("commands"))
        figures << CommandBench::figures(inputs, work + QStringLiteral("/commands"), runs);

    if (wanted("update"))
        figures << UpdateBench::figures(inputs + QStringLiteral("/updates"), work,
                                        QStringLiteral(ORVEXA_BENCH_ZSYNC), runs);
    if (wanted("update") || wanted("update-many"))
        figures << UpdateBench::manyProgramFigures(inputs + QStringLiteral("/updates"),
                                                   work + QStringLiteral("/many"), runs);

    // startup: a crowded temporary folder and data home.
    ours.clear();
    baseline.clear();
    if (wanted("startup")) {
        const QString crowdedTmp = work + QStringLiteral("/crowded-tmp");
        QDir().mkpath(crowdedTmp);
        for (int i = 0; i < 10000; ++i)
            writeFile(crowdedTmp + QStringLiteral("/entry-%1").arg(i), QByteArray());
        const QString packages = dataHome + QStringLiteral("/appimages");
        const QString entries = dataHome + QStringLiteral("/applications");
        QDir().mkpath(packages);
        QDir().mkpath(entries);
        for (int i = 0; i < 100; ++i) {
            const QString package = packages + QStringLiteral("/pkg-%1.AppImage").arg(i);
            QFile::copy(QStringLiteral(ORVEXA_FIXTURE_DIR "/basic.AppImage"), package);
            writeFile(entries + QStringLiteral("/pkg-%1.desktop").arg(i),
                      Core::mkDesktop(QStringLiteral("P%1").arg(i), QStringLiteral("x"),
                                      QStringLiteral("python3 ") + packages + QStringLiteral("/runapp.py ") +
                                          package + QLatin1Char(' ') + packages +
                                          QStringLiteral("/homes/x_home"),
                                      QStringLiteral("Game"))
                          .toUtf8());
        }
        for (int i = 0; i < 200; ++i)
            writeFile(entries + QStringLiteral("/other-%1.desktop").arg(i),
                      "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/true --x\n");
        qputenv("TMPDIR", QFile::encodeName(crowdedTmp));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QStringList shell{
            QStringLiteral("-c"),
            QStringLiteral("ls -f \"$TMPDIR\" >/dev/null; cat \"$XDG_DATA_HOME\"/applications/*.desktop "
                           ">/dev/null")};
        for (int i = 0; i < runs * 2 + 1; ++i) {
            baseline << timeCommand(QStringLiteral("sh"), shell, environment);
            QElapsedTimer timer;
            timer.start();
            const bool started = Core::init();
            ours << seconds(timer);
            if (!started)
                out << "  (Core::init failed)\n";
            QDir(Core::tmpDir()).removeRecursively();
        }
        if (QDir(packages).entryList(QDir::Files).size() != 100)
            out << "  (startup removed installed packages)\n";
        qputenv("TMPDIR", QFile::encodeName(tmp));
        figures << ratioFigure(QStringLiteral("startup"), median(ours), QStringLiteral("sh"),
                               median(baseline), 3.0);
    }

    // launcher: a start of the realistic package through the data home's launcher script, as its
    // entry starts it, against the package started directly; both mount it with FUSE. The program
    // says its version and ends. The first start of each, untimed, makes the private home and
    // lets Python keep the script's body compiled.
    if (wanted("launcher")) {
        // The start-up figure left this process in a working folder it removed: a program started
        // from there cannot tell where it is.
        QDir::setCurrent(work);
        // A start of Orvexa beside its launcher script writes the data home's copy, as in use; it
        // would take a package without an entry for an orphan, so the package comes after.
        QProcessEnvironment startEnvironment = QProcessEnvironment::systemEnvironment();
        const bool scriptWritten = runQuiet(QStringLiteral(ORVEXA_BENCH_START), {}, startEnvironment);
        const QString package = dataHome + QStringLiteral("/appimages/realistic.AppImage");
        QFile::remove(package);
        const bool ready = QFileInfo::exists(QStringLiteral("/dev/fuse")) &&
                           QFile::copy(inputs + QStringLiteral("/realistic-fuse.AppImage"), package) &&
                           QFile::setPermissions(package, QFile::permissions(package) | QFile::ExeOwner);
        if (!ready) {
            figures << Figure{
                QStringLiteral("launcher: not measured (no FUSE, or no runtime that mounts with it)"), true,
                false};
        } else {
            const QString script = DataHome(dataHome).launcherScript();
            const QString home = DataHome(dataHome).homeFolder(QStringLiteral("realistic.AppImage"));
            // Set where this benchmark runs, not on a user's desktop: it would keep the body uncompiled.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove(QStringLiteral("PYTHONDONTWRITEBYTECODE"));
            // The python3 a desktop's launcher finds, on the session's PATH of system folders, not
            // a shell's own (a version manager's shim there is a script of its own).
            const QString python = SystemTools::path(QStringLiteral("python3"));
            const QStringList direct{QStringLiteral("--version")};
            const QStringList launched{script, package, home, QStringLiteral("--version")};
            if (!scriptWritten || !QFileInfo::exists(script))
                out << "  (no launcher script in the data home)\n";
            if (!runQuiet(package, direct, environment) || !runQuiet(python, launched, environment))
                out << "  (the realistic package did not start)\n";
            ours.clear();
            baseline.clear();
            for (int i = 0; i < std::max(runs, 5) * 9; ++i) {
                baseline << timeCommand(package, direct, environment);
                ours << timeCommand(python, launched, environment);
            }
            figures << ratioFigure(QStringLiteral("launcher"), median(ours),
                                   QStringLiteral("the package started directly"), median(baseline), 1.15,
                                   QStringLiteral("a start through the launcher script"));
        }
        QFile::remove(package);
    }

    // The ISO kind: reported only.
    QVector<double> isoLoads{0};
    if (wanted("iso")) {
        isoLoads.clear();
        for (int i = 0; i < runs; ++i)
            isoLoads << timedLoad(iso).seconds;
    }
    Core::clearTmp(true);
    const QString isoLine =
        QStringLiteral("iso_load: %1 s for 5,000 files (reported only)").arg(median(isoLoads), 0, 'f', 3);

    ::dup2(savedStderr, 2);
    int passed = 0;
    int failed = 0;
    for (const Figure &figure : qAsConst(figures)) {
        out << figure.line << '\n';
        if (figure.counted)
            ++(figure.ok ? passed : failed);
    }
    out << isoLine << '\n';
    const QString summary = QStringLiteral("%1 passed, %2 failed").arg(passed).arg(failed);
    out << summary << '\n';

    QFile results(resultsFile);
    if (only.isEmpty() && results.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QTextStream text(&results);
        text << "# Benchmark results\n\n"
             << "Measured by `make bench` (bench/bench.cpp): medians of " << runs
             << " runs per figure (of at least 25 for the realistic packages and the peer, whose figures are "
                "a "
                "few milliseconds), each against its baseline in the same run. The realistic packages are "
                "shaped like most real ones: over 150 MB of the system's own binaries under usr/lib and "
                "usr/bin, and under usr/share only icons, a desktop entry and one MIME description; one is "
                "packed with zstd, the other with xz. The update figures run each side as a whole command, "
                "against the same local server: ours builds the new version as an update's download does, "
                "Debian's zsync client the same file. The scan is compared with find handing every file to "
                "xmllint to parse, the install with copying the package and its descriptions and building "
                "the MIME database from them; the launcher's start with the package started directly, both "
                "mounting it with FUSE, through the python3 of the system's folders.\n\n"
             << "Machine: " << QThread::idealThreadCount() << " cores, "
             << QString::number(sysconf(_SC_PHYS_PAGES) * (sysconf(_SC_PAGE_SIZE) / 1024) / 1024 / 1024.0,
                                'f', 1)
             << " GiB memory. Load average (1, 5, 15 minutes) at the start: " << loadBefore
             << "; at the end: " << loadAverage() << ".\n\n```\n";
        for (const Figure &figure : qAsConst(figures))
            text << figure.line << '\n';
        text << isoLine << '\n' << summary << "\n```\n";
    }
    QDir(work).removeRecursively();
    return failed == 0 ? 0 : 1;
}
