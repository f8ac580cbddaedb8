// SPDX-License-Identifier: GPL-3.0-or-later
// What a package's AppStream metainfo says about it, in the reader's language, and which of its
// files are read: metainfo comes from the package, so hostile documents are refused quickly.
#include "appstreaminfo.h"
#include "testsupport.h"

#include <QtTest>

#include <sys/stat.h>

using namespace TestSupport;

// QtTest runs each slot that has a partner ending in _data once per row which that partner adds,
// and the other slots once. parse() and refused() split the documents into accepted and rejected
// ones, two slots check the limits on what is kept, and candidates() checks which files of an
// unpacked package are chosen.
class TestAppStreamInfo : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void refused_data();
    void refused();
    void releasesKeptAreTheNewest();
    void textsAreCapped();
    void candidates_data();
    void candidates();
};

namespace {

// Has to stay above the documents built from it, because constants in one source file are
// initialised in the order they are written. The XML declaration must be the very first bytes of a
// document, so nothing may be put before it.
const QByteArray kHead("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");

// Releases out of order, translations for zh_CN and zh, and elements with their own <name> and
// <description> ahead of the component's.
const QByteArray kModern = kHead + R"(<component type="desktop-application">
  <id>org.example.Demo</id>
  <developer id="example.org">
    <name>Example Ltd</name>
    <name xml:lang="zh_CN">示例公司</name>
  </developer>
  <releases>
    <release version="1.9" date="2024-01-02"/>
    <release version="1.10" timestamp="1709251200">
      <description>
        <p>Faster start.</p>
        <p xml:lang="zh_CN">启动更快。</p>
      </description>
    </release>
  </releases>
  <name>Demo</name>
  <name xml:lang="zh_CN">演示程序</name>
  <name xml:lang="zh">演示</name>
  <summary>Shows &amp; tells</summary>
  <summary xml:lang="zh_CN">展示一下</summary>
  <project_license>MIT</project_license>
  <url type="bugtracker">https://example.org/bugs</url>
  <url type="homepage">https://example.org</url>
  <description>
    <p>Reads <em>fast</em>
       and <code>well</code>.</p>
    <p xml:lang="zh_CN">读得快。</p>
    <ul>
      <li>One</li>
      <li xml:lang="zh_CN">一</li>
      <li>Two</li>
      <li xml:lang="zh_CN">二</li>
    </ul>
    <p>Last.</p>
    <p xml:lang="zh_CN">最后。</p>
  </description>
</component>
)";

// The licence of the file itself comes after the program's, where a reader taking the last wins.
const QByteArray kOld = kHead + R"(<application>
  <id type="desktop">old.desktop</id>
  <project_license>GPL-2.0+</project_license>
  <licence>CC0</licence>
  <name>Old</name>
  <summary>Does old things</summary>
  <description><p>Old text.</p></description>
  <url type="homepage">https://old.example</url>
  <developer_name>Old Dev</developer_name>
  <developer_name xml:lang="zh_CN">老开发者</developer_name>
</application>
)";

// A distribution's catalogue: whole descriptions per language, and an add-on before the program.
const QByteArray kCollection = kHead + R"(<components version="0.14">
  <component type="addon"><id>addon</id><name>Addon</name></component>
  <component type="desktop-application">
    <id>first</id>
    <name>First</name>
    <description xml:lang="zh_CN"><p>整段翻译</p><ul><li>项</li></ul></description>
    <description><p>Whole</p><ul><li>Item</li></ul></description>
  </component>
  <component type="desktop-application"><id>second</id><name>Second</name></component>
</components>
)";

// Each of the three releases to be skipped is dated later than the stable 1.5, so one that slipped
// through would be seen ahead of it or beside it.
const QByteArray kUnstable = kHead + R"(<component type="desktop-application">
  <id>unstable</id>
  <name>Unstable</name>
  <releases>
    <release version="2.0~beta1" type="development" date="2024-06-01"/>
    <release version="2.1" type="snapshot" date="2024-07-01"/>
    <release date="2024-08-01"/>
    <release version="1.5" type="stable" date="2024-05-01"/>
  </releases>
</component>
)";

// The component is a level too, so the innermost element sits at depth + 1: nested(60) reaches 61.
// The document is well-formed at any depth, which leaves the nesting as the only reason to refuse
// it.
QByteArray nested(int depth)
{
    return kHead + "<component><name>Deep</name>" + QByteArray("<x>").repeated(depth) +
           QByteArray("</x>").repeated(depth) + "</component>";
}

