// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the developer-mode gate, the environment lookup, the working area
// and the removal of installed packages that no desktop entry names any more.
#include "core.h"
#include "desktopentry.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;

// Runs Core's start-up functions against a throwaway home and temporary folder, then checks what
// is left on disk and what was logged. A test creates its Sandbox first, lays out files in it and
// calls into Core afterwards, since Core looks up its folders through the environment. Core's
// state belongs to the whole process: init() sets the working folder that tmpDir(), appRootDir()
// and the current directory then show, and the developer-mode settings stay until cleanup()
// replaces them. The removal tests copy a real package under several names, because a file's
// content, not its name, decides whether it counts as a package.
class TestWorkArea : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void devModeGate_data();
    void devModeGate();

    void env_data();
    void env();

    void initTakesLowestFreeNumber_data();
    void initTakesLowestFreeNumber();
    void initCopiesLauncherScript();
    void initWithoutScriptRemovesStaleCopy();
    void initFailsWhenFolderCannotBeMade();

    void clearTmpCurrentRemovesExtractionRoot();
    void clearTmpAllClearsTheTemporaryFolder();
    void leftoverDeeperThanAPathIsRemoved();

    void autoRemove_data();
    void autoRemove();
    void autoRemoveSeesWhatChangedSinceTheLastStart_data();
    void autoRemoveSeesWhatChangedSinceTheLastStart();
    void autoRemoveKeepsQuotedPaths_data();
    void autoRemoveKeepsQuotedPaths();
};

namespace {

// The folder that init() copies the launcher script into and that autoRemoveApp() searches for
// packages without an entry.
QString packageDir(const Sandbox &box)
{
    return box.dataHome() + QStringLiteral("/appimages");
}

// Where desktop entries live below the data home, and where autoRemoveApp() looks for the packages
// still in use.
QString entryDir(const Sandbox &box)
{
    return box.dataHome() + QStringLiteral("/applications");
}

// The source of init()'s script copy. It lies beside the test program and thus outside the
// sandbox, which is why cleanup() has to delete it. The path is known only once the application
// object exists.
QString scriptBesideExecutable()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/runapp.py");
}

} // namespace

// Qt Test calls this after each test and each data row, also when a check failed and ended the
// function early. Without it the next test would inherit the last row's answer, a flag path inside
// a deleted sandbox and possibly a script beside the program.
void TestWorkArea::cleanup()
{
    Core::setCommunityEditionQuery([] { return true; });
    Core::setDevModeFlagPath(QStringLiteral("/var/lib/deepin/developer-mode/enabled"));
    QFile::remove(scriptBesideExecutable());
}

void TestWorkArea::devModeGate_data()
{
    QTest::addColumn<bool>("community");
    QTest::addColumn<bool>("flagExists");
    QTest::addColumn<QByteArray>("flag");
    QTest::addColumn<bool>("expected");

    // The community edition passes whatever the flag file says, even when it is missing or holds
    // 0. The other rows depend on the file alone.
    QTest::newRow("community, no flag file") << true << false << QByteArray() << true;
    QTest::newRow("community, flag 0") << true << true << QByteArray("0") << true;
    QTest::newRow("flag 1") << false << true << QByteArray("1") << true;
    // The file must begin with "1", and a line break after it does no harm. A blank or line break
    // before it does, as the "leading" rows show.
    QTest::newRow("flag 1 and line break") << false << true << QByteArray("1\n") << true;
    QTest::newRow("flag 0") << false << true << QByteArray("0") << false;
    QTest::newRow("empty flag") << false << true << QByteArray() << false;
    QTest::newRow("leading blank") << false << true << QByteArray(" 1") << false;
    QTest::newRow("leading line break") << false << true << QByteArray("\n1") << false;
    QTest::newRow("no flag file") << false << false << QByteArray() << false;
}

