// SPDX-License-Identifier: GPL-3.0-or-later
// Installation when the machine works against it: folders that cannot be written, a full disk,
// files that go away in the middle, and two runs starting at the same moment.
#include "appimage.h"
#include "core.h"
#include "installedprograms.h"
#include "testsupport.h"
#include "uninstallation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <vector>

using namespace TestSupport;

// Drives installing, replacing and uninstalling while the file system fails underneath, and judges
// the outcome mainly by comparing a snapshot of the data home before and after. A typical test
// makes a Sandbox, calls Core::init, loads a package, brings in the fault, takes the snapshot and
// only then starts the operation. Faults come from bind mounts, a small tmpfs, named pipes or
// removed files, and a machine that refuses the mount skips the test instead of failing it. The
// concurrency test starts this same binary again with a special argument, which main hands to
// initOnly before QtTest sees it; files in a shared gate folder keep the parent and its children
// in step.
class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void unwritableFolders_data();
    void unwritableFolders();
    void diskFull_data();
    void diskFull();
    void laterFailureLeavesNoHalfInstall_data();
    void laterFailureLeavesNoHalfInstall();
    void iconGoneBeforeInstall_data();
    void iconGoneBeforeInstall();
    void twoRunsStartTogether();
    void dataHomeUnwritableFromTheStart_data();
    void dataHomeUnwritableFromTheStart();
    void replaceFailureKeepsOldVersion_data();
    void replaceFailureKeepsOldVersion();
    void uninstallFailureKeepsProgram();
    void uninstallWithPackageGone();
    void uninstallWithUnreadableRecord_data();
    void uninstallWithUnreadableRecord();
};

namespace {

// Shared by twoRunsStartTogether, which passes it to the child, and main, which looks for it as
// the first argument. Both must use the same text, or the child would run the whole test suite
// instead of initOnly.
const char kInitOnly[] = "--init-only";

// An installed program that no fault may touch: its package, entry and home folder.
bool installEarlier(const Sandbox &box)
{
    const QString source = box.root() + QStringLiteral("/Earlier.AppImage");
    // QFile::copy refuses to overwrite, so the copy is skipped when the file is already there, and
    // a second call in the same sandbox doesn't fail at this point.
    if (!QFile::exists(source) && !QFile::copy(fixture(QStringLiteral("basic.AppImage")), source))
        return false;
    AppImage package;
    if (!loadAndWait(package, source, LoadExpect::Readable))
        return false;
    package.setName(QStringLiteral("Earlier"));
    package.setIcon(AppIcon{QPixmap(), QStringLiteral("earlier"), AppIcon::Theme});
    // The result is kept in a variable so that the working area is cleared after a failed
    // installation as well as after a good one.
    const bool installed = package.install();
    Core::clearTmp(true);
    // The settings file is written only after a successful installation, so the later snapshots
    // hold a home folder with content of its own, which a careless rollback could take away.
    return installed &&
           writeFile(box.dataHome() + QStringLiteral("/appimages/homes/Earlier.AppImage_home/settings"),
                     "kept");
}

// Gives the path of the prepared package, or a null string when copying or building failed.
// Without options the basic fixture is copied; with options makePackage builds a new package from
// them.
QString downloaded(const Sandbox &box, const QString &fileName, const QStringList &options = {})
{
    const QString path = box.root() + QStringLiteral("/downloads/") + fileName;
    // QFile::copy does not create missing folders, so the downloads folder has to exist first.
    QDir().mkpath(QFileInfo(path).path());
    if (options.isEmpty())
        return QFile::copy(fixture(QStringLiteral("basic.AppImage")), path) ? path : QString();
    return makePackage(path, QStringLiteral("elf"), options) ? path : QString();
}

} // namespace

void TestFaults::unwritableFolders_data()
{
    QTest::addColumn<QString>("readOnly"); // below the data home
    QTest::newRow("package folder") << "appimages";
    QTest::newRow("whole data home") << "";
}

