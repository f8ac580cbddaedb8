// SPDX-License-Identifier: GPL-3.0-or-later
// Changes to the data home are whole or not at all: the real command line killed at random moments
// of install, replace, update and uninstall, operations that meet, and writes that fail half-way.
#include "appimage.h"
#include "commandlauncher.h"
#include "core.h"
#include "datahomelock.h"
#include "desktopentry.h"
#include "installedprograms.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace TestSupport;

class TestTransactions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedAtAnyMoment();
    void startupRemovalDoesNotWaitForAnInstall();
    void updateOfAProgramUninstalledMeanwhile();
    void failedWriteTakesEverythingBack_data();
    void failedWriteTakesEverythingBack();
    void fullDiskAtAnyWrite();
    void operationsAtOnceEndConsistent_data();
    void operationsAtOnceEndConsistent();
    void uninstallOnAFullDisk();

private:
    QTemporaryDir m_dir;
    QString m_version1; // Big.AppImage, and the same program again under another file name
    QString m_version2;
    QString m_renamed;
    std::unique_ptr<UpdateServer> m_server;
};

namespace {

// What must hold after any operation, finished or not, once a start has run: every entry of ours
// has its package copy (whole), icon and record; nothing temporary or half-copied is left. Whether
// the program there starts is told by startFailure() below.
QString brokenInvariant(const Sandbox &box, const QMap<QString, QList<qint64>> &sizes)
{
    const DataHome layout(box.dataHome());
    const QDir packages(layout.packages());
    for (const QString &name : packages.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (name.startsWith(QLatin1String(".orvexa-")))
            return QStringLiteral("left behind: ") + name;
    }
    QSet<QString> referenced;
    for (const InstalledProgram &program : InstalledPrograms::list(layout, QString())) {
        referenced.insert(program.package);
        if (!QFileInfo(program.package).isFile())
            return QStringLiteral("entry without its package: ") + program.entry;
        const QString name = QFileInfo(program.package).fileName();
        if (!sizes.value(name).contains(QFileInfo(program.package).size()))
            return QStringLiteral("package not whole: ") + program.package;
        if (!program.hasRecord)
            return QStringLiteral("entry without its record: ") + program.entry;
        if (program.icon.startsWith(QLatin1Char('/')) && !QFileInfo(program.icon).isFile())
            return QStringLiteral("entry without its icon: ") + program.entry;
        if (!program.record.command.isEmpty() &&
            CommandLauncher::packageOf(program.record.command) != program.package)
            return QStringLiteral("program without its command: ") + program.record.command;
    }
    // Every command on PATH starts an installed program, and none is left half-written.
    const QDir commands(layout.commands());
    for (const QString &name :
         commands.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (name.startsWith(QLatin1String(".orvexa-")))
            return QStringLiteral("left behind: ") + commands.filePath(name);
        if (!referenced.contains(CommandLauncher::packageOf(commands.filePath(name))))
            return QStringLiteral("command without its program: ") + name;
    }
    for (const QString &name : packages.entryList(QDir::Files)) {
        if (name == QLatin1String("runapp.py") || name == QLatin1String("runapp_body.py") ||
            name == QLatin1String(".lock"))
            continue;
        if (!referenced.contains(packages.filePath(name)))
            return QStringLiteral("package without an entry: ") + name;
    }
    for (const QString &name : QDir(layout.records()).entryList(QDir::Files)) {
        if (!referenced.contains(packages.filePath(name.chopped(5))))
            return QStringLiteral("record without its program: ") + name;
    }
    return QString();
}

// Starts an installed program the way the desktop does (gio launch with its entry) and waits for the
// package's runtime to say how it was started; empty when it was started as itself.
QString startFailure(const InstalledProgram &program, const QString &scratch)
{
    const QString log = scratch + QStringLiteral("/started.log");
    const QString output = scratch + QStringLiteral("/launch-output.txt");
    QFile::remove(log);
    QProcess gio;
    QProcessEnvironment environment = orvexaEnvironment();
    environment.insert(QStringLiteral("ORVEXA_FIXTURE_LOG"), log);
    gio.setProcessEnvironment(environment);
    // As a session's output goes to its log: a pipe closed once gio has ended would end the program.
    gio.setStandardOutputFile(output);
    gio.setStandardErrorFile(output, QIODevice::Append);
    gio.start(QStringLiteral("gio"), {QStringLiteral("launch"), program.entry});
    if (!gio.waitForFinished(60000) || gio.exitStatus() != QProcess::NormalExit || gio.exitCode() != 0)
        return QStringLiteral("gio launch failed: ") + QString::fromUtf8(readFile(output));
    // The stub writes its record once, last of all the APPIMAGE_EXTRACT_AND_RUN field.
    if (!QTest::qWaitFor([&log] { return readFile(log).contains("APPIMAGE_EXTRACT_AND_RUN="); }, 30000))
        return QStringLiteral("did not start: ") + QString::fromUtf8(readFile(output));
    const QString started = QString::fromUtf8(readFile(log).split('\0').value(0));
    return started == program.package ? QString() : QStringLiteral("started %1 instead").arg(started);
}

// A process killed right after a fork leaves a child that waits for it forever before it starts
// its program (Qt's process start-up does so); such children of the killed runs are ended here.
void killForkedLeftovers(const QString &marker)
{
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString &pid : pids) {
        if (pid.toLongLong() == QCoreApplication::applicationPid())
            continue;
        const QByteArray commandLine = readFile(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (commandLine.contains(QFile::encodeName(marker)) && commandLine.contains("orvexa"))
            ::kill(pid_t(pid.toLongLong()), SIGKILL);
    }
}

} // namespace

