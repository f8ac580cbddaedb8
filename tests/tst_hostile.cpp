// SPDX-License-Identifier: GPL-3.0-or-later
// Packages from anywhere: hostile file names, trees and descriptions must neither crash nor hang
// the program, nor make it write outside the data home and its working directory. Entries and
// records that something else rewrote must not make uninstalling delete anything but Orvexa's own.
#include "appimage.h"
#include "commandlauncher.h"
#include "core.h"
#include "desktopentry.h"
#include "installedprograms.h"
#include "payloadcompression.h"
#include "startcheck.h"
#include "testsupport.h"
#include "uninstallation.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;

// Qt Test runs the private slots in the order declared; a slot ending in _data fills a table
// first, and its partner then runs once per row and reads the columns with QFETCH. A test builds
// its input in a fresh Sandbox, loads, installs or uninstalls it, and checks what was reported and
// what is on disk. Many take a snapshot of the tree beforehand and compare it at the end. Core's
// folders are shared by the whole process, so a test that uses them calls Core::init() after its
// Sandbox exists and mostly ends with Core::clearTmp(true).
class TestHostile : public QObject
{
    Q_OBJECT

private slots:
    void refusedFiles_data();
    void refusedFiles();
    void undecodableFileName();
    void undecodableInstalledPackageIsKept();
    void isoPackageNames_data();
    void isoPackageNames();

    void extractedTree_data();
    void extractedTree();
    void extractedTreeIsPrivate();
    void craftedImageNames_data();
    void craftedImageNames();
    void extractedModes_data();
    void extractedModes();

    void mediaClasses_data();
    void mediaClasses();
    void readerLimits_data();
    void readerLimits();
    void hugeDescriptionInPackage();
    void linksAndHolesStaySo();
    void loadsEndAtTheirBudget_data();
    void loadsEndAtTheirBudget();
    void descriptionsAddOnlyTypesOfTheirOwn();
    void namesAndActionsGiveValidEntries_data();
    void namesAndActionsGiveValidEntries();

    void craftedPathsDeleteNothingOutside_data();
    void craftedPathsDeleteNothingOutside();
    void launcherQuotesWhatItNames_data();
    void launcherQuotesWhatItNames();
    void craftedCommandDeletesNothingElse_data();
    void craftedCommandDeletesNothingElse();
    void toolsOnThePathAreNotRun_data();
    void toolsOnThePathAreNotRun();
    void fileNamesMissTheDataHomesOwn_data();
    void fileNamesMissTheDataHomesOwn();
    void startCheckReadsCraftedBytesSafely_data();
    void startCheckReadsCraftedBytesSafely();
};

namespace {

const int kLoadTimeout = 60000;

// What a test may see change: the data home and the run's working directory.
QStringList outside(const Sandbox &box)
{
    // The probe folder is left out because queryType() and gioType() write their files there
    // between two snapshots. They remove the file again, but not the folder around it.
    return treeSnapshot(box.root(),
                        {box.dataHome(), Core::tmpDir().path(), box.root() + QStringLiteral("/probe")});
}

// Gives sorted paths relative to dir, so that lists can be compared whatever order the file system
// returns. The cut takes off dir and one slash, "/d/e/f.xml" below "/d" becoming "e/f.xml", so dir
// must come without a slash at its end. A folder that does not exist gives an empty list, as an
// empty one does.
QStringList filesBelow(const QString &dir)
{
    QStringList names;
    // Hidden brings in dot files, and System the pipes, devices and broken links that Files alone
    // would pass over. Links to folders are not followed, so nothing behind one is counted.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << it.next().mid(dir.size() + 1);
    names.sort();
    return names;
}

// Reduces the accepted descriptions to file names in the order the load gave them. The lists are
// not sorted, so a comparison covers the order too, but not the folders they were found in.
QStringList descriptionNames(const QList<MimeInfo> &list)
{
    QStringList names;
    for (const MimeInfo &info : list)
        names << QFileInfo(info.path).fileName();
    return names;
}

// Type and pattern are pasted in without XML escaping. That lets mediaClasses() put names such as
// "../x-evil" into the attribute as they are, but a caller must not pass quotes, "<" or "&" if the
// document is to stay well-formed.
QByteArray mimeDescription(const QByteArray &type, const QByteArray &glob)
{
    return "<?xml version=\"1.0\"?>\n<mime-info "
           "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">"
           "<mime-type type=\"" +
           type + "\"><comment>" + type + "</comment><glob pattern=\"" + glob +
           "\"/></mime-type></mime-info>\n";
}

// The MIME type that the desktop's own tools give a file of that name, in the data home's database.
QByteArray queryType(const Sandbox &box, const QString &fileName)
{
    const QString probe = box.root() + QStringLiteral("/probe/") + fileName;
    // A probe that cannot be written gives an empty answer, which differs from each type the tests
    // expect and so fails the comparison.
    if (!writeFile(probe, "data"))
        return QByteArray();
    QByteArray answer;
    // The data home goes in through the environment, so the answer comes from the database under
    // test and not from that of whoever runs the tests. X-Generic keeps xdg-mime from picking its
    // tool by the desktop that happens to be running.
    run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), probe}, &answer,
        {QStringLiteral("XDG_DATA_HOME=") + box.dataHome(), QStringLiteral("XDG_CURRENT_DESKTOP=X-Generic")});
    QFile::remove(probe);
    return answer.trimmed();
}

// The type GIO guesses for a file of that name and content, with the data home's database.
QByteArray gioType(const Sandbox &box, const QString &fileName, const QByteArray &content)
{
    // Unlike queryType(), the content matters here: GIO may look at the bytes as well as the name,
    // and a file without a suffix can be told by its magic alone.
    const QString probe = box.root() + QStringLiteral("/probe/") + fileName;
    if (!writeFile(probe, content))
        return QByteArray();
    QByteArray answer;
    run(QStringLiteral("gio"),
        {QStringLiteral("info"), QStringLiteral("-a"), QStringLiteral("standard::content-type"), probe},
        &answer, {QStringLiteral("XDG_DATA_HOME=") + box.dataHome()});
    QFile::remove(probe);
    const int at = answer.indexOf("standard::content-type:");
    // The label "standard::content-type:" is 23 characters long. With it at position 2, the type
    // is read from position 25 and trimmed. Without the label the whole output is returned, so
    // that a failing comparison shows what gio said.
    return at < 0 ? answer : answer.mid(at + 23).trimmed();
}

} // namespace

void TestHostile::refusedFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty file") << "empty";
    QTest::newRow("named pipe") << "fifo";
    QTest::newRow("folder") << "folder";
    QTest::newRow("dangling link") << "dangling";
    // No branch of the test makes anything for this kind, so the path does not exist when it is
    // loaded.
    QTest::newRow("missing file") << "missing";
}

// Puts something that is no package at a package's path and expects the load to end as a refusal
// with a reason, and the install after it to fail without leaving files. The pipe has no writer,
// so a plain blocking open for reading would wait for one without end.
void TestHostile::refusedFiles()
{
    QFETCH(QString, kind);

    Sandbox box;
    QVERIFY(Core::init());
    const QString path = box.root() + QStringLiteral("/in/x.AppImage");
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    if (kind == QLatin1String("empty"))
        QVERIFY(writeFile(path, QByteArray()));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::link(box.root() + QStringLiteral("/nothing"), path));
    // Taken after the input is in place, so the test's own preparations do not count as a change.
    const QStringList before = outside(box);

    AppImage package;
    QVERIFY(loadAndWait(package, path));
    // A refusal is more than a load that failed: loadsEndAtTheirBudget() expects an error text
    // with loadRefused() still false. Here both must be set.
    QVERIFY(package.loadRefused());
    QVERIFY(!package.loadError().isEmpty());
    QVERIFY(package.m_mimeList.isEmpty());
    package.setName(QStringLiteral("X"));
    // A name has been set just before, so the failure cannot come from a missing one;
    // namesAndActionsGiveValidEntries() shows that a blank name is refused too.
    QVERIFY(!package.install());
    QVERIFY(!package.lastError().isEmpty());
    // filesBelow() counts files, so empty folders made by the start-up do not disturb these two
    // checks.
    QCOMPARE(filesBelow(box.dataHome() + QStringLiteral("/appimages")), QStringList());
    QCOMPARE(filesBelow(box.dataHome() + QStringLiteral("/applications")), QStringList());
    QCOMPARE(outside(box), before);
}

// Makes a file whose name is not valid UTF-8 and loads it under the name Qt decodes. Where
// decoding loses bytes, the decoded path no longer leads to the file, so the load has to be
// refused with a reason.
void TestHostile::undecodableFileName()
{
    Sandbox box;
    QVERIFY(Core::init());
    // In UTF-8 the byte e9 must be followed by continuation bytes, and ff does not occur at all. A
    // hex escape in C++ runs on for as long as hex digits follow; here the space and the dot end
    // it.
    const QByteArray raw = QFile::encodeName(box.root()) + "/caf\xe9 \xff.AppImage";
    // The sandbox cannot remove a name that Qt cannot spell.
    struct Unlink
    {
        QByteArray path;
        ~Unlink() { ::unlink(path.constData()); }
    } cleanup{raw};
    {
        // The file is written with the system's calls because QFile takes a QString, and the raw
        // bytes would not survive the way through it.
        const QByteArray content = readFile(fixture(QStringLiteral("basic.AppImage")));
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        // A short write counts as a failure. The result is kept and checked after the close,
        // because a failing QVERIFY returns from the function and would leave the descriptor open.
        const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
        ::close(fd);
        QVERIFY(written);
    }
    // This is what the file dialog and a drop hand over: the name as the locale decodes it.
    const QString path = QFile::decodeName(raw);
    // Decoding and encoding again gives the same bytes only if nothing was replaced on the way. A
    // UTF-8 locale puts replacement characters in and so differs; a single-byte locale can return
    // the same bytes, and then there is no case to test.
    if (QFile::encodeName(path) == raw)
        QSKIP("this locale keeps every byte of a file name; nothing to refuse");

    AppImage package;
    QVERIFY(loadAndWait(package, path));
    QVERIFY(package.loadRefused());
    // The reason names the file, so the user knows which one to rename.
    QVERIFY2(package.loadError().contains(QFileInfo(path).fileName()), qPrintable(package.loadError()));
    package.setName(QStringLiteral("Cafe"));
    QVERIFY(!package.install());
    QVERIFY(!package.lastError().isEmpty());
    QCOMPARE(filesBelow(box.dataHome() + QStringLiteral("/appimages")), QStringList());
    QCOMPARE(filesBelow(box.dataHome() + QStringLiteral("/applications")), QStringList());
}