// The installation must fail with an error text and a log line, and must leave the earlier program
// as it was. A row with an empty readOnly value covers the data home itself, other rows a folder
// below it.
void TestFaults::unwritableFolders()
{
    QFETCH(QString, readOnly);

    Sandbox box;
    QVERIFY(Core::init());
    QVERIFY(installEarlier(box));
    const QString source = downloaded(box, QStringLiteral("New.AppImage"));
    AppImage package;
    QVERIFY(loadAndWait(package, source, LoadExpect::Readable));
    package.setName(QStringLiteral("New"));
    package.setIcon(AppIcon{QPixmap(), QStringLiteral("new"), AppIcon::Theme});

    // Root writes anywhere; only a read-only mount stops it.
    const QString target = readOnly.isEmpty() ? box.dataHome() : box.dataHome() + QLatin1Char('/') + readOnly;
    // Mounted after installEarlier, which still has to write here. The object is declared after
    // box and so is destroyed before it, which keeps the fault in force until the last check and
    // ends it before the sandbox goes.
    const FaultyFolder readOnlyTarget(target, QStringLiteral("read-only"));
    // Two different outcomes: a machine that does not allow the mount skips the row, while a mount
    // that is allowed but does not become ready is a real failure of the test.
    if (!readOnlyTarget.canMount())
        QSKIP(qPrintable(QStringLiteral("cannot bind-mount: ") + readOnlyTarget.error()));
    QVERIFY2(readOnlyTarget.isReady(), qPrintable(readOnlyTarget.error()));
    // Taken with the mount already in place, so that both snapshots look at the data home through
    // the same mounts.
    const QStringList before = treeSnapshot(box.dataHome());

    LogCapture log;
    QVERIFY(!package.install());
    QVERIFY(!package.lastError().isEmpty());
    QVERIFY(log.contains(QStringLiteral("INSTALL-ERROR")));
    QCOMPARE(treeSnapshot(box.dataHome()), before);
    Core::clearTmp(true);
}

void TestFaults::diskFull_data()
{
    // The sign also picks the size of the package. A negative value asks for 3000000 random bytes,
    // more than the 2 MiB (2097152 bytes) of the tmpfs, so the package itself cannot fit. Other
    // values ask for 100000 bytes, which do fit, and the filler then sets what is left over.
    QTest::addColumn<int>("spareBytes"); // free space left for the installation, -1: the whole tmpfs
    QTest::newRow("during the package copy") << -1;
    QTest::newRow("room for the package only") << 0;
}

void TestFaults::diskFull()
{
    QFETCH(int, spareBytes);

    Sandbox box;
    QVERIFY(Core::init());
    const QString source =
        downloaded(box, QStringLiteral("Big.AppImage"),
                   {QStringLiteral("--random"), QStringLiteral("payload.bin"),
                    spareBytes < 0 ? QStringLiteral("3000000") : QStringLiteral("100000")});
    QVERIFY(!source.isEmpty());
    AppImage package;
    QVERIFY(loadAndWait(package, source, LoadExpect::Readable));
    package.setName(QStringLiteral("Big"));
    package.setIcon(AppIcon{QPixmap(), QStringLiteral("big"), AppIcon::Theme});

    // A mount hides whatever the folder held before, so the earlier program is installed after it
    // and really lies on the small file system. The new package is built and loaded beforehand,
    // under the downloads folder, and takes none of the 2 MiB there.
    Mount small({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                 QStringLiteral("size=2m"), QStringLiteral("tmpfs"), box.dataHome()},
                box.dataHome());
    if (!small.isMounted())
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: ") + small.error()));
    QVERIFY(installEarlier(box));
    if (spareBytes >= 0) {
        // Leave exactly the pages that the package copy needs, nothing for the entry after it.
        const qint64 pages = (QFileInfo(source).size() + 4095) / 4096 * 4096 + spareBytes;
        // Sizes are rounded up to whole 4096-byte pages because tmpfs hands out space by the page.
        // A package of 150000 bytes needs 37 pages, 151552 bytes; with 1900544 bytes available the
        // filler becomes 1748992 bytes. Available space is read after installEarlier, so what that
        // program uses is already counted.
        const qint64 fill = QStorageInfo(box.dataHome()).bytesAvailable() - pages;
        // A filler of zero or less would mean that the package does not fit even without it, and
        // the row would then test the same failure as the first one.
        QVERIFY(fill > 0);
        QVERIFY(writeFile(box.dataHome() + QStringLiteral("/filler"), QByteArray(int(fill), '\0')));
    }
    // The filler is part of this snapshot, so it counts as something that was there before and
    // must still be there afterwards.
    const QStringList before = treeSnapshot(box.dataHome());

    QVERIFY(!package.install());
    QVERIFY(!package.lastError().isEmpty());
    QCOMPARE(treeSnapshot(box.dataHome()), before);
    Core::clearTmp(true);
}