void TestTransactions::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Version 2 is served with its control file, and both versions name it, so that an update
    // from version 1 fetches little: they share their large file and differ in a small one.
    const QString served = m_dir.filePath(QStringLiteral("served"));
    QVERIFY(QDir().mkpath(served));
    m_server = std::make_unique<UpdateServer>(served);
    QVERIFY(m_server->isRunning());
    const QString data = m_dir.filePath(QStringLiteral("data"));
    QFile random(data);
    QVERIFY(random.open(QIODevice::WriteOnly));
    // Large enough that a copy takes a while, so that kills land inside it too.
    for (int i = 0; i < 20; ++i) {
        QByteArray block(1000000, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        QVERIFY(random.write(block) == block.size());
    }
    random.close();
    const QString updateInformation =
        QStringLiteral("zsync|") + m_server->url(QStringLiteral("Big.AppImage.zsync")).toString();
    for (int version : {1, 2}) {
        const QString out = version == 1 ? m_dir.filePath(QStringLiteral("v1/Big.AppImage"))
                                         : served + QStringLiteral("/Big.AppImage");
        QVERIFY(QDir().mkpath(QFileInfo(out).path()));
        QString error;
        QVERIFY2(
            makePackage(out, QStringLiteral("elf"),
                        {QStringLiteral("--uncompressed"), QStringLiteral("--png"), QStringLiteral("big.png"),
                         QStringLiteral("--copy"), QStringLiteral("usr/lib/data"), data,
                         QStringLiteral("--file"), QStringLiteral("usr/share/doc/version"),
                         QString::number(version).repeated(version), QStringLiteral("--update-info"),
                         updateInformation, QStringLiteral("--mime"),
                         QStringLiteral("usr/share/mime/packages/x-big.xml"),
                         QStringLiteral("application/x-big"), QStringLiteral("*.big")},
                        &error),
            qPrintable(error));
        (version == 1 ? m_version1 : m_version2) = out;
    }
    QVERIFY(makeControlFile(m_version2, QStringLiteral("Big.AppImage"),
                            served + QStringLiteral("/Big.AppImage.zsync")));
    m_renamed = m_dir.filePath(QStringLiteral("Big-2.AppImage"));
    QVERIFY(QFile::copy(m_version2, m_renamed));
}