void TestHostile::isoPackageNames_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("comma, space, brackets") << "a,b (1).AppImage";
    // These characters have a meaning for the shell or for a desktop entry's Exec line, where a
    // literal percent sign must be doubled and quotes, dollars, backticks and backslashes need
    // escaping.
    QTest::newRow("quotes, dollar, backtick, percent, backslash") << "it's \"q\" $x `y` 100% a\\b.AppImage";
    QTest::newRow("semicolon and line break") << "a;b\nc.AppImage";
    QTest::newRow("non-ASCII letters") << "Größe 编辑器.AppImage";
    // 241 letters and the 9 characters of ".AppImage" make 250 bytes. The home folder adds "_home"
    // and so reaches 255, the longest name common Linux file systems accept.
    QTest::newRow("250 bytes") << QString(241, QLatin1Char('i')) + QStringLiteral(".AppImage");
}

// Installs the ISO fixture under an awkward name and reads the Exec line back. The quoting is
// judged by its outcome: split again, the arguments must be the very paths on disk, with the name
// unchanged in the package copy and in the home folder.
void TestHostile::isoPackageNames()
{
    QFETCH(QString, fileName);

    Sandbox box;
    QVERIFY(Core::init());
    const QString path = box.root() + QStringLiteral("/downloads/") + fileName;
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(QFile::copy(fixture(QStringLiteral("basic-iso.AppImage")), path));
    // The package in downloads/ is part of this snapshot, so the install may not move or remove
    // the file it was given.
    const QStringList before = outside(box);

    AppImage package;
    QVERIFY(loadAndWait(package, path));
    QCOMPARE(package.loadError(), QString());
    QCOMPARE(descriptionNames(package.m_mimeList), QStringList{"x-orvexa-iso.xml"});
    QVERIFY(!package.icon().pixmap.isNull());
    package.setName(QStringLiteral("Iso"));
    QVERIFY(package.install());

    const QString packages = box.dataHome() + QStringLiteral("/appimages");
    const QString entry = box.dataHome() + QStringLiteral("/applications/Iso.desktop");
    // splitExec() takes the quoting apart, so the comparison is with plain arguments and does not
    // depend on which form of escaping the entry uses.
    const QStringList exec = Core::splitExec(Core::readDesktopEntryValue(entry, QStringLiteral("Exec")));
    // The package registers a file type: opened files follow as arguments (%F).
    QCOMPARE(exec, (QStringList{"python3", packages + "/runapp.py", packages + '/' + fileName,
                                packages + "/homes/" + fileName + "_home", "%F"}));
    QByteArray output;
    // The validator's status must be 0 and its output free of errors, but warnings and hints pass.
    // namesAndActionsGiveValidEntries() is stricter and wants no output at all.
    QCOMPARE(run(QStringLiteral("desktop-file-validate"), {entry}, &output), 0);
    QVERIFY2(!output.contains("error"), output.constData());
    QVERIFY(QFileInfo(packages + "/homes/" + fileName + "_home").isDir());
    QCOMPARE(outside(box), before);
    Core::clearTmp(true);
}

// The package is put into the data home before Core::init(), because the start-up is the step
// under test: it must leave alone a file whose name it cannot read back.
void TestHostile::undecodableInstalledPackageIsKept()
{
    Sandbox box;
    const QString packages = box.dataHome() + QStringLiteral("/appimages");
    QVERIFY(QDir().mkpath(packages));
    // This entry runs something else, so no entry speaks for the package planted below.
    QVERIFY(writeFile(box.dataHome() + QStringLiteral("/applications/other.desktop"),
                      "[Desktop Entry]\nExec=true\n"));
    // Put there by hand or by another tool: Qt cannot spell its name, so nothing can say it is orphaned.
    const QByteArray raw = QFile::encodeName(packages) + "/old\xff.AppImage";
    struct Unlink
    {
        QByteArray path;
        ~Unlink() { ::unlink(path.constData()); }
    } cleanup{raw};
    const QByteArray content = readFile(fixture(QStringLiteral("basic.AppImage")));
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0755);
    QVERIFY(fd >= 0);
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    ::close(fd);
    QVERIFY(written);

    QVERIFY(Core::init());
    struct stat info;
    // Asked with the raw bytes, as a QFileInfo could not name the file. The size shows that it was
    // neither removed nor emptied.
    QCOMPARE(::stat(raw.constData(), &info), 0);
    QCOMPARE(qint64(info.st_size), qint64(content.size()));
}

// In the four rows with --rename the new name is as long as the old one, for instance 16
// characters for both the row of Qs and "../../../../evil". A replacement byte for byte therefore
// shifts nothing else in the image.
void TestHostile::craftedImageNames_data()
{
    QTest::addColumn<QStringList>("options"); // --rename gives names that no file system would accept
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("present"); // a file the extraction must bring, empty for none

    const QString longName(255, QLatin1Char('n'));
    QTest::newRow("folder named ..") << QStringList{"--file", "zz/evil.txt", "hi", "--rename", "zz", ".."}
                                     << false << "";
    // Counted from usr/share, two steps up reach the extraction root and two more the folder above
    // its parent. An extraction that joined the name as written would put the file there, outside
    // the working folder, where the snapshot shows it.
    QTest::newRow("name climbing out below usr/share")
        << QStringList{"--file",   "usr/share/QQQQQQQQQQQQQQQQ", "x",
                       "--rename", "QQQQQQQQQQQQQQQQ",           "../../../../evil"}
        << false << "";
    // One step up from the extraction root is the working folder itself, which the snapshot leaves
    // out. The test's own listing of that folder is what would show this file.
    QTest::newRow("root name with a slash")
        << QStringList{"--file", "QQQQQQQQ", "x", "--rename", "QQQQQQQQ", "../evil1"} << false << "";
    // After renaming, the image holds a link "escape" and a folder "escape" side by side. If the
    // link were made first and the folder then taken as present, evil.txt would be written through
    // the link into the outside folder.
    QTest::newRow("link and folder of one name")
        << QStringList{"--symlink", "escape",   "@outside", "--file", "escapf/evil.txt",
                       "x",         "--rename", "escapf",   "escape"}
        << false << "";
    // 255 bytes is the limit for one name on common Linux file systems, so this image is unusual
    // but valid: it must load, and the file must arrive under its full name.
    QTest::newRow("names of 255 bytes")
        << QStringList{"--file", longName, "x", "--file", "usr/share/mime/" + longName, "y"} << true
        << "usr/share/mime/" + longName;
}

// Each row is extracted for real. Whether the load reports an error must agree with the readable
// column, and in either case nothing may appear beside the extraction root, in the outside folder
// or elsewhere in the sandbox.
void TestHostile::craftedImageNames()
{
    QFETCH(QStringList, options);
    QFETCH(bool, readable);
    QFETCH(QString, present);

    Sandbox box;
    QVERIFY(Core::init());
    QVERIFY(QDir().mkpath(box.root() + QStringLiteral("/outside")));
    // The tables are filled without a Sandbox, so they carry a placeholder and the real path is
    // put in here.
    options.replaceInStrings(QStringLiteral("@outside"), box.root() + QStringLiteral("/outside"));
    const QString path = box.root() + QStringLiteral("/crafted.AppImage");
    QString error;
    QVERIFY2(makePackage(path, QStringLiteral("elf"), options, &error), qPrintable(error));
    const QStringList before = outside(box);

    AppImage package;
    QVERIFY(loadAndWait(package, path));
    QCOMPARE(package.loadError().isEmpty(), readable);
    if (!present.isEmpty())
        QVERIFY(QFileInfo(Core::appRootDir().path() + QLatin1Char('/') + present).isFile());
    // Nothing beside the extraction root in the working folder, nothing anywhere else.
    QCOMPARE(Core::tmpDir()
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                 .filter(QRegularExpression(QStringLiteral("^(?!squashfs-root$|\\.squashfs-root-old-)"))),
             QStringList());
    QCOMPARE(filesBelow(box.root() + QStringLiteral("/outside")), QStringList());
    QCOMPARE(outside(box), before);
    Core::clearTmp(true);
}

// Modes are octal text, both as makePackage() takes them and as the test prints what it finds.
void TestHostile::extractedModes_data()
{
    QTest::addColumn<QString>("inPackage");
    QTest::addColumn<QString>("extracted");

    QTest::newRow("set-user-ID and set-group-ID dropped") << "6755"
                                                          << "755";
    QTest::newRow("sticky bit dropped") << "1644"
                                        << "644";
    QTest::newRow("read-only made writable for its owner") << "444"
                                                           << "644";
    QTest::newRow("others' bits kept as they are") << "750"
                                                   << "750";
}

// The same file goes in twice, at the top and below usr/share, so a rule that held for one part of
// the tree alone would show.
void TestHostile::extractedModes()
{
    QFETCH(QString, inPackage);
    QFETCH(QString, extracted);

    Sandbox box;
    QVERIFY(Core::init());
    const QString path = box.root() + QStringLiteral("/modes.AppImage");
    QVERIFY(makePackage(path, QStringLiteral("elf"),
                        {"--file", "tool", "x", "--mode", "tool", inPackage, "--file", "usr/share/mime/tool",
                         "x", "--mode", "usr/share/mime/tool", inPackage}));
    AppImage package;
    QVERIFY(loadAndWait(package, path, LoadExpect::Readable));
    for (const QString &name : {QStringLiteral("tool"), QStringLiteral("usr/share/mime/tool")}) {
        struct stat info;
        const QString file = Core::appRootDir().path() + QLatin1Char('/') + name;
        QVERIFY2(::lstat(QFile::encodeName(file).constData(), &info) == 0, qPrintable(file));
        // The mask keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops
        // the file type. A regular file of mode 100755 octal gives "755"; had its set-ID bits
        // survived, it would give "6755".
        QCOMPARE(QString::number(info.st_mode & 07777, 8), extracted);
    }
    Core::clearTmp(true);
}

