// SPDX-License-Identifier: GPL-3.0-or-later
// Installing a loaded package: layout, desktop entry, MIME registration, failures,
// and checks with the desktop's own tools.
#include "appimage.h"
#include "core.h"
#include "desktopentry.h"
#include "installedprograms.h"
#include "installrecord.h"
#include "packagecopyahead.h"
#include "testsupport.h"
#include "uninstallation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

using namespace TestSupport;

// Installs AppImage packages into a sandboxed data home and checks the outcome on disk, in the log
// and through the desktop's own tools, among them xdg-mime, gio and desktop-file-validate. The
// usual path is a Sandbox, Core::init(), a package copied or built, loadAndWait(), the setters for
// name, icon or categories, and then install(). Later steps replace, uninstall or orphan the
// program to see what is taken back and what stays. Temporary files and settings in Core belong to
// the whole process, so a second install within one test needs Core::clearTmp(true) and a new
// Core::init() first. Environment variables, the default locale and mounts changed by a test are
// process state too, and have to be put back.
class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order they are declared. A slot whose name ends in
    // _data is no test of its own: it runs before the test it is named after and fills a table,
    // and that test then runs once for each row. A new column has to be added in the _data slot
    // and fetched under the same name and type in the test.
    void installsLayout();
    void themeIcon();
    void iconCopiesAreEachProgramsOwn_data();
    void iconCopiesAreEachProgramsOwn();
    void replacesEntryOfSameName();
    void failures_data();
    void failures();
    void entryFileName_data();
    void entryFileName();
    void registersFileTypes();
    void registersOnlyTickedTypes_data();
    void registersOnlyTickedTypes();
    void systemTypesKeepTheirHandlers_data();
    void systemTypesKeepTheirHandlers();
    void sameDescriptionNameStaysEachProgramsOwn_data();
    void sameDescriptionNameStaysEachProgramsOwn();
    void sharedDescriptionOfOldRecordsStays();
    void associationsListThatIsNoFileStays_data();
    void associationsListThatIsNoFileStays();
    void keptHandlerSharedByTwoPrograms();
    void fullDiskAtTheAssociationsTakesTheInstallBack();
    void copiesFromThePackageAreNotExecutable_data();
    void copiesFromThePackageAreNotExecutable();
    void launchesThroughRunapp_data();
    void launchesThroughRunapp();
    void packageEntry_data();
    void packageEntry();
    void everyCategoryValidates_data();
    void everyCategoryValidates();
    void openWithAndActions();
    void orphanTakesItsRecordAlong_data();
    void orphanTakesItsRecordAlong();
    void copyMadeAheadIsLinkedIntoPlace_data();
    void copyMadeAheadIsLinkedIntoPlace();
};

namespace {

// The folders are put together here from the data home alone, not asked of DataHome. If the
// program moves one of them, the tests fail instead of quietly following the move.
struct InstalledLayout
{
    // Members are initialised in the order they are declared, whatever the order in the
    // constructor's list. data must therefore stay in front of packages, entries and mime, and
    // packages in front of icons, because the later paths are built from the earlier ones.
    QString data, packages, icons, entries, mime;
    explicit InstalledLayout(const Sandbox &box)
        : data(box.dataHome()), packages(data + QStringLiteral("/appimages")),
          icons(packages + QStringLiteral("/icons")), entries(data + QStringLiteral("/applications")),
          mime(data + QStringLiteral("/mime"))
    {}
};

// Gives back the path of the copy, or an empty string when the copy failed. QFile::copy never
// overwrites, so asking twice for the same fileName in one sandbox gives an empty string the
// second time.
QString copyFixture(const Sandbox &box, const QString &fileName,
                    const QString &fixtureName = QStringLiteral("basic.AppImage"))
{
    const QString path = box.root() + QStringLiteral("/downloads/") + fileName;
    // QFile::copy does not create folders, so the downloads folder has to be there first.
    QDir().mkpath(QFileInfo(path).path());
    return QFile::copy(fixture(fixtureName), path) ? path : QString();
}

// The package that speaks for itself, downloaded as echo.AppImage and loaded.
bool loadRich(const Sandbox &box, AppImage &package)
{
    // The download's file name matters to the callers: the installed package, its home and its
    // record are named after it. packageEntry expects homes/echo.AppImage_home and
    // orphanTakesItsRecordAlong reads records/echo.AppImage.json.
    return loadAndWait(package,
                       copyFixture(box, QStringLiteral("echo.AppImage"), QStringLiteral("rich.AppImage")),
                       LoadExpect::Readable);
}

// The command names the launcher script, the package and the package's private home, in that
// order. The home's name is the whole file name plus _home, so Demo.AppImage gets
// homes/Demo.AppImage_home. The quoting comes from launcherExec itself, which is why
// installsLayout also compares the result with a command written out by hand.
QString expectedExec(const InstalledLayout &where, const QString &fileName)
{
    return DesktopEntry::launcherExec(
        where.packages + QStringLiteral("/runapp.py"), where.packages + QLatin1Char('/') + fileName,
        where.packages + QStringLiteral("/homes/") + fileName + QStringLiteral("_home"));
}

// Installs the package at `source` as `name` and starts again, as the next run of the wizard would.
bool installAndStartAgain(const QString &source, const QString &name)
{
    AppImage package;
    if (!loadAndWait(package, source, LoadExpect::Readable))
        return false;
    package.setName(name);
    // The result is kept for later because the cleanup and the new start have to happen after a
    // failed install as well. In the return line Core::init() stands on the left of && for the
    // same reason.
    const bool installed = package.install();
    Core::clearTmp(true);
    return Core::init() && installed;
}

// Uninstalls the installed program called `name`, keeping its home; false when anything stays.
bool uninstallNamed(const DataHome &layout, const QString &name)
{
    bool found = false;
    bool removed = false;
    const InstalledProgram program = InstalledPrograms::find(layout, name, QString(), &found);
    // && works from left to right, so removed is read only after run() has had the chance to set
    // it. Three things must hold: the program was found, run() reported nothing, and the removal
    // took place.
    return found && Uninstallation(layout, program, false).run(&removed).isEmpty() && removed;
}

} // namespace

// The broadest check of one install: package, icon copy, home folder, entry text, MIME description
// and log, followed by the start after it. The other tests look at single parts of this.
void TestInstall::installsLayout()
{
    Sandbox box;
    QVERIFY(Core::init());
    const InstalledLayout where(box);
    const QString source = copyFixture(box, QStringLiteral("Demo.AppImage"));
    AppImage package;
    QVERIFY(loadAndWait(package, source, LoadExpect::Readable));
    const QString iconFile = box.root() + QStringLiteral("/my icon.png");
    // The picture's own name has a space and has nothing to do with the program. The copy is
    // expected as Demo.png, so its name comes from the program and not from the picture.
    QVERIFY(writePng(iconFile, Qt::green));
    package.setIcon(AppIcon{QPixmap(), iconFile, AppIcon::File});
    package.setName(QStringLiteral("Demo"));
    package.setCategories(QStringLiteral("Game"));

    // Begins to listen only after the package is loaded, so the checks below for INSTALL-OUT,
    // INSTALL-ERROR and INSTALL-WARRING are about what install() reports.
    LogCapture log;
    QVERIFY(package.install());
    QCOMPARE(package.lastError(), QString());

    const QString installed = where.packages + QStringLiteral("/Demo.AppImage");
    QCOMPARE(readFile(installed), readFile(source));
    QVERIFY(QFileInfo(installed).isExecutable());
    QVERIFY(QFileInfo(where.icons + QStringLiteral("/Demo.png")).isFile());
    QVERIFY(QFileInfo(where.packages + QStringLiteral("/homes/Demo.AppImage_home")).isDir());
    // A single arg() call fills all three %1 places with the same folder. This text is written
    // without launcherExec, so a change in how that function builds or quotes a simple command
    // shows up in the comparison below.
    const QString plainExec =
        QStringLiteral("python3 %1/runapp.py %1/Demo.AppImage %1/homes/Demo.AppImage_home")
            .arg(where.packages);
    QCOMPARE(expectedExec(where, QStringLiteral("Demo.AppImage")), plainExec);
    // The whole file is compared, so the order of the keys counts and an extra key fails the test.
    // Both values go into one arg() call: %1 and %2 are replaced, while %F is no place marker and
    // stays as the field code for opened files.
    QCOMPARE(QString::fromUtf8(readFile(where.entries + QStringLiteral("/Demo.desktop"))),
             QStringLiteral("[Desktop Entry]\nType=Application\nName=Demo\nIcon=%1\n"
                            "Categories=Game;\nExec=%2 %F\nMimeType=application/x-orvexa-demo;\n")
                 .arg(where.icons + QStringLiteral("/Demo.png"), plainExec));
    // The description under the program's own name, and the type in the database built from it.
    const QString mimeCopy = where.mime + QStringLiteral("/application/x-orvexa-demo.xml");
    QVERIFY(QFileInfo(mimeCopy).isFile());
    const QString registered = where.mime + QStringLiteral("/packages/Demo-x-orvexa-demo.xml");
    QVERIFY(QFileInfo(registered).isFile());
    // lines() is a list, so this contains() wants one complete line with the path in it. The two
    // checks after it look for a bare prefix anywhere in the log.
    QVERIFY(log.lines().contains(QStringLiteral("INSTALL-OUT: \"%1\"").arg(registered)));
    QVERIFY(!log.contains(QStringLiteral("INSTALL-ERROR")));
    QVERIFY(!log.contains(QStringLiteral("INSTALL-WARRING")));

    QByteArray output;
    QCOMPARE(run(QStringLiteral("desktop-file-validate"), {where.entries + QStringLiteral("/Demo.desktop")},
                 &output),
             0);
    // Only errors count here. The tool may also print hints or warnings about an entry, and those
    // do not fail the test.
    QVERIFY2(!output.contains("error"), output.constData());

    // The next start keeps what an entry names.
    Core::autoRemoveApp();
    // launchesThroughRunapp checks the other half of this rule: once the entry is deleted, the
    // same call to autoRemoveApp() removes the package.
    QVERIFY(QFileInfo::exists(installed));
    Core::clearTmp(true);
}