void TestTransactions::killedAtAnyMoment()
{
    // scripts/torture.sh runs more trials; the suite runs enough to meet every step now and then.
    const int trials = qEnvironmentVariableIntValue("ORVEXA_TORTURE_TRIALS") > 0
                           ? qEnvironmentVariableIntValue("ORVEXA_TORTURE_TRIALS")
                           : 200;
    const quint32 seed = qEnvironmentVariableIsSet("ORVEXA_TORTURE_SEED")
                             ? qgetenv("ORVEXA_TORTURE_SEED").toUInt() // printed seeds pass INT_MAX
                             : QRandomGenerator::global()->generate();
    qInfo("seed %u, %d trials", seed, trials);
    QRandomGenerator random(seed);
    // Big.AppImage is either version, but whole; Big-2.AppImage is the second one.
    const QMap<QString, QList<qint64>> sizes{
        {QStringLiteral("Big.AppImage"), {QFileInfo(m_version1).size(), QFileInfo(m_version2).size()}},
        {QStringLiteral("Big-2.AppImage"), {QFileInfo(m_renamed).size()}}};

    Sandbox box;
    const QProcessEnvironment environment = orvexaEnvironment();
    QMap<QString, int> outcomes;
    QElapsedTimer took;
    took.start();
    // How long an install and an update take here, so that the kills spread over the whole of
    // either and past it.
    QElapsedTimer calibration;
    calibration.start();
    QCOMPARE(
        runOrvexa({QStringLiteral("install"), m_version1, QStringLiteral("--name"), QStringLiteral("Big")})
            .status,
        0);
    const qint64 installMs = calibration.restart();
    const OrvexaRun update = runOrvexa({QStringLiteral("update"), QStringLiteral("Big")});
    QVERIFY2(update.status == 0 && update.out.contains(QStringLiteral("下载了")), qPrintable(update.err));
    const quint32 installSpreadMs = quint32(qMax<qint64>(50, installMs * 3 / 2));
    const quint32 updateSpreadMs = quint32(qMax<qint64>(50, calibration.elapsed() * 3 / 2));
    QCOMPARE(runOrvexa({QStringLiteral("uninstall"), QStringLiteral("Big")}).status, 0);
    for (int trial = 0; trial < trials; ++trial) {
        const bool installed = !InstalledPrograms::list(DataHome(box.dataHome()), QString()).isEmpty();
        QStringList arguments;
        const int kind = installed ? int(random.bounded(4)) : 4;
        if (kind == 0) {
            arguments = QStringList{QStringLiteral("uninstall"), QStringLiteral("Big")};
        } else if (kind == 1) {
            arguments = QStringList{QStringLiteral("install"), m_version1, QStringLiteral("--name"),
                                    QStringLiteral("Big"), QStringLiteral("--replace")};
        } else if (kind == 2) {
            arguments = QStringList{QStringLiteral("install"), m_renamed, QStringLiteral("--name"),
                                    QStringLiteral("Big"), QStringLiteral("--replace")};
        } else if (kind == 3) {
            // From version 1 a download and a replace; from version 2 only a check.
            arguments = QStringList{QStringLiteral("update"), QStringLiteral("Big")};
        } else {
            // Also on PATH, which the replaces and updates above keep.
            arguments = QStringList{QStringLiteral("install"),   random.bounded(2) ? m_version1 : m_version2,
                                    QStringLiteral("--name"),    QStringLiteral("Big"),
                                    QStringLiteral("--command"), QStringLiteral("big")};
        }
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProgram(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"));
        process.setArguments(arguments);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start();
        QVERIFY(process.waitForStarted());
        const qint64 delayMs = qint64(random.bounded(kind == 3 ? updateSpreadMs : installSpreadMs));
        const bool ended = process.waitForFinished(int(delayMs));
        if (!ended) {
            ::kill(pid_t(process.processId()), SIGKILL);
            QVERIFY(process.waitForFinished(10000));
            killForkedLeftovers(m_dir.path());
        }
        ++outcomes[arguments.first() + (ended ? QStringLiteral(" finished") : QStringLiteral(" killed"))];

        // The next start finishes or takes back what the killed run left. A start while the killed
        // run's last child still holds the lock skips its removal; a later one does it.
        {
            DataHomeLock later(DataHome(box.dataHome()));
            QVERIFY2(later.lock(), qPrintable(later.error()));
        }
        Core::autoRemoveApp();
        const QString trialText = QStringLiteral("trial %1 (%2 after %3 ms, seed %4)")
                                      .arg(trial)
                                      .arg(arguments.join(QLatin1Char(' ')))
                                      .arg(delayMs)
                                      .arg(seed);
        const QString broken = brokenInvariant(box, sizes);
        QVERIFY2(broken.isEmpty(), qPrintable(trialText + QStringLiteral(": ") + broken));
        // Whole or not at all: a replace or an update leaves the program there, old or new; a
        // finished one leaves the new one; a finished uninstall leaves none.
        const QList<InstalledProgram> after = InstalledPrograms::list(DataHome(box.dataHome()), QString());
        const int expected = kind == 0 ? (ended ? 0 : -1) : kind == 4 && !ended ? -1 : 1;
        QVERIFY2(expected < 0 ? after.size() <= 1 : after.size() == expected,
                 qPrintable(trialText + QStringLiteral(": %1 programs installed").arg(after.size())));
        if (ended && (kind == 1 || kind == 2)) {
            const QString copy = QFileInfo(after.value(0).package).fileName();
            QCOMPARE(copy, kind == 1 ? QStringLiteral("Big.AppImage") : QStringLiteral("Big-2.AppImage"));
        }
        for (const InstalledProgram &program : after) {
            const QString failure = startFailure(program, box.root());
            QVERIFY2(failure.isEmpty(), qPrintable(trialText + QStringLiteral(": ") + failure));
        }
    }
    QStringList summary;
    for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it)
        summary << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    qInfo("%d trials in %lld ms: %s", trials, took.elapsed(), qPrintable(summary.join(QStringLiteral(", "))));
}

