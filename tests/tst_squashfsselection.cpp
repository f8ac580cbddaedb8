// SPDX-License-Identifier: GPL-3.0-or-later
// Which paths of a package's image loading extracts: what the wizard reads, and nothing that a
// link could use to lead out of the package.
#include "squashfsselection.h"

#include <QtTest>

using namespace SquashfsSelection;

// Checks the path selection on listing text alone: line() composes what unsquashfs would print, so
// no image is built or opened. parseListing() turns the text into a hash of entries, and
// neededPaths() and extractedPaths() choose from that hash, so their tests depend on the parser as
// well. The first answers with usr/share as one path, the second with the single files below it.
// targetInside() works on two strings and is tested without a listing. Expected lists are compared
// in order, not as sets.
class TestSquashfsSelection : public QObject
{
    Q_OBJECT

private slots:
    void targetInside_data();
    void targetInside();
    void neededPaths_data();
    void neededPaths();
    void extractedPaths_data();
    void extractedPaths();
    void listingLines_data();
    void listingLines();
};

namespace {

// One line as `unsquashfs -lln -d squashfs-root` prints it.
QByteArray line(char type, qint64 size, const QString &path, const QString &target = QString())
{
    // The first character carries the entry type, as in ls: d for a folder, l for a link, c for a
    // character device, - for a plain file. Only folders get the executable mode; links share the
    // one of files.
    const QByteArray mode = QByteArray(1, type) + (type == 'd' ? "rwxr-xr-x" : "rw-r--r--");
    // The size is padded to 20 columns, so a size of 10 is preceded by 18 more blanks and the
    // parser has to cope with runs of them.
    QByteArray text = mode + " 0/0 " + QByteArray::number(size).rightJustified(20) + " 2026-01-01 00:00 " +
                      "squashfs-root/" + path.toUtf8();
    if (!target.isEmpty())
        text += " -> " + target.toUtf8();
    return text + '\n';
}

} // namespace

// An empty expected string means the target is refused.
void TestSquashfsSelection::targetInside_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected");
    QTest::newRow("root link into usr/share") << ".DirIcon"
                                              << "usr/share/icons/a.png"
                                              << "usr/share/icons/a.png";
    QTest::newRow("dot segments") << "a.png"
                                  << "./usr/./share//a.png"
                                  << "usr/share/a.png";
    // The target is resolved from the folder that holds the link: usr/bin, up one to usr, then
    // lib/y.png.
    QTest::newRow("climbs back inside") << "usr/bin/x"
                                        << "../lib/y.png"
                                        << "usr/lib/y.png";
    QTest::newRow("climbs out of the root") << "icon.png"
                                            << "../etc/passwd"
                                            << "";
    // The link lies in usr, so the first .. reaches the package root and the second already leaves
    // it.
    QTest::newRow("climbs out from below") << "usr/x"
                                           << "../../../etc/passwd"
                                           << "";
    // Refused although the same path may exist in the package: once extracted, an absolute link
    // points into the running system's root.
    QTest::newRow("absolute target") << "icon.png"
                                     << "/usr/share/icons/a.png"
                                     << "";
    QTest::newRow("empty target") << "icon.png"
                                  << ""
                                  << "";
}

void TestSquashfsSelection::targetInside()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QString, expected);
    QCOMPARE(SquashfsSelection::targetInside(link, target), expected);
}