// An icon of kind Theme is a name for the desktop to look up, not a file. It has to reach the
// entry unchanged, and no copy may be made.
void TestInstall::themeIcon()
{
    Sandbox box;
    QVERIFY(Core::init());
    const InstalledLayout where(box);
    AppImage package;
    QVERIFY(loadAndWait(package,
                        copyFixture(box, QStringLiteral("T.AppImage"), QStringLiteral("basic-iso.AppImage")),
                        LoadExpect::Readable));
    package.setIcon(AppIcon{QPixmap(), QStringLiteral("accessories-calculator"), AppIcon::Theme});
    package.setName(QStringLiteral("T"));
    QVERIFY(package.install());
    const QString entry = QString::fromUtf8(readFile(where.entries + QStringLiteral("/T.desktop")));
    // The line breaks on both sides pin down the complete line, so a path ending in this name or a
    // suffix after it would not match.
    QVERIFY(entry.contains(QStringLiteral("\nIcon=accessories-calculator\n")));
    // No category was set on this package. The key is still written, with nothing after the equals
    // sign.
    QVERIFY(entry.contains(QStringLiteral("\nCategories=\n")));
    // Lists files and folders alike and expects neither, so a stray subfolder would fail the test
    // as well.
    QCOMPARE(QDir(where.icons).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    Core::clearTmp(true);
}

void TestInstall::iconCopiesAreEachProgramsOwn_data()
{
    QTest::addColumn<bool>("olderInstallSharesIt"); // a copy from before copies were each program's own
    QTest::newRow("two programs whose pictures are both icon.png") << false;
    QTest::newRow("an older install's copy of the same name stays") << true;
}

// Two programs bring pictures of the same file name, and each must end up with a copy that lives
// and dies with that program alone. The second row adds a copy two older entries share, which may
// neither be overwritten nor removed too early.
void TestInstall::iconCopiesAreEachProgramsOwn()
{
    QFETCH(bool, olderInstallSharesIt);
    Sandbox box;
    QVERIFY(Core::init());
    const InstalledLayout where(box);
    const DataHome layout(box.dataHome());
    // QMap goes through its keys in sorted order, so Blue is installed before Red.
    QMap<QString, QColor> colors{{QStringLiteral("Red"), Qt::red}, {QStringLiteral("Blue"), Qt::blue}};
    // Red.png is the name a new program called Red would get by the rule seen in installsLayout.
    // Here it is taken already, by a green picture, so the install has to find another name for
    // its red one.
    if (olderInstallSharesIt) {
        // Both entries of the older install name one copy: uninstalling one must not take it away.
        QVERIFY(writePng(where.icons + QStringLiteral("/Red.png"), Qt::green));
        for (const QString &older : {QStringLiteral("Old1"), QStringLiteral("Old2")})
            QVERIFY(writeFile(where.entries + QLatin1Char('/') + older + QStringLiteral(".desktop"),
                              "[Desktop Entry]\nType=Application\nName=" + older.toUtf8() +
                                  "\nIcon=" + QFile::encodeName(where.icons) + "/Red.png\nExec=true\n"));
    }
    for (auto it = colors.cbegin(); it != colors.cend(); ++it) {
        AppImage package;
        QVERIFY(loadAndWait(package, copyFixture(box, it.key() + QStringLiteral(".AppImage")),
                            LoadExpect::Readable));
        const QString picture = box.root() + QLatin1Char('/') + it.key() + QStringLiteral("/icon.png");
        // Both pictures are called icon.png and differ only in their folder and colour. The colour
        // of pixel (0, 0) later tells whose picture a copy holds, whatever the copy is called.
        QVERIFY(writePng(picture, it.value()));
        package.setIcon(AppIcon{QPixmap(), picture, AppIcon::File});
        package.setName(it.key());
        LogCapture log;
        QVERIFY(package.install());
        // A warning does not make install() return false; associationsListThatIsNoFileStays
        // expects both together. A failed icon copy would therefore show only in the log, or as a
        // wrong picture further down.
        QVERIFY(!log.contains(QStringLiteral("INSTALL-WARRING:复制图标文件")));
    }
    QMap<QString, QString> iconOf;
    for (const QString &name : colors.keys()) {
        // The path is read back from the entry instead of being worked out here, since in the row
        // with the older install the name of Red's copy is not known beforehand.
        iconOf[name] = Core::readDesktopEntryValue(
            where.entries + QLatin1Char('/') + name + QStringLiteral(".desktop"), QStringLiteral("Icon"));
        QCOMPARE(QImage(iconOf[name]).pixelColor(0, 0), colors[name]);
    }
    QVERIFY(iconOf["Red"] != iconOf["Blue"]);
    if (olderInstallSharesIt)
        QCOMPARE(QImage(where.icons + QStringLiteral("/Red.png")).pixelColor(0, 0), QColor(Qt::green));

    // Uninstalling Red takes the copy that its entry named. Blue's picture is opened again
    // afterwards, because a copy shared by mistake would have gone along with Red's.
    QVERIFY(uninstallNamed(layout, QStringLiteral("Red")));
    QVERIFY(!QFileInfo::exists(iconOf["Red"]));
    QCOMPARE(QImage(iconOf["Blue"]).pixelColor(0, 0), QColor(Qt::blue));

    if (olderInstallSharesIt) {
        // An older record that claims the shared copy: the copy stays while the other entry names it.
        InstallRecord record;
        // The record is built by hand with just the fields an old install would need here. No
        // package of that name exists in the sandbox, and removeMadeFiles() has to cope with that.
        record.name = QStringLiteral("Old1");
        record.package = where.packages + QStringLiteral("/Old1.AppImage");
        record.icon = where.icons + QStringLiteral("/Red.png");
        // Old1 loses its entry first, so from here on Old2's entry is the only thing that still
        // names the picture.
        QVERIFY(QFile::remove(where.entries + QStringLiteral("/Old1.desktop")));
        // An empty result is expected although the icon is kept: leaving a file that another entry
        // uses is not reported as a failure.
        QVERIFY(InstalledPrograms::removeMadeFiles(layout, record).isEmpty());
        QVERIFY(QFileInfo::exists(where.icons + QStringLiteral("/Red.png")));
        QVERIFY(QFile::remove(where.entries + QStringLiteral("/Old2.desktop")));
        // The same call with the same record now deletes the picture. The only difference is that
        // no entry names it any more.
        QVERIFY(InstalledPrograms::removeMadeFiles(layout, record).isEmpty());
        QVERIFY(!QFileInfo::exists(where.icons + QStringLiteral("/Red.png")));
    }
    Core::clearTmp(true);
}

// An entry left under the program's name is overwritten, while a package file already there makes
// the install fail, as the first row of failures shows.
void TestInstall::replacesEntryOfSameName()
{
    Sandbox box;
    QVERIFY(Core::init());
    const InstalledLayout where(box);
    // Much longer than the entry that replaces it. If the new text were written over the old one
    // without cutting the file, a tail of # characters would remain, and the check at the end
    // looks for exactly that.
    QVERIFY(writeFile(where.entries + QStringLiteral("/Same.desktop"), QByteArray(5000, '#')));
    AppImage package;
    QVERIFY(loadAndWait(package, copyFixture(box, QStringLiteral("S.AppImage")), LoadExpect::Readable));
    package.setIcon(AppIcon{QPixmap(), QStringLiteral("x"), AppIcon::Theme});
    package.setName(QStringLiteral("Same"));
    QVERIFY(package.install());
    const QByteArray entry = readFile(where.entries + QStringLiteral("/Same.desktop"));
    QVERIFY(entry.startsWith("[Desktop Entry]\n"));
    QVERIFY(!entry.contains('#'));
    Core::clearTmp(true);
}

void TestInstall::failures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("package already installed") << "installed"
                                               << "INSTALL-ERROR:复制软件包";
    // A package deleted after loading and one that was never loaded end in the same message, since
    // both fail when the package is opened for copying.
    QTest::newRow("package gone since loading") << "gone"
                                                << "INSTALL-ERROR:打开软件包";
    QTest::newRow("entry folder is a file") << "entries-file"
                                            << "INSTALL-ERROR:写入快捷方式";
    QTest::newRow("never loaded") << "unloaded"
                                  << "INSTALL-ERROR:打开软件包";
}

// Puts one fault in the way of install() in each row. All rows expect false, a matching log line
// and a text in lastError(); two of them also check that what was there before is still untouched.
void TestInstall::failures()
{
    QFETCH(QString, fault);
    QFETCH(QString, logLine);

    Sandbox box;
    QVERIFY(Core::init());
    const InstalledLayout where(box);
    const QString source = copyFixture(box, QStringLiteral("F.AppImage"));
    AppImage package;
    if (fault != QLatin1String("unloaded"))
        QVERIFY(loadAndWait(package, source, LoadExpect::Readable));
    package.setIcon(AppIcon{QPixmap(), QStringLiteral("x"), AppIcon::Theme});
    package.setName(QStringLiteral("F"));

    const QString installed = where.packages + QStringLiteral("/F.AppImage");
    // These files stand for an earlier install under the same names. A failed install has to take
    // back its own work, and this case makes sure it does not take these files for its own.
    if (fault == QLatin1String("installed")) {
        QVERIFY(writeFile(installed, "earlier install"));
        QVERIFY(writeFile(where.entries + QStringLiteral("/F.desktop"), "earlier entry"));
        QVERIFY(writeFile(where.packages + QStringLiteral("/homes/F.AppImage_home/settings"), "kept"));
    } else if (fault == QLatin1String("gone")) {
        // Deleted after loading, so the package object still holds everything it read and only the
        // copy can notice.
        QVERIFY(QFile::remove(source));
    } else if (fault == QLatin1String("entries-file")) {
        // A plain file sits where the folder for entries belongs, so the folder cannot be made and
        // no entry can be written into it.
        QVERIFY(writeFile(where.entries, "not a folder"));
    }

    LogCapture log;
    QVERIFY(!package.install());
    QVERIFY2(log.contains(logLine), qPrintable(log.lines().join(QLatin1Char('\n'))));
    QVERIFY(!package.lastError().isEmpty());
    if (fault == QLatin1String("installed")) {
        // Asks for the complete line with the target path, where the check above is content with
        // the beginning.
        QVERIFY(log.lines().contains(QStringLiteral("INSTALL-ERROR:复制软件包 \"%1\"").arg(installed)));
        QCOMPARE(readFile(installed), QByteArray("earlier install"));
        QCOMPARE(readFile(where.entries + QStringLiteral("/F.desktop")), QByteArray("earlier entry"));
        QCOMPARE(readFile(where.packages + QStringLiteral("/homes/F.AppImage_home/settings")),
                 QByteArray("kept"));
    }
    if (fault == QLatin1String("entries-file")) {
        // The folder that could not be made is only a warning. The install goes on and fails
        // later, with the error line for the entry that this row expects.
        QVERIFY(log.contains(QStringLiteral("INSTALL-WARRING:创建安装所需文件夹")));
        QCOMPARE(readFile(where.entries), QByteArray("not a folder"));
    }
    Core::clearTmp(true);
}