void TestFaults::laterFailureLeavesNoHalfInstall_data()
{
    // Names the branch that prepares the fault. A value that matches no branch prepares nothing,
    // and the file name alone has to cause the failure.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("entry folder is a file") << "entries-file"
                                            << "Half.AppImage";
    QTest::newRow("entry folder is read-only") << "entries-read-only"
                                               << "Half.AppImage";
    QTest::newRow("home folder name taken by a file") << "home-file"
                                                      << "Half.AppImage";
    // 243 letters and the 9 characters of the extension make a name of 252, which still fits the
    // usual Linux limit of 255 bytes. The home folder adds "_home" and reaches 257, so the package
    // can be stored under its name but its home cannot be made.
    QTest::newRow("home folder name too long")
        << "" << QString(252 - 9, QLatin1Char('h')) + QStringLiteral(".AppImage");
    QTest::newRow("package replaced by a named pipe") << "package-pipe"
                                                      << "Half.AppImage";
}

void TestFaults::laterFailureLeavesNoHalfInstall()
{
    QFETCH(QString, fault);
    QFETCH(QString, fileName);

    Sandbox box;
    QVERIFY(Core::init());
    QVERIFY(installEarlier(box));
    const QString source = downloaded(box, fileName);
    AppImage package;
    QVERIFY(loadAndWait(package, source, LoadExpect::Readable));
    package.setName(QStringLiteral("Half"));
    // A picture file instead of a theme name, so the installation has an icon to copy and the
    // snapshot would also show a copy that was left behind.
    const QString iconFile = box.root() + QStringLiteral("/half-icon.png");
    QVERIFY(writePng(iconFile, Qt::blue));
    package.setIcon(AppIcon{QPixmap(), iconFile, AppIcon::File});

    const QString entries = box.dataHome() + QStringLiteral("/applications");
    // Only one branch needs the mount, but it has to last beyond that branch until the checks are
    // done, hence a pointer declared outside.
    std::unique_ptr<FaultyFolder> readOnly;
    if (fault == QLatin1String("entries-file")) {
        // This takes the entry of the earlier program away too. It does no harm to the comparison,
        // because the snapshot is taken only after the fault has been prepared.
        QVERIFY(QDir(entries).removeRecursively());
        QVERIFY(writeFile(entries, "not a folder"));
    } else if (fault == QLatin1String("entries-read-only")) {
        readOnly = std::make_unique<FaultyFolder>(entries, QStringLiteral("read-only"));
        if (!readOnly->canMount())
            QSKIP(qPrintable(QStringLiteral("cannot bind-mount: ") + readOnly->error()));
        QVERIFY2(readOnly->isReady(), qPrintable(readOnly->error()));
    } else if (fault == QLatin1String("home-file")) {
        // The home of a package is named after its file: for Half.AppImage the name
        // homes/Half.AppImage_home is now taken by a plain file, so no folder can be made there.
        QVERIFY(writeFile(box.dataHome() + QStringLiteral("/appimages/homes/") + fileName +
                              QStringLiteral("_home"),
                          "a file"));
    } else if (fault == QLatin1String("package-pipe")) {
        QVERIFY(QFile::remove(source));
        // The package was already loaded, so only install meets the pipe. Opening a pipe for
        // reading waits until somebody writes to it, and nobody does here; an installation that
        // simply opened the path would hang instead of failing. The file is removed first because
        // mkfifo does not replace an existing name.
        QCOMPARE(mkfifo(QFile::encodeName(source).constData(), 0600), 0);
    }
    const QStringList before = treeSnapshot(box.dataHome());

    QVERIFY(!package.install());
    QVERIFY(!package.lastError().isEmpty());
    // What the failed installation made is gone again; what was there before is untouched.
    QCOMPARE(treeSnapshot(box.dataHome()), before);
    Core::clearTmp(true);
}

