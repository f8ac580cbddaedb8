// SPDX-License-Identifier: GPL-3.0-or-later
// How runs end: a run killed with -9 leaves nothing that goes on working, and the next start removes
// what it left, mounts included; a run that lives keeps its folder; a run that ends removes its own.
#include "appimage.h"
#include "core.h"
#include "shortcommand.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/types.h>

using namespace TestSupport;

class TestRuns : public QObject
{
    Q_OBJECT

private slots:
    void killedRunIsClearedByTheNext_data();
    void killedRunIsClearedByTheNext();
    void livingRunKeepsItsFolder();
    void shortCommandDiesWithTheProgram();
    void endOfRunRemovesTheWholeFolder_data();
    void endOfRunRemovesTheWholeFolder();
    void stopSignalEndsTheRunLikeAClose_data();
    void stopSignalEndsTheRunLikeAClose();
};

namespace {

const char kLoad[] = "--load";
const char kShortCommand[] = "--short-command";

struct Process
{
    qint64 pid;
    QStringList arguments;
};

// Processes whose command line names `path`; zombies have none and do not count.
QList<Process> processesNaming(const QString &path)
{
    QList<Process> found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString &pid : pids) {
        const QByteArray raw = readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (raw.isEmpty() || pid.toLongLong() == QCoreApplication::applicationPid())
            continue;
        QStringList arguments;
        for (const QByteArray &argument : raw.split('\0'))
            arguments << QFile::decodeName(argument);
        for (const QString &argument : qAsConst(arguments)) {
            if (argument.contains(path)) {
                found << Process{pid.toLongLong(), arguments};
                break;
            }
        }
    }
    return found;
}

bool isRunning(const QList<Process> &processes, const QString &program)
{
    for (const Process &process : processes) {
        if (QFileInfo(process.arguments.value(0)).fileName() == program)
            return true;
    }
    return false;
}

// Mount points at or below `folder`, from the kernel's table.
QStringList mountsBelow(const QString &folder)
{
    QStringList points;
    const QList<QByteArray> lines = readFile(QStringLiteral("/proc/self/mountinfo")).split('\n');
    for (const QByteArray &line : lines) {
        const QString point =
            QFile::decodeName(line.split(' ').value(4)).replace(QStringLiteral("\\040"), QStringLiteral(" "));
        if (point == folder || point.startsWith(folder + QLatin1Char('/')))
            points << point;
    }
    return points;
}

qint64 bytesBelow(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// Bytes of package copies below the package folder: not the launcher script and the lock, which a
// run writes as it starts, before it can take a signal as a close.
qint64 packageBytesBelow(const QString &packages)
{
    qint64 total = bytesBelow(packages);
    for (const char *name : {"runapp.py", "runapp_body.py", ".lock"})
        total -= QFileInfo(packages + QLatin1Char('/') + QLatin1String(name)).size();
    return total;
}

// A run of this test's own executable in one of the child modes below; killed if still running.
class Run
{
public:
    explicit Run(const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), arguments);
    }
    ~Run()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // The next line the run prints, within a minute; empty when none comes.
    QString line()
    {
        m_process.waitForStarted();
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(60000);
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    bool killHard()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::CrashExit;
    }

private:
    QProcess m_process;
};

// Pictures below usr/share/icons, which loading writes out, of `total` bytes together: random,
// so that they take as long to write as they are large.
QStringList bigPictures(qint64 total)
{
    const int count = 8;
    QStringList options;
    for (int i = 0; i < count; ++i)
        options << QStringLiteral("--random") << QStringLiteral("usr/share/icons/big/%1.png").arg(i)
                << QString::number(total / count);
    return options;
}

// The files of a folder at a mount point, each read slowed to `rate` bytes a second
// (fixtures/slow-fs.py): unsquashfs writes a package out at the speed of the page cache, too quickly
// to be seen at work, unless the package lies on a slow disk. Unmounted with the object.
class SlowDisk
{
public:
    SlowDisk(const QString &folder, const QString &mountPoint, qint64 rate) : m_mountPoint(mountPoint)
    {
        QDir().mkpath(mountPoint);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(ORVEXA_SOURCE_DIR "/tests/fixtures/slow-fs.py"), folder, mountPoint,
                         QString::number(rate)});
    }
    ~SlowDisk()
    {
        run(QStringLiteral("fusermount"), {QStringLiteral("-u"), m_mountPoint});
        m_process.waitForFinished(10000);
    }
    // Whether `name` shows at the mount point, within ten seconds.
    bool shows(const QString &name)
    {
        const QString path = m_mountPoint + QLatin1Char('/') + name;
        return QTest::qWaitFor(
                   [&] { return QFileInfo::exists(path) || m_process.state() == QProcess::NotRunning; },
                   10000) &&
               QFileInfo::exists(path);
    }