void TestTransactions::startupRemovalDoesNotWaitForAnInstall()
{
    Sandbox box;
    const DataHome layout(box.dataHome());
    QVERIFY(QDir().mkpath(layout.entries()));
    QVERIFY(writeFile(layout.entries() + QStringLiteral("/other.desktop"), "[Desktop Entry]\nExec=true\n"));
    // A copy another run has just made and not yet given its entry.
    QVERIFY(QDir().mkpath(layout.packages()));
    QVERIFY(QFile::copy(m_version1, layout.packageCopy(QStringLiteral("Big.AppImage"))));
    DataHomeLock held(layout);
    QVERIFY(held.tryLock());
    LogCapture log;
    Core::autoRemoveApp();
    QVERIFY(QFileInfo::exists(layout.packageCopy(QStringLiteral("Big.AppImage"))));
    QVERIFY(log.contains(QStringLiteral("Removal skipped:")));
    held.unlock();
    Core::autoRemoveApp();
    QVERIFY(!QFileInfo::exists(layout.packageCopy(QStringLiteral("Big.AppImage"))));
}

void TestTransactions::updateOfAProgramUninstalledMeanwhile()
{
    Sandbox box;
    QVERIFY(Core::init());
    const DataHome layout(box.dataHome());
    QCOMPARE(
        runOrvexa({QStringLiteral("install"), m_version1, QStringLiteral("--name"), QStringLiteral("Big")})
            .status,
        0);
    bool found = false;
    const InstalledProgram program =
        InstalledPrograms::find(layout, QStringLiteral("Big"), QString(), &found);
    QVERIFY(found);
    // The update loaded its new version, then the uninstall got the lock first.
    AppImage package;
    QVERIFY(loadAndWait(package, m_renamed, LoadExpect::Readable));
    QCOMPARE(runOrvexa({QStringLiteral("uninstall"), QStringLiteral("Big")}).status, 0);
    const QStringList skip{box.dataHome() + QStringLiteral("/appimages/.lock")};
    const QStringList before = treeSnapshot(box.dataHome(), skip);
    package.setName(QStringLiteral("Big"));
    package.setIcon(AppIcon{QPixmap(), QStringLiteral("application-x-executable"), AppIcon::Theme});
    package.setReplaceTarget(program);
    QVERIFY(!package.install());
    QVERIFY2(package.lastError().contains(QStringLiteral("已被卸载")), qPrintable(package.lastError()));
    QCOMPARE(treeSnapshot(box.dataHome(), skip), before);
    Core::clearTmp(true);
}

void TestTransactions::failedWriteTakesEverythingBack_data()
{
    // A file where the step needs a folder: its write fails as on a full or read-only disk.
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<QString>("why");
    QTest::newRow("record") << "appimages/records"
                            << "安装记录";
    // The media-class folders are the MIME database's own: an install writes none of them.
    QTest::newRow("file-type folder") << "mime"
                                      << "文件类型说明";
    QTest::newRow("file-type registration") << "mime/packages"
                                            << "文件类型说明";
}