void TestFaults::iconGoneBeforeInstall_data()
{
    QTest::addColumn<bool>("pipe");        // a named pipe takes the file's place
    QTest::addColumn<bool>("withPicture"); // the icon page still holds the picture it showed
    QTest::newRow("deleted, picture kept from choosing") << false << true;
    QTest::newRow("deleted, no picture") << false << false;
    QTest::newRow("replaced by a named pipe") << true << true;
}

// Losing the icon file between choosing and installing must not stop the installation. It succeeds
// with a warning in the log, and the entry falls back to the picture still held in memory or,
// without one, to a theme icon.
void TestFaults::iconGoneBeforeInstall()
{
    QFETCH(bool, pipe);
    QFETCH(bool, withPicture);

    Sandbox box;
    QVERIFY(Core::init());
    AppImage package;
    QVERIFY(loadAndWait(package, downloaded(box, QStringLiteral("Gone.AppImage")), LoadExpect::Readable));
    const QString iconFile = box.root() + QStringLiteral("/picked/gone.svg");
    // The green square fills the whole drawing, so once it is rendered at 64 by 64 the pixel at
    // 32,32 must be green. That is how the test later knows that the saved picture is this one.
    QVERIFY(writeFile(iconFile, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">"
                                "<rect width=\"8\" height=\"8\" fill=\"#00ff00\"/></svg>"));
    // Rendered while the file still exists; after the removal below, this pixmap is the one place
    // where the picture lives on.
    QPixmap picture;
    if (withPicture)
        picture = Core::loadSvg(iconFile, 64, 64);
    package.setIcon(AppIcon{picture, iconFile, AppIcon::File});
    package.setName(QStringLiteral("Gone"));
    QVERIFY(QFile::remove(iconFile));
    if (pipe)
        QCOMPARE(mkfifo(QFile::encodeName(iconFile).constData(), 0600), 0);

    LogCapture log;
    QVERIFY(package.install());
    QVERIFY(log.contains(QStringLiteral("INSTALL-WARRING:复制图标文件")));
    const QString entry = box.dataHome() + QStringLiteral("/applications/Gone.desktop");
    const QString icon = Core::readDesktopEntryValue(entry, QStringLiteral("Icon"));
    // The entry names a picture that exists, or a theme icon; never a file that is not there.
    if (icon.contains(QLatin1Char('/'))) {
        // Loading the image proves more than that the path exists: an empty or broken file gives a
        // null QImage and fails here.
        QVERIFY2(!QImage(icon).isNull(), qPrintable(icon));
        QCOMPARE(QImage(icon).pixelColor(32, 32), QColor(Qt::green));
    }
    // Pins down which of the two outcomes belongs to the row. With a picture the entry must name a
    // file, so the value contains a slash; without one it must not.
    QCOMPARE(icon.contains(QLatin1Char('/')), withPicture);
    QVERIFY(!icon.isEmpty());
    QByteArray output;
    QCOMPARE(run(QStringLiteral("desktop-file-validate"), {entry}, &output), 0);
    QVERIFY2(!output.contains("error"), output.constData());
    Core::clearTmp(true);
}

