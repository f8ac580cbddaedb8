// SPDX-License-Identifier: GPL-3.0-or-later
// Loading real packages of both kinds: extraction or mount, icon search, MIME scan.
#include "appimage.h"
#include "core.h"
#include "packagescan.h"
#include "payloadcompression.h"
#include "systemtools.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSignalSpy>
#include <QtTest>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace TestSupport;

// Loads packages with AppImage and checks the outcome: icon, accepted descriptions, package
// details, notices, and the files that end up on disk. Each test that loads builds or copies a
// package inside its own Sandbox, calls Core::init() first, waits for the load, and compares the
// record with a full extraction or with the values of a data row. Qt Test calls a slot named with
// _data first, then runs its partner once for each row. Loads share the extraction folder of Core,
// so most tests end with clearTmp(true).
class TestLoad : public QObject
{
    Q_OBJECT

private slots:
    void recordStartsEmpty();
    void setIconReplacesAllFields();
    void elfPayloadOffset_data();
    void elfPayloadOffset();

    void loadsFixtures_data();
    void loadsFixtures();
    void iconAndDescriptions_data();
    void iconAndDescriptions();
    void neverRunsOrChangesThePackage();
    void failuresStillFinish_data();
    void failuresStillFinish();
    void refusesOtherFiles_data();
    void refusesOtherFiles();
    void secondLoadStartsClean();
    void readsOnlyWhatTheWizardUses_data();
    void readsOnlyWhatTheWizardUses();
    void everyCompression_data();
    void everyCompression();
    void packageSpeaksForItself();
    void metainfoIsRead_data();
    void metainfoIsRead();
    void notices_data();
    void notices();
    void heaviestNoticeComesFirst_data();
    void heaviestNoticeComesFirst();
    void unreadablePayloadIsSaidOnlyWhenSure_data();
    void unreadablePayloadIsSaidOnlyWhenSure();
    void isoPackageWithoutMagicIsLoaded();
    void decompressorsAreKnownByTheirLibraries_data();
    void decompressorsAreKnownByTheirLibraries();
};

namespace {

// The whole payload, as unsquashfs writes it: what the selective load is compared with.
bool extractWhole(const QString &package, const QString &folder)
{
    // The offset passed with -o is needed because the squashfs image starts behind the ELF program
    // at the head of the package. It comes from AppImage::payloadOffset, so a wrong offset there
    // makes the reference extraction fail as well.
    return run(QStringLiteral("unsquashfs"),
               {QStringLiteral("-q"), QStringLiteral("-n"), QStringLiteral("-d"), folder,
                QStringLiteral("-o"), QString::number(AppImage::payloadOffset(package)), package}) == 0;
}

// What a load found, in the shape a scan gives it.
PackageScan scanOf(const AppImage &package)
{
    // Fills the fields by position, so the order here must follow the declaration of PackageScan.
    // Having both sides in one type lets described() print a load and a scanPackage() result in
    // the same way.
    return PackageScan{package.icon().source, package.m_mimeList, package.fileTypes(), package.packageInfo()};
}

// Gives one string per description, file name and icon joined by an equals sign, in the order of
// the list. A file x-orvexa-demo.xml with the icon text-x-generic becomes
// "x-orvexa-demo.xml=text-x-generic", so one comparison covers number, order and icon.
QStringList fileNames(const QList<MimeInfo> &list)
{
    QStringList names;
    for (const MimeInfo &info : list)
        names << QFileInfo(info.path).fileName() + QLatin1Char('=') + info.icon;
    return names;
}

// Every entry below `root`, relative to it, links not followed.
QStringList treeBelow(const QString &root)
{
    // Folders are listed along with files, so expected lists must name every parent folder too.
    // Hidden is needed for .DirIcon, and System so that a link whose target is absent still shows
    // up.
    QStringList paths;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // The extra 1 drops the slash after the root: with root /t/r the entry /t/r/usr/share becomes
    // usr/share. The root must therefore be given without a slash at its end.
    while (it.hasNext())
        paths << it.next().mid(root.size() + 1);
    // The iterator promises no order, so the list is sorted to make two trees comparable.
    paths.sort();
    return paths;
}

// A record as the wizard sees it, with paths relative to the tree it was found in.
QStringList described(const PackageScan &scan, const QString &root)
{
    // Cutting off root.size() characters leaves a leading slash, so /t/r/app.png reads "icon
    // /app.png". An empty icon source stays empty and gives the line "icon " on both sides of a
    // comparison.
    QStringList lines{QStringLiteral("icon ") + scan.iconSource.mid(root.size())};
    // Descriptions and rows keep the order in which they were found, so two scans are equal here
    // only if their order agrees as well.
    for (const MimeInfo &info : scan.mimeList)
        lines << QStringList{info.path.mid(root.size()), info.type.join(QLatin1Char('/')), info.pattern,
                             info.comment, info.icon}
                     .join(QLatin1Char('|'));
    for (const MimeTypeInfo &type : scan.fileTypes)
        lines << QStringLiteral("row ") + type.type + QLatin1Char('|') + type.comment;
    lines << QStringLiteral("entry ") + scan.info.entryPath.mid(root.size()) + QLatin1Char('|') +
                 scan.info.name;
    return lines;
}

} // namespace

void TestLoad::recordStartsEmpty()
{
    AppImage package;
    QVERIFY(package.path().isEmpty());
    QVERIFY(package.name().isEmpty());
    QVERIFY(package.categories().isEmpty());
    QVERIFY(package.icon().source.isEmpty());
    QVERIFY(package.icon().pixmap.isNull());
    QVERIFY(package.m_mimeList.isEmpty());
}

void TestLoad::setIconReplacesAllFields()
{
    AppImage package;
    QPixmap picture(4, 4);
    picture.fill(Qt::red);
    package.setIcon(AppIcon{picture, QStringLiteral("gimp"), AppIcon::Theme});
    package.setIcon(AppIcon{QPixmap(), QStringLiteral("/x/icon.png"), AppIcon::File});
    QCOMPARE(package.icon().source, QStringLiteral("/x/icon.png"));
    QCOMPARE(package.icon().type, qint32(AppIcon::File));
    QVERIFY(package.icon().pixmap.isNull());
    package.setCategories(QString());
    // A null string and an empty one compare equal in Qt, so this holds whichever of the two the
    // record keeps.
    QCOMPARE(package.categories(), QString());
}