private:
    QString m_mountPoint;
    QProcess m_process;
};

// Where a run reads the package made at `package`: from a slow disk for the rows that watch
// unsquashfs at work (`disk` then holds it), else where it is.
QString readFrom(const QString &package, bool slow, std::unique_ptr<SlowDisk> *disk)
{
    if (!slow)
        return package;
    const QFileInfo made(package);
    const QString mountPoint = made.path() + QStringLiteral("/slow");
    *disk = std::make_unique<SlowDisk>(made.path(), mountPoint, 20000000);
    return (*disk)->shows(made.fileName()) ? mountPoint + QLatin1Char('/') + made.fileName() : QString();
}

} // namespace

void TestRuns::killedRunIsClearedByTheNext_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("content");
    QTest::addColumn<QString>("child"); // the program that works for the run when it is killed

    // Large enough that extraction takes more than a second, so the kill comes while it writes.
    QTest::newRow("ELF package, killed while extracting in-process")
        << "elf" << QStringList{"--uncompressed", "--png", "icon.png"} + bigPictures(384000000) << "";
    // Only unsquashfs reads lzo.
    // Read at 20 MB a second, 80 MB of pictures take unsquashfs about four seconds.
    QTest::newRow("ELF package, killed while unsquashfs extracts")
        << "elf"
        << QStringList{"--comp", "lzo", "--uncompressed", "--png", "icon.png"} + bigPictures(80000000)
        << "unsquashfs";
    QTest::newRow("ISO package, killed while mounted")
        << "iso" << QStringList{"--png", "icon.png", "--file", "usr/share/doc/readme", "text"} << "fuseiso";
}

void TestRuns::killedRunIsClearedByTheNext()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, content);
    QFETCH(QString, child);

    Sandbox box;
    const QString made = box.root() + QStringLiteral("/Big.AppImage");
    QString error;
    QVERIFY2(makePackage(made, kind, content, &error), qPrintable(error));
    std::unique_ptr<SlowDisk> disk;
    const QString package = readFrom(made, child == QLatin1String("unsquashfs"), &disk);
    QVERIFY2(!package.isEmpty(), "the slow disk did not start (python3-fusepy, /dev/fuse)");

    Run run({QString::fromLatin1(kLoad), package});
    const QString folder = run.line();
    QVERIFY2(folder.startsWith(box.tmp() + QStringLiteral("/Orvexa_")), qPrintable(folder));
    const QString root = folder + QStringLiteral("/squashfs-root");
    if (kind == QLatin1String("elf") && child.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(bytesBelow(root) > 0, 60000);
        QVERIFY(bytesBelow(root) < 384000000);
    } else if (kind == QLatin1String("elf")) {
        // The extracting unsquashfs names the extraction root; the listing before it does not.
        QTRY_VERIFY_WITH_TIMEOUT(isRunning(processesNaming(root), child), 60000);
        QVERIFY(bytesBelow(root) < 80000000);
    } else {
        QCOMPARE(run.line(), QStringLiteral("loaded"));
        QCOMPARE(mountsBelow(folder), QStringList{root});
    }
    QVERIFY(run.killHard());

    if (kind == QLatin1String("elf")) {
        // Killed with the run: nothing goes on writing into the folder.
        QTRY_VERIFY_WITH_TIMEOUT(processesNaming(folder).isEmpty(), 5000);
    } else {
        // The mount belongs to fuseiso's daemon, which outlives the run: only the next start can release it.
        QCOMPARE(mountsBelow(folder), QStringList{root});
    }
    QVERIFY(QFileInfo(folder).isDir());

    LogCapture log;
    QVERIFY(Core::init());
    QVERIFY(log.lines().contains(QStringLiteral("Leftover: \"%1\"").arg(folder)));
    QCOMPARE(mountsBelow(folder), QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(processesNaming(folder).isEmpty(), 5000);
    // The number is free again and taken by the new run, with nothing of the old one in it.
    QCOMPARE(Core::tmpDir().path(), folder);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(
        QDir(box.tmp()).entryList({QStringLiteral("Orvexa_*")}, QDir::AllEntries | QDir::Hidden),
        (QStringList{QFileInfo(folder).fileName(), QFileInfo(folder).fileName() + QStringLiteral(".lock")}));
    Core::removeWorkArea();
}

