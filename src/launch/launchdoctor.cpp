// SPDX-License-Identifier: GPL-3.0-or-later
#include "launchdoctor.h"

#include "datahome.h"
#include "datahomelock.h"
#include "desktopentry.h"
#include "elfheader.h"
#include "fileops.h"
#include "installedentry.h"
#include "installedprograms.h"
#include "keptversions.h"
#include "launchfailure.h"
#include "launchnotification.h"
#include "renamedpackages.h"
#include "startcheck.h"
#include "systemtools.h"
#include "transaction.h"
#include "uninstallation.h"
#include "windowclasslearner.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>

#include <cstdio>

namespace LaunchDoctor {

namespace {

// How long the first window may take: large Electron programs need tens of seconds on a cold disk.
constexpr int kFirstWindowMs = 120 * 1000;
// How long a notification waits for the user before this process gives up on it.
constexpr int kActionWaitMs = 15 * 60 * 1000;

// Supplies the translation context by hand, since free functions have no class to take it from.
// Texts with a plural form call translate() directly, because this helper passes no count.
QString tr(const char *text)
{
    return QCoreApplication::translate("LaunchDoctor", text);
}

// The data home a package copy belongs to: the folder above its "appimages" folder.
bool layoutOf(const QString &package, DataHome *layout)
{
    // For /data/appimages/Foo.AppImage the parent folder is named "appimages", so the root becomes
    // /data. The package itself need not exist, which matters for a copy that is gone.
    const QFileInfo info(package);
    if (info.dir().dirName() != QLatin1String("appimages"))
        return false;
    QDir root = info.dir();
    root.cdUp();
    *layout = DataHome(root.path());
    // The folder's name alone is not enough: the path must also be exactly the packages folder of
    // the layout just built. *layout has been overwritten by now even when this gives false, so
    // callers go by the return value.
    return QFileInfo(package).absolutePath() == layout->packages();
}

// Serves as the identity of one installation: learnClass() compares these texts to tell whether
// the program was replaced. Converting to UTC keeps the text the same when the time zone changes.
QString installedAtText(const InstallRecord &record)
{
    return record.installedAt.toUTC().toString(Qt::ISODate);
}

// Collects the facts of one start, has them diagnosed, notifies the user and carries out the
// action chosen. Returns 2 for bad arguments and 1 when the notification could not be shown or a
// checked step of the action failed. A start with nothing to report gives 0.
int report(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption packageOption(QStringLiteral("package"), QString(), QStringLiteral("path"));
    const QCommandLineOption gone(QStringLiteral("gone"));
    const QCommandLineOption execError(QStringLiteral("exec-error"), QString(), QStringLiteral("errno"));
    const QCommandLineOption exitStatus(QStringLiteral("exit"), QString(), QStringLiteral("status"));
    const QCommandLineOption logOption(QStringLiteral("log"), QString(), QStringLiteral("file"));
    // A package run without being installed: nothing of an installed program's is offered, even for
    // a package that lies in the data home's folder.
    const QCommandLineOption once(QStringLiteral("once"));
    parser.addOptions({packageOption, gone, execError, exitStatus, logOption, once});
    if (!parser.parse(arguments) || !parser.isSet(packageOption)) {
        std::fprintf(stderr, "orvexa-launch-doctor: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    const QString package = parser.value(packageOption);
    const QString log = parser.value(logOption);

    LaunchFailure::Facts facts;
    facts.packageGone = parser.isSet(gone);
    // An option that is absent or not a number becomes 0, which the checks below read as no error.
    facts.execError = parser.value(execError).toInt();
    facts.status = parser.value(exitStatus).toInt();
    if (!log.isEmpty())
        facts.log = LaunchFailure::logTail(log);
    // A run-once log is the temporary folder's last file, left for this doctor alone to read.
    const QFileInfo logInfo(log);
    // The log's tail is already in facts.log, so the file can go before the diagnosis. Both names
    // must match before anything is deleted, so a --log pointing elsewhere is left alone, and
    // rmdir() takes the folder only when it is empty.
    if (parser.isSet(once) && logInfo.fileName() == QLatin1String("log") &&
        logInfo.dir().dirName().startsWith(QLatin1String("orvexa-once-"))) {
        QFile::remove(log);
        QDir().rmdir(logInfo.path());
    }
    QFile packageFile(package);
    // Only the start of the file is read, whatever the package's size. A package that is gone or
    // cannot be opened leaves packageMachine at its initial value.
    if (packageFile.open(QIODevice::ReadOnly))
        facts.packageMachine = ElfHeader::machine(packageFile.read(64));
    facts.hostMachine = LaunchFailure::hostMachine();
    // Only a start that failed is worth reading the package for.
    if (!facts.packageGone && (facts.execError != 0 || facts.status != 0)) {
        const StartCheck::Result start = StartCheck::of(package);
        if (start.payloadUnreadable)
            facts.payloadCompression = PayloadCompression::name(start.payload);
        facts.programMissing = start.appRunMissing;
    }
    const LaunchFailure::Reason reason = LaunchFailure::diagnose(facts);
    if (reason == LaunchFailure::Reason::None)
        return 0;

    DataHome layout{QString()};
    // With --once, layoutOf() is not even asked. `ours` being false leaves the record empty and
    // `exists`, `readable` and `listed` false, which is what withholds the remove, no-sandbox and
    // rollback actions further down.
    const bool ours = !parser.isSet(once) && layoutOf(package, &layout);
    bool exists = false;
    bool readable = false;
    const InstallRecord record =
        ours ? InstalledPrograms::readRecord(layout, package, &exists, &readable) : InstallRecord();
    InstalledProgram program;
    bool listed = false;
    if (exists && readable)
        program = InstalledPrograms::read(layout, record.entry, QLocale().name(), &listed);
    // Falls back from the installed entry's name to the record's, then to the file name, so the
    // notification has something to call even a program that was never installed.
    const QString name = listed && !program.name.isEmpty() ? program.name
                         : !record.name.isEmpty()          ? record.name
                                                           : QFileInfo(package).fileName();

    QList<LaunchNotification::Action> actions;
    if (reason == LaunchFailure::Reason::PackageGone && listed)
        actions << LaunchNotification::Action{QStringLiteral("remove"), tr("移除程序")};
    // Needs a readable record rather than a listed program, because choosing it writes the setting
    // into that record.
    if (reason == LaunchFailure::Reason::Sandbox && exists && readable)
        actions << LaunchNotification::Action{QStringLiteral("no-sandbox"), tr("不使用沙盒启动")};
    // A version that fails since its update: the one before it is a click away.
    if (listed && reason != LaunchFailure::Reason::PackageGone &&
        !KeptVersions::of(layout, program).path.isEmpty())
        actions << LaunchNotification::Action{QStringLiteral("rollback"), tr("回退到上一版本")};
    // An empty log has nothing to show, and a run-once log may already have been deleted above. A
    // listed program that fails for its sandbox, with an earlier version kept and a filled log,
    // thus gets three actions: no-sandbox, rollback and log.
    if (!log.isEmpty() && !parser.isSet(once) && QFileInfo(log).size() > 0 &&
        reason != LaunchFailure::Reason::PackageGone && reason != LaunchFailure::Reason::OtherProcessor)
        actions << LaunchNotification::Action{QStringLiteral("log"), tr("查看日志")};
    // Indexed by the numeric value of LaunchFailure::Reason, so the order must follow that enum,
    // and a new reason needs its name here or the lookup reads past the end.
    static const char *const kReasonNames[] = {
        "none",    "package-gone", "other-processor",    "fuse",
        "sandbox", "unexplained",  "unreadable-payload", "program-missing"};
    // The notification specification defines urgency as a byte, with 1 for normal. A plain int
    // would travel over D-Bus as another type.
    const QVariantMap hints{
        {QStringLiteral("x-orvexa-reason"), QString::fromLatin1(kReasonNames[static_cast<int>(reason)])},
        {QStringLiteral("urgency"), QVariant::fromValue<uchar>(1)}};
    const QString summary = LaunchFailure::summary(name);
    const QString body = LaunchFailure::body(reason, facts);
    qDebug() << "LAUNCH-FAILED:" << package << body;
    LaunchNotification notification;
    const QString icon = listed && !program.icon.isEmpty() ? program.icon : QStringLiteral("dialog-error");
    if (!notification.show(icon, summary, body, actions, hints)) {
        // No notification server: the system's log is all that is left.
        qDebug().noquote() << summary + QStringLiteral(": ") + body;
        return 1;
    }
    // Without actions there is no answer to wait for. Otherwise this process has to stay alive,
    // since it is the one that acts on the user's choice.
    if (actions.isEmpty())
        return 0;
    // An empty answer matches none of the branches below and ends in the plain return 0.
    const QString chosen = notification.waitForAction(kActionWaitMs);
    if (chosen == QLatin1String("log")) {
        QProcess::startDetached(SystemTools::path(QStringLiteral("xdg-open")), {log});
    } else if (chosen == QLatin1String("no-sandbox")) {
        QString error;
        // The choice is stored before the program starts: the launcher is given just the package
        // and the home folder, so the setting has to reach it through the record. When storing
        // fails, nothing is started.
        if (!InstalledPrograms::changeRecord(
                layout, package,
                [](InstallRecord &changed) {
                    changed.settings.noSandbox = true;
                    return true;
                },
                &error)) {
            std::fprintf(stderr, "orvexa-launch-doctor: %s\n", qPrintable(error));
            return 1;
        }
        QProcess::startDetached(SystemTools::path(QStringLiteral("python3")),
                                {layout.launcherScript(), package, listed ? program.home : record.home});
    } else if (chosen == QLatin1String("rollback")) {
        // The command line goes back, as the list does, then the version before starts.
        QProcess rollback;
        rollback.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The "--" keeps an entry whose name begins with a dash from being taken for an option.
        // The name passed is the entry's file name without its last suffix: foo.bar.desktop gives
        // foo.bar.
        rollback.start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/orvexa"),
            {QStringLiteral("rollback"), QStringLiteral("--"), QFileInfo(program.entry).completeBaseName()});
        if (!rollback.waitForFinished(10 * 60 * 1000) || rollback.exitStatus() != QProcess::NormalExit ||
            rollback.exitCode() != 0)
            return 1;
        // `program` still describes the version that failed. The entry is read again to get the
        // package and home that the rollback put in place.
        bool found = false;
        const InstalledProgram before =
            InstalledPrograms::read(layout, program.entry, QLocale().name(), &found);
        if (found)
            QProcess::startDetached(SystemTools::path(QStringLiteral("python3")),
                                    {layout.launcherScript(), before.package, before.home});
    } else if (chosen == QLatin1String("remove")) {
        bool removed = false;
        // The false keeps the home folder. run() takes the data-home lock itself, so none is held
        // here. Its result decides the exit status by the entry alone: leftovers are printed, yet
        // the program counts as removed.
        const QStringList failed = Uninstallation(layout, program, false).run(&removed);
        for (const QString &line : failed)
            std::fprintf(stderr, "orvexa-launch-doctor: %s\n", qPrintable(line));
        return removed ? 0 : 1;
    }
    return 0;
}

// Answers on standard output with the path to start in place of `package`, and returns 0 only
// then. Messages go to standard error, so that the caller can read the output as a path.
int follow(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption packageOption(QStringLiteral("package"), QString(), QStringLiteral("path"));
    parser.addOption(packageOption);
    if (!parser.parse(arguments) || !parser.isSet(packageOption)) {
        std::fprintf(stderr, "orvexa-launch-doctor: follow --package PATH\n");
        return 2;
    }
    const QString package = parser.value(packageOption);
    DataHome layout{QString()};
    if (!layoutOf(package, &layout))
        return 1;
    // Held to the end of the function, as both the recovery and RenamedPackages::follow() change
    // the data home.
    DataHomeLock lock(layout);
    if (!lock.lock()) {
        std::fprintf(stderr, "orvexa-launch-doctor: %s\n", qPrintable(lock.error()));
        return 1;
    }
    // The copy may have come back while this waited for the lock: an install of the same file.
    if (QFileInfo(package).isFile()) {
        std::printf("%s\n", QFile::encodeName(package).constData());
        return 0;
    }
    // A follow that died half-way is finished or taken back first.
    if (Transaction::recover(layout, Transaction::Scope::Journals))
        InstalledPrograms::refreshDatabases(layout);
    // This re-points every program whose new file is certain, not just the one asked about. If
    // Foo-1.AppImage was asked for and became Foo-2.AppImage, the path of the latter is printed;
    // other programs' moves are kept but not printed.
    for (const RenamedPackages::Followed &followed : RenamedPackages::follow(layout)) {
        if (followed.from == package) {
            std::printf("%s\n", QFile::encodeName(followed.to).constData());
            return 0;
        }
    }
    return 1;
}

// Waits for the started program's window, then writes its class into the entry and the record. The
// wait runs without the data-home lock so that installs and updates are not held up; everything
// read before it is therefore checked again under the lock.
int learnClass(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption packageOption(QStringLiteral("package"), QString(), QStringLiteral("path"));
    const QCommandLineOption pidOption(QStringLiteral("pid"), QString(), QStringLiteral("pid"));
    parser.addOptions({packageOption, pidOption});
    bool number = false;
    // A failed parse leaves `number` false. Text such as "12x" does too, and the test below also
    // turns away 0, negative numbers and process 1.
    const pid_t pid = parser.parse(arguments) ? parser.value(pidOption).toInt(&number) : 0;
    if (!number || pid <= 1 || !parser.isSet(packageOption)) {
        std::fprintf(stderr, "orvexa-launch-doctor: learn-class --package PATH --pid PID\n");
        return 2;
    }
    const QString package = parser.value(packageOption);
    DataHome layout{QString()};
    if (!layoutOf(package, &layout))
        return 1;
    bool exists = false;
    bool readable = false;
    const InstallRecord record = InstalledPrograms::readRecord(layout, package, &exists, &readable);
    // Nothing to do when learning is off for this program or a class was already learned for this
    // same installation. An update changes installedAt, so the texts differ and learning happens
    // again.
    if (!exists || !readable || !record.settings.learnWindowClass ||
        record.windowClassLearnedFor == installedAtText(record))
        return 0;
    WindowClassLearner learner;
    if (!learner.isConnected())
        return 1;
    // No window in time is not an error. Nothing is recorded, so a later start can try again.
    const QString windowClass = learner.waitForClass(pid, kFirstWindowMs);
    if (windowClass.isEmpty())
        return 0;

    DataHomeLock lock(layout);
    if (!lock.lock())
        return 1;
    InstallRecord current = InstalledPrograms::readRecord(layout, package, &exists, &readable);
    // Replaced or updated meanwhile: the new version learns for itself.
    if (!exists || !readable || installedAtText(current) != installedAtText(record) ||
        !current.settings.learnWindowClass)
        return 0;
    // Only an entry of ours that starts this very package is written: a record may have been
    // rewritten by something else.
    bool ours = false;
    const InstalledProgram program = InstalledPrograms::read(layout, current.entry, QLocale().name(), &ours);
    // The folder check keeps the write below inside the entries folder, whatever path the record
    // names.
    if (!ours || program.package != package || QFileInfo(current.entry).absolutePath() != layout.entries())
        return 1;
    QFile entryFile(current.entry);
    if (!entryFile.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray entry = entryFile.readAll();
    entryFile.close();
    // When the entry already has this class the bytes are equal and the write is skipped, but the
    // record is still updated so that the next start need not wait for a window.
    const QByteArray learned = withWindowClass(entry, windowClass);
    // The same file, rewritten whole: the launcher and the dock keep their pins by its name.
    if (learned != entry && !FileOps::writeReplacing(current.entry, learned))
        return 1;
    // The record is written after the entry. Should the process die in between, the record does
    // not yet say learned, and the next start does it over.
    current.windowClass = windowClass;
    current.windowClassLearnedFor = installedAtText(current);
    if (!InstalledPrograms::writeRecord(layout, current))
        return 1;
    qDebug() << "LAUNCH-WINDOW-CLASS:" << current.entry << windowClass;
    return 0;
}

} // namespace

// StartupWMClass is the desktop entry key by which a desktop matches a window to its launcher.
QByteArray withWindowClass(const QByteArray &entry, const QString &windowClass)
{
    return InstalledEntry::withMainKey(entry, QStringLiteral("StartupWMClass"), windowClass);
}

// What a check in the background found: one notification, whose action opens the list of
// installed programs in the window.
int notifyUpdates(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption names(QStringLiteral("name"), QString(), QStringLiteral("name"));
    parser.addOption(names);
    if (!parser.parse(arguments) || parser.values(names).isEmpty()) {
        std::fprintf(stderr, "orvexa-launch-doctor notify-updates --name NAME...\n");
        return 2;
    }
    // --name is given once per program: --name A --name B yields two names, a count of 2 in the
    // summary and both names in the body.
    const QStringList programs = parser.values(names);
    const QString summary =
        QCoreApplication::translate("LaunchDoctor", "%n 个程序有可用更新", nullptr, programs.size());
    LaunchNotification notification;
    // "default" is the specification's id for a click on the notification itself, while "open" is
    // shown as a button. Both lead to the same window, so the code below asks only whether the
    // answer is empty.
    const QList<LaunchNotification::Action> actions{{QStringLiteral("default"), tr("查看更新")},
                                                    {QStringLiteral("open"), tr("查看更新")}};
    if (!notification.show(QStringLiteral("orvexa"), summary, programs.join(QStringLiteral("、")), actions,
                           {{QStringLiteral("x-orvexa-reason"), QStringLiteral("updates")}})) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(summary),
                     qPrintable(programs.join(QStringLiteral(", "))));
        return 1;
    }
    if (notification.waitForAction(kActionWaitMs).isEmpty())
        return 0;
    const QString wizard = QCoreApplication::applicationDirPath() + QStringLiteral("/orvexa-wizard");
    // Success means that the window's process was started; its outcome is not awaited.
    return QProcess::startDetached(wizard, {QStringLiteral("--installed-programs")}) ? 0 : 1;
}

// Takes the command out but keeps the program name in front, because QCommandLineParser::parse()
// skips the first argument. "doctor report --package P" reaches report() as "doctor --package P".
int run(const QStringList &arguments)
{
    const QString command = arguments.value(1);
    QStringList rest = arguments;
    rest.removeAt(1);
    if (command == QLatin1String("report"))
        return report(rest);
    if (command == QLatin1String("follow"))
        return follow(rest);
    if (command == QLatin1String("learn-class"))
        return learnClass(rest);
    if (command == QLatin1String("notify-updates"))
        return notifyUpdates(rest);
    std::fprintf(stderr, "orvexa-launch-doctor: report | follow | learn-class | notify-updates\n");
    return 2;
}

} // namespace LaunchDoctor