// Builds bare ELF headers by hand. The expected offset is the end of the section header table,
// that is e_shoff + e_shentsize * e_shnum, and -1 stands for a header from which no offset can be
// taken.
void TestLoad::elfPayloadOffset_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<qint64>("offset");

    QByteArray le64(64, '\0');
    // The literal is split after \x7f because the E of ELF is a hexadecimal digit and would be
    // read as part of the escape. Seven bytes replace seven bytes, so the header keeps its 64
    // bytes: magic, class 2 for 64-bit, data 1 for little-endian, version 1.
    le64.replace(0, 7,
                 QByteArray("\x7f"
                            "ELF\x02\x01\x01",
                            7));
    le64[0x28] = char(0x00);
    le64[0x29] = char(0x10); // e_shoff 0x1000
    le64[0x3A] = 64;         // e_shentsize
    le64[0x3C] = 3;          // e_shnum
    // 0x1000 is 4096 and three headers of 64 bytes add 192, so the payload is expected at 4288.
    QTest::newRow("64-bit little-endian") << le64 << qint64(0x1000 + 64 * 3);

    QByteArray be64(64, '\0');
    be64.replace(0, 7,
                 QByteArray("\x7f"
                            "ELF\x02\x02\x01",
                            7));
    // The same fields lie at the same places as in the little-endian header, but the low byte of
    // each comes last: e_shoff ends at 0x2F, e_shentsize at 0x3B and e_shnum at 0x3D. The result
    // is 8192 + 2 * 64 = 8320.
    be64[0x2E] = char(0x20); // e_shoff 0x2000 (big-endian, low bytes at the end)
    be64[0x2F] = char(0x00);
    be64[0x3B] = 64;
    be64[0x3D] = 2;
    QTest::newRow("64-bit big-endian") << be64 << qint64(0x2000 + 128);

    QByteArray le32(52, '\0');
    le32.replace(0, 7,
                 QByteArray("\x7f"
                            "ELF\x01\x01\x01",
                            7));
    // A 32-bit header is 52 bytes long and keeps these fields elsewhere: e_shoff at 0x20,
    // e_shentsize at 0x2E, e_shnum at 0x30. Here that gives 1024 + 40 * 5 = 1224.
    le32[0x20] = char(0x00);
    le32[0x21] = char(0x04); // 0x400
    le32[0x2E] = 40;
    le32[0x30] = 5;
    QTest::newRow("32-bit little-endian") << le32 << qint64(0x400 + 200);

    // Every byte after the identification is 0xff, so e_shoff has all 64 bits set and adding the
    // table size to it would wrap around. The answer has to be -1 and not a small offset that
    // looks valid.
    QByteArray huge(64, '\xff');
    huge.replace(0, 7,
                 QByteArray("\x7f"
                            "ELF\x02\x01\x01",
                            7));
    QTest::newRow("offset beyond any file") << huge << qint64(-1);
    QTest::newRow("not ELF") << QByteArray(64, 'x') << qint64(-1);
    // 40 bytes end exactly where e_shoff begins (0x28), so the identification is complete but the
    // first field needed is not there.
    QTest::newRow("too short") << le64.left(40) << qint64(-1);
    QByteArray badClass = le64;
    // Byte 4 is the class, and ELF defines only 1 for 32-bit and 2 for 64-bit. With another value
    // the place of the fields is unknown.
    badClass[4] = 7;
    QTest::newRow("unknown class") << badClass << qint64(-1);
}

void TestLoad::elfPayloadOffset()
{
    QFETCH(QByteArray, header);
    QFETCH(qint64, offset);
    QCOMPARE(Core::elfPayloadOffset(header), offset);
}

void TestLoad::loadsFixtures_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("iconName");
    QTest::addColumn<QStringList>("descriptions");
    QTest::newRow("ELF, SVG sorts after PNG")
        << "basic.AppImage"
        << "zz-app.svg" << QStringList{"x-orvexa-demo.xml=text-x-generic"};
    QTest::newRow("ISO is mounted") << "basic-iso.AppImage"
                                    << "app.png" << QStringList{"x-orvexa-iso.xml=unknown"};
}

void TestLoad::loadsFixtures()
{
    QFETCH(QString, fixtureName);
    QFETCH(QString, iconName);
    QFETCH(QStringList, descriptions);

    Sandbox box;
    QVERIFY(Core::init());
    AppImage package;
    LogCapture log;
    const QString path = fixture(fixtureName);
    QVERIFY(loadAndWait(package, path));
    QCOMPARE(package.path(), path);
    QCOMPARE(package.loadError(), QString());
    // The expected kind is read from the fixture's name, so a new ISO fixture must have "iso" in
    // its name and an ELF one must not.
    QCOMPARE(package.Type(),
             fixtureName.contains(QLatin1String("iso")) ? Core::IsoAppImageFile : Core::AppImageFile);
    QCOMPARE(package.icon().source, Core::appRootDir().path() + QLatin1Char('/') + iconName);
    QVERIFY(!package.icon().pixmap.isNull());
    QCOMPARE(fileNames(package.m_mimeList), descriptions);
    QVERIFY(log.contains(QStringLiteral("tmpPath:")));
    QVERIFY(log.contains(QStringLiteral("appRootPath:")));
    // Both kinds have to leave no extraction folder behind, which is checked on disk right
    // afterwards. The pixmap and the record were compared before this, while the files they came
    // from still existed.
    Core::clearTmp(true);
    QVERIFY(!QFileInfo::exists(Core::appRootDir().path()));
}

// The options are arguments of the fixture tool. Each row lists what goes into the package,
// followed by the icon at the package root and the descriptions that a load must come up with.
void TestLoad::iconAndDescriptions_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("iconName"); // empty: no icon found
    QTest::addColumn<QStringList>("descriptions");

    const QString share = QStringLiteral("usr/share/mime/packages/");
    // b.png sorts after a.svg and is chosen. Together with the first fixture, where an SVG sorts
    // last and wins, this shows that the order of names decides here and not the picture format.
    QTest::newRow("last PNG wins") << "elf" << QStringList{"--png", "b.png", "--svg", "a.svg"} << "b.png"
                                   << QStringList();
    QTest::newRow("icon only in a subfolder or hidden")
        << "elf" << QStringList{"--png", "sub/icon.png", "--png", ".hidden.png", "--file", "readme.txt", "x"}
        << "" << QStringList();
    QTest::newRow("PNG under an SVG name is a PNG")
        << "elf" << QStringList{"--png", "icon.svg"} << "icon.svg" << QStringList();
    // b.xml is packed first but expected second, because usr/share/a/deep/a.xml sorts before
    // usr/share/mime/packages/b.xml. The icon given as "-" for a.xml comes back as "unknown".
    QTest::newRow("descriptions accepted in listing order, icon defaulted")
        << "elf" << QStringList{"--mime", share + "b.xml",          "application/x-b", "*.b", "b-icon",
                                "--mime", "usr/share/a/deep/a.xml", "text/x-a",        "*.a", "-"}
        << "" << QStringList{"a.xml=unknown", "b.xml=b-icon"};
    // Each file breaks one condition: no comment, no glob, no type, a type with nothing before its
    // slash, and a root element other than mime-info. The last one is a complete description, but
    // lies in usr/lib and not below usr/share. None may reach the list.
    QTest::newRow("incomplete and foreign XML dropped")
        << "elf"
        << QStringList{"--file",
                       "usr/share/nocomment.xml",
                       "<?xml version=\"1.0\"?><mime-info><mime-type type=\"a/b\"><glob "
                       "pattern=\"*.b\"/></mime-type></mime-info>",
                       "--file",
                       "usr/share/noglob.xml",
                       "<?xml version=\"1.0\"?><mime-info><mime-type "
                       "type=\"a/b\"><comment>c</comment></mime-type></mime-info>",
                       "--file",
                       "usr/share/notype.xml",
                       "<?xml version=\"1.0\"?><mime-info><mime-type><comment>c</comment><glob "
                       "pattern=\"*.b\"/></mime-type></mime-info>",
                       "--file",
                       "usr/share/emptyclass.xml",
                       "<?xml version=\"1.0\"?><mime-info><mime-type type=\"/b\"><comment>c</comment><glob "
                       "pattern=\"*.b\"/></mime-type>"
                       "</mime-info>",
                       "--file",
                       "usr/share/other.xml",
                       "<?xml version=\"1.0\"?><config><comment>c</comment></config>",
                       "--mime",
                       "usr/lib/outside-share.xml",
                       "a/b",
                       "*.b"}
        << "" << QStringList();
    QTest::newRow(".DirIcon linked to the root icon, which sorts before the entry")
        << "elf"
        << QStringList{"--svg",
                       "a-terminal.svg",
                       "--symlink",
                       ".DirIcon",
                       "a-terminal.svg",
                       "--file",
                       "b-terminal.desktop",
                       "[Desktop Entry]\nType=Application\nName=Term\nExec=term %F\n"}
        << "a-terminal.svg" << QStringList();
    QTest::newRow("ISO kind") << "iso"
                              << QStringList{"--svg", "logo.svg", "--mime", share + "i.xml", "a/i", "*.i"}
                              << "logo.svg" << QStringList{"i.xml=unknown"};
}