void TestRuns::livingRunKeepsItsFolder()
{
    Sandbox box;
    const QString basic = box.root() + QStringLiteral("/basic.AppImage");
    QVERIFY(QFile::copy(fixture(QStringLiteral("basic.AppImage")), basic));
    std::unique_ptr<Run> living(new Run({QString::fromLatin1(kLoad), basic}));
    const QString folder = living->line();
    QCOMPARE(living->line(), QStringLiteral("loaded"));
    const QStringList contents = treeSnapshot(folder);
    QVERIFY(!contents.isEmpty());

    QVERIFY(Core::init());
    QVERIFY(Core::tmpDir().path() != folder);
    QCOMPARE(treeSnapshot(folder), contents);

    // Once it has died, the next start takes its folder away.
    QVERIFY(living->killHard());
    living.reset();
    LogCapture log;
    QVERIFY(Core::init());
    QVERIFY(log.lines().contains(QStringLiteral("Leftover: \"%1\"").arg(folder)));
    QCOMPARE(Core::tmpDir().path(), folder);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList());
    Core::removeWorkArea();
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral(".lock")));
}

void TestRuns::shortCommandDiesWithTheProgram()
{
    Sandbox box;
    const QString pidFile = box.root() + QStringLiteral("/child.pid");
    Run run({QString::fromLatin1(kShortCommand), pidFile});
    QTRY_VERIFY_WITH_TIMEOUT(readFile(pidFile).endsWith('\n'), 30000);
    const QString pid = QString::fromLatin1(readFile(pidFile)).trimmed();
    const QString cmdline = QStringLiteral("/proc/%1/cmdline").arg(pid);
    // The shell writes its number just before it execs sleep.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(cmdline).startsWith("sleep"), 10000);

    QVERIFY(run.killHard());
    QTRY_VERIFY_WITH_TIMEOUT(!readFile(cmdline).startsWith("sleep"), 5000);
}

void TestRuns::endOfRunRemovesTheWholeFolder_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::newRow("ELF package extracted") << "basic.AppImage";
    QTest::newRow("ISO package mounted") << "basic-iso.AppImage";
}

