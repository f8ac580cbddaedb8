// SPDX-License-Identifier: GPL-3.0-or-later
// Classification by content and directory listing in the order of `ls`.
#include "core.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <clocale>
#include <sys/stat.h>
#include <sys/types.h>

using namespace TestSupport;

// Checks how Core tells file types apart by content and how it lists folders, with files written
// into a fresh Sandbox for each case. The table-driven tests carry the Core enums as plain int and
// cast them back at the call. Listing is measured against fixed lists, against the real ls in
// several locales, and against classification itself: filtering for XML must select exactly the
// entries that getFileType calls XML. The last test compares the log of a listing with what Qt's
// debug stream would write.
class TestFiles : public QObject
{
    Q_OBJECT

private slots:
    void fileType_data();
    void fileType();
    void isExist();

    void lsDirSelection_data();
    void lsDirSelection();
    void lsDirMatchesLs_data();
    void lsDirMatchesLs();
    void lsDirCutsLinkCycles();
    void xmlSelectionMatchesClassification();
    void logsEveryEntry_data();
    void logsEveryEntry();
};

void TestFiles::fileType_data()
{
    QTest::addColumn<QString>("fileName");
    // A leading @ is an instruction to fileType and not content. Anything else is written to the
    // file byte for byte.
    QTest::addColumn<QByteArray>("content"); // "@fixture" copies a fixture, "@png" writes a PNG
    QTest::addColumn<int>("expected");

    QTest::newRow("ELF AppImage") << "pkg.AppImage" << QByteArray("@basic.AppImage")
                                  << int(Core::AppImageFile);
    QTest::newRow("ELF AppImage without extension")
        << "pkg" << QByteArray("@basic.AppImage") << int(Core::AppImageFile);
    QTest::newRow("ISO AppImage") << "iso.AppImage" << QByteArray("@basic-iso.AppImage")
                                  << int(Core::IsoAppImageFile);
    // Name and content disagree on purpose here and in the next row; the content has to win.
    QTest::newRow("ISO AppImage named .png")
        << "iso.png" << QByteArray("@basic-iso.AppImage") << int(Core::IsoAppImageFile);
    QTest::newRow("PNG named .svg") << "icon.svg" << QByteArray("@png") << int(Core::PngFile);
    QTest::newRow("SVG") << "icon" << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>")
                         << int(Core::SvgFile);
    QTest::newRow("XML") << "a.txt" << QByteArray("<?xml version=\"1.0\"?>\n<a/>") << int(Core::XmlFile);
    QTest::newRow("MIME description is plain XML")
        << "m.xml"
        << QByteArray("<?xml version=\"1.0\"?>\n<mime-info "
                      "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\"/>")
        << int(Core::XmlFile);
    // XHTML is XML too, but it is recognised as a type of its own, so it must not be reported as
    // XML. The MIME description above has no such type and stays XML.
    QTest::newRow("XHTML is more specific than XML")
        << "x.txt" << QByteArray("<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"/>")
        << int(Core::OtherFile);
    QTest::newRow("text named .AppImage") << "fake.AppImage" << QByteArray("hello") << int(Core::OtherFile);
    // The literal is split because a hex escape takes in every hex digit that follows, and the E
    // of ELF is one. The length is given because QByteArray would otherwise stop at the first zero
    // byte.
    QTest::newRow("plain ELF") << "elf"
                               << QByteArray("\x7f"
                                             "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00",
                                             16)
                               << int(Core::OtherFile);
    QTest::newRow("missing") << "missing" << QByteArray("@missing") << int(Core::OtherFile);
    QTest::newRow("directory") << "dir" << QByteArray("@dir") << int(Core::Directory);
}

void TestFiles::fileType()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(int, expected);

    Sandbox box;
    const QString path = box.root() + QLatin1Char('/') + fileName;
    // The special markers are tested before the general @ case, which drops the first character
    // and copies the fixture of that name: "@basic.AppImage" copies basic.AppImage. For "@missing"
    // no branch matches, so the path is never created.
    if (content == "@png")
        QVERIFY(writePng(path, Qt::red));
    else if (content == "@dir")
        QVERIFY(QDir().mkdir(path));
    else if (content.startsWith('@') && content != "@missing")
        QVERIFY(QFile::copy(fixture(QString::fromUtf8(content.mid(1))), path));
    else if (!content.startsWith('@'))
        QVERIFY(writeFile(path, content));
    QCOMPARE(int(Core::getFileType(path)), expected);
}