void TestLoad::iconAndDescriptions()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, options);
    QFETCH(QString, iconName);
    QFETCH(QStringList, descriptions);

    Sandbox box;
    QVERIFY(Core::init());
    const QString path = box.root() + QStringLiteral("/pkg.AppImage");
    QString error;
    QVERIFY2(makePackage(path, kind, options, &error), qPrintable(error));

    AppImage package;
    QVERIFY(loadAndWait(package, path));
    QCOMPARE(package.loadError(), QString());
    if (iconName.isEmpty()) {
        QVERIFY(package.icon().source.isEmpty());
        QVERIFY(package.icon().pixmap.isNull());
    } else {
        QCOMPARE(package.icon().source, Core::appRootDir().path() + QLatin1Char('/') + iconName);
        QVERIFY(!package.icon().pixmap.isNull());
        // Only a real SVG is drawn at a fixed size of 128 by 128. The file type is asked as well
        // as the name, because one row packs a PNG called icon.svg, which keeps whatever size it
        // has.
        if (iconName.endsWith(QLatin1String(".svg")) &&
            Core::getFileType(package.icon().source) == Core::SvgFile)
            QCOMPARE(package.icon().pixmap.size(), QSize(128, 128));
    }
    QCOMPARE(fileNames(package.m_mimeList), descriptions);
    Core::clearTmp(true);
}

void TestLoad::neverRunsOrChangesThePackage()
{
    Sandbox box;
    QVERIFY(Core::init());
    const QString path = box.root() + QStringLiteral("/plain.AppImage");
    QVERIFY(QFile::copy(fixture(QStringLiteral("basic.AppImage")), path));
    // Takes away every execute permission, so a load that worked by running the package could not
    // succeed.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    const QByteArray before = readFile(path);

    AppImage package;
    QVERIFY(loadAndWait(package, path));
    QCOMPARE(package.loadError(), QString());
    QCOMPARE(package.m_mimeList.size(), 1);
    // Masks out the owner's execute bit and expects nothing to remain: the load must not have set
    // it in passing. Comparing the bytes on the next line covers the content.
    QCOMPARE(QFileInfo(path).permissions() & QFile::ExeOwner, QFile::Permissions());
    QCOMPARE(readFile(path), before);
    Core::clearTmp(true);
}

// Rows of packages that are recognised by their type but cannot be opened. The loader has to
// report an error and still signal that it is done, since a caller waiting for the end would
// otherwise hang.
void TestLoad::failuresStillFinish_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>(
        "path"); // the only folder the extraction's tools are taken from; empty keeps the system's

    // The random file does not compress, so it makes the payload large enough that cutting it
    // removes real data.
    QTest::newRow("truncated payload")
        << "elf" << QStringList{"--png", "a.png", "--random", "b.bin", "200000", "--cut-payload"}
        << QByteArray();
    QTest::newRow("payload is not squashfs") << "elf" << QStringList{"--payload", "@text"} << QByteArray();
    QTest::newRow("no payload at all") << "elf" << QStringList{"--payload", "@empty"} << QByteArray();
    // Only unsquashfs reads lzo: libsquashfs in Debian is built without it.
    QTest::newRow("unsquashfs missing for a payload only it reads")
        << "elf" << QStringList{"--png", "a.png", "--comp", "lzo"} << QByteArray("/nonexistent");
    QTest::newRow("lzo payload's inode table garbled")
        << "elf" << QStringList{"--png", "a.png", "--comp", "lzo", "--garble-payload", "inodes"}
        << QByteArray();
    // With a folder that does not exist as the only place for tools, fuseiso cannot be found,
    // although the package itself is intact.
    QTest::newRow("fuseiso missing") << "iso" << QStringList{"--png", "a.png"} << QByteArray("/nonexistent");
    // The first volume descriptor of an ISO 9660 image is in sector 16, at 16 * 2048 = 32768.
    // Cutting at 33000 leaves 232 of its 2048 bytes.
    QTest::newRow("broken ISO volume")
        << "iso" << QStringList{"--png", "a.png", "--truncate", "33000"} << QByteArray();
    // Garbles that whole descriptor while the file keeps its length. The magic bytes near the
    // start, at offset 8, lie outside this range.
    QTest::newRow("ISO volume descriptor garbled")
        << "iso" << QStringList{"--png", "a.png", "--garble", "32768", "2048"} << QByteArray();
    // 64 bytes is the length of a 64-bit ELF header, so the file ends before anything such a
    // header could point to.
    QTest::newRow("only an ELF header")
        << "elf" << QStringList{"--png", "a.png", "--truncate", "64"} << QByteArray();
    QTest::newRow("squashfs superblock garbled")
        << "elf" << QStringList{"--png", "a.png", "--garble-payload", "superblock"} << QByteArray();
    QTest::newRow("squashfs inode table garbled")
        << "elf" << QStringList{"--png", "a.png", "--garble-payload", "inodes"} << QByteArray();
}

void TestLoad::failuresStillFinish()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, path);

    Sandbox box;
    QVERIFY(Core::init());
    // The rows are made before any sandbox exists, so they carry the placeholders @text and
    // @empty, which are replaced here by paths of this run.
    const QString text = box.root() + QStringLiteral("/text");
    QVERIFY(writeFile(text, QByteArray(4096, 'x')));
    QVERIFY(writeFile(box.root() + QStringLiteral("/empty"), QByteArray()));
    options.replaceInStrings(QStringLiteral("@text"), text);
    options.replaceInStrings(QStringLiteral("@empty"), box.root() + QStringLiteral("/empty"));
    const QString package_ = box.root() + QStringLiteral("/broken.AppImage");
    QString error;
    QVERIFY2(makePackage(package_, kind, options, &error), qPrintable(error));
    // A precondition of the test: the damaged file must still count as a package. Otherwise the
    // load would refuse it at the start and the failure path would never be reached.
    QVERIFY(Core::getFileType(package_) != Core::OtherFile);

    if (!path.isEmpty())
        SystemTools::setFoldersForTesting({QString::fromLocal8Bit(path)});
    AppImage package;
    // The result is only stored here, because QVERIFY returns from the function when it fails. The
    // tool folders must be put back first, or the following tests would run without their tools.
    const bool finished = loadAndWait(package, package_);
    SystemTools::setFoldersForTesting({});
    QVERIFY(finished);
    QVERIFY(!package.loadError().isEmpty());
    // A failed load and a refused one are told apart. After a failure the record still names the
    // package, as the next check shows, whereas refusesOtherFiles() expects an empty path after a
    // refusal.
    QVERIFY(!package.loadRefused());
    QCOMPARE(package.path(), package_);
    QVERIFY(package.m_mimeList.isEmpty());
    Core::clearTmp(true);
}