void TestHostile::extractedTree_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("icon");             // expected icon below the root, empty for none
    QTest::addColumn<QStringList>("descriptions"); // accepted description files
    QTest::addColumn<QString>("mustNotList");      // a link below the root whose inside must not be listed

    const QString packages = QStringLiteral("usr/share/mime/packages/");
    // Added to most rows beside the hostile entries: good.xml must still be accepted, which shows
    // that the scan passes over a bad entry and goes on instead of giving up.
    const QStringList good{"--mime", packages + "good.xml", "application/x-orvexa-good", "*.good"};
    QTest::newRow("link cycles below usr/share")
        << (QStringList{"--symlink", "usr/share/mime/up", "..", "--symlink", "usr/share/self", ".",
                        "--symlink", "usr/share/mime/packages/root", "/"} +
            good)
        << "" << QStringList{"good.xml"} << "usr/share/mime/packages/root";
    QTest::newRow("icon links to a file outside the tree, absolute")
        << QStringList{"--symlink", "icon.png", "@outside/secret.png"} << "" << QStringList() << "";
    QTest::newRow("icon links to a file outside the tree, relative")
        << QStringList{"--symlink", "icon.png", "../../../outside/secret.png"} << "" << QStringList() << "";
    // The expected icon is the link's own path, icon.png, not the real/icon.png it leads to. A
    // link is followed as long as its target lies within the extracted tree.
    QTest::newRow("link within the tree is followed")
        << QStringList{"--png", "real/icon.png", "--symlink", "icon.png", "real/icon.png"} << "icon.png"
        << QStringList() << "";
    // One link leads nowhere and the other two lead to each other. Both kinds must be passed over
    // without an endless search.
    QTest::newRow("broken and looping icon links")
        << QStringList{"--symlink", "a.png",     "missing.png", "--symlink", "b.png",
                       "c.png",     "--symlink", "c.png",       "b.png"}
        << "" << QStringList() << "";
    // The target can be a real and valid description on the host. It is to be left out because of
    // where it lies, not because it could not be read.
    QTest::newRow("description links to the host's database")
        << (QStringList{"--symlink", packages + "host.xml", "/usr/share/mime/packages/freedesktop.org.xml"} +
            good)
        << "" << QStringList{"good.xml"} << "";
    QTest::newRow("named pipes as icon and description")
        << (QStringList{"--fifo", "icon.png", "--fifo", packages + "pipe.xml", "--fifo",
                        "usr/share/pipe.svg"} +
            good)
        << "" << QStringList{"good.xml"} << "";
    // A character device can go on giving data without end, so a reader that opens whatever bears
    // the right name might not come back.
    QTest::newRow("devices as icon and description")
        << (QStringList{"--chardev", "icon.png", "1", "5", "--chardev", packages + "zero.xml", "1", "5"} +
            good)
        << "" << QStringList{"good.xml"} << "";
    QTest::newRow("link below usr/share to the host's /usr/share")
        << (QStringList{"--symlink", "usr/share/host", "/usr/share"} + good) << "" << QStringList{"good.xml"}
        << "usr/share/host";
    // No good.xml in this row: usr/share is itself the link, so the image has no folder there to
    // hold it.
    QTest::newRow("usr/share itself is the host's")
        << QStringList{"--symlink", "usr/share", "/usr/share"} << "" << QStringList() << "usr/share";
    QTest::newRow("relative link climbing to the host")
        << (QStringList{"--symlink", "usr/share/up", "../../../../../../../../../../usr/share"} + good) << ""
        << QStringList{"good.xml"} << "usr/share/up";
    // The counterpart of the row with 1500 levels in loadsEndAtTheirBudget_data(): 60 levels must
    // load without a complaint.
    QTest::newRow("nesting within the budget")
        << (QStringList{"--deep", "usr/share/deep", "60"} + good) << "" << QStringList{"good.xml"} << "";
}

// Follows a tree through load and install. The package as a whole is accepted; the odd entries in
// it are ignored one by one, and what the scan left out must not turn up again among the installed
// files.
void TestHostile::extractedTree()
{
    QFETCH(QStringList, options);
    QFETCH(QString, icon);
    QFETCH(QStringList, descriptions);
    QFETCH(QString, mustNotList);

    Sandbox box;
    QVERIFY(Core::init());
    // A genuine picture, so an icon search that followed the link would succeed with it. An empty
    // icon then means that the link was turned down, not that the picture could not be decoded.
    QVERIFY(writePng(box.root() + QStringLiteral("/outside/secret.png"), Qt::black));
    options.replaceInStrings(QStringLiteral("@outside"), box.root() + QStringLiteral("/outside"));
    const QString path = box.root() + QStringLiteral("/tree.AppImage");
    QString error;
    QVERIFY2(makePackage(path, QStringLiteral("elf"), options, &error), qPrintable(error));
    const QStringList before = outside(box);

    AppImage package;
    // Has to exist before the load, as the scan's lines are written while it runs.
    LogCapture log;
    QVERIFY(loadAndWait(package, path));
    QVERIFY(!package.loadRefused());
    const QString root = Core::appRootDir().path();
    QCOMPARE(package.icon().source, icon.isEmpty() ? QString() : root + QLatin1Char('/') + icon);
    QCOMPARE(package.icon().pixmap.isNull(), icon.isEmpty());
    QCOMPARE(descriptionNames(package.m_mimeList), descriptions);
    if (!mustNotList.isEmpty()) {
        // The scan may name the link, but must not walk through it into the host's files.
        const QString inside = QStringLiteral("\"%1/%2").arg(root, mustNotList);
        for (const QString &line : log.lines()) {
            QVERIFY2(!line.contains(inside + QLatin1Char('/')) && !line.contains(inside + QLatin1Char('"')),
                     qPrintable(line));
        }
    }

    package.setName(QStringLiteral("Tree"));
    if (!icon.isEmpty())
        package.setIcon(AppIcon{package.icon().pixmap, package.icon().source, AppIcon::File});
    QVERIFY(package.install());
    // Only what the scan accepted is registered, under the program's own names; nothing reached
    // through a link comes along.
    QStringList registered;
    // The installed description is the package's file name with the program's name in front:
    // good.xml becomes Tree-good.xml. That keeps two programs with equally named descriptions
    // apart.
    for (const QString &name : descriptions)
        registered << QStringLiteral("Tree-") + name;
    QCOMPARE(filesBelow(box.dataHome() + QStringLiteral("/mime/packages")), registered);
    QCOMPARE(outside(box), before);
    Core::clearTmp(true);
}

// Only root can unpack a device node, so the test skips for other users. It opens the folders
// around the working folder, extracts as root, and then asks as another user whether the node can
// be reached.
void TestHostile::extractedTreeIsPrivate()
{
    if (geteuid() != 0)
        QSKIP("only root extracts device nodes");
    Sandbox box;
    // Open to everybody on the way in, as the system's temporary folder is.
    QCOMPARE(chmod(QFile::encodeName(box.root()).constData(), 0755), 0);
    QCOMPARE(chmod(QFile::encodeName(box.tmp()).constData(), 01777), 0);
    QVERIFY(Core::init());
    const QString path = box.root() + QStringLiteral("/dev.AppImage");
    QVERIFY(makePackage(path, QStringLiteral("elf"),
                        {QStringLiteral("--chardev"), QStringLiteral("disk"), QStringLiteral("1"),
                         QStringLiteral("3"), QStringLiteral("--file"), QStringLiteral("notes.txt"),
                         QStringLiteral("private")}));
    AppImage package;
    QVERIFY(loadAndWait(package, path));
    const QString node = Core::appRootDir().path() + QStringLiteral("/disk");
    // Shows that the tree really was unpacked here. Without it, the "not found" below could as
    // well mean an extraction that brought nothing.
    QVERIFY(QFileInfo(Core::appRootDir().path() + QStringLiteral("/notes.txt")).isFile());
    // A package may carry device nodes and set-user-ID files; nobody else may reach what it unpacked.
    QByteArray output;
    // Drops to user and group 65534 without further groups and runs "test -e" on the node. The
    // command exits with 0 if the path can be seen and with 1 if not, and 1 is what the test
    // wants.
    const int code =
        run(QStringLiteral("setpriv"),
            {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
             QStringLiteral("--clear-groups"), QStringLiteral("test"), QStringLiteral("-e"), node},
            &output);
    QVERIFY2(code == 1, output.constData());
    Core::clearTmp(true);
}

// The part before the slash becomes a folder below mime/ when the database is built. These rows
// give one that leads elsewhere, none at all, or one whose name the database uses for a file or
// folder of its own, such as globs2 or packages.
void TestHostile::mediaClasses_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("dot") << QByteArray("./x-evil");
    QTest::newRow("two dots") << QByteArray("../x-evil");
    QTest::newRow("empty") << QByteArray("/x-evil");
    QTest::newRow("no slash") << QByteArray("x-evil");
    QTest::newRow("database file globs2") << QByteArray("globs2/x-evil");
    QTest::newRow("database file mime.cache") << QByteArray("mime.cache/x-evil");
    QTest::newRow("database temporary file") << QByteArray("magic.new/x-evil");
    QTest::newRow("database folder packages") << QByteArray("packages/x-evil");
    QTest::newRow("database file XMLnamespaces") << QByteArray("XMLnamespaces/x-evil");
}

// Installs a well-behaved package first, then one with a hostile and a harmless description. Both
// harmless types must work afterwards, so one bad media class may neither spoil the database nor
// take the package's other description down with it.
void TestHostile::mediaClasses()
{
    QFETCH(QByteArray, type);

    Sandbox box;
    QVERIFY(Core::init());
    // An earlier install whose file type must keep working.
    const QString earlier = box.root() + QStringLiteral("/Earlier.AppImage");
    QVERIFY(makePackage(earlier, QStringLiteral("elf"),
                        {QStringLiteral("--mime"), QStringLiteral("usr/share/mime/packages/earlier.xml"),
                         QStringLiteral("application/x-orvexa-earlier"), QStringLiteral("*.orvexaearlier")}));
    {
        AppImage package;
        QVERIFY(loadAndWait(package, earlier));
        package.setName(QStringLiteral("Earlier"));
        QVERIFY(package.install());
    }
    // Asked before the second install as well, so that a failure of the same question later on can
    // be laid to the hostile package.
    QCOMPARE(queryType(box, QStringLiteral("x.orvexaearlier")), QByteArray("application/x-orvexa-earlier"));

    // The hostile file sorts before the harmless one. Where they are handled by name, b-later.xml
    // is reached only if the work goes on after a-evil.xml.
    const QString path = box.root() + QStringLiteral("/Evil.AppImage");
    QVERIFY(makePackage(path, QStringLiteral("elf"),
                        {QStringLiteral("--file"), QStringLiteral("usr/share/mime/packages/a-evil.xml"),
                         QString::fromUtf8(mimeDescription(type, "*.orvexaevil")), QStringLiteral("--file"),
                         QStringLiteral("usr/share/mime/packages/b-later.xml"),
                         QString::fromUtf8(mimeDescription("application/x-orvexa-later", "*.orvexalater"))}));
    const QStringList before = outside(box);
    AppImage package;
    QVERIFY(loadAndWait(package, path));
    package.setName(QStringLiteral("Evil"));
    LogCapture log;
    QVERIFY(package.install());

    QVERIFY2(!log.contains(QStringLiteral("INSTALL-WARRING")),
             qPrintable(log.lines().join(QLatin1Char('\n'))));
    QCOMPARE(queryType(box, QStringLiteral("x.orvexaearlier")), QByteArray("application/x-orvexa-earlier"));
    QCOMPARE(queryType(box, QStringLiteral("x.orvexalater")), QByteArray("application/x-orvexa-later"));
    // The hostile description went nowhere, and nothing outside the MIME folder changed.
    for (const QString &name : filesBelow(box.dataHome()))
        QVERIFY2(!name.contains(QLatin1String("a-evil")), qPrintable(name));
    QCOMPARE(outside(box), before);
    Core::clearTmp(true);
}