void TestWorkArea::devModeGate()
{
    QFETCH(bool, community);
    QFETCH(bool, flagExists);
    QFETCH(QByteArray, flag);
    QFETCH(bool, expected);

    Sandbox box;
    const QString path = box.root() + QStringLiteral("/enabled");
    // An empty file and a missing one have the same empty `flag`, so the separate column decides
    // whether a file is written at all.
    if (flagExists)
        QVERIFY(writeFile(path, flag));
    Core::setDevModeFlagPath(path);
    // Core keeps this function beyond the end of the test, so `community` has to be captured by
    // value; a reference would dangle until cleanup() replaces the function.
    Core::setCommunityEditionQuery([community] { return community; });
    QCOMPARE(Core::isUOSDevMode(), expected);
}

void TestWorkArea::env_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("unset");
    QTest::addColumn<QStringList>("expected");

    // Computed before any row has its sandbox, so this is the home of the user running the tests.
    // env() recognises the value by its ending and computes it again.
    const QString fallback = QDir::homePath() + QStringLiteral("/.local/share");
    QTest::newRow("data home unset") << "XDG_DATA_HOME" << QByteArray() << true << QStringList{fallback};
    // An empty variable must count like an unset one and lead to the fallback, not to a list with
    // one empty path.
    QTest::newRow("data home empty") << "XDG_DATA_HOME" << QByteArray("") << false << QStringList{fallback};
    QTest::newRow("data home list") << "XDG_DATA_HOME" << QByteArray("/a:/b") << false
                                    << QStringList{"/a", "/b"};
    // Empty parts keep their place in the list: "a::b" has three parts, the middle one empty.
    QTest::newRow("empty part kept") << "ORVEXA_TEST_VAR" << QByteArray("a::b") << false
                                     << QStringList{"a", "", "b"};
    // Without a fallback the result is a list of one empty string and not an empty list, so
    // first() can be called on it.
    QTest::newRow("other variable unset") << "ORVEXA_TEST_VAR" << QByteArray() << true << QStringList{""};
}

void TestWorkArea::env()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, value);
    QFETCH(bool, unset);
    QFETCH(QStringList, expected);

    Sandbox box;
    const QByteArray key = name.toLatin1();
    if (unset)
        qunsetenv(key.constData());
    else
        qputenv(key.constData(), value);
    // The fallback is computed from HOME, which the sandbox has changed.
    if (expected.size() == 1 && expected.first().endsWith(QLatin1String("/.local/share")))
        expected = QStringList{QDir::homePath() + QStringLiteral("/.local/share")};
    QCOMPARE(Core::env(name), expected);
    // When the variable lists several folders, the first one is the data home: "/a:/b" gives "/a".
    if (name == QLatin1String("XDG_DATA_HOME"))
        QCOMPARE(Core::dataHome().path(), expected.first());
    // This variable is the test's own, so the test clears it again.
    qunsetenv("ORVEXA_TEST_VAR");
}

void TestWorkArea::initTakesLowestFreeNumber_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QStringList() << QStringList() << "Orvexa_1";
    // Numbers 1 and 3 are taken, so the search must stop at 2 and not go on to 4. The folders have
    // no lock file beside them and count as in use; leftoverDeeperThanAPathIsRemoved() shows the
    // case with one.
    QTest::newRow("gap") << QStringList{"Orvexa_1", "Orvexa_3"} << QStringList() << "Orvexa_2";
    // A plain file blocks its number just as a folder does, since no folder of that name could be
    // made.
    QTest::newRow("plain file takes the number") << QStringList() << QStringList{"Orvexa_1"} << "Orvexa_2";
    QTest::newRow("all taken") << QStringList{"Orvexa_1", "Orvexa_2"} << QStringList{"other"} << "Orvexa_3";
    // The lower-case folder is another name and leaves number 1 free. This needs a file system
    // that tells upper and lower case apart.
    QTest::newRow("case matters") << QStringList{"orvexa_1"} << QStringList() << "Orvexa_1";
}