// Each row names a kind of file to put in the package's place and the sentence that the error must
// end with.
void TestLoad::refusesOtherFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("text") << "text"
                          << "该文件不是 AppImage 软件包。";
    QTest::newRow("a folder is said to be one") << "folder"
                                                << "这是一个文件夹，不是 AppImage 软件包。";
    QTest::newRow("unreadable: permission denied, not 'no package'") << "unreadable"
                                                                     << "无法读取该文件：权限不足。";
    QTest::newRow("missing") << "missing"
                             << "不存在。";
}

void TestLoad::refusesOtherFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    Sandbox box;
    QVERIFY(Core::init());
    // Outside the sandbox, whose folders only its owner may enter: the unreadable file is read as
    // another user when the test runs as root, whom no permission stops.
    QTemporaryDir shared(QStringLiteral("/tmp/orvexa-refusal-XXXXXX"));
    QVERIFY(shared.isValid());
    // QTemporaryDir creates its folder for the owner alone. Others need read and enter rights
    // here, so that the file's own permissions are what stops the other user and not those of the
    // folder.
    QVERIFY(QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                     QFile::ReadOther | QFile::ExeOther));
    const QString path = shared.path() + QStringLiteral("/notes.AppImage");
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (kind != QLatin1String("missing"))
        QVERIFY(writeFile(path, "just text"));
    // Taken away only after writing, since the file is created and filled through the same path.
    if (kind == QLatin1String("unreadable"))
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));

    // Root can read a file with no permissions at all, so the refusal would not occur in this
    // process. A child gives up root, asks for the reason and sends it back through a pipe; run by
    // an ordinary user, the test goes on to the normal load below.
    if (kind == QLatin1String("unreadable") && ::geteuid() == 0) {
        int pipeEnds[2];
        QCOMPARE(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(pipeEnds[0]);
            // The order matters: groups first and the user last, because once the user id is
            // changed the process no longer has the right to change its groups. Setting the real,
            // effective and saved ids together leaves no way back to root.
            if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                ::setresuid(65534, 65534, 65534) != 0)
                ::_exit(2);
            // Asks only for the reason instead of doing a load. The child leaves with _exit in
            // every case, so it runs no destructors and cannot delete the temporary folder that
            // the parent still uses.
            const QByteArray told = AppImage::refusalReason(path).toUtf8();
            ::_exit(::write(pipeEnds[1], told.constData(), size_t(told.size())) == told.size() ? 0 : 3);
        }
        ::close(pipeEnds[1]);
        // Reading ends when read returns 0, which happens only after all writing ends of the pipe
        // are closed. That is why the parent closes its own copy first; with it open, the loop
        // would wait forever.
        QByteArray told;
        char buffer[512];
        for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            told.append(buffer, int(got));
        ::close(pipeEnds[0]);
        // Exit status 2 means that the child could not change its user and 3 that it could not
        // write the whole sentence. Waiting also collects the child, so that no zombie remains.
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QCOMPARE(QString::fromUtf8(told), reason);
        return;
    }
    AppImage package;
    QVERIFY(loadAndWait(package, path));
    QVERIFY(package.loadRefused());
    // The message starts with the file's name and ends with the reason. Both ends are checked
    // separately, so for the missing file there may be other words between them.
    QVERIFY2(package.loadError().startsWith(QStringLiteral("notes.AppImage: ")),
             qPrintable(package.loadError()));
    QVERIFY2(package.loadError().endsWith(reason), qPrintable(package.loadError()));
    QVERIFY(package.path().isEmpty());
}

// Loads several packages into one record, one after the other. Nothing of an earlier package may
// remain, neither in the fields nor in the extraction folder.
void TestLoad::secondLoadStartsClean()
{
    Sandbox box;
    QVERIFY(Core::init());
    const QString bare = box.root() + QStringLiteral("/bare.AppImage");
    // This package has no picture and no description, so each value found after loading it can
    // only come from the package before.
    QVERIFY(makePackage(bare, QStringLiteral("elf"),
                        {QStringLiteral("--file"), QStringLiteral("only.txt"), QStringLiteral("x")}));

    AppImage package;
    QVERIFY(loadAndWait(package, fixture(QStringLiteral("basic.AppImage"))));
    QCOMPARE(package.m_mimeList.size(), 1);
    QVERIFY(!package.icon().source.isEmpty());

    QVERIFY(loadAndWait(package, bare));
    QCOMPARE(package.path(), bare);
    QVERIFY(package.m_mimeList.isEmpty());
    QVERIFY(package.icon().source.isEmpty());
    QVERIFY(package.icon().pixmap.isNull());
    // The folder is used again for every load. A file left from basic.AppImage, such as its icon,
    // would appear here beside only.txt.
    QCOMPARE(QDir(Core::appRootDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"only.txt"});

    // From the ISO kind back to the ELF kind: the mount is released first.
    QVERIFY(loadAndWait(package, fixture(QStringLiteral("basic-iso.AppImage"))));
    QCOMPARE(package.m_mimeList.size(), 1);
    // The ELF kind writes its files into the same folder from which the ISO image was just read,
    // so the load would fail or show the old files if the image were still mounted there.
    QVERIFY(loadAndWait(package, bare));
    QCOMPARE(QDir(Core::appRootDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"only.txt"});
    // Earlier trees are deleted in the background, and they do go.
    QTRY_COMPARE(Core::tmpDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"squashfs-root"});
    Core::clearTmp(true);
}