void TestInstall::entryFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("entryFile"); // empty: refused
    QTest::addColumn<QString>("shown");     // the entry's Name where it is not the name given
    // Each slash becomes one underscore and nothing else changes. In the next row that turns
    // ../../evil into .._.._evil, which is a harmless file name because no slash is left to climb
    // with.
    QTest::newRow("slash replaced") << "a/b"
                                    << "a_b.desktop" << QString();
    QTest::newRow("climbing out stays inside") << "../../evil"
                                               << ".._.._evil.desktop" << QString();
    // A name the launcher could not show, or that would break a line, is no name.
    QTest::newRow("one blank") << " "
                               << "" << QString();
    QTest::newRow("only blanks") << "   "
                                 << "" << QString();
    // The one row with a third value: the line break turns into a blank both in the file name and
    // in the entry's Name. A raw line break would end the Name line and let the rest pass for a
    // line of its own.
    QTest::newRow("line break") << "a\nb"
                                << "a b.desktop"
                                << "a b";
    // A file name holds 255 bytes; the name itself stays whole in the entry.
    QTest::newRow("1000 characters, file name cut")
        << QString(1000, QLatin1Char('n')) << QString(247, QLatin1Char('n')) + QStringLiteral(".desktop")
        << QString();
    // This character takes three bytes in UTF-8. 82 of them make 246 bytes, and .desktop adds 8
    // for 254; one more would give 257, over the limit of 255. In the row above, 247 one-byte
    // letters plus 8 come to exactly 255.
    QTest::newRow("1000 wide characters, cut between characters")
        << QString(1000, QChar(0x6C49)) << QString(82, QChar(0x6C49)) + QStringLiteral(".desktop")
        << QString();
    // A name that is only one or two dots is refused outright, although dots inside a longer name
    // are kept, as the row that climbs out shows.
    QTest::newRow("dot") << "."
                         << "" << QString();
    QTest::newRow("two dots") << ".."
                              << "" << QString();
    QTest::newRow("empty") << ""
                           << "" << QString();
}

// Turns names into file names through a real install. An empty entryFile in the row means the name
// must be refused; otherwise the file name, the Name line and the contents of the folder are all
// checked.
void TestInstall::entryFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, entryFile);
    QFETCH(QString, shown);

    Sandbox box;
    QVERIFY(Core::init());
    const InstalledLayout where(box);
    AppImage package;
    QVERIFY(loadAndWait(package, copyFixture(box, QStringLiteral("N.AppImage")), LoadExpect::Readable));
    package.setIcon(AppIcon{QPixmap(), QStringLiteral("x"), AppIcon::Theme});
    package.setName(name);

    if (entryFile.isEmpty()) {
        QVERIFY(!package.install());
        QVERIFY(!package.lastError().isEmpty());
        // Refused before anything was copied.
        QVERIFY(!QFileInfo::exists(where.packages + QStringLiteral("/N.AppImage")));
    } else {
        QVERIFY(package.install());
        const QString entry = where.entries + QLatin1Char('/') + entryFile;
        QVERIFY2(QFileInfo(entry).isFile(), qPrintable(entry));
        // A null shown means the entry carries the name as it was given, so the 1000-character
        // names are expected here in full even though their file names are cut. The expected text
        // goes through the same escaping as the entry.
        QVERIFY(readFile(entry).contains(
            "\nName=" + Core::escapeDesktopValue(shown.isNull() ? name : shown).toUtf8() + "\n"));
        // Beside the entry only the desktop database's cache.
        QStringList expectedFiles{entryFile, QStringLiteral("mimeinfo.cache")};
        // The folder is listed in name order, and where the entry falls depends on the row:
        // a_b.desktop comes before mimeinfo.cache, the long run of n after it.
        expectedFiles.sort();
        // QDir::Hidden is needed because .._.._evil.desktop begins with a dot and would otherwise
        // be missing from the list.
        QCOMPARE(QDir(where.entries).entryList(QDir::Files | QDir::Hidden, QDir::Name), expectedFiles);
        QByteArray output;
        QCOMPARE(run(QStringLiteral("desktop-file-validate"), {entry}, &output), 0);
        QVERIFY2(!output.contains("error"), output.constData());
    }
    // Runs for refused names as well as accepted ones. The data home is one step above the folder
    // for entries, so an entry that climbed out by one level would be found there.
    for (const QString &outside :
         {box.root() + QStringLiteral("/evil.desktop"), box.dataHome() + QStringLiteral("/evil.desktop")})
        QVERIFY(!QFileInfo::exists(outside));
    Core::clearTmp(true);
}

// Follows a file type from the package to the answer xdg-mime gives for a real file, with a
// second, ill-formed type in the same package that must leave no trace.
void TestInstall::registersFileTypes()
{
    Sandbox box;
    QVERIFY(Core::init());
    const InstalledLayout where(box);
    const QString source = box.root() + QStringLiteral("/Foo.AppImage");
    // Each --mime takes three values: the path inside the package, the type and the file pattern.
    // The first path has no .xml ending; the second type has .. in the place of the media class.
    QVERIFY(makePackage(source, QStringLiteral("elf"),
                        {QStringLiteral("--mime"), QStringLiteral("usr/share/mime/packages/foo"),
                         QStringLiteral("application/x-orvexa-foo"), QStringLiteral("*.foo"),
                         QStringLiteral("--mime"), QStringLiteral("usr/share/evil.xml"),
                         QStringLiteral("../x"), QStringLiteral("*.evil")}));
    AppImage package;
    QVERIFY(loadAndWait(package, source, LoadExpect::Readable));
    // Loading keeps both types, the bad one included. It is therefore the install that has to skip
    // it, and this line makes sure the test really gets that far with it.
    QCOMPARE(package.m_mimeList.size(), 2);
    package.setIcon(AppIcon{QPixmap(), QStringLiteral("x"), AppIcon::Theme});
    package.setName(QStringLiteral("Foo"));
    LogCapture log;
    QVERIFY(package.install());

    // The copy is called after the program, then the package's own file, and gets the .xml ending
    // that the original lacks: Foo plus foo gives Foo-foo.xml.
    QVERIFY(QFileInfo(where.mime + QStringLiteral("/packages/Foo-foo.xml")).isFile());
    // A media class of ".." would name the folder above the MIME folder: skipped.
    QVERIFY(!QFileInfo::exists(where.data + QStringLiteral("/evil.xml")));
    QVERIFY(!log.contains(QStringLiteral("evil.xml")));

    const QString probe = box.root() + QStringLiteral("/x.foo");
    QVERIFY(writeFile(probe, "data"));
    QByteArray answer;
    // xdg-mime is pointed at the sandbox's data home. The desktop name X-Generic makes it use its
    // own generic lookup instead of handing the question to the tools of whatever desktop the
    // tests run under.
    QCOMPARE(
        run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), probe}, &answer,
            {QStringLiteral("XDG_DATA_HOME=") + where.data, QStringLiteral("XDG_CURRENT_DESKTOP=X-Generic")}),
        0);
    // The probe holds only the word data, so nothing in its contents suggests this type. The
    // answer can come only from the *.foo pattern that was registered.
    QCOMPARE(answer.trimmed(), QByteArray("application/x-orvexa-foo"));
    Core::clearTmp(true);
}

namespace {

// The type xdg-mime finds for a file of that name in the sandbox's data home.
QString typeOfFile(const Sandbox &box, const QString &fileName)
{
    const QString probe = box.root() + QStringLiteral("/probe/") + fileName;
    QDir().mkpath(QFileInfo(probe).path());
    if (!writeFile(probe, "data"))
        return QString();
    QByteArray answer;
    // The exit code is not looked at. If the tool has no answer, an empty string comes back, which
    // equals no type name.
    run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), probe}, &answer,
        {QStringLiteral("XDG_DATA_HOME=") + box.dataHome(), QStringLiteral("XDG_CURRENT_DESKTOP=X-Generic")});
    return QString::fromUtf8(answer.trimmed());
}

// The program xdg-mime names as the default for `type`.
QString defaultFor(const QString &type)
{
    QByteArray answer;
    run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type}, &answer,
        {QStringLiteral("XDG_CURRENT_DESKTOP=X-Generic")});
    return QString::fromUtf8(answer.trimmed());
}

} // namespace

void TestInstall::registersOnlyTickedTypes_data()
{
    // The package offers two types of its own in one description and the links of its scheme.
    QTest::addColumn<QString>("first");  // the types ticked, ';'-separated; "*" for no choice made
    QTest::addColumn<QString>("second"); // a replace after it: "" none, "*" without a choice, else ticked
    QTest::addColumn<QStringList>("registered");
    QTest::addColumn<QStringList>("notRegistered");

    // The first two types are the package's own and share one description file. The third is a URL
    // scheme: it has no file pattern and no description, and appears only in the entry and the
    // record.
    const QString session = QStringLiteral("application/x-echo-session");
    const QString preset = QStringLiteral("application/x-echo-preset");
    const QString links = QStringLiteral("x-scheme-handler/echo");
    QTest::newRow("no choice registers every type")
        << "*"
        << "" << QStringList{session, preset, links} << QStringList();
    QTest::newRow("an unticked type of its own is not registered")
        << session + ';' + links << "" << QStringList{session, links} << QStringList{preset};
    QTest::newRow("unticked links are not listed")
        << session + ';' + preset << "" << QStringList{session, preset} << QStringList{links};
    // An empty choice is different from no choice. Here the user saw the types and ticked none of
    // them, so nothing is registered, while * leaves the choice unmade and registers all three.
    QTest::newRow("nothing ticked registers nothing")
        << ""
        << "" << QStringList() << QStringList{session, preset, links};
    // The second install is given no choice, yet preset and links stay out. The answer from the
    // first install has to survive the replace.
    QTest::newRow("a replace without a choice keeps the unticked out")
        << session << "*" << QStringList{session} << QStringList{preset, links};
    QTest::newRow("a replace that ticks again registers again")
        << session << session + ';' + preset + ';' + links << QStringList{session, preset, links}
        << QStringList();
    // A new choice beats what was registered before: all three types are in after the first
    // install, and only preset is left after the second.
    QTest::newRow("a replace can untick what was registered")
        << "*" << preset << QStringList{preset} << QStringList{session, links};
}