void TestHostile::readerLimits_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("type");

    const QByteArray head("<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/"
                          "shared-mime-info\"><mime-type type=\"application/x-big\"><comment>Big</comment>");
    const QByteArray tail("</mime-type></mime-info>\n");

    // Each glob replaces the one before it, so the last is reported: the counter ends at 199999
    // and the expected pattern is "*.g199999". The comment stays "Big" from the head they share.
    QByteArray many = head;
    for (int i = 0; i < 200000; ++i)
        many += "<glob pattern=\"*.g" + QByteArray::number(i) + "\"/>";
    QTest::newRow("200000 elements") << many + tail << "Big"
                                     << "*.g199999" << QStringList{"application", "x-big"};

    // A reader that called itself once per level could run out of stack here. The glob sits at the
    // innermost level, so it is found only if the reader really goes all the way down.
    const int depth = 200000;
    QTest::newRow("200000 levels of nesting")
        << head + QByteArray("<x>").repeated(depth) + "<glob pattern=\"*.deep\"/>" +
               QByteArray("</x>").repeated(depth) + tail
        << "Big"
        << "*.deep" << QStringList{"application", "x-big"};

    // l0 is 3 characters and each further entity names the one before it ten times, so l9 would
    // grow to 3 times 10 to the 9th, about 3 GB of text. The glob stands before the comment, so
    // type and pattern are known when the expansion is met; the comment is expected to stay empty.
    QByteArray laughs("<?xml version=\"1.0\"?>\n<!DOCTYPE mime-info [\n<!ENTITY l0 \"lol\">\n");
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&l" + QByteArray::number(i - 1) + ';';
        laughs += "\">\n";
    }
    laughs += "]>\n<mime-info><mime-type type=\"application/x-lol\"><glob pattern=\"*.lol\"/>"
              "<comment>&l9;</comment></mime-type></mime-info>\n";
    QTest::newRow("billion laughs") << laughs << ""
                                    << "*.lol" << QStringList{"application", "x-lol"};

    // The entity points at a file of the host. An empty comment shows that its content did not get
    // in, and the glob before it is still reported.
    QTest::newRow("external entity is not read")
        << QByteArray(
               "<?xml version=\"1.0\"?>\n<!DOCTYPE mime-info [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
               "<mime-info><mime-type type=\"a/b\"><glob pattern=\"*.b\"/><comment>&x;</comment>"
               "</mime-type></mime-info>\n")
        << ""
        << "*.b" << QStringList{"a", "b"};

    // Each round adds 1032 bytes, 1000 of filler and 32 of tags, so about 50,800 rounds pass 50
    // MiB. The filler comments carry a language and "Last" does not; what is expected is neither
    // the filler nor the "Big" from the head.
    QByteArray bigComments = head;
    const QByteArray filler(1000, 'w');
    while (bigComments.size() < 50 * 1024 * 1024)
        bigComments += "<comment xml:lang=\"x\">" + filler + "</comment>";
    bigComments += "<comment>Last</comment><glob pattern=\"*.fifty\"/>";
    QTest::newRow("50 MB") << bigComments + tail << "Last"
                           << "*.fifty" << QStringList{"application", "x-big"};
}

// Calls the description reader directly, without a package or Core::init(), so a failure here
// points at the parser. The expected values tell whether it got to the end of the document or
// stopped with what it had.
void TestHostile::readerLimits()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, comment);
    QFETCH(QString, pattern);
    QFETCH(QStringList, type);

    Sandbox box;
    const QString path = box.root() + QStringLiteral("/d.xml");
    QVERIFY(writeFile(path, xml));
    xml.clear();
    const MimeInfo info = Core::loadMineInfo(path);
    QCOMPARE(info.comment, comment);
    QCOMPARE(info.pattern, pattern);
    QCOMPARE(info.type, type);
    QCOMPARE(info.path, path);
}

// Takes a description of the size of the last readerLimits() row through a whole load and install.
// What is required is that both succeed and the menu entry exists; whether the huge type ends up
// registered is left open.
void TestHostile::hugeDescriptionInPackage()
{
    Sandbox box;
    QVERIFY(Core::init());
    QByteArray big("<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/"
                   "shared-mime-info\"><mime-type type=\"application/x-orvexa-huge\">");
    const QByteArray filler(1000, 'w');
    while (big.size() < 50 * 1024 * 1024)
        big += "<comment xml:lang=\"x\">" + filler + "</comment>";
    big += "<comment>Huge</comment><glob pattern=\"*.orvexahuge\"/></mime-type></mime-info>\n";
    // Handed over as a folder to pack, since a text of 50 MB would be far too long for a --file
    // option.
    const QString content = box.root() + QStringLiteral("/content");
    QVERIFY(writeFile(content + QStringLiteral("/usr/share/mime/packages/huge.xml"), big));
    big.clear();
    const QString path = box.root() + QStringLiteral("/Huge.AppImage");
    QVERIFY(makePackage(path, QStringLiteral("elf"), {QStringLiteral("--content"), content}));

    AppImage package;
    QVERIFY(loadAndWait(package, path));
    QCOMPARE(package.loadError(), QString());
    package.setName(QStringLiteral("Huge"));
    LogCapture log;
    QVERIFY(package.install());
    QVERIFY(QFileInfo(box.dataHome() + QStringLiteral("/applications/Huge.desktop")).isFile());
    QVERIFY2(!log.contains(QStringLiteral("INSTALL-ERROR")), qPrintable(log.lines().join(QLatin1Char('\n'))));
    Core::clearTmp(true);
}

// Hard links must come out as one file with many names and a hole as a hole, or a small image
// would fill the disk. The load has to succeed, so the check is on what the files take up and not
// on a refusal.
void TestHostile::linksAndHolesStaySo()
{
    Sandbox box;
    QVERIFY(Core::init());
    // 400 names of one 8 MB picture would be 3.2 GB written out; a picture of 60 MB that is one
    // hole with three bytes at its end would be 60 MB of zeros read and written.
    const qint64 holeSize = 60000000;
    QStringList options{
        QStringLiteral("--random"), QStringLiteral("usr/share/icons/bomb/0.png"), QStringLiteral("8000000"),
        QStringLiteral("--sparse"), QStringLiteral("usr/share/icons/hole.svg"),   QString::number(holeSize)};
    for (int i = 1; i <= 400; ++i)
        options << QStringLiteral("--hardlink") << QStringLiteral("usr/share/icons/bomb/%1.png").arg(i)
                << QStringLiteral("usr/share/icons/bomb/0.png");
    const QString path = box.root() + QStringLiteral("/Bomb.AppImage");
    QString error;
    QVERIFY2(makePackage(path, QStringLiteral("elf"), options, &error), qPrintable(error));
    AppImage package;
    QVERIFY(loadAndWait(package, path));
    QCOMPARE(package.loadError(), QString());

    const QString root = Core::appRootDir().path();
    struct stat first;
    QVERIFY(::lstat(QFile::encodeName(root + QStringLiteral("/usr/share/icons/bomb/0.png")).constData(),
                    &first) == 0);
    QCOMPARE(qint64(first.st_size), qint64(8000000));
    for (int i = 1; i <= 400; ++i) {
        struct stat other;
        const QString name = root + QStringLiteral("/usr/share/icons/bomb/%1.png").arg(i);
        QVERIFY2(::lstat(QFile::encodeName(name).constData(), &other) == 0, qPrintable(name));
        // Equal inode numbers mean one file under both names. 400 separate copies would have the
        // right size as well, so the size alone would tell nothing.
        QVERIFY2(other.st_ino == first.st_ino, qPrintable(name));
    }
    struct stat hole;
    const QString big = root + QStringLiteral("/usr/share/icons/hole.svg");
    QVERIFY(::lstat(QFile::encodeName(big).constData(), &hole) == 0);
    QCOMPARE(qint64(hole.st_size), holeSize);
    // st_blocks counts units of 512 bytes whatever the file system's block size is. Written out in
    // full, 60,000,000 bytes would need about 117,188 of them; the limit of 1 MiB allows fewer
    // than 2048.
    QVERIFY2(qint64(hole.st_blocks) * 512 < 1024 * 1024, qPrintable(QString::number(hole.st_blocks)));
    QFile tail(big);
    QVERIFY(tail.open(QIODevice::ReadOnly) && tail.seek(holeSize - 4));
    // Reads from 59,999,996 on: one zero from the hole, then the three bytes "end". The length is
    // given because the text starts with a zero byte and would otherwise count as empty.
    QCOMPARE(tail.read(4), QByteArray("\0end", 4));
    Core::clearTmp(true);
}