void TestLoad::readsOnlyWhatTheWizardUses_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("extracted");

    // The shape of most real packages: programs and libraries beside a small usr/share.
    const QStringList programs{"--random",
                               "usr/lib/libbig.so",
                               "3000000",
                               "--random",
                               "usr/bin/app",
                               "500000",
                               "--random",
                               "AppRun",
                               "2000",
                               "--random",
                               "electron-app",
                               "5000000",
                               "--file",
                               "resources/app.asar",
                               "x"};
    const QStringList share{"--png",
                            "usr/share/icons/hicolor/128x128/apps/app.png:30a030:128x128",
                            "--mime",
                            "usr/share/mime/packages/app.xml",
                            "application/x-orvexa-sel",
                            "*.sel",
                            "--file",
                            "usr/share/applications/app.desktop",
                            "[Desktop Entry]\nName=App\n"};
    // Names each folder on the way to the three files, because treeBelow() lists folders as
    // entries of their own.
    const QStringList shareTree{"usr",
                                "usr/share",
                                "usr/share/applications",
                                "usr/share/applications/app.desktop",
                                "usr/share/icons",
                                "usr/share/icons/hicolor",
                                "usr/share/icons/hicolor/128x128",
                                "usr/share/icons/hicolor/128x128/apps",
                                "usr/share/icons/hicolor/128x128/apps/app.png",
                                "usr/share/mime",
                                "usr/share/mime/packages",
                                "usr/share/mime/packages/app.xml"};
    // The root picture and the link .DirIcon are both taken. The link's target lies in the icon
    // folders that are read anyway, so it adds nothing more to the tree.
    QTest::newRow("icon at the root") << programs + share +
                                             QStringList{"--png", "app.png:c83232", "--symlink", ".DirIcon",
                                                         "usr/share/icons/hicolor/128x128/apps/app.png"}
                                      << QStringList{".DirIcon", "app.png"} + shareTree;
    // The link at the root leads out of usr/share, so its target has to be fetched too, along with
    // the folders that hold it. libbig.so lies in the same usr/lib and must still stay behind.
    QTest::newRow("root link to an icon under usr/lib")
        << programs + share +
               QStringList{"--svg", "usr/lib/app/logo.svg", "--symlink", "logo.svg", "usr/lib/app/logo.svg"}
        << QStringList{"logo.svg", "usr/lib", "usr/lib/app", "usr/lib/app/logo.svg"} + shareTree;
    QTest::newRow("icon only under usr/share/icons") << programs + share << shareTree;
    // Real packages bring translations, help and data below usr/share, often more than their programs.
    const QStringList data{"--file",
                           "usr/share/locale/de/LC_MESSAGES/app.mo",
                           "x",
                           "--random",
                           "usr/share/app/data.bin",
                           "2000000",
                           "--svg",
                           "usr/share/app/splash.svg",
                           "--file",
                           "usr/share/metainfo/app.metainfo.xml",
                           "<?xml version=\"1.0\"?><component/>"};
    // Of the added files only the metainfo is expected. The translation, the large data file and
    // the picture in usr/share/app stay in the image, although all of them are below usr/share.
    const QStringList dataTree =
        shareTree + QStringList{"usr/share/metainfo", "usr/share/metainfo/app.metainfo.xml"};
    QTest::newRow("data and translations stay in the image") << programs + share + data << dataTree;
    // lzo sends the load through unsquashfs instead of the in-process reader. The expected tree is
    // the same, so both ways must choose the same files.
    QTest::newRow("the same, read by unsquashfs")
        << QStringList{"--comp", "lzo"} + programs + share + data << dataTree;
}

void TestLoad::readsOnlyWhatTheWizardUses()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, extracted);
    // The expected lists are put together from parts and are not in order, while treeBelow()
    // returns a sorted list.
    extracted.sort();

    Sandbox box;
    QVERIFY(Core::init());
    const QString path = box.root() + QStringLiteral("/real.AppImage");
    QString error;
    QVERIFY2(makePackage(path, QStringLiteral("elf"), options, &error), qPrintable(error));

    // What the whole payload holds for the wizard, read from a full extraction.
    const QString full = box.root() + QStringLiteral("/full");
    QVERIFY(extractWhole(path, full));
    const PackageScan whole = scanPackage(full);
    // Makes sure that the reference itself found the description. Without this, a scan that found
    // nothing on either side would pass as equal.
    QCOMPARE(whole.mimeList.size(), 1);

    AppImage package;
    QVERIFY(loadAndWait(package, path, LoadExpect::Readable));
    const QString root = Core::appRootDir().path();
    const PackageScan loaded = scanOf(package);
    // Compares the two results with their own roots cut off, since the trees lie in different
    // folders. This is the main check: reading less must not change what is found.
    QCOMPARE(described(loaded, root), described(whole, full));
    // Holds in both directions: a picture exists exactly when the full scan names an icon source.
    QCOMPARE(package.icon().pixmap.isNull(), whole.iconSource.isEmpty());
    QCOMPARE(treeBelow(root), extracted);

    package.setName(QStringLiteral("Real"));
    QVERIFY(package.install());
    // Although only a few files were extracted, the installed file must be the complete package,
    // byte for byte.
    QCOMPARE(readFile(box.dataHome() + QStringLiteral("/appimages/real.AppImage")), readFile(path));
    Core::clearTmp(true);
}

void TestLoad::everyCompression_data()
{
    QTest::addColumn<QString>("compression");
    QTest::newRow("gzip") << "gzip";
    QTest::newRow("lzo, which only unsquashfs reads") << "lzo";
    QTest::newRow("lz4") << "lz4";
    QTest::newRow("xz") << "xz";
    QTest::newRow("zstd") << "zstd";
}

// Packs the same content with each compression method, loads it, and compares every extracted
// entry with what unsquashfs writes for the same package.
void TestLoad::everyCompression()
{
    QFETCH(QString, compression);

    Sandbox box;
    QVERIFY(Core::init());
    const QString path = box.root() + QStringLiteral("/packed.AppImage");
    // Compressed full blocks (the copied program), stored ones (random bytes) and fragments (the
    // small files), at the root and below usr/share.
    const QStringList options{"--comp",
                              compression,
                              "--copy",
                              "tool.bin",
                              "/usr/bin/bash",
                              "--random",
                              "data.bin",
                              "300000",
                              "--mode",
                              "data.bin",
                              "0750",
                              "--random",
                              "usr/lib/libbig.so",
                              "300000",
                              "--png",
                              "usr/share/icons/hicolor/64x64/apps/app.png:30a030:64x64",
                              "--symlink",
                              ".DirIcon",
                              "usr/share/icons/hicolor/64x64/apps/app.png",
                              "--mime",
                              "usr/share/mime/packages/app.xml",
                              "application/x-orvexa-packed",
                              "*.packed",
                              "--file",
                              "usr/share/applications/app.desktop",
                              "[Desktop Entry]\nName=Packed\nIcon=app\n"};
    QString error;
    QVERIFY2(makePackage(path, QStringLiteral("elf"), options, &error), qPrintable(error));
    const QString full = box.root() + QStringLiteral("/full");
    QVERIFY(extractWhole(path, full));
    const PackageScan whole = scanPackage(full);

    AppImage package;
    QVERIFY(loadAndWait(package, path, LoadExpect::Readable));
    const QString root = Core::appRootDir().path();
    const PackageScan loaded = scanOf(package);
    QCOMPARE(described(loaded, root), described(whole, full));
    QVERIFY(!package.icon().pixmap.isNull());
    // Every byte, mode and link as the full extraction has it.
    const QStringList extracted = treeBelow(root);
    // Keeps the loop below from passing on an almost empty tree: a file at the root must have come
    // out, while usr/lib must not have. The loop only visits what was extracted and cannot notice
    // an entry that is missing.
    QVERIFY(extracted.contains(QStringLiteral("tool.bin")));
    QVERIFY(!extracted.contains(QStringLiteral("usr/lib")));
    for (const QString &entry : extracted) {
        const QFileInfo ours(root + QLatin1Char('/') + entry);
        const QFileInfo theirs(full + QLatin1Char('/') + entry);
        QVERIFY2(ours.isSymLink() == theirs.isSymLink() && ours.isDir() == theirs.isDir(), qPrintable(entry));
        // Links are sorted out first, because isDir(), reading and permissions would all follow a
        // link to its target.
        if (ours.isSymLink()) {
            // Qt returns the target as an absolute path, which differs between the two trees.
            // Without the roots, .DirIcon gives /usr/share/icons/hicolor/64x64/apps/app.png in
            // both.
            QCOMPARE(ours.symLinkTarget().mid(root.size()), theirs.symLinkTarget().mid(full.size()));
        } else if (!ours.isDir()) {
            QVERIFY2(readFile(ours.filePath()) == readFile(theirs.filePath()), qPrintable(entry));
            // data.bin was packed with mode 0750, so a reader that gave each file the same default
            // mode would be caught here.
            QCOMPARE(ours.permissions(), theirs.permissions());
        }
    }
    Core::clearTmp(true);
}