// Installs once or twice with the ticks of the row, then compares four places that must agree: the
// entry, the record, the desktop's tools and the copy of the description.
void TestInstall::registersOnlyTickedTypes()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QStringList, registered);
    QFETCH(QStringList, notRegistered);

    Sandbox box;
    QVERIFY(Core::init());
    const InstalledLayout where(box);
    const QString source = copyFixture(box, QStringLiteral("echo.AppImage"), QStringLiteral("rich.AppImage"));
    // Each call loads the package anew, as a new run of the wizard would. Core is cleared and
    // started again even after a failed install, so that the next call finds it ready.
    const auto install = [&source](const QString &ticked, bool replace) {
        AppImage package;
        if (!loadAndWait(package, source, LoadExpect::Readable))
            return false;
        package.setName(QStringLiteral("Echo"));
        package.setReplace(replace);
        // For * the setter is not called at all. Calling it with an empty list would mean that
        // nothing was ticked; SkipEmptyParts makes an empty string give that empty list and not a
        // list with one empty name.
        if (ticked != QLatin1String("*"))
            package.setChosenFileTypes(ticked.split(QLatin1Char(';'), Qt::SkipEmptyParts));
        const bool ok = package.install();
        Core::clearTmp(true);
        return Core::init() && ok;
    };
    QVERIFY(install(first, false));
    if (!second.isEmpty())
        QVERIFY(install(second, true));

    const QString entry = where.entries + QStringLiteral("/Echo.desktop");
    const QStringList listed = Core::readDesktopEntryValue(entry, QStringLiteral("MimeType"))
                                   .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    bool found = false;
    const InstalledProgram program =
        InstalledPrograms::find(DataHome(where.data), QStringLiteral("Echo"), QString(), &found);
    QVERIFY(found && program.hasRecord);
    // Compared as sets, since the order of the types is not part of what is promised here.
    QCOMPARE(QSet<QString>(listed.cbegin(), listed.cend()),
             QSet<QString>(registered.cbegin(), registered.cend()));
    QCOMPARE(QSet<QString>(program.record.mimeTypes.cbegin(), program.record.mimeTypes.cend()),
             QSet<QString>(registered.cbegin(), registered.cend()));
    // The record also names the types that were turned down. Together the two lists cover all
    // three types of the package, so each type has been either accepted or declined.
    QCOMPARE(
        QSet<QString>(program.record.declinedMimeTypes.cbegin(), program.record.declinedMimeTypes.cend()),
        QSet<QString>(notRegistered.cbegin(), notRegistered.cend()));

    // What the desktop's own tools see: a file of an unticked type is not the package's type, and
    // the program is nobody's choice for it.
    const QMap<QString, QString> files{
        {QStringLiteral("application/x-echo-session"), QStringLiteral("a.echo")},
        {QStringLiteral("application/x-echo-preset"), QStringLiteral("a.epreset")}};
    // The link scheme is not in files because no file can have that type. It is checked through
    // its default program alone.
    for (const QString &type : registered) {
        if (files.contains(type))
            QCOMPARE(typeOfFile(box, files.value(type)), type);
        QCOMPARE(defaultFor(type), QStringLiteral("Echo.desktop"));
    }
    for (const QString &type : notRegistered) {
        if (files.contains(type))
            QVERIFY(typeOfFile(box, files.value(type)) != type);
        QVERIFY(defaultFor(type) != QLatin1String("Echo.desktop"));
    }
    // The description copy holds the ticked types alone, and none is left when nothing of it is.
    QStringList descriptions;
    for (const QString &file : program.record.files) {
        if (file.startsWith(where.mime + QStringLiteral("/packages/")))
            descriptions << file;
    }
    // The map has just the two types of the description as its keys, sorted, so firstKey() and
    // lastKey() are both of them. Ticking only the links leaves this false, and then no copy is
    // expected.
    const bool ownTicked = registered.contains(files.firstKey()) || registered.contains(files.lastKey());
    QCOMPARE(descriptions.size(), ownTicked ? 1 : 0);
    // Counts what really lies in the folder, so a copy the record forgot would be noticed too.
    QCOMPARE(QDir(where.mime + QStringLiteral("/packages")).entryList(QDir::Files).size(),
             descriptions.size());
    for (const QString &type : files.keys()) {
        // first() on an empty list is not allowed, so the copy is read only when one is expected.
        // It must name a type exactly when that type was ticked.
        if (ownTicked)
            QCOMPARE(readFile(descriptions.first()).contains(type.toUtf8()), registered.contains(type));
    }
    Core::clearTmp(true);
}

namespace {

// What `gio mime` says of a type with the sandbox's folders: the default's id, and all it lists.
QByteArray gioMime(const QString &type, QString *defaultId)
{
    QByteArray output;
    // The output is searched for an English phrase below, so the language is fixed here; an empty
    // LANGUAGE keeps the caller's own setting from overriding it.
    run(QStringLiteral("gio"), {QStringLiteral("mime"), type}, &output,
        {QStringLiteral("LC_ALL=C.UTF-8"), QStringLiteral("LANGUAGE=")});
    // Cleared first so that a type without a default does not leave the answer of an earlier call
    // in the caller's variable.
    defaultId->clear();
    const QByteArray marker = "Default application for ";
    const int at = output.indexOf(marker);
    if (at >= 0) {
        // The id stands behind the last colon and blank of the line. A line ending in text/plain,
        // a closing quote and then ": sysedit.desktop" gives sysedit.desktop. The last colon is
        // used because what comes before it contains the type's name.
        const QByteArray line = output.mid(at, output.indexOf('\n', at) - at);
        *defaultId = QString::fromUtf8(line.mid(line.lastIndexOf(": ") + 2));
    }
    return output;
}

// A folder of the system's data dirs for one test: entries there are the system's programs.
class SystemPrograms
{
public:
    // The old value is saved in the initialiser list, before the body changes the variable. The
    // constructor must run ahead of the tools that should see these programs, because they read
    // the variable when they start.
    explicit SystemPrograms(const Sandbox &box)
        : m_folder(box.root() + QStringLiteral("/system")), m_saved(qgetenv("XDG_DATA_DIRS"))
    {
        QDir().mkpath(m_folder + QStringLiteral("/applications"));
        // The system's MIME database stays the one it is: types, and which is whose parent.
        const QByteArray rest = m_saved.isEmpty() ? QByteArray("/usr/local/share:/usr/share") : m_saved;
        // The test's folder goes first, so its entries take precedence over the ones installed on
        // the machine. The rest stays in the path for the system's types.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_folder) + ':' + rest);
    }
    // Puts the variable back when the test function is left, also after a failed check. If it was
    // not set before, it is now set but empty, which the XDG rules treat the same way.
    ~SystemPrograms() { qputenv("XDG_DATA_DIRS", m_saved); }
    // update-desktop-database has to run after each new entry: it writes the mimeinfo.cache in
    // which the desktop looks up the programs for a type. The result is true only when both the
    // file and the cache were written.
    bool add(const QString &id, const QStringList &types)
    {
        const QByteArray text = "[Desktop Entry]\nType=Application\nName=" + id.toUtf8() +
                                "\nExec=true %U\nMimeType=" + types.join(QLatin1Char(';')).toUtf8() + ";\n";
        return writeFile(m_folder + QStringLiteral("/applications/") + id, text) &&
               run(QStringLiteral("update-desktop-database"), {m_folder + QStringLiteral("/applications")}) ==
                   0;
    }

private:
    QString m_folder;
    QByteArray m_saved;
};

} // namespace

void TestInstall::systemTypesKeepTheirHandlers_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("pinned");      // the user chose the default in their own mimeapps.list
    QTest::addColumn<QString>("expected"); // the default after the install
    QTest::addColumn<bool>("replaced");    // installed a second time over the first

    QTest::newRow("system editor stays the default for text/plain")
        << "text/plain" << false << "sysedit.desktop" << false;
    // text/html is a kind of text/plain in the system's MIME database, and sysedit claims only the
    // parent. A program that names text/html itself would normally come before one found through
    // the parent, so this is the harder case.
    QTest::newRow("a subtype the system opens through its parent")
        << "text/html" << false << "sysedit.desktop" << false;
    QTest::newRow("system browser stays the https handler")
        << "x-scheme-handler/https" << false << "sysweb.desktop" << false;
    // Two system programs claim PDF, sysweb and userpick. Without a pin sysweb is the default; the
    // rows with a pin name userpick, so the pin really changes the answer.
    QTest::newRow("system viewer stays the default for PDF")
        << "application/pdf" << false << "sysweb.desktop" << false;
    QTest::newRow("file manager stays the default for folders")
        << "inode/directory" << false << "sysfiles.desktop" << false;
    QTest::newRow("a type the user pinned stays pinned")
        << "application/pdf" << true << "userpick.desktop" << false;
    // The user's list names Lister before it is installed. Once it is there, the pin counts, even
    // though sysedit would be the default otherwise.
    QTest::newRow("the user's pin of the program stays") << "text/plain" << true << "Lister.desktop" << false;
    // No other program in this test claims this type, so the new one may become its default.
    QTest::newRow("the package's own new type is its own")
        << "application/x-orvexa-lister" << false << "Lister.desktop" << false;
    QTest::newRow("a replace keeps the system editor first")
        << "text/plain" << false << "sysedit.desktop" << true;
    QTest::newRow("a replace keeps the user's pin")
        << "application/pdf" << true << "userpick.desktop" << true;
}