// Files, folders and pipes all count as existing; only the path that was never made does not.
void TestFiles::isExist()
{
    Sandbox box;
    const QString file = box.root() + QStringLiteral("/f");
    QVERIFY(writeFile(file, "x"));
    QVERIFY(Core::isExist(file));
    QVERIFY(Core::isExist(box.root()));
    QVERIFY(!Core::isExist(box.root() + QStringLiteral("/missing")));
    // A fifo must not block the caller.
    const QString fifo = box.root() + QStringLiteral("/fifo");
    // Opening a pipe for reading waits for a writer, and there is none. A check that opened the
    // path would hang the test here.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(Core::isExist(fifo));
}

void TestFiles::lsDirSelection_data()
{
    QTest::addColumn<QString>("dirSuffix");
    QTest::addColumn<int>("filter");
    QTest::addColumn<int>("option");
    QTest::addColumn<QStringList>("expected");

    // As a filter, OtherFile means every entry whatever its type, unlike its meaning as a result
    // of getFileType, where it stands for anything not recognised.
    QTest::newRow("one level, every entry, no hidden")
        << "" << int(Core::OtherFile) << int(Core::NotRecursive) << QStringList{"a.xml", "b", "z.png"};
    QTest::newRow("trailing slash gives single slashes")
        << "/" << int(Core::OtherFile) << int(Core::NotRecursive) << QStringList{"a.xml", "b", "z.png"};
    // Each level is sorted, and a folder's content follows directly after the folder: "b" is
    // followed by everything below it before "z.png" comes.
    QTest::newRow("recursive: folder followed by its entries")
        << "" << int(Core::OtherFile) << int(Core::Recursive)
        << QStringList{"a.xml", "b", "b/c", "b/c/deep.xml", "b/mid.xml", "z.png"};
    // Folders are entered although the filter leaves them out of the result; otherwise deep.xml
    // could not be found.
    QTest::newRow("recursive XML from every depth, no folders")
        << "" << int(Core::XmlFile) << int(Core::Recursive)
        << QStringList{"a.xml", "b/c/deep.xml", "b/mid.xml"};
    QTest::newRow("one level XML") << "" << int(Core::XmlFile) << int(Core::NotRecursive)
                                   << QStringList{"a.xml"};
    QTest::newRow("folders only") << "" << int(Core::Directory) << int(Core::Recursive)
                                  << QStringList{"b", "b/c"};
    QTest::newRow("PNG") << "" << int(Core::PngFile) << int(Core::Recursive) << QStringList{"z.png"};
    QTest::newRow("missing folder") << "/missing" << int(Core::OtherFile) << int(Core::Recursive)
                                    << QStringList();
}

void TestFiles::lsDirSelection()
{
    QFETCH(QString, dirSuffix);
    QFETCH(int, filter);
    QFETCH(int, option);
    QFETCH(QStringList, expected);

    Sandbox box;
    const QString root = box.root() + QStringLiteral("/tree");
    const QByteArray xml("<?xml version=\"1.0\"?>\n<r/>");
    QVERIFY(writeFile(root + QStringLiteral("/a.xml"), xml));
    QVERIFY(writeFile(root + QStringLiteral("/.hidden.xml"), xml));
    QVERIFY(writeFile(root + QStringLiteral("/b/mid.xml"), xml));
    QVERIFY(writeFile(root + QStringLiteral("/b/c/deep.xml"), xml));
    // The file has an ordinary name but lies in a hidden folder. It appears in none of the
    // expected lists, so a recursive listing must not enter hidden folders.
    QVERIFY(writeFile(root + QStringLiteral("/.hiddendir/x.xml"), xml));
    QVERIFY(writePng(root + QStringLiteral("/z.png"), Qt::blue));

    QStringList full;
    // The expected paths are always built from root with one slash, whatever suffix the call gets.
    // For the row with a trailing slash, a result such as tree//a.xml would therefore fail.
    for (const QString &name : expected)
        full << root + QLatin1Char('/') + name;
    QCOMPARE(Core::lsDir(root + dirSuffix, Core::FileType(filter), Core::LsDirOption(option)),
             dirSuffix == QLatin1String("/missing") ? QStringList() : full);
}

void TestFiles::lsDirMatchesLs_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::newRow("C") << QByteArray("C");
    QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8");
    QTest::newRow("zh_CN.UTF-8") << QByteArray("zh_CN.UTF-8");
}