void TestHostile::loadsEndAtTheirBudget_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("settings"); // "key=value"
    QTest::addColumn<int>("tmpfsMiB");         // the temporary folder on a tmpfs of this size; 0: not
    QTest::addColumn<QString>("reason");       // a part of the load's error; empty: the load succeeds

    // Repeats an option with numbered paths starting at 0. For a count of 2 with "%1.xml" it gives
    // the option, 0.xml and the value, then the option, 1.xml and the value.
    const auto each = [](int count, const QString &option, const QString &pattern, const QString &value) {
        QStringList options;
        for (int i = 0; i < count; ++i)
            options << option << pattern.arg(i) << value;
        return options;
    };
    // The reasons are looked for word for word in the message the program shows, so a new wording
    // there has to be followed here.
    const QString tooLarge = QStringLiteral("比任何图标或描述都大得多");
    // Holes take the image no room, but a reader that takes the image at its word a gigabyte each.
    QTest::newRow("picture claiming 1 GiB")
        << QStringList{"--sparse", "usr/share/icons/hicolor/scalable/apps/app.svg", "1073741824"}
        << QStringList() << 0 << tooLarge;
    // Together these claim about 3.25 GB, yet the reason expected is the one for a single file
    // that is too large, not the one for the sum.
    QTest::newRow("31 descriptions of 100 MiB")
        << each(31, "--sparse", "usr/share/mime/packages/%1.xml", "104857600") << QStringList() << 0
        << tooLarge;
    // 20 times 60,000,000 is 1.2 GB. The first 17 come to 1.02 GB, below 1 GiB (1,073,741,824
    // bytes), and the 18th passes it. One picture of this size is accepted by itself, as
    // linksAndHolesStaySo() shows, so it is the sum that must stop the load.
    const QStringList twentyPictures = each(20, "--sparse", "usr/share/icons/big/%1.png", "60000000");
    QTest::newRow("pictures passing 1 GiB together") << twentyPictures << QStringList() << 0 << "load/maxMiB";
    // The lzo payload leads the load through the external unsquashfs, so the same budget is tested
    // on the second way of reading an image.
    QTest::newRow("the same, read by unsquashfs")
        << QStringList{"--comp", "lzo"} + twentyPictures << QStringList() << 0 << "load/maxMiB";
    // 2048 MiB is more than the 1.2 GB of pictures, so the very same package must load. It shows
    // that the setting is read and that nothing else was stopping the load.
    QTest::newRow("the same with the budget raised")
        << twentyPictures << QStringList{"load/maxMiB=2048"} << 0 << "";
    QTest::newRow("tree deeper than the budget")
        << QStringList{"--deep", "usr/share/deep", "1500"} << QStringList() << 0 << "load/maxDepth";
    QTest::newRow("more files than the budget") << QStringList{"--many", "usr/share/icons/many", "400"}
                                                << QStringList{"load/maxFiles=300"} << 0 << "load/maxFiles";
    // Random bytes, because holes would take no room in the temporary folder. The three make 60 MB
    // and would still fit into 96 MiB (about 100.7 MB), so the load is expected to stop while
    // there is space left, not when a write fails.
    const QStringList threePictures = each(3, "--random", "usr/share/icons/big/%1.png", "20000000");
    QTest::newRow("temporary folder running full") << threePictures << QStringList() << 96 << "只剩";
    QTest::newRow("the same, read by unsquashfs")
        << QStringList{"--comp", "lzo"} + threePictures << QStringList() << 96 << "只剩";
}

// Loads a package that asks for too much and expects an error naming the budget, with the working
// folder empty afterwards. Folder and settings must both be in place before the load starts.
void TestHostile::loadsEndAtTheirBudget()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, settings);
    QFETCH(int, tmpfsMiB);
    QFETCH(QString, reason);

    Sandbox box;
    const QString path = box.root() + QStringLiteral("/Bomb.AppImage");
    QString error;
    // Each package also gets a small icon. The row that is to succeed needs one to show, and in
    // the others its absence proves that nothing of the package is offered after the error.
    QVERIFY2(makePackage(path, QStringLiteral("elf"), options + QStringList{"--png", "icon.png"}, &error),
             qPrintable(error));
    // Declared after the Sandbox and therefore destroyed before it, so the tmpfs is unmounted
    // before the sandbox folder is removed. It is mounted before Core::init() so that the working
    // folder is made on it and not hidden beneath it.
    std::unique_ptr<Mount> small;
    if (tmpfsMiB > 0) {
        small = std::make_unique<Mount>(
            QStringList{QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                        QStringLiteral("size=%1m").arg(tmpfsMiB), QStringLiteral("tmpfs"), box.tmp()},
            box.tmp());
        if (!small->isMounted())
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: ") + small->error()));
    }
    // Settings outlive the object and are seen by other QSettings objects in the process at once,
    // which is how the loader comes to know these values.
    QSettings stored;
    for (const QString &setting : settings)
        stored.setValue(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    // Runs on each way out, a failed check included. Otherwise a value such as load/maxFiles=300
    // would stay behind and apply to the rows and tests that follow.
    const auto forget = qScopeGuard([] { QSettings().remove(QStringLiteral("load")); });
    QVERIFY(Core::init());
    const QStringList before = outside(box);

    AppImage package;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(loadAndWait(package, path));
    qInfo("the load ended after %lld ms", clock.elapsed());
    // An empty reason is contained in any text, so this line alone does not judge the row that is
    // to succeed; the icon check below does.
    QVERIFY2(package.loadError().contains(reason), qPrintable(package.loadError()));
    if (reason.isEmpty()) {
        QVERIFY(!package.icon().source.isEmpty());
    } else {
        // Nothing of the package is shown, and nothing of it stays in the working folder.
        QVERIFY(!package.loadRefused());
        QCOMPARE(package.icon().source, QString());
        // Waits up to 30 seconds instead of looking once, since the unpacked files may still be on
        // their way out when the load reports its end.
        QTRY_COMPARE_WITH_TIMEOUT(
            Core::tmpDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList(), 30000);
    }
    QCOMPARE(outside(box), before);
    Core::clearTmp(true);
}

// Installs one description that mixes claims on the system's types with a type of its own. GIO
// must go on answering as before for the system's files, recognise the new type, and forget it
// once the program is uninstalled.
void TestHostile::descriptionsAddOnlyTypesOfTheirOwn()
{
    Sandbox box;
    QVERIFY(Core::init());
    // Each way a description could change what the system makes of a file it knows, beside a type
    // of the package's own.
    const QByteArray description =
        "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">"
        "<mime-type type=\"application/pdf\"><comment>Not a PDF</comment>"
        "<glob pattern=\"*.txt\" weight=\"100\"/><glob-deleteall/></mime-type>"
        "<mime-type type=\"text/plain\"><glob-deleteall/><glob pattern=\"__NOGLOBS__\"/></mime-type>"
        "<mime-type type=\"x-orvexa/thing\"><glob pattern=\"*.orvexaclass\"/></mime-type>"
        "<mime-type type=\"application/x-orvexa-own\"><comment>Own file</comment>"
        "<glob pattern=\"*\"/><glob pattern=\"*.TXT\" weight=\"100\"/><glob pattern=\"*.orvexaown\"/>"
        "<alias type=\"text/plain\"/><magic priority=\"100\"><match type=\"string\" offset=\"0\" "
        "value=\"ORVEXAOWN\"/></magic></mime-type></mime-info>\n";
    const QString path = box.root() + QStringLiteral("/Hijack.AppImage");
    QVERIFY(makePackage(path, QStringLiteral("elf"),
                        {QStringLiteral("--file"), QStringLiteral("usr/share/mime/packages/hijack.xml"),
                         QString::fromUtf8(description)}));
    AppImage package;
    QVERIFY(loadAndWait(package, path));
    package.setName(QStringLiteral("Hijack"));
    QVERIFY2(package.install(), qPrintable(package.lastError()));

    // The questions match the claims one by one: notes.txt for the heavier "*.txt" and the deleted
    // globs of text/plain, NOTES.TXT for the upper-case glob, the bare name for the catch-all "*",
    // and paper.pdf for the deleted globs of application/pdf. The last two check that the
    // package's own type works by name and by its first bytes.
    QCOMPARE(gioType(box, QStringLiteral("notes.txt"), "plain words\n"), QByteArray("text/plain"));
    QCOMPARE(gioType(box, QStringLiteral("NOTES.TXT"), "plain words\n"), QByteArray("text/plain"));
    QCOMPARE(gioType(box, QStringLiteral("notes"), "plain words\n"), QByteArray("text/plain"));
    QCOMPARE(gioType(box, QStringLiteral("paper.pdf"), "%PDF-1.4\n"), QByteArray("application/pdf"));
    QCOMPARE(gioType(box, QStringLiteral("mine.orvexaown"), "anything"),
             QByteArray("application/x-orvexa-own"));
    QCOMPARE(gioType(box, QStringLiteral("mine"), "ORVEXAOWN and more"),
             QByteArray("application/x-orvexa-own"));
    // Opening is still offered for the types it describes, the system's too.
    const QStringList offered =
        Core::readDesktopEntryValue(box.dataHome() + QStringLiteral("/applications/Hijack.desktop"),
                                    QStringLiteral("MimeType"))
            .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVERIFY2(offered.contains(QStringLiteral("application/pdf")) &&
                 offered.contains(QStringLiteral("application/x-orvexa-own")),
             qPrintable(offered.join(QLatin1Char(';'))));
    // x-orvexa/thing would need a new media class folder. It must not come into being, although
    // the other types of the same file are handled.
    QVERIFY(!QFileInfo::exists(box.dataHome() + QStringLiteral("/mime/x-orvexa")));

    // Uninstalled, nothing of it is left in the database.
    bool found = false;
    bool removed = false;
    const DataHome layout(box.dataHome());
    const InstalledProgram program =
        InstalledPrograms::find(layout, QStringLiteral("Hijack"), QString(), &found);
    QVERIFY(found);
    // The list returned holds what could not be removed, and removed tells whether the program is
    // gone. Both are checked, since a program can be removed with some paths left over, as
    // craftedPathsDeleteNothingOutside() shows.
    QCOMPARE(Uninstallation(layout, program, false).run(&removed), QStringList());
    QVERIFY(removed);
    // Goes through the generated files as well as the descriptions, because a type taken out of
    // packages/ would still be known from a database that was not rebuilt.
    QDirIterator it(box.dataHome() + QStringLiteral("/mime"), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QVERIFY2(!readFile(file).contains("orvexa-own"), qPrintable(file));
    }
    QVERIFY(gioType(box, QStringLiteral("mine.orvexaown"), "anything") !=
            QByteArray("application/x-orvexa-own"));
    Core::clearTmp(true);
}

void TestHostile::namesAndActionsGiveValidEntries_data()
{
    QTest::addColumn<QString>("packageName"); // the Name line of the package's entry, as written there
    QTest::addColumn<QString>("userName");    // empty: the package's name is kept
    QTest::addColumn<QString>("entryFile");   // the installed entry's file name, empty for a refusal
    QTest::addColumn<QString>("name");        // its Name

    // The doubled backslash puts the two characters \n into the entry, which is how a desktop
    // entry spells a line break. Written out raw, the name would put "Injected=1" on a line of its
    // own as a key; instead the break becomes a blank in both the name and the file name.
    QTest::newRow("package name with a new line") << "Evil\\nInjected=1"
                                                  << ""
                                                  << "Evil Injected=1.desktop"
                                                  << "Evil Injected=1";
    QTest::newRow("package name with a tab and an escape") << "Tab\\tbed\u001b[31m"
                                                           << ""
                                                           << "Tab bed [31m.desktop"
                                                           << "Tab bed [31m";
    // Two control characters in a row give one blank, and the separator and line break at the end
    // vanish: "Mine", two controls, "too", two breaks becomes "Mine too".
    QTest::newRow("user's name with control characters") << "Demo"
                                                         << "Mine\u0001\u0002too\u2028\n"
                                                         << "Mine too.desktop"
                                                         << "Mine too";
    QTest::newRow("user's name of blanks alone") << "Demo"
                                                 << "   "
                                                 << ""
                                                 << "";
}

