/*
 * Builds new releases from old ones with our download and with zsync in turn, against one local
 * server that runs for the whole comparison. Each run starts with an empty scratch folder and no
 * server log, and afterwards its time, bytes sent and peak memory are added to the Side it belongs
 * to. The medians of the two Sides then become figures. The order within a run matters: the log
 * goes before the command starts and is read only once it has ended.
 */
#include "updatebench.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace UpdateBench {

namespace {

// The measurements of one side for one pair. The three lists grow together, one entry for each run
// that succeeded.
struct Side
{
    QVector<double> seconds;
    QVector<double> bytes;
    QVector<double> peakMiB;
};

// The bytes the server sent (bodies, the control file's too) since the log was last cleared.
qint64 bytesSent(const QString &log)
{
    // The third tab-separated field of a log line is its byte count. Shorter lines, such as the
    // empty one after the last newline, are skipped; -1 tells a log that cannot be opened from one
    // that counts 0 bytes.
    QFile file(log);
    qint64 sum = 0;
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() >= 3)
            sum += fields.at(2).toLongLong();
    }
    return sum;
}

QByteArray sha1Of(const QString &path)
{
    // The hash reads the file piece by piece, so even the 1 GiB package is not held in memory. An
    // empty result means that it could not be read.
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

QString line(const QString &name, const QString &what, double ours, double base, const QString &unit,
             double target, bool *ok)
{
    // 1.1 s against 1.0 s gives 1.10, which meets a target of 1.2. A zero baseline gives infinity
    // or NaN, and neither passes.
    const double ratio = ours / base;
    *ok = ratio <= target;
    // The unit stands twice as %4, and one arg() call fills both places. Seconds get three
    // decimals, other units one.
    return QStringLiteral("%1: %2 %3 %4 vs zsync %5 %4, ratio %6 (target <= %7) %8")
        .arg(name, what)
        .arg(ours, 0, 'f', unit == QLatin1String("s") ? 3 : 1)
        .arg(unit)
        .arg(base, 0, 'f', unit == QLatin1String("s") ? 3 : 1)
        .arg(ratio, 0, 'f', 2)
        .arg(target)
        .arg(*ok ? QStringLiteral("ok") : QStringLiteral("MISSED"));
}

} // namespace

QList<Figure> figures(const QString &updates, const QString &work, const QString &child, int runs)
{
    QTextStream &out = benchOut();
    QList<Figure> found;
    const QString log = work + QStringLiteral("/update-server.log");
    QProcess server;
    // The server's errors go to the terminal, while its standard output stays readable here for
    // the port.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("python3"),
                 {QStringLiteral(ORVEXA_SOURCE_DIR "/tests/fixtures/update-server.py"), updates,
                  QStringLiteral("--log"), log, QStringLiteral("--lifetime"), QStringLiteral("7200")});
    // The first output shows that the server is up, and its first line is the port. On the early
    // return QProcess's destructor ends a server that is still running.
    if (!server.waitForStarted() || !server.waitForReadyRead(20000)) {
        found << Figure{QStringLiteral("update: skipped (the local server did not start)"), false, false};
        return found;
    }
    const QString port = QString::fromLatin1(server.readLine().trimmed());

    // `target` is the release to build, while `peakTarget` is a limit on memory. A pair with
    // `timed` false gets only the memory figure.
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
        // With runs = 5 a timed pair gets 9 rounds, with runs = 20 it gets 20. The untimed pair
        // stays at 3.
        const int count = pair.timed ? std::max(runs, 9) : 3;
        for (int i = 0; i < count; ++i) {
            for (bool mine : {true, false}) {
                // zsync also takes data from an output file that is already there, so a file left
                // by the run before would spare it part of the download.
                QDir(scratch).removeRecursively();
                QDir().mkpath(scratch);
                const QString built = scratch + QStringLiteral("/built.AppImage");
                QFile::remove(log);
                // GNU time reports the command's own peak: the resident memory a spawned child counts
                // before its exec is the benchmark's.
                const QString peakFile = work + QStringLiteral("/update-peak");
                // %M is the peak resident memory in KiB, written to a file of its own to keep it
                // apart from the command's output.
                const QStringList measured{QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"),
                                           peakFile};
                QElapsedTimer timer;
                timer.start();
                // GNU time passes on the command's exit status, so `ok` speaks for the download
                // itself. Both sides run under it and carry the same small overhead.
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
                // Only the first round compares the built file with the release; later rounds go
                // by the exit status. A failed run is dropped from its own side alone, so the two
                // sides may end up with different numbers of runs.
                if (!ok || (i == 0 && sha1Of(built) != wanted)) {
                    out << "  (" << (mine ? "ours" : "zsync") << " did not build " << pair.target << ")\n";
                    continue;
                }
                Side &side = mine ? ours : theirs;
                side.seconds << took;
                side.bytes << double(bytesSent(log));
                // From KiB to MiB: 40960 becomes 40, the unit of peakTarget.
                side.peakMiB << peak / 1024.0;
            }
        }
        QDir(scratch).removeRecursively();
        // A pair is skipped only when one side has no successful run at all, since there is then
        // no median to take.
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
            // Bytes are shown in decimal megabytes, memory in MiB. The ratio is the same in either
            // unit.
            text = line(name, QStringLiteral("bytes on the wire"), median(ours.bytes) / 1e6,
                        median(theirs.bytes) / 1e6, QStringLiteral("MB"), 1.02, &ok);
            found << Figure{text, ok};
        }
        // Memory is held against the pair's fixed limit, not against zsync, whose median is
        // printed for comparison only.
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
    // Waiting after the kill lets the process end before its QProcess is destroyed.
    server.kill();
    server.waitForFinished();
    return found;
}

} // namespace UpdateBench