// Installs a program that claims five types the system handles already, plus one of its own. It
// must be offered for each type in the table, but the default may not move, neither by the install
// nor by a replace or the uninstall.
void TestInstall::systemTypesKeepTheirHandlers()
{
    QFETCH(QString, type);
    QFETCH(bool, pinned);
    QFETCH(QString, expected);
    QFETCH(bool, replaced);

    Sandbox box;
    QVERIFY(Core::init());
    const InstalledLayout where(box);
    SystemPrograms system(box);
    QVERIFY(system.add(QStringLiteral("sysedit.desktop"), {QStringLiteral("text/plain")}));
    QVERIFY(system.add(QStringLiteral("sysweb.desktop"),
                       {QStringLiteral("x-scheme-handler/https"), QStringLiteral("application/pdf")}));
    QVERIFY(system.add(QStringLiteral("sysfiles.desktop"), {QStringLiteral("inode/directory")}));
    QVERIFY(system.add(QStringLiteral("userpick.desktop"), {QStringLiteral("application/pdf")}));
    const QString choices = box.home() + QStringLiteral("/.config/mimeapps.list");
    if (pinned)
        QVERIFY(
            writeFile(choices, "[Default Applications]\n" + type.toUtf8() + '=' + expected.toUtf8() + ";\n"));
    // Kept to compare after the install and again after the uninstall: the list in the user's
    // .config folder belongs to the user, and neither step may write to it.
    const QByteArray choicesBefore = readFile(choices);
    QString before;
    gioMime(type, &before);
    // Makes sure the system programs really are the default beforehand; otherwise an unchanged
    // answer would prove nothing. Rows that expect Lister are left out because it is not installed
    // yet.
    if (expected != QLatin1String("Lister.desktop"))
        QCOMPARE(before, expected);

    const QString source = box.root() + QStringLiteral("/Lister.AppImage");
    QVERIFY(
        makePackage(source, QStringLiteral("elf"),
                    {QStringLiteral("--shape"), QStringLiteral("appimagetool"), QStringLiteral("--app-name"),
                     QStringLiteral("Lister"), QStringLiteral("--entry-line"),
                     QStringLiteral("MimeType=text/plain;text/html;x-scheme-handler/https;application/pdf;"
                                    "inode/directory;"),
                     QStringLiteral("--mime"), QStringLiteral("usr/share/mime/packages/lister.xml"),
                     QStringLiteral("application/x-orvexa-lister"), QStringLiteral("*.lister")}));
    AppImage package;
    QVERIFY(loadAndWait(package, source, LoadExpect::Readable));
    package.setName(QStringLiteral("Lister"));
    QVERIFY(package.install());
    if (replaced) {
        Core::clearTmp(true);
        QVERIFY(Core::init());
        AppImage again;
        QVERIFY(loadAndWait(again, source, LoadExpect::Readable));
        again.setName(QStringLiteral("Lister"));
        // Without this the second install would fail, since the package file is already in place.
        again.setReplace(true);
        QVERIFY2(again.install(), qPrintable(again.lastError()));
    }

    // "Open with" offers the program; the default stays what it was.
    QString now;
    QByteArray listed = gioMime(type, &now);
    // The complete output is searched, not just the default's line: the program has to be among
    // those offered even where another one is the default.
    QVERIFY2(listed.contains("Lister.desktop"), listed.constData());
    QCOMPARE(now, expected);
    QByteArray answer;
    // Asked a second time through xdg-mime, which does its own lookup, so the result does not rest
    // on how gio alone reads the lists.
    QCOMPARE(run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type},
                 &answer, {QStringLiteral("XDG_CURRENT_DESKTOP=X-Generic")}),
             0);
    QCOMPARE(QString::fromUtf8(answer.trimmed()), expected);
    QCOMPARE(readFile(choices), choicesBefore);

    const DataHome layout(where.data);
    QVERIFY(uninstallNamed(layout, QStringLiteral("Lister")));
    listed = gioMime(type, &now);
    // In the row where the user pinned Lister, the list in .config still names it after the
    // uninstall. It is no longer offered because the entry it refers to is gone.
    QVERIFY2(!listed.contains("Lister.desktop"), listed.constData());
    // For the rows that expected Lister there is no fixed answer to who comes next, so only the
    // others are compared.
    if (expected != QLatin1String("Lister.desktop"))
        QCOMPARE(now, expected);
    // Nothing of ours is left to be anybody's choice, and the user's own stay as they were.
    QVERIFY(!QFileInfo::exists(layout.associations()));
    QCOMPARE(readFile(choices), choicesBefore);
    Core::clearTmp(true);
}

void TestInstall::sameDescriptionNameStaysEachProgramsOwn_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("uninstalled"); // which of the two goes

    QTest::newRow("uninstalling the first keeps the second's types") << "appimagetool" << 0;
    QTest::newRow("uninstalling the second keeps the first's types") << "appimagetool" << 1;
    QTest::newRow("linuxdeploy packages, the first goes") << "linuxdeploy" << 0;
    QTest::newRow("electron-builder packages, the second goes") << "electron-builder" << 1;
}

// Both packages carry their description under the same path, app.xml, with different types in it.
// Copied under that name, the second would replace the first, and uninstalling either would take
// both types away.
void TestInstall::sameDescriptionNameStaysEachProgramsOwn()
{
    QFETCH(QString, shape);
    QFETCH(int, uninstalled);

    Sandbox box;
    QVERIFY(Core::init());
    const InstalledLayout where(box);
    const DataHome layout(where.data);
    const QStringList names{QStringLiteral("Alpha"), QStringLiteral("Beta")};
    const QStringList globs{QStringLiteral("*.alpha"), QStringLiteral("*.beta")};
    const QStringList types{QStringLiteral("application/x-orvexa-alpha"),
                            QStringLiteral("application/x-orvexa-beta")};
    const auto typeOf = [&box, &where](const QString &fileName) {
        const QString probe = box.root() + QStringLiteral("/") + fileName;
        if (!writeFile(probe, "data"))
            return QByteArray();
        QByteArray answer;
        run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), probe}, &answer,
            {QStringLiteral("XDG_DATA_HOME=") + where.data, QStringLiteral("XDG_CURRENT_DESKTOP=X-Generic")});
        return answer.trimmed();
    };
    for (int i = 0; i < 2; ++i) {
        const QString source = box.root() + QLatin1Char('/') + names.at(i) + QStringLiteral(".AppImage");
        QVERIFY(makePackage(source, QStringLiteral("elf"),
                            {QStringLiteral("--shape"), shape, QStringLiteral("--app-name"), names.at(i),
                             QStringLiteral("--mime"), QStringLiteral("usr/share/mime/packages/app.xml"),
                             types.at(i), globs.at(i)}));
        QVERIFY(installAndStartAgain(source, names.at(i)));
    }
    // Both types have to work before anything is removed; otherwise the checks after the uninstall
    // could pass or fail for the wrong reason.
    QCOMPARE(typeOf(QStringLiteral("x.alpha")), types.at(0).toUtf8());
    QCOMPARE(typeOf(QStringLiteral("x.beta")), types.at(1).toUtf8());

    QVERIFY(uninstallNamed(layout, names.at(uninstalled)));

    const int kept = 1 - uninstalled;
    // New probe names are used after the uninstall. Once its pattern is gone, the probe is only a
    // file with a few letters in it and counts as text/plain, while the other program's pattern
    // must still be found.
    QCOMPARE(typeOf(QStringLiteral("y.alpha")),
             uninstalled == 0 ? QByteArray("text/plain") : types.at(0).toUtf8());
    QCOMPARE(typeOf(QStringLiteral("y.beta")),
             uninstalled == 1 ? QByteArray("text/plain") : types.at(1).toUtf8());
    bool found = false;
    const InstalledProgram stays = InstalledPrograms::find(layout, names.at(kept), QString(), &found);
    QVERIFY(found && stays.hasRecord);
    QVERIFY(!stays.record.files.isEmpty());
    // The record of the program that stays must not point to files that went away with the other
    // one.
    for (const QString &file : stays.record.files)
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
    Core::clearTmp(true);
}

// Older records may both claim one description file. It has to stay as long as another installed
// program's record names it, and go with the last one.
void TestInstall::sharedDescriptionOfOldRecordsStays()
{
    Sandbox box;
    QVERIFY(Core::init());
    const InstalledLayout where(box);
    const DataHome layout(where.data);
    for (const QString &name : {QStringLiteral("Alpha"), QStringLiteral("Beta")}) {
        const QString source = box.root() + QLatin1Char('/') + name + QStringLiteral(".AppImage");
        // Built without a description of their own, so the shared file added below is the only one
        // both records have in common.
        QVERIFY(makePackage(source, QStringLiteral("elf"), {QStringLiteral("--app-name"), name}));
        QVERIFY(installAndStartAgain(source, name));
    }
    // Installs before each program's descriptions were its own named the same file in both records.
    const QString shared = where.mime + QStringLiteral("/packages/app.xml");
    // A well-formed description without any types, so the MIME database can still be rebuilt with
    // this file in its folder.
    QVERIFY(writeFile(shared, "<?xml version=\"1.0\"?>\n<mime-info "
                              "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\"/>\n"));
    QMap<QString, InstalledProgram> programs;
    for (const QString &name : {QStringLiteral("Alpha"), QStringLiteral("Beta")}) {
        bool found = false;
        InstalledProgram program = InstalledPrograms::find(layout, name, QString(), &found);
        QVERIFY(found && program.hasRecord);
        program.record.files << shared;
        // Written back to disk and not only changed in memory: while Alpha is being removed,
        // Beta's claim can be found only in Beta's record file.
        QVERIFY(InstalledPrograms::writeRecord(layout, program.record));
        programs.insert(name, program);
    }
    bool removed = false;
    QVERIFY(Uninstallation(layout, programs.value(QStringLiteral("Alpha")), false).run(&removed).isEmpty());
    QVERIFY(removed);
    // Beta's record still lists the file, so removing Alpha leaves it, and the uninstall
    // nevertheless counts as complete.
    QVERIFY(QFileInfo(shared).isFile());
    QVERIFY(Uninstallation(layout, programs.value(QStringLiteral("Beta")), false).run(&removed).isEmpty());
    QVERIFY(removed);
    QVERIFY(!QFileInfo::exists(shared));
    Core::clearTmp(true);
}

void TestInstall::associationsListThatIsNoFileStays_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to the user's own list is not written through") << "link";
    QTest::newRow("a named pipe is never opened") << "fifo";
}

// Something other than a plain file sits where the program keeps its list of associations. The
// install must leave it alone, go on with a warning, and give up only the type it could not
// protect.
void TestInstall::associationsListThatIsNoFileStays()
{
    QFETCH(QString, kind);
    Sandbox box;
    QVERIFY(Core::init());
    const InstalledLayout where(box);
    const DataHome layout(where.data);
    SystemPrograms system(box);
    QVERIFY(system.add(QStringLiteral("sysedit.desktop"), {QStringLiteral("text/plain")}));
    // The associations list lies in the folder for entries, which has to exist before a link or a
    // pipe can be put there.
    QVERIFY(QDir().mkpath(where.entries));
    const QString target = box.home() + QStringLiteral("/.config/mimeapps.list");
    // The list has content unrelated to the package, so a write that went through the link would
    // show up as a difference.
    const QByteArray choices = "[Added Associations]\nimage/png=viewer.desktop;\n";
    QVERIFY(writeFile(target, choices));
    if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(target, layout.associations()));
    else
        QCOMPARE(::mkfifo(QFile::encodeName(layout.associations()).constData(), 0644), 0);

    const QString source = box.root() + QStringLiteral("/Lister.AppImage");
    QVERIFY(makePackage(source, QStringLiteral("elf"),
                        {QStringLiteral("--shape"), QStringLiteral("appimagetool"),
                         QStringLiteral("--app-name"), QStringLiteral("Lister"),
                         QStringLiteral("--entry-line"), QStringLiteral("MimeType=text/plain;")}));
    AppImage package;
    QVERIFY(loadAndWait(package, source, LoadExpect::Readable));
    package.setName(QStringLiteral("Lister"));
    LogCapture log;
    // Success and a warning together: a list that cannot be used costs the program the system's
    // type, not the whole install.
    QVERIFY(package.install());
    QVERIFY(log.contains(QStringLiteral("INSTALL-WARRING:文件关联")));

    // The type stays the system's: left out of the entry, since the list could not name it. (GIO
    // itself would wait on the pipe for ever.)
    const QString entry = where.entries + QStringLiteral("/Lister.desktop");
    QVERIFY(QFileInfo(entry).isFile());
    // Listing text/plain without the list could let the new program take the type from the
    // system's editor, so the type must be missing from the entry.
    QVERIFY(!Core::readDesktopEntryValue(entry, QStringLiteral("MimeType"))
                 .contains(QLatin1String("text/plain")));
    if (kind == QLatin1String("link")) {
        QString now;
        gioMime(QStringLiteral("text/plain"), &now);
        QCOMPARE(now, QStringLiteral("sysedit.desktop"));
    }
    QCOMPARE(readFile(target), choices);
    const QFileInfo list(layout.associations());
    // The link must still be a link and not have been replaced by a file with the same content.
    // The pipe must not have been turned into a plain file.
    QVERIFY(kind == QLatin1String("link") ? list.isSymLink() : !list.isFile());
    Core::clearTmp(true);
}