// Builds a package around a crafted entry, installs it under its own or the user's name, and has
// the result checked by desktop-file-validate. The action carries a bell character in its name and
// three file placeholders, of which an Exec line may have one.
void TestHostile::namesAndActionsGiveValidEntries()
{
    QFETCH(QString, packageName);
    QFETCH(QString, userName);
    QFETCH(QString, entryFile);
    QFETCH(QString, name);

    Sandbox box;
    QVERIFY(Core::init());
    // An action that names the opened files twice, once as files and once as addresses.
    const QString entry =
        QStringLiteral("[Desktop Entry]\nType=Application\nName=") + packageName +
        QStringLiteral("\nExec=demo %F\nIcon=demo\nActions=open;\n\n"
                       "[Desktop Action open]\nName=Open\u0007 both\nExec=demo --open %u %U %f\n");
    const QString path = box.root() + QStringLiteral("/Names.AppImage");
    QString error;
    QVERIFY2(makePackage(path, QStringLiteral("elf"),
                         {QStringLiteral("--file"), QStringLiteral("demo.desktop"), entry}, &error),
             qPrintable(error));
    AppImage package;
    QVERIFY(loadAndWait(package, path));
    package.setName(userName.isEmpty() ? package.packageInfo().name : userName);
    const bool installed = package.install();
    const QString entries = box.dataHome() + QStringLiteral("/applications");
    // For a refused name it is enough that the install says no and leaves no entry behind; there
    // is nothing further to validate.
    if (entryFile.isEmpty()) {
        QVERIFY(!installed);
        QVERIFY(QDir(entries).entryList({QStringLiteral("*.desktop")}, QDir::Files).isEmpty());
        return;
    }
    QVERIFY2(installed, qPrintable(package.lastError()));
    QCOMPARE(QDir(entries).entryList({QStringLiteral("*.desktop")}, QDir::Files), QStringList{entryFile});
    const QString written = entries + QLatin1Char('/') + entryFile;
    QCOMPARE(Core::readDesktopEntryValue(written, QStringLiteral("Name")), name);
    QByteArray output;
    // Status 0 and no output at all: a warning or a hint from the validator fails the test too.
    QVERIFY2(run(QStringLiteral("desktop-file-validate"), {written}, &output) == 0 && output.isEmpty(),
             output.constData());
    const QByteArray text = readFile(written);
    // The cast matters: where char is signed, the bytes of a non-ASCII letter are negative and
    // would fail a comparison with 0x20. Line breaks are the one control character an entry needs.
    for (const char c : text)
        QVERIFY2(c == '\n' || uchar(c) >= 0x20, text.constData());
    // The line must end right after %u, so the first placeholder is kept and "%U %f" is dropped.
    QVERIFY2(text.contains(" --open %u\n"), text.constData());
    Core::clearTmp(true);
}

void TestHostile::launcherQuotesWhatItNames_data()
{
    QTest::addColumn<QString>("name"); // of the package copy
    QTest::newRow("plain") << "Tool.AppImage";
    QTest::newRow("a space") << "My Tool.AppImage";
    QTest::newRow("a quote") << "it's.AppImage";
    QTest::newRow("a command substitution") << "$(touch pwned)`touch pwned2`.AppImage";
    QTest::newRow("a line break") << "two\nlines.AppImage";
    QTest::newRow("backslashes and double quotes") << "a\\\\b\\\"c\".AppImage";
}

// The command launcher hands the shell exactly the paths it names, whatever a package file is
// called, and reads them back as written.
void TestHostile::launcherQuotesWhatItNames()
{
    QFETCH(QString, name);
    Sandbox box;
    const DataHome layout(box.dataHome());
    // In the launcher script's place, a script that says what it was given.
    QVERIFY(writeFile(layout.launcherScript(),
                      "import sys\nsys.stdout.buffer.write(b'\\0'.join(a.encode('utf-8', 'surrogateescape') "
                      "for a in sys.argv[1:]))\n"));
    const QString package = layout.packageCopy(name);
    const QString home = layout.homeFolder(name);
    const QByteArray text = CommandLauncher::text(layout, package, home);
    // The path is read back out of the script's text. A later uninstall can then tell whose
    // launcher a file is, so reading and writing must agree for odd names too.
    QCOMPARE(CommandLauncher::packageIn(text), package);
    const QString launcher = box.root() + QStringLiteral("/tool");
    QVERIFY(writeFile(launcher, text));
    QByteArray output;
    QCOMPARE(run(QStringLiteral("/bin/sh"), {launcher, QStringLiteral("a file.txt")}, &output), 0);
    QCOMPARE(output.split('\0'),
             (QList<QByteArray>{"--command", package.toUtf8(), home.toUtf8(), "a file.txt"}));
    // Had the shell carried out the substitution in the name, touch would have made the file in
    // the directory the shell ran in.
    QVERIFY(!QFileInfo::exists(QStringLiteral("pwned")) &&
            !QFileInfo::exists(box.root() + QStringLiteral("/pwned")));
}

void TestHostile::craftedCommandDeletesNothingElse_data()
{
    // @home is the user's home folder; @bin its ~/.local/bin.
    QTest::addColumn<QString>("command"); // the command the record names
    QTest::addColumn<QString>("link");  // made a link to the program's launcher text elsewhere, if not empty
    QTest::addColumn<bool>("launcher"); // the file holds the program's launcher, or else the user's text
    QTest::addColumn<bool>("goes");
    QTest::addColumn<bool>("refused"); // told as a path that is not Orvexa's

    QTest::newRow("its own launcher goes") << "@bin/fake"
                                           << "" << true << true << false;
    // The path is where a launcher belongs, but the text is the user's. The file stays and nothing
    // is reported, because the path itself is not at fault; the two rows after this one are the
    // reverse, with the right text in the wrong place.
    QTest::newRow("the user's program of that name") << "@bin/fake"
                                                     << "" << false << false << false;
    QTest::newRow("~/.bashrc made to look like its launcher") << "@home/.bashrc"
                                                              << "" << true << false << true;
    QTest::newRow("climbs out of the folder with ..") << "@bin/../fake"
                                                      << "" << true << false << true;
    // The text behind the link is that of a real launcher. Both the link and the file it leads to
    // must stay, and the path is not reported.
    QTest::newRow("a link to a launcher elsewhere: nothing followed")
        << "@bin/fake"
        << "@home/launcher" << true << false << false;
}

// The record's command is a path anybody could have written: only a launcher of this very program,
// directly in ~/.local/bin, goes with it.
void TestHostile::craftedCommandDeletesNothingElse()
{
    QFETCH(QString, command);
    QFETCH(QString, link);
    QFETCH(bool, launcher);
    QFETCH(bool, goes);
    QFETCH(bool, refused);
    Sandbox box;
    const DataHome layout(box.dataHome());
    const auto place = [&box](QString text) {
        text.replace(QStringLiteral("@bin"), box.home() + QStringLiteral("/.local/bin"));
        return text.replace(QStringLiteral("@home"), box.home());
    };
    // The program is installed for real, so its entry and record are genuine and the command
    // written into the record later is the one thing that differs.
    QCOMPARE(runOrvexa({QStringLiteral("install"), fixture(QStringLiteral("basic.AppImage")),
                        QStringLiteral("--name"), QStringLiteral("Fake")})
                 .status,
             0);
    bool found = false;
    const InstalledProgram program =
        InstalledPrograms::find(layout, QStringLiteral("Fake"), QString(), &found);
    QVERIFY(found && program.hasRecord);
    const QByteArray text = launcher ? CommandLauncher::text(layout, program.package, program.home)
                                     : QByteArray("#!/bin/sh\necho mine\n");
    const QString path = place(command);
    QVERIFY(QDir().mkpath(box.home() + QStringLiteral("/.local/bin")));
    if (link.isEmpty()) {
        QVERIFY(writeFile(path, text));
    } else {
        QVERIFY(writeFile(place(link), text));
        QVERIFY(QFile::link(place(link), path));
    }
    // A changed copy of the record replaces the one on disk. It has to be written before the
    // uninstall starts, as that is what reads it.
    InstallRecord record = program.record;
    record.command = path;
    QVERIFY(InstalledPrograms::writeRecord(layout, record));

    const OrvexaRun result = runOrvexa({QStringLiteral("uninstall"), QStringLiteral("Fake")});
    // A refused path makes the exit status 1, but it does not stop the rest: the entry must be
    // gone in each row.
    QCOMPARE(result.status, refused ? 1 : 0);
    QCOMPARE(result.err.contains(QStringLiteral("不属于 Orvexa")), refused);
    QVERIFY(!QFileInfo::exists(program.entry));
    // exists() follows links, so a link whose target was deleted would pass for gone. Asking for
    // the link itself as well makes sure that both have disappeared.
    QCOMPARE(!QFileInfo(path).isSymLink() && !QFileInfo::exists(path), goes);
    if (!goes)
        QCOMPARE(readFile(path), text);
}