// Each round starts six copies of this program, holds them at a gate and releases them together,
// so that they pick their working folders at the same moment. Every run must succeed with a folder
// that no other run has. Five rounds give a rare collision more chances to show.
void TestFaults::twoRunsStartTogether()
{
    const int runs = 6;
    for (int round = 0; round < 5; ++round) {
        Sandbox box;
        const QString gate = box.root() + QStringLiteral("/gate");
        QVERIFY(QDir().mkpath(gate));
        // Read after the sandbox is made, so the children inherit the environment as it is now.
        // They get no path on the command line, yet the folder they print is checked to lie below
        // box.tmp().
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORVEXA_TEST_GATE"), gate);

        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < runs; ++i) {
            // Held by pointer because QProcess cannot be copied or moved. If a check fails and the
            // test returns early, the destructor kills a child that is still waiting at the gate.
            processes.emplace_back(new QProcess);
            processes.back()->setProcessEnvironment(environment);
            processes.back()->start(QCoreApplication::applicationFilePath(),
                                    {QString::fromLatin1(kInitOnly)});
            QVERIFY(processes.back()->waitForStarted());
        }
        // All of them wait at the gate; opening it lets them prepare their working area at once.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(gate).entryList(QDir::Files).size(), runs, 30000);
        QVERIFY(writeFile(gate + QStringLiteral("/open"), "go"));

        // A run's folder is its own only while the run lives: the next start removes it as a leftover.
        // So every run stays until each has told its folder, and only then are they let go.
        for (const auto &process : processes) {
            // A child that has ended counts as well, so a crash is reported by the checks below
            // and does not use up the 30 seconds. The waiting macro also runs the event loop,
            // which lets QProcess take in the output.
            QTRY_VERIFY_WITH_TIMEOUT(process->canReadLine() || process->state() == QProcess::NotRunning,
                                     30000);
        }
        QVERIFY(writeFile(gate + QStringLiteral("/close"), "done"));
        QStringList folders;
        for (const auto &process : processes) {
            QVERIFY(process->waitForFinished(30000));
            // A good run prints nothing but its folder on standard output, so after trimming the
            // newline the whole text is the path. After a failed start it is the failure text,
            // shown by the checks below.
            const QString output = QString::fromUtf8(process->readAllStandardOutput()).trimmed();
            // A run that cannot get a folder of its own must end cleanly and say so.
            QVERIFY2(process->exitStatus() == QProcess::NormalExit, qPrintable(output));
            QVERIFY2(process->exitCode() == 0,
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(output)));
            QVERIFY(output.startsWith(box.tmp() + QStringLiteral("/Orvexa_")));
            // Checked after the run has ended: the folder must have outlived it, and no other run
            // may have taken it for a leftover.
            QVERIFY(QFileInfo(output).isDir());
            folders << output;
        }
        // Two runs sharing a folder would shrink the list to five, and the comparison with six
        // fails.
        folders.removeDuplicates();
        QCOMPARE(folders.size(), runs);
    }
}

void TestFaults::dataHomeUnwritableFromTheStart_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("cause");
    QTest::newRow("read-only") << "read-only"
                               << "只读文件系统";
    QTest::newRow("full") << "full"
                          << "磁盘空间不足";
}