void TestSquashfsSelection::neededPaths_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QStringList>("expected");

    // The library of 90 MB makes a wrong choice costly, and usr/share/a.png never appears in the
    // expected lists because usr/share covers it.
    const QByteArray tree = line('d', 3, "usr") + line('d', 3, "usr/lib") + line('d', 3, "usr/share") +
                            line('-', 90000000, "usr/lib/libbig.so") + line('-', 10, "usr/share/a.png");
    QTest::newRow("programs and libraries stay in the image") << tree << QStringList{"usr/share"};
    // The size limit is inclusive: big.svg, exactly at kMaxRootFileSize, is taken, and
    // electron-app, one byte larger, is not. AppRun is small enough but left out all the same.
    QTest::newRow("root files but AppRun and large ones")
        << tree + line('-', 100, "AppRun") + line('-', 200, "app.desktop") + line('-', 300, "app.png") +
               line('-', kMaxRootFileSize + 1, "electron-app") + line('-', kMaxRootFileSize, "big.svg")
        << QStringList{"usr/share", "app.desktop", "app.png", "big.svg"};
    QTest::newRow("root folders are not taken")
        << tree + line('d', 3, "resources") + line('-', 5, "resources/app.asar") << QStringList{"usr/share"};
    QTest::newRow("link into usr/share needs nothing more")
        << tree + line('l', 15, ".DirIcon", "usr/share/a.png") << QStringList{"usr/share", ".DirIcon"};
    // A target outside usr/share has to be listed itself, or the extracted link would dangle. It
    // comes right after the link that brought it.
    QTest::newRow("link elsewhere brings its target")
        << tree + line('-', 10, "usr/lib/logo.svg") + line('l', 16, "logo.svg", "usr/lib/logo.svg")
        << QStringList{"usr/share", "logo.svg", "usr/lib/logo.svg"};
    // The second link is resolved from its own folder, so c.png becomes usr/lib/c.png and not a
    // file at the root.
    QTest::newRow("link after link") << tree + line('l', 9, "a.png", "usr/lib/b") +
                                            line('l', 4, "usr/lib/b", "c.png") +
                                            line('-', 10, "usr/lib/c.png")
                                     << QStringList{"usr/share", "a.png", "usr/lib/b", "usr/lib/c.png"};
    // Taking the folder would pull in everything below usr/lib, libbig.so included.
    QTest::newRow("link to a folder does not bring the folder")
        << tree + line('l', 7, "lib", "usr/lib") << QStringList{"usr/share", "lib"};
    QTest::newRow("link to a large file does not bring it")
        << tree + line('l', 17, "icon.png", "usr/lib/libbig.so") << QStringList{"usr/share", "icon.png"};
    // The links themselves are still listed, only their targets are dropped. abs.png comes first
    // although the listing names it second: root entries are expected in name order.
    QTest::newRow("link out of the package brings nothing")
        << tree + line('l', 11, "icon.png", "../../etc/x") + line('l', 11, "abs.png", "/etc/passwd")
        << QStringList{"usr/share", "abs.png", "icon.png"};
    QTest::newRow("AppRun's target is not taken")
        << tree + line('-', 10, "usr/bin/app") + line('l', 11, "AppRun", "usr/bin/app")
        << QStringList{"usr/share"};
    // The icon is reached twice, through .DirIcon and as a root file. It keeps the place of the
    // first, which is why it stands before terminal.desktop.
    QTest::newRow(".DirIcon to the root icon lists the icon once")
        << tree + line('l', 22, ".DirIcon", "utilities-terminal.svg") +
               line('-', 300, "utilities-terminal.svg") +
               line('l', 40, "terminal.desktop", "usr/share/applications/terminal.desktop")
        << QStringList{"usr/share", ".DirIcon", "utilities-terminal.svg", "terminal.desktop"};
    QTest::newRow("two links to one file list it once")
        << tree + line('l', 8, "a.png", "usr/lib/icon.png") + line('l', 8, "b.png", "usr/lib/icon.png") +
               line('-', 10, "usr/lib/icon.png")
        << QStringList{"usr/share", "a.png", "usr/lib/icon.png", "b.png"};
    // a.png leads to usr/lib/x, whose ../../a.png climbs back to the root and a.png. That is
    // listed already, so the walk has to stop there.
    QTest::newRow("looping links end")
        << tree + line('l', 1, "a.png", "usr/lib/x") + line('l', 1, "usr/lib/x", "../../a.png")
        << QStringList{"usr/share", "a.png", "usr/lib/x"};
}

void TestSquashfsSelection::neededPaths()
{
    QFETCH(QByteArray, listing);
    QFETCH(QStringList, expected);
    // The parsed entries are a QHash, which has no fixed order, so a stable result depends on
    // neededPaths() putting them in order itself.
    QCOMPARE(SquashfsSelection::neededPaths(parseListing(listing, QStringLiteral("squashfs-root"))),
             expected);
}