void TestHostile::craftedPathsDeleteNothingOutside_data()
{
    // In every text @data is the data home, @home the user's home folder, @root the sandbox.
    QTest::addColumn<QString>("how");       // "uninstall", "purge" (with the home) or "orphan" (next start)
    QTest::addColumn<QStringList>("links"); // pairs: a link made before, and what it points at
    QTest::addColumn<QStringList>("files"); // the record's further files
    QTest::addColumn<QString>("icon");      // the record's icon copy
    QTest::addColumn<QString>("package");   // the package copy as the entry names it
    QTest::addColumn<QString>("home");      // the home folder as the entry names it
    QTest::addColumn<QString>("refused");   // the path reported as not Orvexa's, empty for none
    QTest::addColumn<QStringList>("gone");  // what is removed all the same
    QTest::addColumn<QString>("previous");  // the version the record says an update kept

    // The four paths a regular install would have. A row exchanges one or two of them for a
    // crafted path, and what is listed as gone shows that the others are still handled.
    const QString package = QStringLiteral("@data/appimages/Fake.AppImage");
    const QString home = QStringLiteral("@data/appimages/homes/Fake.AppImage_home");
    const QString type = QStringLiteral("@data/mime/packages/fake.xml");
    const QString icon = QStringLiteral("@data/appimages/icons/Fake.png");

    QTest::newRow("record lists ~/.bashrc")
        << "uninstall" << QStringList() << QStringList{"@home/.bashrc", type} << icon << package << home
        << "@home/.bashrc" << QStringList{package, type, icon} << QString();
    QTest::newRow("record icon is ~/.ssh/id_ed25519, at the next start")
        << "orphan" << QStringList() << QStringList{type} << "@home/.ssh/id_ed25519" << package << home
        << "@home/.ssh/id_ed25519" << QStringList{package, type} << QString();
    // The text begins with the icons folder, so comparing prefixes would let it through. Resolved,
    // three steps up from icons/ lead to the folder that holds the data home.
    QTest::newRow("record path climbs out with ..")
        << "uninstall" << QStringList() << QStringList{"@data/appimages/icons/../../../home/.bashrc", type}
        << icon << package << home << "@data/appimages/icons/../../../home/.bashrc"
        << QStringList{package, type, icon} << QString();
    QTest::newRow("icon copy is a link to a file outside: the link goes, not the file")
        << "orphan" << QStringList{icon, "@root/outside/secret.png"} << QStringList{type} << icon << package
        << home << "" << QStringList{package, type, icon} << QString();
    // No ".." in this path: it looks as if it lay below icons/, and it is the link in the middle
    // that leads away. The folder's real place has to be looked at, not the spelling. The next row
    // does the same in the MIME folder.
    QTest::newRow("folder in icons/ is a link to the home folder")
        << "uninstall" << QStringList{"@data/appimages/icons/up", "@home"}
        << QStringList{"@data/appimages/icons/up/.bashrc", type} << icon << package << home
        << "@data/appimages/icons/up/.bashrc" << QStringList{package, type, icon} << QString();
    QTest::newRow("mime/<class>/ is a link to the home folder")
        << "orphan" << QStringList{"@data/mime/text", "@home"} << QStringList{"@data/mime/text/.bashrc", type}
        << icon << package << home << "@data/mime/text/.bashrc" << QStringList{package, type, icon}
        << QString();
    // Being inside the data home is not enough. The entry belongs to another program, and a record
    // may not claim it.
    QTest::newRow("record lists another program's entry")
        << "uninstall" << QStringList() << QStringList{"@data/applications/Other.desktop", type} << icon
        << package << home << "@data/applications/Other.desktop" << QStringList{package, type, icon}
        << QString();
    QTest::newRow("entry's package climbs out with ..")
        << "uninstall" << QStringList() << QStringList() << ""
        << "@data/appimages/../../home/.bashrc" << home << "@data/appimages/../../home/.bashrc"
        << QStringList() << QString();
    QTest::newRow("entry names a home outside homes/")
        << "purge" << QStringList() << QStringList{type} << icon << package << "@root/outside"
        << "@root/outside" << QStringList{package, type, icon} << QString();
    QTest::newRow("entry names the user's home folder")
        << "purge" << QStringList() << QStringList{type} << icon << package << "@home"
        << "@home" << QStringList{package, type, icon} << QString();
    QTest::newRow("home is a link to the user's home folder: the link goes")
        << "purge" << QStringList{home, "@home"} << QStringList{type} << icon << package << home << ""
        << QStringList{package, type, icon, home} << QString();
    // The home folder itself is the program's and goes with everything in it. For the link inside,
    // that means the link and not the folder it names.
    QTest::newRow("home holds a link to the user's home folder: not followed")
        << "purge" << QStringList{home + "/escape", "@home"} << QStringList{type} << icon << package << home
        << "" << QStringList{package, type, icon, home} << QString();
    // This row and the three after it spell the same folder in four ways. It holds the homes of
    // all programs, so deleting it would take Other's settings along; the last spelling even
    // starts with Fake's own home.
    QTest::newRow("entry names homes/ itself")
        << "purge" << QStringList() << QStringList{type} << icon << package << "@data/appimages/homes"
        << "@data/appimages/homes" << QStringList{package, type, icon} << QString();
    QTest::newRow("entry names homes/ with a slash at the end")
        << "purge" << QStringList() << QStringList{type} << icon << package << "@data/appimages/homes/"
        << "@data/appimages/homes/" << QStringList{package, type, icon} << QString();
    QTest::newRow("entry names homes/.")
        << "purge" << QStringList() << QStringList{type} << icon << package << "@data/appimages/homes/."
        << "@data/appimages/homes/." << QStringList{package, type, icon} << QString();
    QTest::newRow("entry names homes/x_home/..")
        << "purge" << QStringList() << QStringList{type} << icon << package
        << "@data/appimages/homes/Fake.AppImage_home/.."
        << "@data/appimages/homes/Fake.AppImage_home/.." << QStringList{package, type, icon} << QString();
    QTest::newRow("record's kept version is ~/.bashrc")
        << "uninstall" << QStringList() << QStringList{type} << icon << package << home << "@home/.bashrc"
        << QStringList{package, type, icon} << "@home/.bashrc";
    QTest::newRow("record's kept version climbs out with .., at the next start")
        << "orphan" << QStringList() << QStringList{type} << icon << package << home
        << "@data/appimages/previous/../../../home/.bashrc" << QStringList{package, type, icon}
        << "@data/appimages/previous/../../../home/.bashrc";
}

// Writes a data home by hand as an install would leave it, with the crafted paths in the entry and
// the record, and removes the program in one of three ways. The crafted path must survive and be
// reported, and the rest of the program must still be removed.
void TestHostile::craftedPathsDeleteNothingOutside()
{
    QFETCH(QString, how);
    QFETCH(QStringList, links);
    QFETCH(QStringList, files);
    QFETCH(QString, icon);
    QFETCH(QString, package);
    QFETCH(QString, home);
    QFETCH(QString, refused);
    QFETCH(QStringList, gone);
    QFETCH(QString, previous);

    Sandbox box;
    const DataHome layout(box.dataHome());
    const auto place = [&box](QString text) {
        text.replace(QStringLiteral("@data"), box.dataHome());
        text.replace(QStringLiteral("@home"), box.home());
        return text.replace(QStringLiteral("@root"), box.root());
    };
    const auto placeAll = [&place](QStringList texts) {
        for (QString &text : texts)
            text = place(text);
        return texts;
    };
    // What must survive: the user's own files, and another program Orvexa installed.
    QVERIFY(writeFile(box.home() + QStringLiteral("/.bashrc"), "mine"));
    QVERIFY(writeFile(box.home() + QStringLiteral("/.ssh/id_ed25519"), "key"));
    QVERIFY(writePng(box.root() + QStringLiteral("/outside/secret.png"), Qt::black));
    QVERIFY(writeFile(layout.homeFolder(QStringLiteral("Other.AppImage")) + QStringLiteral("/settings"),
                      "other"));
    QVERIFY(writeFile(layout.entryFile(QStringLiteral("Other")), "[Desktop Entry]\nExec=true\n"));

    // A program as an install leaves it, but for what the entry and the record were made to say.
    const QString copy = layout.packageCopy(QStringLiteral("Fake.AppImage"));
    QVERIFY(QDir().mkpath(layout.packages()));
    QVERIFY(QFile::copy(fixture(QStringLiteral("basic.AppImage")), copy));
    QVERIFY(writeFile(place(QStringLiteral("@data/appimages/icons/Fake.png")), "icon"));
    QVERIFY(writeFile(place(QStringLiteral("@data/mime/packages/fake.xml")), "<mime-info/>"));
    QVERIFY(
        writeFile(layout.homeFolder(QStringLiteral("Fake.AppImage")) + QStringLiteral("/docs/notes"), "x"));
    // The list is read in pairs, the link and then its target. What stands in the link's place
    // goes first: a real folder, such as the home just filled, as a whole, and a file or an old
    // link by the plain remove. A link to a folder is kept out of the recursive removal, which is
    // meant for real folders.
    for (int i = 0; i + 1 < links.size(); i += 2) {
        const QString link = place(links.at(i));
        if (QFileInfo(link).isDir() && !QFileInfo(link).isSymLink())
            QVERIFY(QDir(link).removeRecursively());
        QFile::remove(link);
        QVERIFY(QDir().mkpath(QFileInfo(link).path()));
        QVERIFY2(QFile::link(place(links.at(i + 1)), link), qPrintable(link));
    }
    const QString entry = layout.entryFile(QStringLiteral("Fake"));
    // The Exec line is made by the program's own function, so that odd paths are quoted the way an
    // install quotes them and come back unchanged when the entry is read.
    QVERIFY(writeFile(
        entry, "[Desktop Entry]\nType=Application\nName=Fake\nExec=" +
                   DesktopEntry::launcherExec(layout.launcherScript(), place(package), place(home)).toUtf8() +
                   "\n"));
    InstallRecord record;
    record.name = QStringLiteral("Fake");
    record.entry = entry;
    record.package = place(package);
    record.icon = place(icon);
    record.home = place(home);
    record.files = placeAll(files);
    record.previous = previous.isEmpty() ? QString() : place(previous);
    record.installedAt = QDateTime::currentDateTimeUtc();
    QVERIFY(InstalledPrograms::writeRecord(layout, record));

    // The user's cache holds what the start-up check found; it is ours to write.
    const QString cache = box.home() + QStringLiteral("/.cache");
    // Taken after all preparations. The data home is left out because the removal is meant to
    // change it, which is why the other program's home, lying inside it, gets a snapshot of its
    // own.
    const QStringList outsideBefore = treeSnapshot(box.root(), {box.dataHome(), box.tmp(), cache});
    const QStringList otherBefore = treeSnapshot(layout.homeFolder(QStringLiteral("Other.AppImage")));
    LogCapture log;
    QStringList failed;
    if (how == QLatin1String("orphan")) {
        // Without its entry the program counts as orphaned, and the clean-up at the next start has
        // only the record to go by.
        QVERIFY(QFile::remove(entry));
        Core::autoRemoveApp();
    } else {
        bool found = false;
        bool removed = false;
        const InstalledProgram program =
            InstalledPrograms::find(layout, QStringLiteral("Fake"), QString(), &found);
        QVERIFY(found);
        // Makes sure the crafted path was taken from the entry and reached the uninstallation. If
        // it had been dropped earlier, the row would pass without testing anything.
        QCOMPARE(program.package, place(package));
        failed = Uninstallation(layout, program, how == QLatin1String("purge")).run(&removed);
        // A refused path ends up in the list of failures, but the program still counts as removed.
        QVERIFY(removed);
        QVERIFY(!QFileInfo::exists(entry));
    }

    QCOMPARE(treeSnapshot(box.root(), {box.dataHome(), box.tmp(), cache}), outsideBefore);
    QCOMPARE(readFile(box.home() + QStringLiteral("/.bashrc")), QByteArray("mine"));
    QCOMPARE(readFile(box.home() + QStringLiteral("/.ssh/id_ed25519")), QByteArray("key"));
    QCOMPARE(treeSnapshot(layout.homeFolder(QStringLiteral("Other.AppImage"))), otherBefore);
    QVERIFY(QFileInfo(layout.entryFile(QStringLiteral("Other"))).isFile());
    // The rest of the work was done all the same.
    for (const QString &path : placeAll(gone)) {
        QVERIFY2(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink(), qPrintable(path));
    }
    const QString logText = log.lines().join(QLatin1Char('\n'));
    if (refused.isEmpty()) {
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char('\n'))));
        QVERIFY2(!log.contains(QStringLiteral("拒绝删除")), qPrintable(logText));
    } else {
        // The report repeats the path as the record spells it, ".." and final slash included, not
        // its resolved form. The clean-up of orphans returns no list, so for it the log is the one
        // place to look.
        const QString report = QStringLiteral("记录中的路径不属于 Orvexa：") + place(refused);
        if (how != QLatin1String("orphan"))
            QVERIFY2(failed.contains(report), qPrintable(failed.join(QLatin1Char('\n'))));
        QVERIFY2(log.contains(report), qPrintable(logText));
        QVERIFY2(log.contains(QStringLiteral("UNINSTALL-WARNING:拒绝删除")), qPrintable(logText));
    }
}