// Unlike the other tests, the fault is there before Core::init and before anything is installed.
// Starting up and loading a package must still work, and only the installation may fail, with a
// text that names the real cause.
void TestFaults::dataHomeUnwritableFromTheStart()
{
    QFETCH(QString, fault);
    QFETCH(QString, cause);

    // Nothing was ever installed: not even the package folder exists, and none can be made.
    Sandbox box;
    const QString data = box.dataHome();
    const FaultyFolder faulty(data, fault);
    if (!faulty.canMount())
        QSKIP(qPrintable(QStringLiteral("cannot mount: ") + faulty.error()));
    QVERIFY2(faulty.isReady(), qPrintable(faulty.error()));
    QVERIFY(Core::init());
    AppImage package;
    QVERIFY(loadAndWait(package, downloaded(box, QStringLiteral("New.AppImage")), LoadExpect::Readable));
    package.setName(QStringLiteral("New"));
    package.setIcon(AppIcon{QPixmap(), QStringLiteral("new"), AppIcon::Theme});

    QVERIFY(!package.install());
    // The cause, not the "no such file" that the missing folder would give.
    QVERIFY2(package.lastError().contains(cause), qPrintable(package.lastError()));
    QVERIFY2(!package.lastError().contains(qt_error_string(ENOENT)), qPrintable(package.lastError()));
    // The data home must stay empty: the failed attempt may not leave even a folder that it
    // managed to create.
    QCOMPARE(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    Core::clearTmp(true);
}

namespace {

// Installs the rich fixture as "Echo" from a file of the given name.
bool installEcho(const Sandbox &box, const QString &fileName, const QString &fixtureName)
{
    const QString source = box.root() + QStringLiteral("/downloads/") + fileName;
    QDir().mkpath(QFileInfo(source).path());
    // QFile::copy refuses an existing target, so an older file of that name has to go first. The
    // result is ignored because having nothing to remove is the normal case.
    QFile::remove(source);
    if (!QFile::copy(fixture(fixtureName), source))
        return false;
    AppImage package;
    if (!loadAndWait(package, source, LoadExpect::Readable))
        return false;
    package.setName(QStringLiteral("Echo"));
    package.setIcon(AppIcon{QPixmap(), package.icon().source, AppIcon::File});
    const bool installed = package.install();
    Core::clearTmp(true);
    return installed;
}

} // namespace

void TestFaults::replaceFailureKeepsOldVersion_data()
{
    QTest::addColumn<QString>("newFileName");
    QTest::newRow("same package file: swapped in place") << "Echo.AppImage";
    QTest::newRow("another package file") << "Echo-2.AppImage";
}

// Works in two halves with the same AppImage object: first a replace that fails and must restore
// the old version, then the same replace without the fault. The second half also shows that a
// failed install leaves the object fit for another try.
void TestFaults::replaceFailureKeepsOldVersion()
{
    QFETCH(QString, newFileName);
    Sandbox box;
    QVERIFY(Core::init());
    QVERIFY(installEcho(box, QStringLiteral("Echo.AppImage"), QStringLiteral("rich.AppImage")));
    const QString packages = box.dataHome() + QStringLiteral("/appimages");
    QVERIFY(writeFile(packages + QStringLiteral("/homes/Echo.AppImage_home/settings"), "mine"));

    // A folder of its own, because installEcho has already put an Echo.AppImage into downloads and
    // one row uses that very name again.
    const QString source = box.root() + QStringLiteral("/downloads/new/") + newFileName;
    QDir().mkpath(QFileInfo(source).path());
    QVERIFY(QFile::copy(fixture(QStringLiteral("rich-i386.AppImage")), source));
    AppImage package;
    QVERIFY(loadAndWait(package, source, LoadExpect::Readable));
    package.setName(QStringLiteral("Echo"));
    package.setReplace(true);

    const QStringList before = treeSnapshot(box.dataHome());
    {
        // The entry cannot be rewritten: the last step of the replace fails.
        const FaultyFolder entries(box.dataHome() + QStringLiteral("/applications"),
                                   QStringLiteral("read-only"));
        // The mount lives only inside these braces. It has to be gone before the second install,
        // which must be able to write the entry.
        if (!entries.canMount())
            QSKIP(qPrintable(QStringLiteral("cannot bind-mount: ") + entries.error()));
        QVERIFY2(entries.isReady(), qPrintable(entries.error()));
        QVERIFY(!package.install());
        QVERIFY(!package.lastError().isEmpty());
    }
    // The old version as it was: its package, entry, record and home.
    QCOMPARE(treeSnapshot(box.dataHome()), before);
    QCOMPARE(readFile(packages + QStringLiteral("/Echo.AppImage")),
             readFile(fixture(QStringLiteral("rich.AppImage"))));

    // And the replace itself, once it can be done: the home and the entry's file name stay.
    QVERIFY(package.install());
    // The home keeps the name it got from the first package. For the row with Echo-2.AppImage the
    // program runs from the new file but still uses homes/Echo.AppImage_home, so the user's
    // settings carry over.
    QCOMPARE(readFile(packages + QStringLiteral("/homes/Echo.AppImage_home/settings")), QByteArray("mine"));
    const QString entry = box.dataHome() + QStringLiteral("/applications/Echo.desktop");
    const QStringList exec = Core::splitExec(Core::readDesktopEntryValue(entry, QStringLiteral("Exec")));
    // The third word of the command is the package and the fourth its home. Reading them with
    // value() gives an empty string when the command is too short, so the comparison fails instead
    // of reading past the end.
    QCOMPARE(exec.value(2), packages + QLatin1Char('/') + newFileName);
    QCOMPARE(exec.value(3), packages + QStringLiteral("/homes/Echo.AppImage_home"));
    QCOMPARE(readFile(packages + QLatin1Char('/') + newFileName),
             readFile(fixture(QStringLiteral("rich-i386.AppImage"))));
    // The replaced copy is gone when it had another name; nothing is left aside.
    QCOMPARE(QDir(packages).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".AppImage")),
             QStringList{newFileName});
    QCOMPARE(QDir(packages).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".orvexa-")),
             QStringList());
    // One record is left, named after the new file: with Echo-2.AppImage that is
    // Echo-2.AppImage.json, and the record of the replaced package is gone.
    QCOMPARE(QDir(packages + QStringLiteral("/records")).entryList(QDir::Files),
             QStringList{newFileName + QStringLiteral(".json")});
    Core::clearTmp(true);
}