void TestFiles::lsDirMatchesLs()
{
    QFETCH(QByteArray, locale);

    // With a null pointer setlocale only tells the current locale. The text is copied into a
    // QByteArray because the next call may overwrite it.
    const QByteArray previous = setlocale(LC_ALL, nullptr);
    // A locale that is not installed fails the row instead of skipping it, so the order is never
    // reported as checked when it was not.
    if (!setlocale(LC_ALL, locale.constData()))
        QFAIL(qPrintable(
            QStringLiteral("locale %1 is not generated on this machine").arg(QString::fromLatin1(locale))));

    Sandbox box;
    const QString root = box.root() + QStringLiteral("/awkward");
    // Names on which sort orders tend to differ: upper and lower case, punctuation, digits,
    // accents, Greek and Chinese. None contains a newline, so the output of ls can be split into
    // lines.
    const QStringList names{
        "apple", "Apple", "APPLE",  "_under", "-dash",  "a-b",   "a_b",   "a.b",  "ab",
        "a b",   "10",    "9",      "010",    "1.10",   "1.9",   "Zeta",  "zeta", "é",
        "e",     "f",     "中文",   "汉字",   "拼音a",  "ä",     "z~",    "z!",   "(paren)",
        "[sq]",  "#hash", "~tilde", "数字1",  "数字10", "Ωmega", "ωmega", "a,b",  "x'y",
    };
    for (const QString &name : names)
        QVERIFY(writeFile(root + QLatin1Char('/') + name, "x"));
    // Plain ls leaves out names that begin with a dot, so lsDir has to leave this one out as well.
    QVERIFY(writeFile(root + QStringLiteral("/.dot"), "x"));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/Sub dir/Inner")));
    QVERIFY(writeFile(root + QStringLiteral("/Sub dir/b"), "x"));
    QVERIFY(writeFile(root + QStringLiteral("/Sub dir/B"), "x"));

    // The second folder has a blank in its own path and holds "b" and "B", which differ only in
    // case.
    for (const QString &dir : {root, root + QStringLiteral("/Sub dir")}) {
        QByteArray output;
        // ls runs in the same locale as this process, because the order depends on it. Its output
        // is captured and not shown on a terminal, so names arrive one per line and unquoted.
        QCOMPARE(run(QStringLiteral("ls"), {dir}, &output,
                     {QStringLiteral("LC_ALL=") + QString::fromLatin1(locale)}),
                 0);
        QStringList expected;
        const QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines)
            expected << dir + QLatin1Char('/') + line;
        QCOMPARE(Core::lsDir(dir, Core::OtherFile, Core::NotRecursive), expected);
    }
    // The locale belongs to the whole process; left changed, it would affect the sorting in the
    // tests that run after this one.
    setlocale(LC_ALL, previous.constData());
}

void TestFiles::lsDirCutsLinkCycles()
{
    Sandbox box;
    const QString root = box.root() + QStringLiteral("/share");
    const QByteArray xml("<?xml version=\"1.0\"?>\n<r/>");
    QVERIFY(writeFile(root + QStringLiteral("/a/one.xml"), xml));
    // Three kinds of links: one back up to the root, one to the folder it lies in, and one to a
    // sibling that is listed before it. The first two would never end if they were followed
    // blindly, and the third would list one.xml twice.
    QVERIFY(QFile::link(root, root + QStringLiteral("/a/up")));
    QVERIFY(QFile::link(QStringLiteral("."), root + QStringLiteral("/self")));
    QVERIFY(QFile::link(root + QStringLiteral("/a"), root + QStringLiteral("/b")));

    const QStringList xmls = Core::lsDir(root, Core::XmlFile, Core::Recursive);
    QCOMPARE(xmls, QStringList{root + QStringLiteral("/a/one.xml")});
    // The links are still listed; only the descent into an already visited folder is cut.
    const QStringList all = Core::lsDir(root, Core::OtherFile, Core::Recursive);
    QVERIFY(all.contains(root + QStringLiteral("/a/up")));
    QVERIFY(all.contains(root + QStringLiteral("/self")));
    // The five are a, a/one.xml, a/up, b and self. Entering any of the links would add more
    // entries.
    QCOMPARE(all.size(), 5);
}