// Two programs claim the same system type, and both depend on the note that keeps sysedit as its
// default. The first uninstall may not drop that note, and the second has to clear it away.
void TestInstall::keptHandlerSharedByTwoPrograms()
{
    Sandbox box;
    QVERIFY(Core::init());
    const InstalledLayout where(box);
    const DataHome layout(where.data);
    SystemPrograms system(box);
    QVERIFY(system.add(QStringLiteral("sysedit.desktop"), {QStringLiteral("text/plain")}));
    for (const QString &name : {QStringLiteral("Lister"), QStringLiteral("Pager")}) {
        const QString source = box.root() + QLatin1Char('/') + name + QStringLiteral(".AppImage");
        QVERIFY(makePackage(source, QStringLiteral("elf"),
                            {QStringLiteral("--shape"), QStringLiteral("appimagetool"),
                             QStringLiteral("--app-name"), name, QStringLiteral("--entry-line"),
                             QStringLiteral("MimeType=text/plain;")}));
        QVERIFY(installAndStartAgain(source, name));
    }
    // Whichever goes first, the other one's entry must not take the type then.
    QVERIFY(uninstallNamed(layout, QStringLiteral("Lister")));
    QString now;
    const QByteArray listed = gioMime(QStringLiteral("text/plain"), &now);
    QCOMPARE(now, QStringLiteral("sysedit.desktop"));
    // Pager must still be offered after Lister is gone, so removing one program does not strip the
    // other from the type.
    QVERIFY2(listed.contains("Pager.desktop"), listed.constData());
    QVERIFY(uninstallNamed(layout, QStringLiteral("Pager")));
    // With the last program gone, nothing is left to protect, and the file itself is removed
    // instead of staying behind empty.
    QVERIFY(!QFileInfo::exists(layout.associations()));
    Core::clearTmp(true);
}

// Unlike a link or a pipe in place of the list, a failed write ends the install. Everything made
// up to that point has to be taken back.
void TestInstall::fullDiskAtTheAssociationsTakesTheInstallBack()
{
    Sandbox box;
    QVERIFY(Core::init());
    const InstalledLayout where(box);
    SystemPrograms system(box);
    QVERIFY(system.add(QStringLiteral("sysedit.desktop"), {QStringLiteral("text/plain")}));
    const QString source = box.root() + QStringLiteral("/Lister.AppImage");
    QVERIFY(makePackage(source, QStringLiteral("elf"),
                        {QStringLiteral("--shape"), QStringLiteral("appimagetool"),
                         QStringLiteral("--app-name"), QStringLiteral("Lister"),
                         QStringLiteral("--entry-line"), QStringLiteral("MimeType=text/plain;")}));
    AppImage package;
    QVERIFY(loadAndWait(package, source, LoadExpect::Readable));
    package.setName(QStringLiteral("Lister"));
    // The folders every install makes are there already: the snapshot compares the rest.
    for (const QString &folder : {where.entries, where.icons, where.packages + QStringLiteral("/homes")})
        QVERIFY(QDir().mkpath(folder));
    // The list is written before the entry, in the same folder: the first write there fails.
    const FaultyFolder full(where.entries, QStringLiteral("full"));
    // Making a folder full needs a mount, which not every machine allows; there the test is
    // skipped. Where mounting is possible, a folder that is not ready counts as a failure.
    if (!full.canMount())
        QSKIP(qPrintable(QStringLiteral("cannot mount: ") + full.error()));
    QVERIFY2(full.isReady(), qPrintable(full.error()));
    // Taken after the mount, so both snapshots see the same folders. The lock file is left out of
    // both, so it may appear or change without counting as a leftover.
    const QStringList before =
        treeSnapshot(box.dataHome(), {box.dataHome() + QStringLiteral("/appimages/.lock")});
    QVERIFY(!package.install());
    // The entry is written to the same full folder and would fail as well. The text shows that the
    // install stopped at the associations, which come first.
    QVERIFY2(package.lastError().contains(QStringLiteral("文件关联")), qPrintable(package.lastError()));
    QCOMPARE(treeSnapshot(box.dataHome(), {box.dataHome() + QStringLiteral("/appimages/.lock")}), before);
    Core::clearTmp(true);
}

void TestInstall::copiesFromThePackageAreNotExecutable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("mode"); // of the icon and the description inside the package

    QTest::newRow("ISO package, marked executable") << "iso"
                                                    << "755";
    QTest::newRow("ELF package, marked executable") << "elf"
                                                    << "755";
    QTest::newRow("ISO package, read-only") << "iso"
                                            << "444";
}

// The modes inside the package are set on purpose, either executable or read-only. The copies must
// ignore them and get the mode a newly written file would have.
void TestInstall::copiesFromThePackageAreNotExecutable()
{
    QFETCH(QString, kind);
    QFETCH(QString, mode);

    Sandbox box;
    QVERIFY(Core::init());
    const InstalledLayout where(box);
    const QString source = box.root() + QStringLiteral("/Modes.AppImage");
    const QString description = QStringLiteral("usr/share/mime/packages/x-orvexa-modes.xml");
    QVERIFY(makePackage(source, kind,
                        {"--png", "icon.png", "--mime", description, "application/x-orvexa-modes", "*.modes",
                         "--mode", "icon.png", mode, "--mode", description, mode}));
    AppImage package;
    QVERIFY(loadAndWait(package, source, LoadExpect::Readable));
    const QString icon = package.icon().source;
    QCOMPARE(QFileInfo(icon).fileName(), QStringLiteral("icon.png"));
    struct stat inPackage;
    QCOMPARE(::stat(QFile::encodeName(icon).constData(), &inPackage), 0);
    // Checks the starting point: the file must really show the mode of the row when read from the
    // loaded package. If it were lost on the way, the test would pass without testing anything.
    QCOMPARE(QString::number(inPackage.st_mode & 0777, 8), mode);
    package.setIcon(AppIcon{QPixmap(), icon, AppIcon::File});
    package.setName(QStringLiteral("Modes"));
    QVERIFY(package.install());

    // The package's permissions say nothing about how a picture or a description should be kept.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // umask can be read only by setting it, hence the short change to 0 and back above. With a
    // mask of 022 the result is 0644; with 077 it is 0600.
    const int expected = 0644 & ~int(mask);
    for (const QString &copy : {where.icons + QStringLiteral("/Modes.png"),
                                where.mime + QStringLiteral("/application/x-orvexa-modes.xml"),
                                where.mime + QStringLiteral("/packages/Modes-x-orvexa-modes.xml")}) {
        struct stat info;
        QVERIFY2(::stat(QFile::encodeName(copy).constData(), &info) == 0, qPrintable(copy));
        // 07777 takes in the setuid, setgid and sticky bits as well, so none of those may come
        // along either. Both values are compared as octal text, which makes a failure readable as
        // a mode.
        QCOMPARE(QString::number(info.st_mode & 07777, 8), QString::number(expected, 8));
    }
    Core::clearTmp(true);
}

void TestInstall::launchesThroughRunapp_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain") << "Plain.AppImage";
    QTest::newRow("space and brackets") << "Foo (1).AppImage";
    QTest::newRow("quotes") << "it's \"quoted\".AppImage";
    // These characters have a meaning to a shell, in the Exec line of an entry, or in both. The
    // file name must reach the program exactly as written, with nothing expanded.
    QTest::newRow("dollar, backtick, percent, backslash") << "$HOME `id` 100% a\\b.AppImage";
    QTest::newRow("non-ASCII and comma") << "编辑器,v2.AppImage";
    QTest::newRow("semicolon and line break") << "a;b\nc.AppImage";
    QTest::newRow("accented letters and tab") << "Größe\tcafé.AppImage";
    // 241 letters and the 9 of .AppImage make 250 bytes. The home folder adds _home and reaches
    // 255, the longest name common Linux file systems take.
    QTest::newRow("250 bytes") << QString(241, QLatin1Char('x')) + QStringLiteral(".AppImage");
}

// Carries a difficult file name all the way: into the Exec line, through gio and the launcher
// script, to the arguments the package receives. It then checks that autoRemoveApp() can still
// read the name back out of the entry.
void TestInstall::launchesThroughRunapp()
{
    QFETCH(QString, fileName);

    Sandbox box;
    QVERIFY(Core::init());
    const InstalledLayout where(box);
    for (const QString &name : {QStringLiteral("runapp.py"), QStringLiteral("runapp_body.py")}) {
        // QFile::copy does not overwrite, so a script already there has to go first. The result of
        // the removal is not checked, because there may be nothing to remove.
        QFile::remove(where.packages + QLatin1Char('/') + name);
        QVERIFY(QFile::copy(QStringLiteral(ORVEXA_SOURCE_DIR "/data/") + name,
                            where.packages + QLatin1Char('/') + name));
    }
    AppImage package;
    QVERIFY(loadAndWait(package, copyFixture(box, fileName), LoadExpect::Readable));
    package.setIcon(AppIcon{QPixmap(), QStringLiteral("x"), AppIcon::Theme});
    package.setName(QStringLiteral("Launch"));
    QVERIFY(package.install());

    const QString entry = where.entries + QStringLiteral("/Launch.desktop");
    QByteArray output;
    QCOMPARE(run(QStringLiteral("desktop-file-validate"), {entry}, &output), 0);
    QVERIFY2(!output.contains("error"), output.constData());

    const QString logFile = box.root() + QStringLiteral("/started");
    // A file opened with the program (Exec ends with %F, the package registers a type).
    const QString document = box.root() + QStringLiteral("/a file, with space.orvexademo");
    QVERIFY(writeFile(document, "x"));
    // The fixture package writes its arguments and its environment to the file this variable
    // names. That is how the test sees what really arrived.
    QCOMPARE(run(QStringLiteral("gio"), {QStringLiteral("launch"), entry, document}, &output,
                 {QStringLiteral("ORVEXA_FIXTURE_LOG=") + logFile}),
             0);
    // The package runs on after gio has returned, so the log is polled for up to 20 seconds until
    // this variable shows up in it.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(logFile).contains("APPIMAGE_EXTRACT_AND_RUN="), 20000);
    // The items are separated by zero bytes. Blanks or line breaks would not do, as some of the
    // file names contain them.
    const QList<QByteArray> items = readFile(logFile).split('\0');
    const QString installed = where.packages + QLatin1Char('/') + fileName;
    const QString home = where.packages + QStringLiteral("/homes/") + fileName + QStringLiteral("_home");
    // argv[0] is the package itself, then the opened file as one argument; HOME is its private folder.
    QCOMPARE(QFile::decodeName(items.value(0)), installed);
    QCOMPARE(QFile::decodeName(items.value(1)), document);
    QCOMPARE(QString::fromUtf8(items.value(2)), QStringLiteral("HOME=") + home);

    Core::autoRemoveApp();
    // The entry still names the package, in quoted and escaped form. If the name were read back
    // wrongly, the package would look abandoned and be deleted here.
    QVERIFY(QFileInfo::exists(installed));
    // Giving the program up: its entry goes, other entries stay.
    QVERIFY(writeFile(where.entries + QStringLiteral("/other.desktop"), "[Desktop Entry]\nExec=true\n"));
    QVERIFY(QFile::remove(entry));
    // Now no entry names the package any more; the one of the other program does not count for it,
    // so this time the file goes.
    Core::autoRemoveApp();
    QVERIFY(!QFileInfo::exists(installed));
    Core::clearTmp(true);
}