// A well-formed document of exactly `size` bytes, so that only the size can refuse it.
QByteArray ofSize(int size)
{
    const QByteArray open = kHead + "<component><name>Big</name><description><p>";
    const QByteArray close = "</p></description></component>\n";
    // The frame around the filler takes 113 bytes, so a size of 1000 gets 887 letters. `size` must
    // not be smaller than the frame.
    return open + QByteArray(size - open.size() - close.size(), 'a') + close;
}

// Turns each release into one string such as "1.10 2024-03-01", so that a single comparison covers
// versions, dates and order. A release without a valid date ends in the space.
QStringList releaseLines(const AppStreamInfo &info)
{
    QStringList lines;
    for (const AppStreamRelease &release : info.releases)
        lines << release.version + QLatin1Char(' ') + release.date.toString(Qt::ISODate);
    return lines;
}

} // namespace

void TestAppStreamInfo::parse_data()
{
    // Each row below gives its values in this order, and QTEST and QFETCH find them by these
    // names, so a column moved here must move in all the rows.
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("developer");
    QTest::addColumn<QString>("license");
    QTest::addColumn<QString>("homepage");
    QTest::addColumn<QStringList>("releases"); // "version date", newest first
    QTest::addColumn<QString>("notes");        // of the newest

    // The document lists 1.9 first, so the order has to come from sorting. Compared as text 1.9
    // would win over 1.10. The second date comes from a timestamp: 1709251200 seconds is midnight
    // UTC on 2024-03-01.
    const QStringList modernReleases{"1.10 2024-03-01", "1.9 2024-01-02"};
    // Paragraphs are parted by a blank line and list items by a single line break, each item with
    // a bullet. Only the translated paragraphs and items may appear, with no untranslated one in
    // between.
    QTest::newRow("modern, the locale's translations")
        << kModern << "zh_CN"
        << "org.example.Demo"
        << "演示程序"
        << "展示一下"
        << "读得快。\n\n• 一\n• 二\n\n最后。"
        << "示例公司"
        << "MIT"
        << "https://example.org" << modernReleases << "启动更快。";
    // Same expectations as the row before: everything from the dot on is cut, which leaves zh_CN.
    QTest::newRow("modern, encoding and modifier ignored")
        << kModern << "zh_CN.UTF-8@mod"
        << "org.example.Demo"
        << "演示程序"
        << "展示一下"
        << "读得快。\n\n• 一\n• 二\n\n最后。"
        << "示例公司"
        << "MIT"
        << "https://example.org" << modernReleases << "启动更快。";
    // Each text falls back by itself. The name has a translation for plain zh and takes it, while
    // the summary has one for zh_CN only, which must not serve zh_TW.
    QTest::newRow("modern, another country takes the language, else untranslated")
        << kModern << "zh_TW"
        << "org.example.Demo"
        << "演示"
        << "Shows & tells"
        << "Reads fast and well.\n\n• One\n• Two\n\nLast."
        << "Example Ltd"
        << "MIT"
        << "https://example.org" << modernReleases << "Faster start.";
    // Inline elements such as <em> leave only their text, and the line break with its indent
    // inside the paragraph shrinks to one space.
    QTest::newRow("modern, untranslated") << kModern << "en_US"
                                          << "org.example.Demo"
                                          << "Demo"
                                          << "Shows & tells"
                                          << "Reads fast and well.\n\n• One\n• Two\n\nLast."
                                          << "Example Ltd"
                                          << "MIT"
                                          << "https://example.org" << modernReleases << "Faster start.";
    // The older <developer_name> is read in the reader's language like the newer element, while
    // name and summary have no translation and stay as they are.
    QTest::newRow("old root, the file's own licence is not the program's")
        << kOld << "zh_CN"
        << "old.desktop"
        << "Old"
        << "Does old things"
        << "Old text."
        << "老开发者"
        << "GPL-2.0+"
        << "https://old.example" << QStringList() << "";
    // The add-on ahead of the program and the second program behind it must both be passed over.
    // Here the language stands on the whole description, and its paragraphs and items have none of
    // their own.
    QTest::newRow("collection, the first application, translated whole") << kCollection << "zh_CN"
                                                                         << "first"
                                                                         << "First"
                                                                         << ""
                                                                         << "整段翻译\n\n• 项"
                                                                         << ""
                                                                         << ""
                                                                         << "" << QStringList() << "";
    // The Chinese description comes first in the document, so a reader taking the first one it
    // meets would fail here.
    QTest::newRow("collection, untranslated whole") << kCollection << "en_US"
                                                    << "first"
                                                    << "First"
                                                    << ""
                                                    << "Whole\n\n• Item"
                                                    << ""
                                                    << ""
                                                    << "" << QStringList() << "";
    QTest::newRow("development, snapshot and unnamed releases skipped")
        << kUnstable << "en_US"
        << "unstable"
        << "Unstable"
        << ""
        << ""
        << ""
        << ""
        << "" << QStringList{"1.5 2024-05-01"} << "";
    // The innermost element is at level 61, below the limit of 64 that the refusal names. A name
    // alone is enough for the result not to be empty.
    QTest::newRow("nesting within the limit") << nested(60) << "en_US"
                                              << ""
                                              << "Deep"
                                              << ""
                                              << ""
                                              << ""
                                              << ""
                                              << "" << QStringList() << "";
}