void TestLoad::packageSpeaksForItself()
{
    Sandbox box;
    QVERIFY(Core::init());
    // The default locale decides which translation the load picks, so it is set before loading. It
    // is put back before the result is checked, because a failing QVERIFY leaves the function and
    // would hand the Chinese locale on to later tests.
    QLocale::setDefault(QLocale(QStringLiteral("zh_CN")));
    AppImage package;
    const bool loaded = loadAndWait(package, fixture(QStringLiteral("rich.AppImage")), LoadExpect::Readable);
    QLocale::setDefault(QLocale::c());
    QVERIFY(loaded);

    const QString root = Core::appRootDir().path();
    // The entry's own icon, scalable, wins over the bigger PNG, the root picture and .DirIcon.
    QCOMPARE(package.icon().source, root + QStringLiteral("/usr/share/icons/hicolor/scalable/apps/echo.svg"));
    QVERIFY(!package.icon().pixmap.isNull());
    const PackageInfo info = package.packageInfo();
    QCOMPARE(info.entryPath, root + QStringLiteral("/echo.desktop"));
    QCOMPARE(info.localizedName(QStringLiteral("zh_CN")), QStringLiteral("回声"));
    QCOMPARE(info.machine, quint16(62));
    QStringList rows;
    for (const MimeTypeInfo &type : package.fileTypes())
        rows << type.type + QLatin1Char('|') + type.comment;
    // Both types come from a single description file: two rows are shown to the user, while
    // m_mimeList below holds one entry. The comments are the Chinese ones because of the locale
    // set above.
    QCOMPARE(rows,
             (QStringList{"application/x-echo-session|回声会话", "application/x-echo-preset|回声预设"}));
    // The record installation copies stays one per description.
    QCOMPARE(package.m_mimeList.size(), 1);
    QVERIFY(package.loadNotices().isEmpty());
    Core::clearTmp(true);
}

// Each row gives the content of a metainfo file and what the load must make of it under the zh_CN
// locale.
void TestLoad::metainfoIsRead_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("entryVersion"); // X-AppImage-Version of the entry, or ""
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("notes"); // of the newest release
    QTest::addColumn<QString>("homepage");

    const QByteArray twoReleases = R"(<?xml version="1.0" encoding="UTF-8"?>
<component type="desktop-application">
  <id>org.example.Quill</id>
  <name>Quill</name>
  <summary>Write without distraction</summary>
  <summary xml:lang="zh_CN">专心写作</summary>
  <developer id="org.example"><name>Example Folk</name></developer>
  <project_license>GPL-3.0-or-later</project_license>
  <url type="homepage">https://quill.example.org/</url>
  <releases>
    <release version="1.9" date="2026-01-10"><description><p>Older.</p></description></release>
    <release version="1.10" date="2026-06-01"><description><p>Faster saving.</p>
      <p xml:lang="zh_CN">保存更快。</p></description></release>
  </releases>
</component>
)";
    // The newest release is listed second, and as plain text "1.10" would sort before "1.9".
    // Taking the first one or comparing the versions as strings would therefore give the wrong
    // release.
    QTest::newRow("two releases, translated") << twoReleases << ""
                                              << "专心写作"
                                              << "1.10"
                                              << "保存更快。"
                                              << "https://quill.example.org/";
    // Only the version changes to that of the entry. The notes still come from release 1.10,
    // because they are read from the list of releases and not looked up by version.
    QTest::newRow("the entry's version wins") << twoReleases << "2.0"
                                              << "专心写作"
                                              << "2.0"
                                              << "保存更快。"
                                              << "https://quill.example.org/";
    // Expanding b would give five times ten letters. The summary is expected to be empty, and so
    // is the version, although 6.6 is written in plain text: a document that declares entities is
    // dropped as a whole.
    QTest::newRow("entities: ignored, the load goes on")
        << QByteArray(
               R"(<?xml version="1.0"?><!DOCTYPE c [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;">]>
<component><summary>&b;</summary><releases><release version="6.6"/></releases></component>)")
        << ""
        << ""
        << ""
        << ""
        << "";
    QTest::newRow("not XML: ignored") << QByteArray("<component><summary>cut") << ""
                                      << ""
                                      << ""
                                      << ""
                                      << "";
}

void TestLoad::metainfoIsRead()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, entryVersion);
    QFETCH(QString, summary);
    QFETCH(QString, version);
    QFETCH(QString, notes);
    QFETCH(QString, homepage);

    Sandbox box;
    QVERIFY(Core::init());
    const QString path = box.root() + QStringLiteral("/quill.AppImage");
    QStringList options{QStringLiteral("--shape"),    QStringLiteral("linuxdeploy"),
                        QStringLiteral("--app-id"),   QStringLiteral("org.example.Quill"),
                        QStringLiteral("--app-name"), QStringLiteral("Quill")};
    // The line is added only when a row asks for it, so that the other rows have no version in the
    // entry and fall back to the newest release.
    if (!entryVersion.isEmpty())
        options << QStringLiteral("--entry-line") << QStringLiteral("X-AppImage-Version=") + entryVersion;
    // In place of the shape's own description.
    options << QStringLiteral("--file") << QStringLiteral("usr/share/metainfo/org.example.Quill.appdata.xml")
            << QString::fromUtf8(xml);
    QString error;
    QVERIFY2(makePackage(path, QStringLiteral("elf"), options, &error), qPrintable(error));

    LogCapture log;
    QLocale::setDefault(QLocale(QStringLiteral("zh_CN")));
    AppImage package;
    const bool loaded = loadAndWait(package, path, LoadExpect::Readable);
    QLocale::setDefault(QLocale::c());
    QVERIFY(loaded);
    const PackageInfo info = package.packageInfo();
    QCOMPARE(info.metainfo.summary, summary);
    QCOMPARE(info.version, version);
    // value(0) gives an empty release when the list is empty, so the rows whose metainfo is
    // ignored compare with "" here instead of reading past the end.
    QCOMPARE(info.metainfo.releases.value(0).notes, notes);
    QCOMPARE(info.metainfo.homepage, homepage);
    // A description the reader refused is said in the log, and nowhere else.
    QCOMPARE(log.contains(QStringLiteral("LOAD-WARNING:软件包的元数据无法读取")), summary.isEmpty());
    QVERIFY(package.loadNotices().isEmpty());

    // The record keeps the version and the homepage.
    package.setName(QStringLiteral("Quill"));
    package.setCategories(QStringLiteral("Office"));
    QVERIFY2(package.install(), qPrintable(package.lastError()));
    const QJsonObject record =
        QJsonDocument::fromJson(
            readFile(box.dataHome() + QStringLiteral("/appimages/records/quill.AppImage.json")))
            .object();
    // For the rows without a version or homepage, toString() returns an empty string whether the
    // key holds one or is absent, so both forms of record match.
    QCOMPARE(record.value(QStringLiteral("version")).toString(), version);
    QCOMPARE(record.value(QStringLiteral("homepage")).toString(), homepage);
    Core::clearTmp(true);
}