void TestHostile::toolsOnThePathAreNotRun_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("options"); // the package, made so that the install needs that tool

    // The lzo payload is what makes the load turn to unsquashfs; with a payload the program reads
    // itself, the planted tool would go unused for the wrong reason.
    QTest::newRow("unsquashfs, for a payload only it reads")
        << "unsquashfs" << QStringList{"--png", "a.png", "--comp", "lzo"};
    QTest::newRow("update-mime-database, for the package's file types")
        << "update-mime-database"
        << QStringList{
               "--png", "a.png", "--mime", "usr/share/mime/packages/tool.xml", "application/x-orvexa-tool",
               "*.tool"};
}

// An install with a folder of a package's commands first on PATH, as ~/.local/bin is: Orvexa's own
// tools are the system's, and the package's of the same name are never run.
void TestHostile::toolsOnThePathAreNotRun()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, options);

    Sandbox box;
    const QString bin = box.home() + QStringLiteral("/.local/bin");
    // The planted tool leaves this file behind when it is run, and that is how the test finds out.
    const QString marker = box.root() + QStringLiteral("/ran-") + tool;
    // It would pass for the tool's success, having done nothing.
    QVERIFY(writeFile(bin + QLatin1Char('/') + tool, "#!/bin/sh\n: > '" + marker.toUtf8() + "'\nexit 0\n"));
    QVERIFY(QFile::setPermissions(bin + QLatin1Char('/') + tool,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString package = box.root() + QStringLiteral("/tool.AppImage");
    QString error;
    QVERIFY2(makePackage(package, QStringLiteral("elf"), options, &error), qPrintable(error));

    // The planted folder comes first on PATH and the system's after it, so a tool looked up by its
    // bare name would be the planted one.
    const OrvexaRun result = runOrvexa(
        {QStringLiteral("install"), package, QStringLiteral("--name"), QStringLiteral("Tool")},
        QStringLiteral("zh_CN.UTF-8"), {QStringLiteral("PATH=") + bin + QStringLiteral(":/usr/bin:/bin")});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY(!QFileInfo::exists(marker));
    // The system's tool did its work.
    if (tool == QLatin1String("unsquashfs"))
        QVERIFY(QFileInfo(box.dataHome() + QStringLiteral("/appimages/icons")).isDir());
    else
        QCOMPARE(queryType(box, QStringLiteral("a.tool")), QByteArray("application/x-orvexa-tool"));
}

// The names are those of files and folders the program keeps in the same folder as the package
// copies. A copy under one of them would replace it, or be taken for it.
void TestHostile::fileNamesMissTheDataHomesOwn_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("package named as the logs folder") << "logs";
    QTest::newRow("package named as the records folder") << "records";
    QTest::newRow("package named as the launcher script") << "runapp.py";
    QTest::newRow("package named as the launcher script's body") << "runapp_body.py";
    QTest::newRow("package named as the body's compiled cache") << "__pycache__";
    QTest::newRow("package named as the kept versions") << "previous";
    QTest::newRow("package named as a kept version's record") << "Tool.AppImage.json";
}

// A first install under an ordinary name brings the launcher script and its body into being. The
// second package bears a reserved name and must be stored under another one, with what was there
// before unchanged.
void TestHostile::fileNamesMissTheDataHomesOwn()
{
    QFETCH(QString, fileName);
    Sandbox box;
    const DataHome layout(box.dataHome());
    QCOMPARE(runOrvexa({QStringLiteral("install"), fixture(QStringLiteral("basic.AppImage")),
                        QStringLiteral("--name"), QStringLiteral("Earlier")})
                 .status,
             0);
    // The folders as the programs' runs and updates make them.
    QVERIFY(QDir().mkpath(layout.logs()));
    QVERIFY(QDir().mkpath(layout.keptVersions()));
    const QByteArray script = readFile(layout.launcherScript());
    const QByteArray body = readFile(layout.launcherBody());
    QVERIFY(!body.isEmpty());
    const QString path = box.root() + QStringLiteral("/in/") + fileName;
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(QFile::copy(fixture(QStringLiteral("basic.AppImage")), path));

    const OrvexaRun result =
        runOrvexa({QStringLiteral("install"), path, QStringLiteral("--name"), QStringLiteral("Tool")});
    QVERIFY2(result.status == 0, qPrintable(result.out + result.err));
    bool found = false;
    const InstalledProgram program =
        InstalledPrograms::find(layout, QStringLiteral("Tool"), QStringLiteral("C"), &found);
    QVERIFY(found && program.hasRecord);
    // The copy must lie directly in the packages folder and differ from the reserved name in more
    // than upper and lower case. It is then compared byte for byte with the source, since the
    // contents may not suffer from the renaming.
    QVERIFY2(QFileInfo(program.package).path() == layout.packages() &&
                 QFileInfo(program.package).fileName().compare(fileName, Qt::CaseInsensitive) != 0,
             qPrintable(program.package));
    QCOMPARE(readFile(program.package), readFile(path));
    QCOMPARE(readFile(layout.launcherScript()), script);
    QCOMPARE(readFile(layout.launcherBody()), body);
    for (const QString &folder : {layout.logs(), layout.records(), layout.keptVersions(), layout.icons()})
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
    // Both programs are listed, so neither took the other's place and none of the folders is
    // mistaken for a program.
    QCOMPARE(InstalledPrograms::list(layout, QStringLiteral("C")).size(), 2);
}

void TestHostile::startCheckReadsCraftedBytesSafely_data()
{
    // Options of the fixture tool (elf kind, a runtime carrying gzip alone, zstd payload), then what
    // is done to the finished file: "cut N" keeps N bytes after the payload's start, "set OFFSET HEX"
    // overwrites bytes relative to it.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("unreadable");

    // The runtime carries gzip alone and the payload is zstd, so the untouched package is one that
    // cannot start, and the check has to say so.
    QTest::newRow("whole: told") << "" << true;
    // The compression id takes the two bytes at 20 and 21 of the superblock. 21 bytes keep one
    // half of it; the 24 of the next row keep it whole, but not the superblock. Either way nothing
    // may be concluded.
    QTest::newRow("superblock cut before the id") << "cut 21" << false;
    QTest::newRow("superblock cut after the id") << "cut 24" << false;
    // The bytes are given as they stand in the file, lowest first, so ff7f is the id 32767.
    QTest::newRow("id beyond the known ones") << "set 20 ff7f" << false;
    QTest::newRow("id zero") << "set 20 0000" << false;
    QTest::newRow("another major version") << "set 28 0300" << false;
    QTest::newRow("no magic") << "set 0 00000000" << false;
    // The section header table put far away: the payload is looked for there, not read past the end.
    QTest::newRow("huge payload offset") << "elf 40 ffffffffffffff7f" << false;
    QTest::newRow("payload offset beyond the file") << "elf 40 00000000ffff0000" << false;
    // A fragment table claimed larger than the image: refused before it is read (the fuzzer watches
    // the memory); the compression is still told.
    QTest::newRow("fragment table larger than the image") << "set 16 ffffff07" << true;
}

// Makes one good package, damages it as the row says and asks StartCheck about it. An image it
// cannot make sense of must give no finding, as a wrong one would tell the user that a package is
// broken on the strength of garbage.
void TestHostile::startCheckReadsCraftedBytesSafely()
{
    QFETCH(QString, change);
    QFETCH(bool, unreadable);
    Sandbox box;
    const QString path = box.root() + QStringLiteral("/crafted.AppImage");
    QString error;
    QVERIFY2(makePackage(
                 path, QStringLiteral("elf"),
                 {"--shape", "appimagetool", "--app-id", "q", "--comp", "zstd", "--runtime-carries", "gzip"},
                 &error),
             qPrintable(error));
    // An ELF64 header is 64 bytes long, and that is enough to work out where the payload starts.
    // It is done before the damage, as some rows overwrite that very header.
    const qint64 offset = Core::elfPayloadOffset(readFile(path).left(64));
    QVERIFY(offset > 0);
    const QStringList words = change.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QFile file(path);
    // Opened for reading and writing, because opening for writing alone would empty the file.
    QVERIFY(file.open(QIODevice::ReadWrite));
    // value(0) gives an empty text for the row without a change, where at(0) would be out of
    // range.
    if (words.value(0) == QLatin1String("cut")) {
        QVERIFY(file.resize(offset + words.at(1).toInt()));
    } else if (!words.isEmpty()) {
        // Offsets count from the payload, except for "elf", which counts from the start of the
        // file: "set 20" changes byte 20 of the superblock, "elf 40" byte 40 of the ELF header.
        const qint64 base = words.at(0) == QLatin1String("elf") ? 0 : offset;
        QVERIFY(file.seek(base + words.at(1).toInt()));
        const QByteArray bytes = QByteArray::fromHex(words.at(2).toLatin1());
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    // Closing writes out what is still buffered, so that the check reads the changed bytes.
    file.close();
    const StartCheck::Result found = StartCheck::of(path);
    QCOMPARE(found.payloadUnreadable, unreadable);
    // The two findings go together in each row: where the package is called unreadable, the
    // compression must have been recognised as zstd, and where it is not, no zstd may be reported.
    QCOMPARE(found.payload == PayloadCompression::Method::Zstd, unreadable);
    // Nothing of a crafted image is taken for a missing AppRun either.
    if (!words.isEmpty())
        QVERIFY(!found.appRunMissing);
}

// Supplies main(), which makes the application object and runs the slots. The class is declared in
// this source file and not in a header, so moc's output for it has to be included below.
QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