void TestTransactions::failedWriteTakesEverythingBack()
{
    QFETCH(QString, blocked);
    QFETCH(QString, why);
    Sandbox box;
    QVERIFY(Core::init());
    QVERIFY(QDir().mkpath(QFileInfo(box.dataHome() + QLatin1Char('/') + blocked).path()));
    QVERIFY(writeFile(box.dataHome() + QLatin1Char('/') + blocked, "in the way"));
    // The folders every install makes are there already: the snapshot compares the rest.
    for (const char *folder : {"appimages/icons", "appimages/homes", "applications"})
        QVERIFY(QDir().mkpath(box.dataHome() + QLatin1Char('/') + QLatin1String(folder)));
    AppImage package;
    QVERIFY(loadAndWait(package, m_version1, LoadExpect::Readable));
    package.setName(QStringLiteral("Big"));
    package.setIcon(AppIcon{QPixmap(), package.icon().source, AppIcon::File});
    const QStringList before =
        treeSnapshot(box.dataHome(), {box.dataHome() + QStringLiteral("/appimages/.lock")});
    QVERIFY(!package.install());
    QVERIFY2(package.lastError().contains(why), qPrintable(package.lastError()));
    QCOMPARE(treeSnapshot(box.dataHome(), {box.dataHome() + QStringLiteral("/appimages/.lock")}), before);
    Core::clearTmp(true);
}

void TestTransactions::operationsAtOnceEndConsistent_data()
{
    // "V1", "V2" and "RENAMED" stand for the packages; "Big" is installed from V1 first when asked.
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<bool>("installedBefore");
    QTest::addColumn<QString>("expect");

    const QStringList installBig{"install", "V1", "--name", "Big"};
    QTest::newRow("two installs of one name")
        << installBig << QStringList{"install", "RENAMED", "--name", "Big"} << false << "one of them";
    QTest::newRow("two installs of two programs")
        << installBig << QStringList{"install", "RENAMED", "--name", "Other"} << false << "both";
    // An install asks for the program to be there: before the uninstall or after it, both are right.
    QTest::newRow("replace and uninstall") << QStringList{"install", "RENAMED", "--name", "Big", "--replace"}
                                           << QStringList{"uninstall", "Big"} << true << "either order";
    // An update asks for a newer version of what is there: after an uninstall it has nothing to do.
    QTest::newRow("update and uninstall")
        << QStringList{"update", "Big"} << QStringList{"uninstall", "Big"} << true << "uninstall wins";
}

void TestTransactions::operationsAtOnceEndConsistent()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(bool, installedBefore);
    QFETCH(QString, expect);

    Sandbox box;
    const DataHome layout(box.dataHome());
    if (installedBefore)
        QCOMPARE(runOrvexa(
                     {QStringLiteral("install"), m_version1, QStringLiteral("--name"), QStringLiteral("Big")})
                     .status,
                 0);
    QProcess runs[2];
    const QStringList arguments[2]{first, second};
    for (int i = 0; i < 2; ++i) {
        QStringList filled = arguments[i];
        filled.replaceInStrings(QRegularExpression(QStringLiteral("^V1$")), m_version1);
        filled.replaceInStrings(QRegularExpression(QStringLiteral("^RENAMED$")), m_renamed);
        runs[i].setProcessEnvironment(orvexaEnvironment());
        runs[i].start(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"), filled);
    }
    int status[2];
    QString said[2];
    for (int i = 0; i < 2; ++i) {
        QVERIFY(runs[i].waitForFinished(120000));
        QCOMPARE(runs[i].exitStatus(), QProcess::NormalExit);
        status[i] = runs[i].exitCode();
        said[i] = QString::fromUtf8(runs[i].readAllStandardOutput() + runs[i].readAllStandardError());
        // A refusal says why.
        QVERIFY2(status[i] == 0 || said[i].contains(QStringLiteral("orvexa: ")), qPrintable(said[i]));
    }
    const QMap<QString, QList<qint64>> sizes{
        {QStringLiteral("Big.AppImage"), {QFileInfo(m_version1).size(), QFileInfo(m_version2).size()}},
        {QStringLiteral("Big-2.AppImage"), {QFileInfo(m_renamed).size()}}};
    Core::autoRemoveApp();
    const QString broken = brokenInvariant(box, sizes);
    QVERIFY2(broken.isEmpty(), qPrintable(broken + QLatin1Char('\n') + said[0] + said[1]));
    const QList<InstalledProgram> programs = InstalledPrograms::list(layout, QString());
    if (expect == QLatin1String("one of them")) {
        QCOMPARE(programs.size(), 1);
        QVERIFY2((status[0] == 0) != (status[1] == 0), qPrintable(said[0] + said[1]));
    } else if (expect == QLatin1String("both")) {
        QCOMPARE(programs.size(), 2);
        QCOMPARE(status[0], 0);
        QCOMPARE(status[1], 0);
    } else {
        QCOMPARE(status[1], 0);
        // Whichever came first, an uninstall that is done leaves no update behind it: the update
        // either ran before it, or found the program gone and said so.
        if (expect == QLatin1String("uninstall wins"))
            QVERIFY2(programs.isEmpty(), qPrintable(said[0]));
    }
}