void TestSquashfsSelection::extractedPaths_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QStringList>("expected");

    const QByteArray tree = line('d', 3, "usr") + line('d', 3, "usr/share") + line('-', 10, "app.png");
    // Files below usr/share come first, sorted by path, then the root files. Picture endings match
    // in either case (app.PNG), a file in mime/packages needs no .xml ending, and a link among the
    // icons is taken like a file.
    QTest::newRow("what the wizard reads below usr/share")
        << tree + line('d', 3, "usr/share/mime") + line('d', 3, "usr/share/mime/packages") +
               line('-', 10, "usr/share/mime/packages/app.xml") +
               line('-', 10, "usr/share/mime/packages/old") +
               line('-', 10, "usr/share/metainfo/app.metainfo.xml") +
               line('-', 10, "usr/share/applications/app.desktop") +
               line('-', 10, "usr/share/icons/hicolor/48x48/apps/app.PNG") +
               line('-', 10, "usr/share/icons/hicolor/scalable/apps/app.svgz") +
               line('-', 10, "usr/share/pixmaps/app.xpm") +
               line('l', 10, "usr/share/icons/hicolor/64x64/apps/app.png", "../../48x48/apps/app.PNG")
        << QStringList{"usr/share/applications/app.desktop",
                       "usr/share/icons/hicolor/48x48/apps/app.PNG",
                       "usr/share/icons/hicolor/64x64/apps/app.png",
                       "usr/share/icons/hicolor/scalable/apps/app.svgz",
                       "usr/share/metainfo/app.metainfo.xml",
                       "usr/share/mime/packages/app.xml",
                       "usr/share/mime/packages/old",
                       "usr/share/pixmaps/app.xpm",
                       "app.png"};
    // splash.png is a picture but lies outside the icon folders; zero.png lies in one and has the
    // right ending, but is a device and not a file or link.
    QTest::newRow("translations, help, data and theme files stay")
        << tree + line('-', 10, "usr/share/locale/de/LC_MESSAGES/app.mo") +
               line('-', 10, "usr/share/doc/app/index.html") + line('-', 10, "usr/share/app/splash.png") +
               line('-', 10, "usr/share/icons/hicolor/index.theme") +
               line('-', 10, "usr/share/icons/hicolor/icon-theme.cache") +
               line('-', 10, "usr/share/applications/mimeinfo.cache") +
               line('c', 0, "usr/share/icons/zero.png")
        << QStringList{"app.png"};
    // With usr/share itself a link there is nothing below it to choose from, so the link alone is
    // listed and its absolute target is not followed.
    QTest::newRow("usr/share as a link is the link")
        << line('d', 3, "usr") + line('l', 10, "usr/share", "/usr/share") << QStringList{"usr/share"};
}

void TestSquashfsSelection::extractedPaths()
{
    QFETCH(QByteArray, listing);
    QFETCH(QStringList, expected);
    QCOMPARE(SquashfsSelection::extractedPaths(parseListing(listing, QStringLiteral("squashfs-root"))),
             expected);
}

void TestSquashfsSelection::listingLines_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QStringList>("paths"); // "<type> <path>[ -> <target>]"

    // The line for the root folder has no path below squashfs-root and gives no entry. The blank
    // in "a b.png" belongs to the name, so a path cannot end at the first blank.
    QTest::newRow("root line and blanks")
        << QByteArray("drwxr-xr-x 0/0 15 2026-01-01 00:00 squashfs-root\n\n") + line('-', 1, "a b.png")
        << QStringList{"- a b.png"};
    // Devices show two numbers with blanks between them in place of a size, which shifts the later
    // columns by one for a parser that counts fields.
    QTest::newRow("device size is major, minor")
        << QByteArray("crw-rw-rw- 0/0 1,  5 2026-01-01 00:00 squashfs-root/zero\n") << QStringList{"c zero"};
    QTest::newRow("non-ASCII and link")
        << line('l', 3, "图标.png", "usr/share/图标.png") << QStringList{"l 图标.png -> usr/share/图标.png"};
    QTest::newRow("progress and error lines are no entries")
        << QByteArray("[=====|] 4/4 100%\nFile system corrupted: invalid characters in name\n")
        << QStringList();
}

void TestSquashfsSelection::listingLines()
{
    QFETCH(QByteArray, listing);
    QFETCH(QStringList, paths);
    const QHash<QString, Entry> entries = parseListing(listing, QStringLiteral("squashfs-root"));
    QStringList seen;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        // Rebuilds the row's notation, for example "c zero" for the device; the arrow part is
        // added only when the entry has a link target.
        seen << QString(QLatin1Char(it.value().type)) + QLatin1Char(' ') + it.key() +
                    (it.value().linkTarget.isEmpty() ? QString()
                                                     : QStringLiteral(" -> ") + it.value().linkTarget);
    }
    // The hash is walked in no fixed order, so a row with several entries must give its paths
    // sorted.
    seen.sort();
    QCOMPARE(seen, paths);
}

QTEST_GUILESS_MAIN(TestSquashfsSelection)
#include "tst_squashfsselection.moc"