void TestAppStreamInfo::parse()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, locale);
    bool ok = false;
    // Starts with a text so that the check for an empty error proves parse() clears it on success.
    QString error = QStringLiteral("unset");
    const AppStreamInfo info = AppStream::parse(xml, locale, &ok, &error);
    // Comes before the field checks, so a rejected document fails with its reason instead of a
    // list of empty fields.
    QVERIFY2(ok, qPrintable(error));
    QVERIFY(error.isEmpty());
    QTEST(info.id, "id");
    QTEST(info.name, "name");
    QTEST(info.summary, "summary");
    QTEST(info.description, "description");
    QTEST(info.developer, "developer");
    QTEST(info.projectLicense, "license");
    QTEST(info.homepage, "homepage");
    QTEST(releaseLines(info), "releases");
    QFETCH(QStringList, releases);
    // The expected version is the part before the space of the first expected line: "1.10
    // 2024-03-01" gives "1.10". Without releases it has to be empty.
    QCOMPARE(info.version(),
             releases.isEmpty() ? QString() : releases.first().section(QLatin1Char(' '), 0, 0));
    // first() must not be called on an empty list, so a document without releases compares as an
    // empty text.
    QTEST(info.releases.isEmpty() ? QString() : info.releases.first().notes, "notes");
    QVERIFY(!info.isEmpty());
}

void TestAppStreamInfo::refused_data()
{
    QTest::addColumn<QByteArray>("xml");
    // Only a part of the message is compared, enough to show that the document was refused for the
    // intended reason and not for another one.
    QTest::addColumn<QString>("reason"); // in the error for the log

    // Each entity holds ten of the one before: lol1 expands to 30 letters, and lol9 to three times
    // 10 to the 9th. The refusal has to come before any expansion.
    QByteArray laughs = "<!DOCTYPE component [\n<!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i < 10; ++i)
        laughs += QStringLiteral("<!ENTITY lol%1 \"%2\">\n")
                      .arg(i)
                      .arg(QStringLiteral("&lol%1;").arg(i - 1).repeated(10))
                      .toUtf8();
    laughs += "]>\n<component><name>&lol9;</name></component>\n";
    QTest::newRow("billion laughs") << kHead + laughs << "document type";
    // The expected reason is the document type itself, so the result does not depend on whether
    // the file named in it exists or can be read.
    QTest::newRow("external entity")
        << kHead + "<!DOCTYPE component [<!ENTITY host SYSTEM \"file:///etc/passwd\">]>\n"
                   "<component><name>&host;</name></component>"
        << "document type";
    QTest::newRow("external document type")
        << kHead + "<!DOCTYPE component SYSTEM \"http://example.org/x.dtd\"><component/>"
        << "document type";
    // Without a document type nothing can declare the entity, so this falls under the ordinary
    // rules of XML and not under the ban on document types.
    QTest::newRow("undeclared entity") << kHead + "<component><name>&host;</name></component>"
                                       << "well-formed";
    QTest::newRow("10,000 nested elements") << nested(10000) << "nested deeper than 64";
    // One byte over the limit and otherwise well-formed, so the size alone decides.
    QTest::newRow("over the size limit") << ofSize(int(AppStream::kMaxDocumentBytes) + 1) << "larger than";
    QTest::newRow("not XML at all") << QByteArray("[Desktop Entry]\nName=Demo\n") << "well-formed";
    QTest::newRow("empty file") << QByteArray() << "well-formed";
    // Id and name are complete before the text breaks off. refused() checks that nothing of them
    // is handed out.
    QTest::newRow("cut off after the component's fields")
        << kHead + "<component><id>cut</id><name>Cut</name><releases><release version=\"1\">"
        << "well-formed";
    // XML allows one root element. The comment between the two is legal, so a reader has to go on
    // past the first component and past the comment to notice the second.
    QTest::newRow("more after the component")
        << kHead + "<component><id>one</id><name>One</name></component>\n<!-- more -->\n<component>"
        << "well-formed";
    // Well-formed and with a <name> of its own, so the root element has to be what rules it out.
    QTest::newRow("another kind of XML")
        << kHead + "<svg xmlns=\"http://www.w3.org/2000/svg\"><name>x</name></svg>"
        << "no component";
    // The collection is well-formed and has a component, but only a font, hence a different reason
    // from the row before.
    QTest::newRow("collection without an application")
        << kHead + "<components><component type=\"font\"><name>F</name></component></components>"
        << "no application";
}