void TestLoad::notices_data()
{
    QTest::addColumn<QString>("entry"); // the package's own entry; empty: the i386 fixture
    QTest::addColumn<QString>("notice");
    QTest::newRow("foreign machine") << ""
                                     << "i386";
    QTest::newRow("asks not to be integrated")
        << "[Desktop Entry]\nType=Application\nName=Q\nExec=q\nX-AppImage-Integrate=false\n"
        << "不希望被集成";
    // NoDisplay leads to the same notice as the explicit request of the row above, so both keys
    // count as a wish not to be integrated.
    QTest::newRow("hidden from menus")
        << "[Desktop Entry]\nType=Application\nName=Q\nExec=q\nNoDisplay=true\n"
        << "不希望被集成";
    // Name is misspelt here too, yet the test expects exactly one notice, and it speaks of Exec.
    QTest::newRow("misspelt keys: no Exec") << "[Desktop Entry]\nTyp=Application\nNmae=Q\nExce=q\n"
                                            << "软件包自带的启动项有误：启动项中没有 Exec";
    QTest::newRow("no Name") << "[Desktop Entry]\nType=Application\nExec=q\n"
                             << "软件包自带的启动项有误：启动项中没有 Name";
    // The keys are all spelt correctly, but the group header is not, so they belong to an unknown
    // group. The notice has to name the missing group and not the keys.
    QTest::newRow("no main group") << "[Desktop Entyr]\nType=Application\nName=Q\nExec=q\n"
                                   << "软件包自带的启动项有误：启动项中没有 [Desktop Entry] 组";
    QTest::newRow("entry links to nothing") << "@dangling"
                                            << "软件包自带的启动项有误：无法读取";
    QTest::newRow("no entry at all") << "@none"
                                     << "软件包自带的启动项有误：软件包的根目录中没有它的启动项";
}

// Turns each row into a package. An empty entry uses the i386 fixture, the two words with @ stand
// for a link to nothing and for no entry at all, and any other text becomes the entry q.desktop.
void TestLoad::notices()
{
    QFETCH(QString, entry);
    QFETCH(QString, notice);
    Sandbox box;
    QVERIFY(Core::init());
    QString path = fixture(QStringLiteral("rich-i386.AppImage"));
    if (entry == QLatin1String("@dangling") || entry == QLatin1String("@none")) {
        path = box.root() + QStringLiteral("/broken.AppImage");
        QStringList options{QStringLiteral("--png"), QStringLiteral("q.png")};
        // The link points to a file that is not packed, so the entry is there by name but has no
        // content to read.
        if (entry == QLatin1String("@dangling"))
            options << QStringLiteral("--symlink") << QStringLiteral("q.desktop")
                    << QStringLiteral("usr/share/applications/q.desktop");
        QVERIFY(makePackage(path, QStringLiteral("elf"), options));
    } else if (!entry.isEmpty()) {
        path = box.root() + QStringLiteral("/quiet.AppImage");
        const QString entryFile = box.root() + QStringLiteral("/q.desktop");
        QVERIFY(writeFile(entryFile, entry.toUtf8()));
        QVERIFY(makePackage(path, QStringLiteral("elf"),
                            {QStringLiteral("--copy"), QStringLiteral("q.desktop"), entryFile}));
    }
    AppImage package;
    QVERIFY(loadAndWait(package, path, LoadExpect::Readable));
    // Exactly one notice is expected, so a cause that is reported twice, or a second cause in the
    // test package, fails here.
    QCOMPARE(package.loadNotices().size(), 1);
    QVERIFY2(package.loadNotices().first().contains(notice), qPrintable(package.loadNotices().first()));
    // A notice, not a refusal: the package installs.
    package.setName(QStringLiteral("Q"));
    QVERIFY2(package.install(), qPrintable(package.lastError()));
    Core::clearTmp(true);
}

// Rows combine several causes at once. The order expected is another processor, an unreadable
// payload, a broken entry, and last the wish not to be integrated, which is not counted as a
// warning.
void TestLoad::heaviestNoticeComesFirst_data()
{
    QTest::addColumn<QStringList>("options"); // of the fixture tool, elf kind
    QTest::addColumn<QStringList>("told");    // a word of each notice, heaviest first
    QTest::addColumn<int>("warnings");        // how many of them are warnings

    const QStringList app{"--shape", "appimagetool", "--app-id", "q", "--app-name", "Q"};
    // Three notices and two warnings: the processor and the broken entry count, the hidden entry
    // does not. The processor is given last in the options but must be told first.
    QTest::newRow("another processor before a broken entry and a fact")
        << (app + QStringList{"--misspell-entry", "--entry-line", "NoDisplay=true", "--machine", "3"})
        << QStringList{"i386", "本程序生成的启动项", "不希望被集成"} << 2;
    QTest::newRow("an unreadable payload before a broken entry")
        << (app + QStringList{"--misspell-entry", "--comp", "zstd", "--runtime-carries", "old"})
        << QStringList{"无法解压 zstd", "本程序生成的启动项"} << 2;
    QTest::newRow("a fact after a broken entry, whatever the order found")
        << (app + QStringList{"--entry-line", "NoDisplay=true", "--misspell-entry"})
        << QStringList{"本程序生成的启动项", "不希望被集成"} << 1;
    // Our own entry starts the package through AppRun too: it is not promised when that cannot run.
    QTest::newRow("broken entry without AppRun cannot start")
        << QStringList{"--png", "q.png"} << QStringList{"没有可以运行的 AppRun"} << 1;
    // Mode 644 has no execute bit, so AppRun exists but cannot be run. The result is the same as
    // with no AppRun at all.
    QTest::newRow("broken entry, AppRun not executable, cannot start")
        << (app + QStringList{"--misspell-entry", "--mode", "AppRun", "644"})
        << QStringList{"没有可以运行的 AppRun"} << 1;
    QTest::newRow("broken entry, AppRun a link to nothing, cannot start")
        << QStringList{"--symlink", "AppRun", "usr/bin/gone"} << QStringList{"没有可以运行的 AppRun"} << 1;
    // The target is an absolute path outside the package, so it cannot be judged by looking into
    // the package. The notice then speaks of the generated entry and does not say that the package
    // cannot start.
    QTest::newRow("AppRun linked to the host's program is not judged")
        << QStringList{"--symlink", "AppRun", "/usr/bin/env"} << QStringList{"本程序生成的启动项"} << 1;
    // All four kinds together: three warnings and one fact. The options name the broken entry
    // first and the processor later, so the order cannot come from the command line.
    QTest::newRow("all of them, the processor first")
        << (app + QStringList{"--misspell-entry", "--mode", "AppRun", "600", "--machine", "183",
                              "--runtime-carries", "gzip", "--comp", "xz", "--entry-line",
                              "X-AppImage-Integrate=false"})
        << QStringList{"arm64", "无法解压 xz", "没有可以运行的 AppRun", "不希望被集成"} << 3;
}

void TestLoad::heaviestNoticeComesFirst()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, told);
    QFETCH(int, warnings);
    Sandbox box;
    QVERIFY(Core::init());
    const QString path = box.root() + QStringLiteral("/weighed.AppImage");
    QString error;
    QVERIFY2(makePackage(path, QStringLiteral("elf"), options, &error), qPrintable(error));
    AppImage package;
    QVERIFY(loadAndWait(package, path, LoadExpect::Readable));
    const QList<LoadNotice> notices = package.notices();
    QStringList texts;
    int warned = 0;
    for (const LoadNotice &notice : notices) {
        texts << notice.text;
        warned += notice.isWarning() ? 1 : 0;
    }
    // Must come before the loop: it makes sure that texts has an element for each position of
    // told, since at() must not be called beyond the end.
    QCOMPARE(texts.size(), told.size());
    for (int at = 0; at < told.size(); ++at)
        QVERIFY2(texts.at(at).contains(told.at(at)), qPrintable(texts.join(QLatin1Char('\n'))));
    QCOMPARE(warned, warnings);
    // The callers that print them get the same order.
    QCOMPARE(package.loadNotices(), texts);
    Core::clearTmp(true);
}