void TestWorkArea::initTakesLowestFreeNumber()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    QFETCH(QString, expected);

    Sandbox box;
    for (const QString &folder : folders)
        QVERIFY(QDir(box.tmp()).mkdir(folder));
    for (const QString &file : files)
        QVERIFY(writeFile(box.tmp() + QLatin1Char('/') + file, "x"));

    QVERIFY(Core::init());
    const QString working = box.tmp() + QLatin1Char('/') + expected;
    QCOMPARE(Core::tmpDir().path(), working);
    QVERIFY(QFileInfo(working).isDir());
    // The current path may come back with symbolic links resolved, for example when the temporary
    // folder is reached through one. Both sides are therefore made canonical before they are
    // compared.
    QCOMPARE(QFileInfo(QDir::currentPath()).canonicalFilePath(), QFileInfo(working).canonicalFilePath());
    QCOMPARE(Core::appRootDir().path(), working + QStringLiteral("/squashfs-root"));
}

void TestWorkArea::initCopiesLauncherScript()
{
    Sandbox box;
    QVERIFY(writeFile(scriptBesideExecutable(), "fresh script\n"));
    // Makes sure that the sandbox starts without a package folder, as the case below depends on
    // it.
    QVERIFY(!QFileInfo::exists(packageDir(box)));

    // On the very first start the package folder does not exist yet; the script must arrive anyway.
    QVERIFY(Core::init());
    QCOMPARE(readFile(packageDir(box) + QStringLiteral("/runapp.py")), QByteArray("fresh script\n"));

    // The second start finds an older copy in place. QFile::copy() refuses an existing target, so
    // the old script has to make way first, or it would stay in use after an update.
    QVERIFY(writeFile(scriptBesideExecutable(), "newer script\n"));
    QVERIFY(Core::init());
    QCOMPARE(readFile(packageDir(box) + QStringLiteral("/runapp.py")), QByteArray("newer script\n"));
}

void TestWorkArea::initWithoutScriptRemovesStaleCopy()
{
    Sandbox box;
    // With no script beside the program there is nothing to copy, and a copy left by an earlier
    // start must go.
    QFile::remove(scriptBesideExecutable());
    QVERIFY(writeFile(packageDir(box) + QStringLiteral("/runapp.py"), "stale"));
    QVERIFY(Core::init());
    QVERIFY(!QFileInfo::exists(packageDir(box) + QStringLiteral("/runapp.py")));
}