namespace {

// The rich fixture's own entry, without the line that asks for a terminal: a launch here has none.
QString richWithoutTerminal(const Sandbox &box)
{
    const QString entry = box.root() + QStringLiteral("/echo.desktop");
    QByteArray text = readFile(QStringLiteral(ORVEXA_SOURCE_DIR "/tests/fixtures/rich/echo.desktop"));
    text.replace("Terminal=true\n", "");
    const QString path = box.root() + QStringLiteral("/downloads/echo.AppImage");
    QDir().mkpath(QFileInfo(path).path());
    const QString mime = QStringLiteral(ORVEXA_SOURCE_DIR "/tests/fixtures/rich/echo-mime.xml");
    if (!writeFile(entry, text) ||
        !makePackage(path, QStringLiteral("elf"),
                     {"--copy", "echo.desktop", entry, "--copy", "usr/share/mime/packages/echo.xml", mime}))
        return QString();
    return path;
}

// The lines of one group of an entry, by key.
QMap<QString, QString> entryLines(const QString &path, const QByteArray &group = "[Desktop Entry]")
{
    QMap<QString, QString> lines;
    bool inGroup = false;
    for (const QByteArray &line : readFile(path).split('\n')) {
        if (line.startsWith('[')) {
            // The whole line has to match, so the main group and each action's group are kept
            // apart even when they use the same keys.
            inGroup = line == group;
            continue;
        }
        // Splits at the first equals sign, so a value may contain more of them. With equals > 0,
        // blank lines and lines without a key are passed over.
        const int equals = line.indexOf('=');
        if (inGroup && equals > 0)
            lines.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return lines;
}

} // namespace

void TestInstall::packageEntry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("translatedName");
    QTest::newRow("package's name kept") << "Echo" << true;
    // This is the package's own name in Chinese, and the test installs under a Chinese locale.
    // Choosing it therefore still counts as keeping the package's name.
    QTest::newRow("package's name in the user's language kept") << "回声" << true;
    QTest::newRow("name of the user's own") << "My Echo" << false;
}

// The package brings a full entry of its own. The test checks what is carried over, what is
// replaced, and how the chosen name decides over the translated ones.
void TestInstall::packageEntry()
{
    QFETCH(QString, name);
    QFETCH(bool, translatedName);

    Sandbox box;
    QVERIFY(Core::init());
    const InstalledLayout where(box);
    QLocale::setDefault(QLocale(QStringLiteral("zh_CN")));
    AppImage package;
    QVERIFY(loadRich(box, package));
    package.setIcon(AppIcon{QPixmap(), package.icon().source, AppIcon::File});
    package.setName(name);
    package.setCategories(QStringLiteral("Audio"));
    LogCapture log;
    // The result is held until the locale is back. A failing QVERIFY2 leaves the function at once,
    // and the Chinese locale would then stay set for the tests that follow.
    const bool installed = package.install();
    QLocale::setDefault(QLocale::c());
    QVERIFY2(installed, qPrintable(package.lastError()));
    QVERIFY(!log.contains(QStringLiteral("INSTALL-WARRING")));

    const QString entry = where.entries + QLatin1Char('/') + name + QStringLiteral(".desktop");
    const QMap<QString, QString> lines = entryLines(entry);
    const QMap<QString, QString> action = entryLines(entry, "[Desktop Action new-session]");
    const QString launcher = DesktopEntry::launcherExec(
        where.packages + QStringLiteral("/runapp.py"), where.packages + QStringLiteral("/echo.AppImage"),
        where.packages + QStringLiteral("/homes/echo.AppImage_home"));
    QCOMPARE(lines.value("Name"), name);
    // A launcher prefers the translated name for its language. Were these lines kept beside a name
    // of the user's own, that name would not be seen, so they must be missing then.
    QCOMPARE(lines.value("Name[zh_CN]"), translatedName ? QStringLiteral("回声") : QString());
    QCOMPARE(lines.value("Name[de]"), translatedName ? QStringLiteral("Echo-Gerät") : QString());
    QCOMPARE(lines.value("Comment"), QStringLiteral("Repeats what you say"));
    QCOMPARE(lines.value("Comment[zh_CN]"), QStringLiteral("重复你说的话"));
    // Ours first, then what the package's own adds.
    QCOMPARE(lines.value("Categories"), QStringLiteral("Audio;AudioVideo;Player;"));
    // The package's own field code, so that opened files and URLs arrive as arguments.
    QCOMPARE(lines.value("Exec"), launcher + QStringLiteral(" %U"));
    QCOMPARE(lines.value("MimeType"),
             QStringLiteral("application/x-echo-session;application/x-echo-preset;x-scheme-handler/echo;"));
    QCOMPARE(lines.value("StartupWMClass"), QStringLiteral("EchoWindow"));
    // The backslash before the semicolon has to survive, or one keyword would fall apart into two.
    QCOMPARE(lines.value("Keywords"), QStringLiteral("sound;repeat\\;again;"));
    QCOMPARE(lines.value("X-AppImage-Version"), QStringLiteral("2.1.0"));
    QCOMPARE(lines.value("Terminal"), QStringLiteral("true"));
    QCOMPARE(lines.value("GenericName"), QStringLiteral("Voice Repeater"));
    QCOMPARE(lines.value("GenericName[zh_CN]"), QStringLiteral("复读机"));
    QCOMPARE(lines.value("PrefersNonDefaultGPU"), QStringLiteral("true"));
    // An empty value here means that the entry has no such line, or one with nothing in it.
    QCOMPARE(lines.value("SingleMainWindow"), QString());
    QCOMPARE(lines.value("Actions"), QStringLiteral("new-session;"));
    QCOMPARE(action.value("Icon"), QStringLiteral("document-new"));
    // The action gets the launcher command in place of the package's own program, but keeps its
    // arguments, the quotes and the field code behind it.
    QCOMPARE(action.value("Exec"), launcher + QStringLiteral(" --new \"two words\" %f"));
    QCOMPARE(action.value("Name"), QStringLiteral("New session"));
    QCOMPARE(action.value("Name[zh_CN]"), QStringLiteral("新会话"));
    // The icon the package brings for its type sits in the user's theme.
    QVERIFY(QFileInfo(box.dataHome() +
                      QStringLiteral("/icons/hicolor/48x48/mimetypes/application-x-echo-session.png"))
                .isFile());

    QByteArray output;
    QCOMPARE(run(QStringLiteral("desktop-file-validate"), {entry}, &output), 0);
    QVERIFY2(!output.contains("error"), output.constData());
    Core::clearTmp(true);
}

void TestInstall::everyCategoryValidates_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const QStringList plain{"Network", "AudioVideo", "Graphics", "Game", "Office", "Development", "System"};
    // The expected value is the key alone with a semicolon, and the key also serves as the name of
    // the row.
    for (const QString &key : plain)
        QTest::newRow(qPrintable(key)) << key << key + QLatin1Char(';');
    // Chat is only an additional category in the menu specification and needs a main one beside
    // it, so Network is added. Translation gets Office in the same way.
    QTest::newRow("Chat") << "Chat"
                          << "Chat;Network;";
    QTest::newRow("Audio, the package's own: its Player follows") << "Audio"
                                                                  << "Audio;AudioVideo;Player;";
    QTest::newRow("Translation") << "Translation"
                                 << "Translation;Office;";
    // With no category chosen the value stays empty, although the same package adds AudioVideo and
    // Player to Audio in the row above.
    QTest::newRow("其他应用") << ""
                              << "";
}

void TestInstall::everyCategoryValidates()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    Sandbox box;
    QVERIFY(Core::init());
    const InstalledLayout where(box);
    AppImage package;
    QVERIFY(loadRich(box, package));
    package.setName(QStringLiteral("Echo"));
    package.setCategories(key);
    QVERIFY(package.install());
    const QString entry = where.entries + QStringLiteral("/Echo.desktop");
    QCOMPARE(Core::readDesktopEntryValue(entry, QStringLiteral("Categories")), value);
    QByteArray output;
    QCOMPARE(run(QStringLiteral("desktop-file-validate"), {entry}, &output), 0);
    QVERIFY2(!output.contains("error"), output.constData());
    Core::clearTmp(true);
}