// A payload is called unreadable only if the runtime shows marks of some decompressors and the one
// needed is not among them. In all other cases, such as a runtime without marks, nothing is said.
void TestLoad::unreadablePayloadIsSaidOnlyWhenSure_data()
{
    QTest::addColumn<QString>("compression");
    QTest::addColumn<QString>("carried"); // --runtime-carries; empty: the stub's own, no marks
    QTest::addColumn<bool>("unreadable");

    // The three rows with the old runtime show what it stands for: gzip and xz can be read, zstd
    // cannot.
    QTest::newRow("old runtime, zstd payload") << "zstd"
                                               << "old" << true;
    QTest::newRow("old runtime, gzip payload") << "gzip"
                                               << "old" << false;
    QTest::newRow("old runtime, xz payload") << "xz"
                                             << "old" << false;
    QTest::newRow("runtime with zstd, zstd payload") << "zstd"
                                                     << "gzip,xz,zstd,lz4" << false;
    QTest::newRow("lz4 runtime, xz payload") << "xz"
                                             << "lz4" << true;
    QTest::newRow("zstd runtime, gzip payload") << "gzip"
                                                << "zstd" << true;
    QTest::newRow("runtime without marks is not judged") << "zstd"
                                                         << "" << false;
    // lzo's decoder leaves nothing to recognise it by.
    QTest::newRow("lzo payload is not judged") << "lzo"
                                               << "gzip" << false;
}

void TestLoad::unreadablePayloadIsSaidOnlyWhenSure()
{
    QFETCH(QString, compression);
    QFETCH(QString, carried);
    QFETCH(bool, unreadable);
    Sandbox box;
    QVERIFY(Core::init());
    const QString path = box.root() + QStringLiteral("/runtime.AppImage");
    QStringList options{"--shape", "appimagetool", "--app-id", "q", "--comp", compression};
    // Without the option the package gets the plain stub, which has no marks. This is how the row
    // with the empty value comes about.
    if (!carried.isEmpty())
        options << QStringLiteral("--runtime-carries") << carried;
    QString error;
    QVERIFY2(makePackage(path, QStringLiteral("elf"), options, &error), qPrintable(error));
    AppImage package;
    QVERIFY(loadAndWait(package, path, LoadExpect::Readable));
    QCOMPARE(package.payloadUnreadable(), unreadable);
    const QStringList notices = package.loadNotices();
    // The flag and the notice must agree: one notice if the payload cannot be read and otherwise
    // none, also none for another reason.
    QCOMPARE(notices.size(), unreadable ? 1 : 0);
    if (unreadable)
        QVERIFY2(notices.first().contains(QStringLiteral("无法解压 ") + compression),
                 qPrintable(notices.first()));
    Core::clearTmp(true);
}

void TestLoad::isoPackageWithoutMagicIsLoaded()
{
    // Some tools of the first format left the magic bytes out: the layout still tells the kind.
    Sandbox box;
    QVERIFY(Core::init());
    const QString path = box.root() + QStringLiteral("/no-magic.AppImage");
    QVERIFY(QFile::copy(fixture(QStringLiteral("basic-iso.AppImage")), path));
    {
        // The inner block closes the file at its end. This writes out the three buffered bytes
        // before getFileType() opens the same path again.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Offset 8 is inside the 16 identification bytes of the ELF header, in the part ELF itself
        // does not need. Zeroing three bytes there removes the mark and leaves a valid ELF header.
        QVERIFY(file.seek(8));
        QCOMPARE(file.write(QByteArray(3, '\0')), qint64(3));
    }
    QCOMPARE(Core::getFileType(path), Core::IsoAppImageFile);
    AppImage package;
    QVERIFY(loadAndWait(package, path, LoadExpect::Readable));
    QVERIFY(!package.loadRefused());
    QCOMPARE(QFileInfo(package.iconSource()).fileName(), QStringLiteral("app.png"));
    // An ISO image without the ELF header, or an ELF file without the image, is neither kind.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The identifier CD001 of an ISO 9660 volume descriptor starts one byte into it, at 32768 + 1.
    // Writing CD002 makes the layout invalid, and with the magic bytes already gone nothing is
    // left to show the kind.
    QVERIFY(file.seek(32769));
    QCOMPARE(file.write("CD002"), qint64(5));
    file.close();
    QCOMPARE(Core::getFileType(path), Core::OtherFile);
    // A fresh record, so that the refusal cannot be confused with the state of the earlier load.
    // It is checked straight after load() without waiting, so a refusal has to be known by the
    // time load() returns.
    AppImage refused;
    refused.load(path);
    QVERIFY(refused.loadRefused());
    Core::clearTmp(true);
}

void TestLoad::decompressorsAreKnownByTheirLibraries_data()
{
    // The real libraries, as the in-process reader has them loaded: what is looked for in a runtime
    // must be what each of them leaves, and nothing of the others'.
    QTest::addColumn<QString>("library"); // its file name's start
    QTest::addColumn<int>("method");
    using M = PayloadCompression::Method;
    // The names include ".so" so that "libz.so" does not also match libzstd.so. The method is
    // stored as an int, the type of the column.
    QTest::newRow("zlib") << "libz.so" << int(M::Gzip);
    QTest::newRow("liblzma") << "liblzma.so" << int(M::Xz);
    QTest::newRow("zstd") << "libzstd.so" << int(M::Zstd);
    QTest::newRow("lz4") << "liblz4.so" << int(M::Lz4);
}

void TestLoad::decompressorsAreKnownByTheirLibraries()
{
    QFETCH(QString, library);
    QFETCH(int, method);
    // Lists every file mapped into this process, which gives the path of the library actually in
    // use without knowing where the system keeps it. It is read in one go because files under
    // /proc report a size of 0.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QString path;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // Takes everything from the first slash as the path. Lines for memory without a file have
        // no slash, and the condition below leaves them out. A library is mapped in several parts,
        // so the path may be set several times to the same value.
        const QString file = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        if (line.contains('/') && QFileInfo(file).fileName().startsWith(library))
            path = file;
    }
    // A library that is not loaded says nothing about the recognition, so the row is skipped and
    // not failed.
    if (path.isEmpty())
        QSKIP("the library is not loaded here");
    const QByteArray bytes = readFile(path);
    QVERIFY(!bytes.isEmpty());
    // carriedBy() returns a set of bits, one for each method, with the method's number as its
    // position: method 2 would be 1u << 2 = 4. Comparing the whole value also fails if the marks
    // of another method are found in this library.
    QCOMPARE(PayloadCompression::carriedBy(bytes), 1u << method);
}

// Creates a GUI application object before running the tests, which QPixmap needs. The moc file is
// included after it because a class with Q_OBJECT that is declared in a .cpp file needs its
// generated code in the same file.
QTEST_MAIN(TestLoad)
#include "tst_load.moc"