void TestAppStreamInfo::refused()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, reason);
    // Starts as true, so the check below proves that parse() sets it.
    bool ok = true;
    QString error;
    QElapsedTimer timer;
    timer.start();
    const AppStreamInfo info = AppStream::parse(xml, QStringLiteral("zh_CN"), &ok, &error);
    // Bounds the time for each document, which would show an expansion of the entities or a slow
    // walk through the deep nesting even if the document were refused in the end.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!ok);
    QVERIFY2(error.contains(reason), qPrintable(error));
    // A refusal leaves no partly filled result, also where fields had been read before the error.
    QVERIFY(info.isEmpty());
}

void TestAppStreamInfo::releasesKeptAreTheNewest()
{
    // Oldest first, as some generators write them: a reader stopping at the cap keeps the oldest.
    QByteArray xml = kHead + "<component><name>Many</name><releases>";
    // There are no dates here, so the version decides the order, and it has to be compared by
    // number: as text 1.9 would come after 1.80.
    for (int i = 1; i <= 80; ++i)
        xml += "<release version=\"1." + QByteArray::number(i) + "\"/>";
    xml += "</releases></component>";
    bool ok = false;
    const AppStreamInfo info = AppStream::parse(xml, QStringLiteral("en_US"), &ok);
    QVERIFY(ok);
    QCOMPARE(info.releases.size(), 50);
    QCOMPARE(info.version(), QStringLiteral("1.80"));
    // Of 80 releases the newest 50 stay, which are 1.80 down to 1.31.
    QCOMPARE(info.releases.last().version, QStringLiteral("1.31"));
}

void TestAppStreamInfo::textsAreCapped()
{
    // Counted in characters of the result. The test uses plain ASCII, so bytes and characters are
    // the same number here.
    const int cap = 64 * 1024;
    const QByteArray longName(cap + 1000, 'n');
    QByteArray xml = kHead + "<component><name>" + longName + "</name><description>";
    // Each paragraph has only 100 letters, but together they make 200,000. The cap therefore has
    // to hold for the joined description and not for a single paragraph.
    for (int i = 0; i < 2000; ++i)
        xml += "<p>" + QByteArray(100, 'p') + "</p>";
    xml += "</description></component>";
    bool ok = false;
    const AppStreamInfo info = AppStream::parse(xml, QStringLiteral("en_US"), &ok);
    QVERIFY(ok);
    // The name is 1000 letters too long and is cut to its first 65,536. Too much text shortens the
    // field but does not make the document fail.
    QCOMPARE(info.name, QString::fromLatin1(longName.left(cap)));
    QCOMPARE(info.description.size(), cap);
    // The blank line after the first 100 letters shows that the paragraphs were joined as usual
    // before the cut.
    QVERIFY(info.description.startsWith(QString(100, QLatin1Char('p')) + QStringLiteral("\n\n")));
}