// When the entry cannot be removed, nothing else may be removed either; otherwise the menu would
// keep an entry whose program is gone.
void TestFaults::uninstallFailureKeepsProgram()
{
    Sandbox box;
    QVERIFY(Core::init());
    QVERIFY(installEcho(box, QStringLiteral("Echo.AppImage"), QStringLiteral("rich.AppImage")));
    const DataHome layout(box.dataHome());
    bool found = false;
    const InstalledProgram program =
        InstalledPrograms::find(layout, QStringLiteral("Echo"), QStringLiteral("C"), &found);
    QVERIFY(found);
    const QStringList before = treeSnapshot(box.dataHome());
    {
        const FaultyFolder entries(layout.entries(), QStringLiteral("read-only"));
        if (!entries.canMount())
            QSKIP(qPrintable(QStringLiteral("cannot bind-mount: ") + entries.error()));
        QVERIFY2(entries.isReady(), qPrintable(entries.error()));
        // Starts as true, so the false checked below can only have come from run.
        bool removed = true;
        // The last argument is true here, while the tests that pass false expect the home folder
        // to remain. The snapshot therefore also proves that the home survives a removal that
        // failed.
        const QStringList failed = Uninstallation(layout, program, true).run(&removed);
        QVERIFY(!removed);
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.first().startsWith(program.entry), qPrintable(failed.first()));
    }
    // Still fully installed: nothing of it was touched.
    QCOMPARE(treeSnapshot(box.dataHome()), before);
    QCOMPARE(InstalledPrograms::list(layout, QStringLiteral("C")).size(), 1);
}

void TestFaults::uninstallWithPackageGone()
{
    Sandbox box;
    QVERIFY(Core::init());
    QVERIFY(installEcho(box, QStringLiteral("Echo.AppImage"), QStringLiteral("rich.AppImage")));
    const DataHome layout(box.dataHome());
    bool found = false;
    const InstalledProgram program =
        InstalledPrograms::find(layout, QStringLiteral("Echo"), QStringLiteral("C"), &found);
    // The record is required because the loop below takes from it the list of files that must
    // disappear.
    QVERIFY(found && program.hasRecord);
    // Removed underneath, by hand or by another tool.
    QVERIFY(QFile::remove(program.package));
    bool removed = false;
    // A package that is already missing is no failure: the list stays empty, and the rest of the
    // program is still cleared away.
    QCOMPARE(Uninstallation(layout, program, false).run(&removed), QStringList());
    QVERIFY(removed);
    QVERIFY(InstalledPrograms::list(layout, QStringLiteral("C")).isEmpty());
    for (const QString &made : program.record.files + QStringList{program.record.icon, program.entry})
        QVERIFY2(!QFileInfo::exists(made), qPrintable(made));
    QVERIFY(!QFileInfo::exists(layout.recordFile(QStringLiteral("Echo.AppImage"))));
    QVERIFY(QFileInfo(program.home).isDir());
}

void TestFaults::uninstallWithUnreadableRecord_data()
{
    QTest::addColumn<QByteArray>("record");
    // Three ways to be unreadable: JSON that breaks off, a file with nothing in it, and valid JSON
    // that is an array instead of an object.
    QTest::newRow("malformed record leaves no icon nor command") << QByteArray("{\"name\": \"Echo\", ");
    QTest::newRow("empty record leaves no icon nor command") << QByteArray();
    QTest::newRow("record of another shape leaves no icon nor command") << QByteArray("[1, 2, 3]");
}