void TestRuns::endOfRunRemovesTheWholeFolder()
{
    QFETCH(QString, fixtureName);

    Sandbox box;
    QVERIFY(Core::init());
    const QString folder = Core::tmpDir().path();
    AppImage package;
    QVERIFY(loadAndWait(package, fixture(fixtureName), LoadExpect::Readable));
    // A second load leaves the first tree aside, deleted in the background.
    QVERIFY(loadAndWait(package, fixture(fixtureName), LoadExpect::Readable));
    QVERIFY(!QDir(Core::appRootDir()).isEmpty());

    Core::removeWorkArea();
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(mountsBelow(folder), QStringList());
    QCOMPARE(QDir(box.tmp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    // fuseiso's daemon ends a moment after its mount is released.
    QTRY_VERIFY_WITH_TIMEOUT(processesNaming(folder).isEmpty(), 5000);
}

void TestRuns::stopSignalEndsTheRunLikeAClose_data()
{
    QTest::addColumn<QStringList>("arguments"); // "PACKAGE" stands for the package's path
    QTest::addColumn<QString>("comp");
    QTest::addColumn<QString>("stage"); // what the run is doing when the signal comes
    QTest::addColumn<int>("signal");

    const QStringList window{"PACKAGE"};
    const QStringList install{"install", "PACKAGE", "--name", "Big"};
    QTest::newRow("window, SIGTERM while extracting in-process") << window << "zstd"
                                                                 << "extracting" << int(SIGTERM);
    QTest::newRow("window, SIGHUP while unsquashfs extracts") << window << "lzo"
                                                              << "unsquashfs" << int(SIGHUP);
    QTest::newRow("install, SIGINT while loading") << install << "zstd"
                                                   << "extracting" << int(SIGINT);
    QTest::newRow("install, SIGTERM while copying") << install << "zstd"
                                                    << "copying" << int(SIGTERM);
}

void TestRuns::stopSignalEndsTheRunLikeAClose()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, comp);
    QFETCH(QString, stage);
    QFETCH(int, signal);

    Sandbox box;
    const QString made = box.root() + QStringLiteral("/Big.AppImage");
    QString error;
    // 80 MB, read from a disk of 20 MB a second in every stage: from a fast one an in-process
    // extraction or the copy can end between two looks, and the signal would come too late.
    QVERIFY2(makePackage(made, QStringLiteral("elf"),
                         QStringList{QStringLiteral("--comp"), comp, QStringLiteral("--uncompressed"),
                                     QStringLiteral("--png"), QStringLiteral("icon.png")} +
                             bigPictures(80000000),
                         &error),
             qPrintable(error));
    std::unique_ptr<SlowDisk> disk;
    const QString package = readFrom(made, true, &disk);
    QVERIFY2(!package.isEmpty(), "the slow disk did not start (python3-fusepy, /dev/fuse)");
    arguments.replaceInStrings(QStringLiteral("PACKAGE"), package);

    QProcess run;
    run.setProcessEnvironment(
        orvexaEnvironment(QStringLiteral("zh_CN.UTF-8"), {"QT_QPA_PLATFORM=offscreen"}));
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"), arguments);
    QVERIFY(run.waitForStarted());
    const QString folder = box.tmp() + QStringLiteral("/Orvexa_1");
    const QString root = folder + QStringLiteral("/squashfs-root");
    const QString packages = box.dataHome() + QStringLiteral("/appimages");
    if (stage == QLatin1String("extracting"))
        QTRY_VERIFY_WITH_TIMEOUT(bytesBelow(root) > 0, 60000);
    else if (stage == QLatin1String("unsquashfs"))
        QTRY_VERIFY_WITH_TIMEOUT(isRunning(processesNaming(root), stage), 60000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(packageBytesBelow(packages) > 0, 60000);
    // The stage is still under way, or the signal would not test it.
    QVERIFY(run.state() == QProcess::Running);
    QVERIFY(stage == QLatin1String("copying") || bytesBelow(root) < 80000000);
    ::kill(pid_t(run.processId()), signal);

    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 128 + signal);
    // Nothing of the run is left, and nothing goes on working for it.
    QCOMPARE(QDir(box.tmp()).entryList({QStringLiteral("Orvexa_*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(processesNaming(folder).isEmpty(), 5000);
    // An install it stopped took back what it had made; the lock and the launcher script with its
    // body are there from the start on.
    QStringList left;
    QDirIterator it(box.dataHome(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path != packages + QStringLiteral("/.lock") && path != packages + QStringLiteral("/runapp.py") &&
            path != packages + QStringLiteral("/runapp_body.py"))
            left << path;
    }
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
}

namespace {

// The child modes: a run that loads a package and lives until it is killed; a run busy with a
// short command.
int child(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString mode = QString::fromLocal8Bit(argv[1]);
    if (mode == QLatin1String(kShortCommand)) {
        ShortCommand::run(QStringLiteral("sh"),
                          {QStringLiteral("-c"), QStringLiteral("echo $$ > \"$0\"; exec sleep 60"),
                           QString::fromLocal8Bit(argv[2])});
        return 0;
    }
    if (!Core::init())
        return 1;
    out << Core::tmpDir().path() << Qt::endl;
    AppImage package;
    if (mode == QLatin1String(kLoad)) {
        QObject::connect(&package, &AppImage::loadFinish, &app, [&out] { out << "loaded" << Qt::endl; });
        package.load(QString::fromLocal8Bit(argv[2]));
    }
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && (qstrcmp(argv[1], kLoad) == 0 || qstrcmp(argv[1], kShortCommand) == 0))
        return child(argc, argv);
    QApplication app(argc, argv);
    TestRuns test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_runs.moc"