void TestFiles::xmlSelectionMatchesClassification()
{
    // The XML listing skips the MIME database for files that cannot start an XML document;
    // on a varied corpus it must select exactly what classifying every file selects.
    Sandbox box;
    const QString root = box.root() + QStringLiteral("/corpus");
    // Entries with zero bytes in them are built with an explicit length; a plain literal would be
    // cut at the first zero. Several names end in .xml without XML content, and one file with XML
    // content has no extension, so selecting by name cannot pass.
    const QList<QPair<QString, QByteArray>> corpus{
        {"decl.xml", "<?xml version=\"1.0\"?>\n<a/>"},
        {"decl-no-ext", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><x/></root>"},
        {"bom.xml", "\xef\xbb\xbf<?xml version=\"1.0\"?><a/>"},
        {"blank-first.xml", "  \n<?xml version=\"1.0\"?><a/>"},
        {"no-decl.xml", "<a><b/></a>"},
        {"utf16.xml", QByteArray("\xff\xfe<\0?\0x\0m\0l\0 \0?\0>\0<\0a\0/\0>\0", 26)},
        {"svg.xml", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
        {"xhtml", "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><body/></html>"},
        {"mime.xml", "<?xml version=\"1.0\"?><mime-info "
                     "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\"/>"},
        {"html.xml", "<!DOCTYPE html><html><body>x</body></html>"},
        {"comment.xml", "<!-- c --><?xml version=\"1.0\"?><a/>"},
        {"doctype.xml", "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"},
        {"text.xml", "just text"},
        {"empty.xml", ""},
        {"binary.xml", QByteArray("\x00\x01\x02<?xml", 8)},
        {"gzip.xml", QByteArray("\x1f\x8b\x08\x00", 4)},
        {"rss.xml", "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel/></rss>"},
        {"upper.XML", "<?XML version=\"1.0\"?><a/>"},
    };
    for (const auto &file : corpus)
        QVERIFY(writeFile(root + QLatin1Char('/') + file.first, file.second));
    QVERIFY(writePng(root + QStringLiteral("/image.xml"), Qt::red));
    QVERIFY(QFile::link(root + QStringLiteral("/decl.xml"), root + QStringLiteral("/link.xml")));
    // A pipe with an XML name: neither the listing nor the classification may wait for data from
    // it.
    QCOMPARE(mkfifo(QFile::encodeName(root + QStringLiteral("/fifo.xml")).constData(), 0600), 0);
    QVERIFY(QDir().mkpath(root + QStringLiteral("/folder.xml")));

    QStringList classified;
    // The unfiltered listing supplies the entries, so the classified list has the listing's own
    // order, and the final comparison checks order as well as selection.
    for (const QString &entry : Core::lsDir(root, Core::OtherFile, Core::NotRecursive)) {
        if (Core::getFileType(entry) == Core::XmlFile)
            classified << entry;
    }
    // Two files that must be in the result. Without these checks, two empty lists would agree and
    // the test would pass.
    QVERIFY(classified.contains(root + QStringLiteral("/decl.xml")));
    QVERIFY(classified.contains(root + QStringLiteral("/mime.xml")));
    QCOMPARE(Core::lsDir(root, Core::XmlFile, Core::NotRecursive), classified);
}

void TestFiles::logsEveryEntry_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "plain"
                           << "file.txt";
    QTest::newRow("blank") << "plain"
                           << "a b";
    QTest::newRow("quote and backslash") << "plain"
                                         << "say \"hi\" \\";
    QTest::newRow("non-ASCII name") << "plain"
                                    << "编辑器";
    QTest::newRow("non-ASCII folder") << "文件夹"
                                      << "x";
    QTest::newRow("tab") << "plain"
                         << "a\tb";
}

void TestFiles::logsEveryEntry()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    Sandbox box;
    const QString dir = box.root() + QLatin1Char('/') + folder;
    QVERIFY(writeFile(dir + QLatin1Char('/') + name, "x"));
    LogCapture log;
    // One entry in the folder, so the log must hold exactly one line for it.
    QCOMPARE(Core::lsDir(dir, Core::OtherFile, Core::NotRecursive).size(), 1);
    // Exactly as Qt's debug stream quotes the values.
    QString expected;
    // The temporary QDebug has finished writing by the end of this statement. It leaves a blank
    // after the last value, which is why the text is trimmed before the comparison.
    QDebug(&expected) << "dir" << dir << "filename" << name;
    QCOMPARE(log.lines(), QStringList{expected.trimmed()});
}

QTEST_MAIN(TestFiles)
#include "tst_files.moc"