void TestFaults::uninstallWithUnreadableRecord()
{
    QFETCH(QByteArray, record);
    Sandbox box;
    QVERIFY(Core::init());
    QVERIFY(installEcho(box, QStringLiteral("Echo.AppImage"), QStringLiteral("rich.AppImage")));
    // The command is added while the record is still intact; only afterwards is the record
    // overwritten, so from then on it can no longer name the command file.
    const OrvexaRun set = runOrvexa({QStringLiteral("set"), QStringLiteral("Echo"),
                                     QStringLiteral("--command"), QStringLiteral("echo-x")});
    QVERIFY2(set.status == 0, qPrintable(set.err));
    const DataHome layout(box.dataHome());
    const QString recordFile = layout.recordFile(QStringLiteral("Echo.AppImage"));
    QVERIFY(writeFile(recordFile, record));
    bool found = false;
    const InstalledProgram program =
        InstalledPrograms::find(layout, QStringLiteral("Echo"), QStringLiteral("C"), &found);
    QVERIFY(found && !program.hasRecord);
    // The icon has to be found without the record. The slash in the prefix keeps a neighbouring
    // folder whose name merely begins the same from matching.
    QVERIFY2(program.icon.startsWith(layout.icons() + QLatin1Char('/')) && QFileInfo(program.icon).isFile(),
             qPrintable(program.icon));
    const QString command = layout.commandFile(QStringLiteral("echo-x"));
    // Confirms that the command exists now; otherwise finding it gone at the end would prove
    // nothing.
    QVERIFY(QFileInfo(command).isFile());

    bool removed = false;
    const QStringList failed = Uninstallation(layout, program, false).run(&removed);
    // Success and a message come together here: the program counts as removed although run has
    // something to report. A caller must therefore look at the flag, not at whether the list is
    // empty.
    QVERIFY(removed);
    // What stayed is told, and only that.
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.first().contains(recordFile) && failed.first().contains(layout.mime()),
             qPrintable(failed.first()));
    // QFileInfo::exists follows links and calls a dangling one missing. The second check catches a
    // link that was left behind after its target had been deleted.
    for (const QString &gone : {program.entry, program.package, program.icon, command, recordFile})
        QVERIFY2(!QFileInfo::exists(gone) && !QFileInfo(gone).isSymLink(), qPrintable(gone));
    QVERIFY(QFileInfo(program.home).isDir());
    QVERIFY(InstalledPrograms::list(layout, QStringLiteral("C")).isEmpty());
}

namespace {

// The child side of twoRunsStartTogether: wait at the gate, prepare the working area, print it.
int initOnly(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString gate = qEnvironmentVariable("ORVEXA_TEST_GATE");
    writeFile(gate + QLatin1Char('/') + QString::number(QCoreApplication::applicationPid()), "ready");
    // Looks about once a millisecond, so the children leave the gate close together. After 30000
    // rounds, at least 30 seconds, the loop ends even if the gate never opened, and no child is
    // left waiting forever.
    for (int i = 0; i < 30000 && !QFile::exists(gate + QStringLiteral("/open")); ++i)
        QThread::usleep(1000);
    // Log messages go to standard error, because the parent reads standard output and expects
    // nothing there but the folder.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
        fprintf(stderr, "%s\n", qPrintable(message));
    });
    if (!Core::init()) {
        printf("init failed\n");
        return 1;
    }
    printf("%s\n", qPrintable(Core::tmpDir().path()));
    // Output to a pipe is buffered until the buffer fills or the process ends. Without the flush
    // the parent would wait for the line while this process waits for "close", until one of them
    // times out.
    fflush(stdout);
    // Staying alive here keeps the working folder owned until the parent has heard from every run.
    for (int i = 0; i < 30000 && !QFile::exists(gate + QStringLiteral("/close")); ++i)
        QThread::usleep(1000);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication and qExec: the child needs no graphical application, and
    // QtTest would treat the argument as one of its own.
    if (argc > 1 && qstrcmp(argv[1], kInitOnly) == 0)
        return initOnly(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