// Starts the program in three ways a desktop offers: as a choice for a type, with a document, and
// through an action. The log of the fixture shows the arguments that arrive.
void TestInstall::openWithAndActions()
{
    Sandbox box;
    QVERIFY(Core::init());
    const InstalledLayout where(box);
    for (const QString &name : {QStringLiteral("runapp.py"), QStringLiteral("runapp_body.py")}) {
        QFile::remove(where.packages + QLatin1Char('/') + name);
        QVERIFY(QFile::copy(QStringLiteral(ORVEXA_SOURCE_DIR "/data/") + name,
                            where.packages + QLatin1Char('/') + name));
    }
    const QString source = richWithoutTerminal(box);
    QVERIFY(!source.isEmpty());
    AppImage package;
    QVERIFY(loadAndWait(package, source, LoadExpect::Readable));
    package.setName(QStringLiteral("Echo"));
    QVERIFY(package.install());
    const QString entry = where.entries + QStringLiteral("/Echo.desktop");
    const QString installed = where.packages + QStringLiteral("/echo.AppImage");

    // "Open with" offers the program for each type it registers.
    for (const QString &type :
         {QStringLiteral("application/x-echo-session"), QStringLiteral("application/x-echo-preset")}) {
        // Needs no entry for this program in an associations list of the user; being registered
        // for the type must be enough to be offered.
        QByteArray output;
        QCOMPARE(run(QStringLiteral("gio"), {QStringLiteral("mime"), type}, &output), 0);
        QVERIFY2(output.contains("Echo.desktop"), output.constData());
    }

    // A file opened with the program arrives as one argument, spaces and all.
    const QString document = box.root() + QStringLiteral("/my notes.echo");
    QVERIFY(writeFile(document, "x"));
    const QString logFile = box.root() + QStringLiteral("/started");
    QByteArray output;
    QCOMPARE(run(QStringLiteral("gio"), {QStringLiteral("launch"), entry, document}, &output,
                 {QStringLiteral("ORVEXA_FIXTURE_LOG=") + logFile}),
             0);
    QTRY_VERIFY_WITH_TIMEOUT(readFile(logFile).contains("APPIMAGE_EXTRACT_AND_RUN="), 20000);
    QList<QByteArray> items = readFile(logFile).split('\0');
    QCOMPARE(QFile::decodeName(items.value(0)), installed);
    QCOMPARE(QFile::decodeName(items.value(1)), document);

    // An action starts the same package through the launcher script, with its own arguments.
    QFile::remove(logFile);
    // The action is started through GIO's own class, so the entry is read just as a desktop would
    // read it. The script ends with 3 when the entry cannot be loaded or lacks the action, and the
    // check of the exit code then fails.
    const QString launchAction = QStringLiteral("import sys, gi\n"
                                                "gi.require_version('Gio', '2.0')\n"
                                                "from gi.repository import Gio\n"
                                                "info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])\n"
                                                "if not info or 'new-session' not in info.list_actions():\n"
                                                "    sys.exit(3)\n"
                                                "info.launch_action('new-session', None)\n");
    QCOMPARE(run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), launchAction, entry}, &output,
                 {QStringLiteral("ORVEXA_FIXTURE_LOG=") + logFile}),
             0);
    // Waiting for the same text works a second time only because the log was deleted before this
    // launch; the old one would have satisfied it at once.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(logFile).contains("APPIMAGE_EXTRACT_AND_RUN="), 20000);
    items = readFile(logFile).split('\0');
    QCOMPARE(QFile::decodeName(items.value(0)), installed);
    QCOMPARE(QString::fromUtf8(items.value(1)), QStringLiteral("--new"));
    // The action's Exec has these words in quotes, and they must arrive as one argument with the
    // quotes gone.
    QCOMPARE(QString::fromUtf8(items.value(2)), QStringLiteral("two words"));
    // The action was started without a file, so its %f must vanish completely. An empty argument
    // in its place would push HOME one item further back.
    QVERIFY(items.value(3).startsWith("HOME="));
    Core::clearTmp(true);
}

void TestInstall::orphanTakesItsRecordAlong_data()
{
    QTest::addColumn<bool>("recordReadable");
    QTest::newRow("record read") << true;
    QTest::newRow("record unreadable: nothing deleted") << false;
}

// A program whose entry was deleted by hand is cleaned up at the next start from its record. When
// that record cannot be read, nothing at all may be deleted.
void TestInstall::orphanTakesItsRecordAlong()
{
    QFETCH(bool, recordReadable);
    Sandbox box;
    QVERIFY(Core::init());
    const InstalledLayout where(box);
    AppImage package;
    QVERIFY(loadRich(box, package));
    package.setName(QStringLiteral("Echo"));
    package.setIcon(AppIcon{QPixmap(), package.icon().source, AppIcon::File});
    QVERIFY(package.install());
    // Another program's entry, so that the folder of entries is not empty.
    QVERIFY(writeFile(where.entries + QStringLiteral("/other.desktop"), "[Desktop Entry]\nExec=true\n"));
    const QString recordFile = where.packages + QStringLiteral("/records/echo.AppImage.json");
    bool ok = false;
    // Read before the cleanup, because the record file is among the things that go, and its list
    // is needed afterwards to check that they are gone.
    const InstallRecord record = InstallRecord::fromJson(readFile(recordFile), &ok);
    QVERIFY(ok);
    QVERIFY(!record.icon.isEmpty());
    // Its description and its type icons, each there to be taken back.
    const auto listsFileIn = [&record](const QString &folder) {
        return std::any_of(record.files.cbegin(), record.files.cend(),
                           [&folder](const QString &file) { return file.startsWith(folder); });
    };
    QVERIFY(listsFileIn(where.mime + QStringLiteral("/packages/")));
    QVERIFY(listsFileIn(box.dataHome() + QStringLiteral("/icons/hicolor/")));
    for (const QString &made : record.files)
        QVERIFY2(QFileInfo(made).isFile(), qPrintable(made));
    if (!recordReadable)
        QVERIFY(writeFile(recordFile, "{ not json"));

    // The user gives the program up by deleting its entry.
    QVERIFY(QFile::remove(where.entries + QStringLiteral("/Echo.desktop")));
    // Taken after the entry was deleted, so it holds exactly what autoRemoveApp() finds.
    const QStringList before = treeSnapshot(box.dataHome());
    Core::autoRemoveApp();
    if (!recordReadable) {
        // Without a readable record it is not known which files belong to the program, so the
        // package itself has to stay as well.
        QCOMPARE(treeSnapshot(box.dataHome()), before);
        Core::clearTmp(true);
        return;
    }
    QVERIFY(!QFileInfo::exists(record.package));
    // The icon and the record file are added to the list here so that the loop covers them too.
    for (const QString &made : record.files + QStringList{record.icon, recordFile})
        QVERIFY2(!QFileInfo::exists(made), qPrintable(made));
    // The private home holds the user's own data and is kept, the same as in an uninstall that
    // does not ask for its removal.
    QVERIFY(QFileInfo(record.home).isDir());
    QByteArray type;
    const QString document = box.root() + QStringLiteral("/a.echo");
    QVERIFY(writeFile(document, "x"));
    QCOMPARE(run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), document},
                 &type),
             0);
    // Deleting the description file is not enough: the answer comes from the database built from
    // it, which has to be rebuilt too.
    QVERIFY2(!type.contains("x-echo-session"), type.constData());
    Core::clearTmp(true);
}

void TestInstall::copyMadeAheadIsLinkedIntoPlace_data()
{
    QTest::addColumn<QString>("change"); // what happens between the copy and the install
    QTest::addColumn<bool>("linked");    // the install took the copy made ahead
    QTest::newRow("nothing: the copy is taken") << "" << true;
    QTest::newRow("package changed meanwhile: copied again") << "changed" << false;
    QTest::newRow("copy stopped: copied again") << "stopped" << false;
    QTest::newRow("no packages folder yet: nothing made ahead") << "no folder" << false;
}

// PackageCopyAhead copies the package in the background while the user is still choosing. The
// install may take that copy over only if it is finished and still matches the source; otherwise
// it has to copy afresh, with the same result.
void TestInstall::copyMadeAheadIsLinkedIntoPlace()
{
    QFETCH(QString, change);
    QFETCH(bool, linked);
    Sandbox box;
    QVERIFY(Core::init());
    const InstalledLayout where(box);
    const QString source = copyFixture(box, QStringLiteral("Demo.AppImage"));
    // Core::init() may have made the folder, so this row takes it away again to see that a copy
    // ahead does not create it.
    if (change == QLatin1String("no folder"))
        QVERIFY(QDir(where.packages).removeRecursively());
    else
        QVERIFY(QDir().mkpath(where.packages));
    const auto leftAhead = [&where] {
        // Copies made ahead have hidden names, so the filter needs QDir::Hidden to see them.
        return QDir(where.packages).entryList({QStringLiteral(".orvexa-new-*")}, QDir::Files | QDir::Hidden);
    };
    const QString installed = where.packages + QStringLiteral("/Demo.AppImage");
    {
        // The object gets a block of its own because its end is part of the test: the check after
        // the block expects that no unused copy is left once it is destroyed.
        PackageCopyAhead ahead(DataHome(box.dataHome()), source);
        // An inode number tells whether two names mean the same file on a file system. A copy with
        // equal content has another number, so this separates linking from copying. 0 stands for a
        // file that cannot be read.
        const auto inode = [](const QString &path) {
            struct stat info;
            return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
        };
        // Stays 0 when nothing is made ahead. The later comparison asks for a value other than 0
        // first, so two missing files cannot pass for the same one.
        ino_t made = 0;
        if (change != QLatin1String("no folder")) {
            QTRY_COMPARE(leftAhead().size(), 1);
            const QString copy = where.packages + QLatin1Char('/') + leftAhead().constFirst();
            // The file appears before it is complete. Waiting for the full size makes sure the row
            // without a change really has a finished copy to take.
            QTRY_COMPARE(QFileInfo(copy).size(), QFileInfo(source).size());
            made = inode(copy);
        } else {
            QVERIFY(leftAhead().isEmpty());
        }
        AppImage package;
        QVERIFY(loadAndWait(package, source, LoadExpect::Readable));
        package.setName(QStringLiteral("Demo"));
        package.setCopyAhead(&ahead);
        if (change == QLatin1String("changed")) {
            // Appended to, as a download still being written would be.
            QFile file(source);
            // Changed after both the copy and the loading, so only a check during the install can
            // find out that the copy is out of date.
            QVERIFY(file.open(QIODevice::Append));
            QVERIFY(file.write("more") == 4);
            file.close();
            // Opened anew because setFileTime() needs an open file; the close() before it has
            // already written the added bytes. Setting the time five seconds ahead makes the
            // change visible even where file times are coarse.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(
                file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        } else if (change == QLatin1String("stopped")) {
            ahead.stop();
        }
        QVERIFY(package.install());
        // The same in all four rows. In the changed row the source is four bytes longer by now, so
        // an outdated copy would differ.
        QCOMPARE(readFile(installed), readFile(source));
        // A copy made ahead must have been given its permission to run as well, since linking it
        // into place does not change its mode.
        QVERIFY(QFileInfo(installed).isExecutable());
        // The copy made ahead is the installed file itself, or else it was not used.
        QCOMPARE(made != 0 && inode(installed) == made, linked);
        Core::clearTmp(true);
    }
    // Whatever was not taken goes with the object.
    QCOMPARE(leftAhead(), QStringList());
    // Never over a file that is there.
    const QString other = box.root() + QStringLiteral("/other.AppImage");
    QVERIFY(writeFile(other, "mine"));
    if (change.isEmpty()) {
        PackageCopyAhead ahead(DataHome(box.dataHome()), source);
        // takeInto() must refuse a target that exists, so an install can never replace a file by
        // way of the copy made ahead.
        QVERIFY(!ahead.takeInto(other));
        QCOMPARE(readFile(other), QByteArray("mine"));
    }
}

// Supplies main() with the application object that QPixmap needs. The moc file is included below
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestInstall)
#include "tst_install.moc"