void TestWorkArea::initFailsWhenFolderCannotBeMade()
{
    Sandbox box;
    const QDir before = Core::tmpDir();
    // With an empty folder as the current directory, anything that a failed init() created under a
    // relative path would show up in the last check.
    QVERIFY(QDir::setCurrent(box.home()));
    // Qt takes its temporary folder from TMPDIR. The parent named here does not exist, so the
    // working folder cannot be made inside it.
    qputenv("TMPDIR", QFile::encodeName(box.root() + QStringLiteral("/missing")));
    LogCapture log;
    QVERIFY(!Core::init());
    QVERIFY(log.contains(QStringLiteral("ERROR:临时文件及创建失败")));
    // A failed start must leave the earlier working folder in force and not switch to a path that
    // was never created.
    QCOMPARE(Core::tmpDir().path(), before.path());
    QCOMPARE(QDir(box.home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// With true, clearTmp() deletes the extracted tree alone. The working folder around it stays, so
// the next package can be unpacked there. init() has to run first, because it decides where both
// folders lie.
void TestWorkArea::clearTmpCurrentRemovesExtractionRoot()
{
    Sandbox box;
    QVERIFY(Core::init());
    QVERIFY(writeFile(Core::appRootDir().path() + QStringLiteral("/usr/share/a.xml"), "<x/>"));
    Core::clearTmp(true);
    QVERIFY(!QFileInfo::exists(Core::appRootDir().path()));
    QVERIFY(QFileInfo(Core::tmpDir().path()).isDir());
}

// With false, whatever carries the Orvexa_ prefix goes: a filled folder, an empty one and a plain
// file. Other files in the temporary folder are not Core's and stay.
void TestWorkArea::clearTmpAllClearsTheTemporaryFolder()
{
    Sandbox box;
    QVERIFY(QDir(box.tmp()).mkpath(QStringLiteral("Orvexa_1/squashfs-root/usr")));
    QVERIFY(QDir(box.tmp()).mkpath(QStringLiteral("Orvexa_2")));
    QVERIFY(writeFile(box.tmp() + QStringLiteral("/Orvexa_file"), "x"));
    QVERIFY(writeFile(box.tmp() + QStringLiteral("/keep.txt"), "x"));

    Core::clearTmp(false);
    QCOMPARE(QDir(box.tmp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"keep.txt"});
}

void TestWorkArea::leftoverDeeperThanAPathIsRemoved()
{
    Sandbox box;
    // A package's tree deeper than any path may be long, and with more levels than this process may
    // hold descriptors: built one level at a time, relative to the one above.
    const QString root = box.tmp() + QStringLiteral("/Orvexa_1/squashfs-root");
    QVERIFY(QDir().mkpath(root));
    // Its run died: the lock file is there, and nobody holds it.
    QVERIFY(writeFile(box.tmp() + QStringLiteral("/Orvexa_1.lock"), QByteArray()));
    // A file beyond the tree that is about to be deleted. It disappears if the removal follows the
    // link placed halfway down.
    QVERIFY(QDir().mkpath(box.root() + QStringLiteral("/outside")));
    QVERIFY(writeFile(box.root() + QStringLiteral("/outside/kept"), "x"));
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    // Each "dd" and its slash add three characters, so 3000 levels make a path of about 9000. No
    // single path string can then reach the bottom, and opening or deleting has to go step by
    // step.
    const int levels = 3000;
    for (int level = 0; level < levels; ++level) {
        QVERIFY(::mkdirat(fd, "dd", 0755) == 0);
        // A link out on the way, which must go as a link.
        if (level == levels / 2)
            QVERIFY(::symlinkat(QFile::encodeName(box.root() + QStringLiteral("/outside")).constData(), fd,
                                "out") == 0);
        // The next level is opened relative to the current one, so the current one may be closed
        // only afterwards. No more than two descriptors of the chain are open at a time, however
        // deep it gets.
        const int below = ::openat(fd, "dd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        QVERIFY(below >= 0);
        fd = below;
    }
    // With a file in it, the deepest folder cannot simply be unlinked. Its mode is set to 0 below,
    // so an ordinary user has to restore access before the folder can be emptied.
    const int file = ::openat(fd, "bottom", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(file >= 0);
    ::close(file);
    // Unreadable on the way down, as a package's modes may make a folder.
    ::fchmod(fd, 0);
    ::close(fd);
    // Holds the test to its premise: on a platform with a larger PATH_MAX the tree would no longer
    // be deeper than a path, and the test must fail instead of passing for nothing.
    QVERIFY(3 * levels > PATH_MAX);

    LogCapture log;
    QVERIFY(Core::init());
    QVERIFY(log.contains(QStringLiteral("Leftover:")));
    // The list is empty whether the old tree is gone altogether or an empty folder has taken its
    // place. Hidden entries are included, so no remains go unnoticed.
    QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(readFile(box.root() + QStringLiteral("/outside/kept")), QByteArray("x"));
    // The pattern below also matches the lock file, so removing the work area has to take both the
    // folder and its lock.
    Core::removeWorkArea();
    QCOMPARE(QDir(box.tmp()).entryList({QStringLiteral("Orvexa_*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());
}

void TestWorkArea::autoRemove_data()
{
    // Packages: file names copied from the ELF fixture; entries: file name -> Exec value.
    QTest::addColumn<QStringList>("packages");
    // A name with a slash at its end becomes a folder, the others become small text files.
    QTest::addColumn<QStringList>("otherFiles");
    // "name=command" writes an entry with that Exec, and nothing after the sign leaves the Exec
    // line out. "name->target" makes a symbolic link, and a lone "-" means that the entry folder
    // does not exist. An @ stands for the package folder.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("expectedLeft");
    QTest::addColumn<QStringList>("expectedRemoved");

    // One arg() call fills both places of %1. For A.AppImage this gives "python3 @/runapp.py
    // @/A.AppImage @/homes/A.AppImage_home", and the package is the second path.
    const QString exec = QStringLiteral("python3 @/runapp.py @/%1 @/homes/%1_home");
    QTest::newRow("unreferenced package goes") << QStringList{"A.AppImage", "B.AppImage"} << QStringList()
                                               << QStringList{"a.desktop=" + exec.arg("A.AppImage")}
                                               << QStringList{"A.AppImage"} << QStringList{"B.AppImage"};
    QTest::newRow("any entry file name counts")
        << QStringList{"A.AppImage"} << QStringList() << QStringList{"zzz.desktop=" + exec.arg("A.AppImage")}
        << QStringList{"A.AppImage"} << QStringList();
    // The second entry keeps the folder from counting as one without entries, which would stop any
    // removal. So A.AppImage goes because a.DESKTOP is not read.
    QTest::newRow("upper-case extension is not read")
        << QStringList{"A.AppImage"} << QStringList()
        << QStringList{"a.DESKTOP=" + exec.arg("A.AppImage"), "other.desktop=true"} << QStringList()
        << QStringList{"A.AppImage"};
    // No entry here names the script as a package, yet it must survive, and the folders beside it
    // must not be reported as removed.
    QTest::newRow("only script and folders")
        << QStringList() << QStringList{"runapp.py", "icons/", "homes/"} << QStringList{"a.desktop=true"}
        << QStringList{"runapp.py"} << QStringList();
    QTest::newRow("the launcher's body and its compiled cache are no packages")
        << QStringList() << QStringList{"runapp.py", "runapp_body.py", "__pycache__/"}
        << QStringList{"a.desktop=true"} << QStringList{"runapp.py", "runapp_body.py", "__pycache__"}
        << QStringList();
    // A missing entry folder proves nothing about the packages, so none is removed. The next row
    // asks the same for a folder that exists but is empty.
    QTest::newRow("no entry folder") << QStringList{"A.AppImage"} << QStringList() << QStringList{"-"}
                                     << QStringList{"A.AppImage"} << QStringList();
    QTest::newRow("empty entry folder") << QStringList{"A.AppImage"} << QStringList() << QStringList()
                                        << QStringList{"A.AppImage"} << QStringList();
    QTest::newRow("non-package files stay")
        << QStringList{"A.AppImage"} << QStringList{"notes.txt"} << QStringList{"a.desktop=true"}
        << QStringList{"notes.txt"} << QStringList{"A.AppImage"};
    // An entry that cannot be read might name any package. B.AppImage has no entry of its own and
    // would go otherwise, but the unread link must keep it.
    QTest::newRow("dangling entry link stops removal")
        << QStringList{"A.AppImage", "B.AppImage"} << QStringList()
        << QStringList{"a.desktop=" + exec.arg("A.AppImage"), "gone.desktop->/nonexistent/x.desktop"}
        << QStringList{"A.AppImage", "B.AppImage"} << QStringList();
    // An entry that can be read but has no Exec is different: it names nothing, protects nothing
    // and does not stop the removal.
    QTest::newRow("entry without Exec names nothing")
        << QStringList{"A.AppImage"} << QStringList() << QStringList{"a.desktop=", "b.desktop=true"}
        << QStringList() << QStringList{"A.AppImage"};
}

void TestWorkArea::autoRemove()
{
    QFETCH(QStringList, packages);
    QFETCH(QStringList, otherFiles);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, expectedLeft);
    QFETCH(QStringList, expectedRemoved);

    Sandbox box;
    const QString packages_ = packageDir(box);
    QVERIFY(QDir().mkpath(packages_));
    for (const QString &name : packages)
        QVERIFY(QFile::copy(fixture(QStringLiteral("basic.AppImage")), packages_ + QLatin1Char('/') + name));
    for (const QString &name : otherFiles) {
        if (name.endsWith(QLatin1Char('/')))
            QVERIFY(QDir(packages_).mkdir(name));
        else
            QVERIFY(writeFile(packages_ + QLatin1Char('/') + name, "x"));
    }
    // Comparing with the lone "-" keeps the missing folder apart from an empty list, for which the
    // folder is made and left empty.
    if (entries != QStringList{"-"}) {
        QVERIFY(QDir().mkpath(entryDir(box)));
        for (const QString &entry : entries) {
            const int link = entry.indexOf(QLatin1String("->"));
            if (link > 0) {
                // QFile::link() does not ask whether its target exists, which is how the dangling
                // link comes about.
                QVERIFY(
                    QFile::link(entry.mid(link + 2), entryDir(box) + QLatin1Char('/') + entry.left(link)));
                continue;
            }
            // The first equals sign splits the text, so a command may contain more of them.
            const int equals = entry.indexOf(QLatin1Char('='));
            QString exec = entry.mid(equals + 1);
            exec.replace(QLatin1Char('@'), packages_);
            const QByteArray text = exec.isEmpty() ? QByteArray("[Desktop Entry]\nName=x\n")
                                                   : "[Desktop Entry]\nName=x\nExec=" + exec.toUtf8() + "\n";
            QVERIFY(writeFile(entryDir(box) + QLatin1Char('/') + entry.left(equals), text));
        }
    }

    LogCapture log;
    Core::autoRemoveApp();
    for (const QString &name : expectedLeft)
        QVERIFY2(QFileInfo::exists(packages_ + QLatin1Char('/') + name), qPrintable(name));
    for (const QString &name : expectedRemoved) {
        const QString path = packages_ + QLatin1Char('/') + name;
        QVERIFY2(!QFileInfo::exists(path), qPrintable(name));
        // Compared with whole log lines, so the message must name exactly this path, in quotes,
        // and no other package's removal can pass for it.
        QVERIFY(log.lines().contains(QStringLiteral("Remove: \"%1\"").arg(path)));
    }
    if (expectedRemoved.isEmpty())
        QVERIFY(!log.contains(QStringLiteral("Remove:")));
}

void TestWorkArea::autoRemoveSeesWhatChangedSinceTheLastStart_data()
{
    // After a start that removed nothing: what changes, and which packages the next start removes.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("expectedRemoved");

    QTest::newRow("nothing") << "" << QStringList();
    // Both packages survived the first start. B.AppImage can go now only if the second start does
    // not rely on what the first one noted about b.desktop.
    QTest::newRow("entry deleted") << "delete b.desktop" << QStringList{"B.AppImage"};
    // Only its time tells; it is read once the folder changes.
    QTest::newRow("entry rewritten in place, same size, then another entry added")
        << "retarget b.desktop, entry c.desktop" << QStringList{"B.AppImage"};
    // The entries are unchanged, but the package folder is not. What was learnt about entries
    // earlier must not hide a package that arrived later.
    QTest::newRow("new package without entry") << "add C.AppImage" << QStringList{"C.AppImage"};
    // B.AppImage keeps its name but is a text file now. It stays although its entry is gone,
    // because it no longer is a package.
    QTest::newRow("package replaced by a note") << "note B.AppImage, delete b.desktop" << QStringList();
    QTest::newRow("index damaged") << "damage index, delete b.desktop" << QStringList{"B.AppImage"};
    // mimeinfo.cache is still in the folder, so this is not the empty entry folder of
    // autoRemove_data(), which protects all packages. Here both must go.
    QTest::newRow("all entries deleted")
        << "delete a.desktop, delete b.desktop" << QStringList{"A.AppImage", "B.AppImage"};
}

void TestWorkArea::autoRemoveSeesWhatChangedSinceTheLastStart()
{
    QFETCH(QString, change);
    QFETCH(QStringList, expectedRemoved);

    Sandbox box;
    const QString packages = packageDir(box);
    const QString entries = entryDir(box);
    QVERIFY(QDir().mkpath(packages));
    QVERIFY(QDir().mkpath(entries));
    // Builds the text of an entry in the form an installed package has: script, package, then its
    // home folder. The package's name thus occurs twice, which matters to "retarget" below.
    const auto entryText = [&packages](const QString &package) {
        return "[Desktop Entry]\nName=x\nExec=python3 " + QFile::encodeName(packages) + "/runapp.py " +
               QFile::encodeName(packages) + '/' + package.toUtf8() + ' ' + QFile::encodeName(packages) +
               "/homes/" + package.toUtf8() + "_home\n";
    };
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B")}) {
        QVERIFY(QFile::copy(fixture(QStringLiteral("basic.AppImage")), packages + '/' + name + ".AppImage"));
        QVERIFY(writeFile(entries + '/' + name.toLower() + ".desktop", entryText(name + ".AppImage")));
    }
    // What the update of the desktop database leaves beside the entries.
    QVERIFY(writeFile(entries + QStringLiteral("/mimeinfo.cache"), "[MIME Cache]\n"));
    // The first start has both packages named by entries and removes neither. It also leaves the
    // index in the cache folder that the second start works with.
    Core::autoRemoveApp();
    QVERIFY(QFileInfo::exists(packages + QStringLiteral("/A.AppImage")));
    QVERIFY(QFileInfo::exists(packages + QStringLiteral("/B.AppImage")));

    // Skipping empty parts turns the empty change of the "nothing" row into no steps at all.
    const QStringList steps = change.split(QStringLiteral(", "), Qt::SkipEmptyParts);
    for (const QString &step : steps) {
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const QString name = step.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("delete")) {
            QVERIFY(QFile::remove(entries + '/' + name));
        } else if (verb == QLatin1String("retarget")) {
            // Written into the same file, to the same length: only its time tells.
            QFile file(entries + '/' + name);
            // ReadWrite keeps the content and the file itself, where writing a new file would
            // change the folder as well.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray text = file.readAll();
            // Both names have ten characters, so replacing the two occurrences leaves the length
            // as it was, and the size cannot give the change away.
            text.replace("B.AppImage", "A.AppImage");
            // readAll() has left the position at the end. Without going back, the new text would
            // be added behind the old one.
            QVERIFY(file.seek(0));
            QCOMPARE(file.write(text), qint64(text.size()));
        } else if (verb == QLatin1String("entry")) {
            // This entry names no package. Its purpose is to change the folder, so that the
            // retargeted entry beside it is read again.
            QVERIFY(writeFile(entries + '/' + name, "[Desktop Entry]\nName=c\nExec=true\n"));
        } else if (verb == QLatin1String("add")) {
            QVERIFY(QFile::copy(fixture(QStringLiteral("basic.AppImage")), packages + '/' + name));
        } else if (verb == QLatin1String("note")) {
            QVERIFY(QFile::remove(packages + '/' + name));
            QVERIFY(writeFile(packages + '/' + name, "not a package"));
        } else if (verb == QLatin1String("damage")) {
            // The first start must have left exactly one file here, the one that this step
            // overwrites.
            const QDir cache(box.home() + QStringLiteral("/.cache/orvexa"));
            const QStringList indexes = cache.entryList(QDir::Files);
            QCOMPARE(indexes.size(), 1);
            QVERIFY(writeFile(cache.filePath(indexes.first()), "\x00\x00\x00\x01garbage"));
        }
    }

    LogCapture log;
    Core::autoRemoveApp();
    for (const QString &name :
         {QStringLiteral("A.AppImage"), QStringLiteral("B.AppImage"), QStringLiteral("C.AppImage")}) {
        const QString path = packages + '/' + name;
        // C.AppImage exists only in the row that adds it. In the other rows it is neither expected
        // to be removed nor looked for.
        const bool added = change.contains(QStringLiteral("add ") + name);
        if (expectedRemoved.contains(name)) {
            QVERIFY2(!QFileInfo::exists(path), qPrintable(name));
            QVERIFY(log.lines().contains(QStringLiteral("Remove: \"%1\"").arg(path)));
        } else if (name != QLatin1String("C.AppImage") || added) {
            QVERIFY2(QFileInfo::exists(path), qPrintable(name));
        }
    }
    if (expectedRemoved.isEmpty())
        QVERIFY(!log.contains(QStringLiteral("Remove:")));
}

void TestWorkArea::autoRemoveKeepsQuotedPaths_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain") << "Plain.AppImage";
    // Unquoted, the blank would split the path into two arguments, and the package would seem to
    // have no entry.
    QTest::newRow("space and brackets") << "Foo (1).AppImage";
    QTest::newRow("comma") << "a,b.AppImage";
    QTest::newRow("non-ASCII") << "编辑器.AppImage";
    QTest::newRow("quotes") << "it's \"q\".AppImage";
    // A backslash before the special characters, a doubled percent sign and the escapes of the
    // desktop file itself all meet in this name. Its %1 would also be replaced if the path went
    // through QString::arg() as a pattern.
    QTest::newRow("dollar, backtick, backslash, percent") << "$x`y`\\z%1.AppImage";
    // The line break must be written as an escape, since a raw one would end the Exec line in the
    // middle of the path.
    QTest::newRow("semicolon and line break") << "a;b\nc.AppImage";
}

void TestWorkArea::autoRemoveKeepsQuotedPaths()
{
    QFETCH(QString, fileName);

    Sandbox box;
    const QString packages = packageDir(box);
    QVERIFY(QDir().mkpath(packages));
    QVERIFY(QDir().mkpath(entryDir(box)));
    const QString kept = packages + QLatin1Char('/') + fileName;
    // No entry names this package. Its removal proves that the sweep ran, because the other
    // package would also survive a sweep that stopped early.
    const QString orphan = packages + QStringLiteral("/orphan.AppImage");
    QVERIFY(QFile::copy(fixture(QStringLiteral("basic.AppImage")), kept));
    QVERIFY(QFile::copy(fixture(QStringLiteral("basic.AppImage")), orphan));

    // Written exactly as installation writes it.
    const QString exec =
        DesktopEntry::launcherExec(packages + QStringLiteral("/runapp.py"), kept,
                                   packages + QStringLiteral("/homes/") + fileName + QStringLiteral("_home"));
    QVERIFY(writeFile(entryDir(box) + QStringLiteral("/x.desktop"),
                      Core::mkDesktop(QStringLiteral("X"), QStringLiteral("x"), exec, QString()).toUtf8()));

    Core::autoRemoveApp();
    // Holds only if autoRemoveApp() undoes the quoting exactly as launcherExec() and mkDesktop()
    // applied it. A single character read differently gives another path, and an installed package
    // would be deleted.
    QVERIFY(QFileInfo::exists(kept));
    QVERIFY(!QFileInfo::exists(orphan));
}

// Provides the application object that applicationDirPath() needs, of the class that fits the Qt
// modules in use.
QTEST_MAIN(TestWorkArea)
#include "tst_workarea.moc"