namespace {

// A file system of `bytes` at `folder`, gone again with this object; root only.
class SmallDisk
{
public:
    SmallDisk(const QString &folder, qint64 bytes) : m_folder(QFile::encodeName(folder))
    {
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_mounted =
            ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    bool isMounted() const { return m_mounted; }
    qint64 used() const
    {
        struct statvfs status;
        if (::statvfs(m_folder.constData(), &status) != 0)
            return -1;
        return qint64(status.f_blocks - status.f_bfree) * qint64(status.f_frsize);
    }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

} // namespace

void TestTransactions::fullDiskAtAnyWrite()
{
    Sandbox box;
    QVERIFY(QDir().mkpath(box.dataHome()));
    QVERIFY(Core::init());
    AppImage package;
    QVERIFY(loadAndWait(package, m_version1, LoadExpect::Readable));
    package.setName(QStringLiteral("Big"));
    package.setIcon(AppIcon{QPixmap(), package.icon().source, AppIcon::File});
    const QMap<QString, QList<qint64>> sizes{
        {QStringLiteral("Big.AppImage"), {QFileInfo(m_version1).size()}}};

    // What a whole install takes, on a disk with room to spare.
    qint64 needed = 0;
    {
        SmallDisk roomy(box.dataHome(), 256 << 20);
        if (!roomy.isMounted())
            QSKIP("mounting a small file system needs root");
        const qint64 empty = roomy.used();
        QVERIFY2(package.install(), qPrintable(package.lastError()));
        needed = roomy.used() - empty;
    }
    // Short of the package copy, and then a page at a time through the small files after it, so
    // that each write in turn is the one that finds the disk full.
    QList<qint64> capacities{needed / 2};
    for (qint64 capacity = needed - 256 * 1024; capacity <= needed + 16 * 1024; capacity += 4096)
        capacities << capacity;
    QMap<QString, int> outcomes;
    for (qint64 capacity : qAsConst(capacities)) {
        SmallDisk disk(box.dataHome(), capacity);
        QVERIFY(disk.isMounted());
        // The folders every install makes, and keeps, are there already: the snapshot compares the rest.
        for (const char *folder : {"appimages/icons", "appimages/homes", "applications"})
            QVERIFY(QDir().mkpath(box.dataHome() + QLatin1Char('/') + QLatin1String(folder)));
        const QStringList skip{box.dataHome() + QStringLiteral("/appimages/.lock")};
        const QStringList before = treeSnapshot(box.dataHome(), skip);
        const bool installed = package.install();
        const QString where = QStringLiteral("with %1 bytes: ").arg(capacity);
        if (installed) {
            const QString broken = brokenInvariant(box, sizes);
            QVERIFY2(broken.isEmpty(), qPrintable(where + broken));
            QCOMPARE(InstalledPrograms::list(DataHome(box.dataHome()), QString()).size(), 1);
            ++outcomes[QStringLiteral("installed")];
        } else {
            QVERIFY2(!package.lastError().isEmpty(), qPrintable(where));
            QCOMPARE(treeSnapshot(box.dataHome(), skip), before);
            ++outcomes[package.lastError().section(QLatin1Char('/'), 0, 0).left(12)];
        }
    }
    QStringList summary;
    for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it)
        summary << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    qInfo("%d sizes: %s", int(capacities.size()), qPrintable(summary.join(QStringLiteral(", "))));
    QVERIFY(outcomes.value(QStringLiteral("installed")) > 0);
    QVERIFY(outcomes.size() > 2);
    Core::clearTmp(true);
}

// Uninstalling is how a full disk is freed: it needs no room it has not kept, and a kill at any
// moment of it leaves what the next run makes whole.
void TestTransactions::uninstallOnAFullDisk()
{
    Sandbox box;
    QVERIFY(QDir().mkpath(box.dataHome()));
    FaultyFolder disk(box.dataHome(), QStringLiteral("filling"));
    if (!disk.canMount())
        QSKIP(qPrintable(QStringLiteral("mounting a file system needs root: ") + disk.error()));
    const DataHome layout(box.dataHome());
    const QMap<QString, QList<qint64>> sizes{
        {QStringLiteral("Big.AppImage"), {QFileInfo(m_version1).size()}}};
    const QStringList install{QStringLiteral("install"),   m_version1,
                              QStringLiteral("--name"),    QStringLiteral("Big"),
                              QStringLiteral("--command"), QStringLiteral("big")};
    const auto freeBytes = [&box] {
        struct statvfs status;
        return ::statvfs(QFile::encodeName(box.dataHome()).constData(), &status) == 0
                   ? qint64(status.f_bavail) * qint64(status.f_frsize)
                   : qint64(-1);
    };

    // Whole, on a disk with not a byte nor a file to spare.
    QCOMPARE(runOrvexa(install).status, 0);
    QVERIFY(disk.fill());
    QVERIFY(!writeFile(box.dataHome() + QStringLiteral("/one-more"), "x"));
    QElapsedTimer took;
    took.start();
    const OrvexaRun result = runOrvexa({QStringLiteral("uninstall"), QStringLiteral("Big")});
    const qint64 uninstallMs = took.elapsed();
    QVERIFY2(result.status == 0 && result.out.contains(QStringLiteral("已卸载“Big”")),
             qPrintable(result.out + result.err));
    QVERIFY(InstalledPrograms::list(layout, QString()).isEmpty());
    QVERIFY2(freeBytes() >= QFileInfo(m_version1).size(), qPrintable(QString::number(freeBytes())));
    QCOMPARE(brokenInvariant(box, sizes), QString());
    // The room the journal took is kept again for the next time.
    QVERIFY(QFileInfo(layout.journalSpace()).size() > 0);

    // Killed at moments spread over the whole of it, on a disk full again each time.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    for (int trial = 0; trial < 12; ++trial) {
        QVERIFY(disk.room());
        if (InstalledPrograms::list(layout, QString()).isEmpty())
            QCOMPARE(runOrvexa(install).status, 0);
        QVERIFY(disk.fill());
        QProcess process;
        process.setProcessEnvironment(orvexaEnvironment());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"),
                      {QStringLiteral("uninstall"), QStringLiteral("Big")});
        QVERIFY(process.waitForStarted());
        const int delayMs = int(random.bounded(quint32(qMax<qint64>(20, uninstallMs * 3 / 2))));
        const bool ended = process.waitForFinished(delayMs);
        if (!ended) {
            ::kill(pid_t(process.processId()), SIGKILL);
            QVERIFY(process.waitForFinished(10000));
            killForkedLeftovers(m_dir.path());
        }
        // The next run, on the disk as full as the killed one left it.
        {
            DataHomeLock later(layout);
            QVERIFY2(later.lock(), qPrintable(later.error()));
        }
        Core::autoRemoveApp();
        const QString trialText =
            QStringLiteral("trial %1 (after %2 ms, seed %3): ").arg(trial).arg(delayMs).arg(seed);
        const QString broken = brokenInvariant(box, sizes);
        QVERIFY2(broken.isEmpty(), qPrintable(trialText + broken));
        const int left = InstalledPrograms::list(layout, QString()).size();
        QVERIFY2(ended ? left == 0 : left <= 1, qPrintable(trialText + QString::number(left)));
        if (left == 0) {
            QVERIFY2(freeBytes() >= QFileInfo(m_version1).size(), qPrintable(trialText));
        } else {
            const OrvexaRun again = runOrvexa({QStringLiteral("uninstall"), QStringLiteral("Big")});
            QVERIFY2(again.status == 0, qPrintable(trialText + again.out + again.err));
        }
    }
}

QTEST_MAIN(TestTransactions)
#include "tst_transactions.moc"