void TestAppStreamInfo::candidates_data()
{
    // What to lay out in the package root: "file PATH", "dir PATH", "fifo PATH" or "link PATH TARGET",
    // where a TARGET starting with "/" is within the sandbox, beside the root; and the candidates, as
    // paths within the root. The sandbox has outside/secret.metainfo.xml.
    QTest::addColumn<QStringList>("layout");
    QTest::addColumn<QStringList>("expected");

    const QString meta = QStringLiteral("usr/share/metainfo/");
    const QString appdata = QStringLiteral("usr/share/appdata/");
    // The order is *.metainfo.xml in metainfo, then *.appdata.xml there, then *.appdata.xml in the
    // old folder, by name within each. So z.appdata.xml comes before a.appdata.xml. Left out are a
    // wrong ending, an ending in capitals, a metainfo name in the old folder, a folder, and a link
    // that leads out of the root.
    QTest::newRow("three places in order, the rest left out")
        << QStringList{"file " + appdata + "a.appdata.xml",
                       "file " + meta + "z.appdata.xml",
                       "file " + meta + "b.metainfo.xml",
                       "file " + meta + "a.metainfo.xml",
                       "file " + meta + "readme.txt",
                       "file " + meta + "c.METAINFO.XML",
                       "file " + appdata + "old.metainfo.xml",
                       "dir " + meta + "folder.metainfo.xml",
                       "link " + meta + "evil.metainfo.xml /outside/secret.metainfo.xml"}
        << QStringList{meta + "a.metainfo.xml", meta + "b.metainfo.xml", meta + "z.appdata.xml",
                       appdata + "a.appdata.xml"};
    // Three steps up from usr/share/metainfo reach the root. The link's own name has to match, not
    // its target's, and the link's path is the one returned.
    QTest::newRow("link within the root followed")
        << QStringList{"file opt/demo/real.xml",
                       "link " + meta + "demo.metainfo.xml ../../../opt/demo/real.xml"}
        << QStringList{meta + "demo.metainfo.xml"};
    // The fourth step up leaves the root for the sandbox, where the target does exist. It is the
    // place that rules it out, not a broken link.
    QTest::newRow("relative link climbing out")
        << QStringList{"link " + meta + "up.metainfo.xml ../../../../outside/secret.metainfo.xml"}
        << QStringList();
    // The file inside has a matching name and is no link itself, so checking only the last part of
    // the path would let it in.
    QTest::newRow("folder linked outside the root")
        << QStringList{"link usr/share/metainfo /outside"} << QStringList();
    // The same file can be reached through both folders. It counts once, under the metainfo path,
    // which is searched first.
    QTest::newRow("appdata linked to metainfo, each file once")
        << QStringList{"file " + meta + "a.appdata.xml", "link usr/share/appdata metainfo"}
        << QStringList{meta + "a.appdata.xml"};
    // Opening a pipe for reading waits until someone writes to it, so a pipe must be left out
    // although its name matches.
    QTest::newRow("dangling link and a pipe")
        << QStringList{"link " + meta + "gone.metainfo.xml nowhere.xml", "fifo " + meta + "pipe.metainfo.xml",
                       "file " + meta + "real.metainfo.xml"}
        << QStringList{meta + "real.metainfo.xml"};
    QTest::newRow("no metainfo folders") << QStringList{"file usr/bin/demo"} << QStringList();
}

void TestAppStreamInfo::candidates()
{
    QFETCH(QStringList, layout);
    QFETCH(QStringList, expected);
    // Each row gets its own sandbox, so no layout sees the files of another.
    Sandbox box;
    QVERIFY(box.isValid());
    const QString root = box.root() + QStringLiteral("/package");
    // Valid metainfo with a matching name, so only its place outside the root can keep it out of
    // the result.
    QVERIFY(writeFile(box.root() + QStringLiteral("/outside/secret.metainfo.xml"), kModern));
    QVERIFY(QDir().mkpath(root));
    for (const QString &step : qAsConst(layout)) {
        // The fields are split at spaces, so the paths in a layout must not contain any.
        const QStringList words = step.split(QLatin1Char(' '));
        const QString path = root + QLatin1Char('/') + words.at(1);
        // Parent folders are made on the way, so a layout names only the entries that matter.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        if (words.first() == QLatin1String("file")) {
            QVERIFY(writeFile(path, kModern));
        } else if (words.first() == QLatin1String("dir")) {
            QVERIFY(QDir().mkpath(path));
        } else if (words.first() == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            // A target with a leading slash is placed inside the sandbox. Any other is stored as
            // written and resolved from the folder the link lies in.
            const QString target =
                words.at(2).startsWith(QLatin1Char('/')) ? box.root() + words.at(2) : words.at(2);
            QVERIFY(QFile::link(target, path));
        }
    }
    QStringList paths;
    for (const QString &name : qAsConst(expected))
        paths << root + QLatin1Char('/') + name;
    // Comparing the lists checks the order as well as the members, and the paths must begin with
    // the root exactly as it was passed in.
    QCOMPARE(AppStream::candidates(root), paths);
}

// Runs with a core application only, so the test needs no display.
QTEST_GUILESS_MAIN(TestAppStreamInfo)
#include "tst_appstreaminfo.moc"
