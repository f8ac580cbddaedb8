// SPDX-License-Identifier: GPL-3.0-or-later
// Reading freedesktop MIME descriptions into MimeInfo records.
#include "core.h"
#include "mimeregistration.h"
#include "testsupport.h"

#include <QXmlStreamReader>
#include <QtTest>

using namespace TestSupport;

// Tests two ways of handling a MIME description: Core::loadMineInfo, which reduces a file to one
// MimeInfo record, and MimeRegistration::filtered, which cuts a description down to the part that
// may be registered beside the system's types. read() goes through a real file in a Sandbox and
// checks the log as well as the record. registeredPart() works in memory against a small fixed
// SystemMimeTypes, looks for substrings in the result and then parses it again. Both take their
// rows from the matching _data function.
class TestMime : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void unreadableFile();
    void registeredPart_data();
    void registeredPart();
};

void TestMime::read_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("type");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("accepted");   // path set
    QTest::addColumn<QString>("logLine"); // expected ":Not" line, empty for none

    const QByteArray head("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    const QByteArray tail("</mime-info>\n");

    QTest::newRow("complete package file")
        << head +
               "<mime-type type=\"application/x-foo\"><comment>Foo file</comment>"
               "<icon name=\"foo-icon\"/><glob pattern=\"*.foo\"/></mime-type>" +
               tail
        << "Foo file"
        << "*.foo" << QStringList{"application", "x-foo"} << "foo-icon" << true << "";
    QTest::newRow("last comment wins, whatever its language")
        << head +
               "<mime-type type=\"a/b\"><comment>Foo</comment><comment xml:lang=\"de\">Foo-Datei</comment>"
               "<glob pattern=\"*.b\"/></mime-type>" +
               tail
        << "Foo-Datei"
        << "*.b" << QStringList{"a", "b"} << "" << true << "";
    QTest::newRow("type without slash")
        << head + "<mime-type type=\"plain\"><comment>c</comment><glob pattern=\"*.p\"/></mime-type>" + tail
        << "c"
        << "*.p" << QStringList{"plain"} << "" << true << "";
    // Both icon elements write the same field, so document order decides. This row and the next
    // swap the order to show that neither kind has priority.
    QTest::newRow("generic icon after icon wins")
        << head + "<mime-type type=\"a/b\"><icon name=\"one\"/><generic-icon name=\"two\"/></mime-type>" +
               tail
        << ""
        << "" << QStringList{"a", "b"} << "two" << true << "";
    QTest::newRow("icon after generic icon wins")
        << head + "<mime-type type=\"a/b\"><generic-icon name=\"two\"/><icon name=\"one\"/></mime-type>" +
               tail
        << ""
        << "" << QStringList{"a", "b"} << "one" << true << "";
    // The record is not reset when a second type begins. Type and comment come from a/second, but
    // that type has no glob, so the pattern is still *.2 from a/first.
    QTest::newRow("second type, last glob of the whole file")
        << head +
               "<mime-type type=\"a/first\"><glob pattern=\"*.1\"/><glob pattern=\"*.2\"/></mime-type>"
               "<mime-type type=\"a/second\"><comment>S</comment></mime-type>" +
               tail
        << "S"
        << "*.2" << QStringList{"a", "second"} << "" << true << "";
    QTest::newRow("single-type root")
        << QByteArray("<mime-type type=\"text/x-y\"><comment>Y</comment><glob pattern=\"*.y\"/></mime-type>")
        << "Y"
        << "*.y" << QStringList{"text", "x-y"} << "" << true << "";
    // Splitting at the slashes keeps empty parts: /x/ gives three entries, of which the first and
    // last are empty.
    QTest::newRow("empty parts of the type kept") << head + "<mime-type type=\"/x/\"/>" + tail << ""
                                                  << "" << QStringList{"", "x", ""} << "" << true << "";
    // The glob's start tag is complete before the mismatched end tag breaks the document, so its
    // pattern is already stored. A parse error at this point does not reject the file: the path is
    // still set.
    QTest::newRow("XML error half-way keeps what was read")
        << head + "<mime-type type=\"a/b\"><comment>C</comment><glob pattern=\"*.b\"></oops>" + tail << "C"
        << "*.b" << QStringList{"a", "b"} << "" << true << "";
    // The text before the child element, C, is kept, but the glob after the comment is never
    // reached, so the pattern stays empty. The file still counts as accepted.
    QTest::newRow("comment with a child element stops reading")
        << head + "<mime-type type=\"a/b\"><comment>C<b>x</b></comment><glob pattern=\"*.b\"/></mime-type>" +
               tail
        << "C"
        << "" << QStringList{"a", "b"} << "" << true << "";
    // A foreign root leaves the whole record empty, and its name is logged in front of :Not. The
    // double quotes are part of the expected line.
    QTest::newRow("other XML document")
        << QByteArray("<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>") << ""
        << "" << QStringList() << "" << false << "\"svg:Not\"";
    // Without a root element there is no name to log, so only :Not remains between the quotes. The
    // next row shows that an XML declaration alone changes nothing.
    QTest::newRow("empty file") << QByteArray() << ""
                                << "" << QStringList() << "" << false << "\":Not\"";
    QTest::newRow("only a declaration") << QByteArray("<?xml version=\"1.0\"?>") << ""
                                        << "" << QStringList() << "" << false << "\":Not\"";
}

void TestMime::read()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, comment);
    QFETCH(QString, pattern);
    QFETCH(QStringList, type);
    QFETCH(QString, icon);
    QFETCH(bool, accepted);
    QFETCH(QString, logLine);

    Sandbox box;
    const QString path = box.root() + QStringLiteral("/x-foo.xml");
    QVERIFY(writeFile(path, xml));
    // The capture has to exist before the call below, or the line logged while loading would be
    // missed.
    LogCapture log;
    const MimeInfo info = Core::loadMineInfo(path);
    QCOMPARE(info.comment, comment);
    QCOMPARE(info.pattern, pattern);
    QCOMPARE(info.type, type);
    QCOMPARE(info.icon, icon);
    // The path doubles as the mark of acceptance: it is the file's own path for an accepted
    // description and empty for a rejected one.
    QCOMPARE(info.path, accepted ? path : QString());
    // Rows without an expected line forbid :Not anywhere in the log; the others need one captured
    // line that is equal as a whole, quotes included.
    if (logLine.isEmpty())
        QVERIFY(!log.contains(QStringLiteral(":Not")));
    else
        QVERIFY2(log.lines().contains(logLine), qPrintable(log.lines().join(QLatin1Char('|'))));
}

void TestMime::unreadableFile()
{
    LogCapture log;
    const MimeInfo info = Core::loadMineInfo(QStringLiteral("/nonexistent/file.xml"));
    QVERIFY(info.path.isEmpty());
    QVERIFY(info.type.isEmpty());
    // A file that does not exist logs nothing at all, unlike an empty file, which read() expects
    // to log :Not.
    QVERIFY(log.lines().isEmpty());
}

void TestMime::registeredPart_data()
{
    QTest::addColumn<QByteArray>("types");       // the <mime-type> elements of a description
    QTest::addColumn<QStringList>("kept");       // the types registered
    QTest::addColumn<QByteArrayList>("present"); // in the registered text
    QTest::addColumn<QByteArrayList>("absent");  // not in it

    // The nested match, the prefixed xml:lang attribute and the parent type must all survive the
    // filter. The priority of 30 also stays as it is, unlike the 100 in the row on content rules
    // below.
    QTest::newRow("a type of its own, whole")
        << QByteArray("<mime-type type=\"application/x-foo\"><comment xml:lang=\"de\">Foo-Datei</comment>"
                      "<icon name=\"foo\"/><sub-class-of type=\"text/plain\"/><glob pattern=\"*.foo\"/>"
                      "<magic priority=\"30\"><match type=\"string\" offset=\"0\" value=\"FOO\">"
                      "<match type=\"byte\" offset=\"4\" value=\"1\"/></match></magic></mime-type>")
        << QStringList{"application/x-foo"}
        << QByteArrayList{"xml:lang=\"de\"", "Foo-Datei",     "*.foo",      "sub-class-of",
                          "priority=\"30\"", "value=\"FOO\"", "value=\"1\""}
        << QByteArrayList();
    // With no type kept, registeredPart() demands an empty result, not a description without
    // types.
    QTest::newRow("a type the system defines")
        << QByteArray("<mime-type type=\"text/plain\"><glob pattern=\"*.foo\"/></mime-type>") << QStringList()
        << QByteArrayList() << QByteArrayList();
    QTest::newRow("an alias the system defines")
        << QByteArray("<mime-type type=\"text/x-plain-alias\"><glob pattern=\"*.foo\"/></mime-type>")
        << QStringList() << QByteArrayList() << QByteArrayList();
    QTest::newRow("class outside the registry")
        << QByteArray("<mime-type type=\"x-foo/bar\"/><mime-type type=\"inode/x-bar\"/>"
                      "<mime-type type=\"chemical/x-bar\"/>")
        << QStringList() << QByteArrayList() << QByteArrayList();
    // In order, the names hold a space, a leading hyphen, a non-ASCII letter, a second slash, an
    // empty subtype and a line break. The break is written as a character reference because a
    // literal one in an attribute would be read as a space.
    QTest::newRow("names RFC 6838 refuses")
        << QByteArray("<mime-type type=\"application/a b\"/><mime-type type=\"application/-a\"/>"
                      "<mime-type type=\"application/\u00e4\"/><mime-type type=\"application/a/b\"/>"
                      "<mime-type type=\"application/\"/><mime-type type=\"application/a&#10;b\"/>")
        << QStringList() << QByteArrayList() << QByteArrayList();
    // Only the two deleteall elements are dropped; the type that carries them and its glob stay.
    QTest::newRow("deleting the system's rules")
        << QByteArray("<mime-type type=\"application/x-foo\"><glob-deleteall/><magic-deleteall/>"
                      "<glob pattern=\"*.foo\"/></mime-type>")
        << QStringList{"application/x-foo"} << QByteArrayList{"*.foo"} << QByteArrayList{"deleteall"};
    // The first three patterns have no fixed suffix and would match far too much, and *.TXT
    // differs only in case from the system's *.txt. The quotes in the expectations matter: a bare
    // * would also be found inside *.foo.
    QTest::newRow("globs that take other files")
        << QByteArray("<mime-type type=\"application/x-foo\"><glob pattern=\"*\"/><glob pattern=\"*.*\"/>"
                      "<glob pattern=\"?[ab]*\"/><glob pattern=\"*.TXT\" weight=\"100\"/>"
                      "<glob pattern=\"*.foo\" weight=\"80\"/></mime-type>")
        << QStringList{"application/x-foo"} << QByteArrayList{"\"*.foo\""}
        << QByteArrayList{"\"*\"", "*.*", "?[ab]*", "TXT"};
    // The priority of 100 must be gone and one of 40 must appear. Together with the 30 that stays
    // in the first row, this shows that high values are lowered while low ones are left alone.
    QTest::newRow("content rules rank below the system's")
        << QByteArray("<mime-type type=\"application/x-foo\"><magic priority=\"100\"><match type=\"string\" "
                      "offset=\"0\" value=\"%PDF\"/></magic><treemagic priority=\"90\"/></mime-type>")
        << QStringList{"application/x-foo"} << QByteArrayList{"priority=\"40\""}
        << QByteArrayList{"priority=\"100\"", "priority=\"90\""};
    // Elements inside a type are judged one by one: the alias text/plain and the SVG root belong
    // to the system and go, while x-foo-old and urn:foo stay with the type.
    QTest::newRow("aliases and XML roots of known types")
        << QByteArray(
               "<mime-type type=\"application/x-foo\"><alias type=\"text/plain\"/>"
               "<alias type=\"application/x-foo-old\"/><root-XML namespaceURI=\"http://www.w3.org/2000/svg\" "
               "localName=\"svg\"/><root-XML namespaceURI=\"urn:foo\" localName=\"foo\"/></mime-type>")
        << QStringList{"application/x-foo"} << QByteArrayList{"x-foo-old", "urn:foo"}
        << QByteArrayList{"text/plain", "w3.org"};
    // The first definition wins and the second is dropped whole, not merged, so *.two is absent
    // and the type is listed once.
    QTest::newRow("a type twice, unknown elements")
        << QByteArray(
               "<mime-type type=\"application/x-foo\"><glob pattern=\"*.one\"/><frobnicate/></mime-type>"
               "<mime-type type=\"application/x-foo\"><glob pattern=\"*.two\"/></mime-type>")
        << QStringList{"application/x-foo"} << QByteArrayList{"*.one"}
        << QByteArrayList{"*.two", "frobnicate"};
}

void TestMime::registeredPart()
{
    QFETCH(QByteArray, types);
    QFETCH(QStringList, kept);
    QFETCH(QByteArrayList, present);
    QFETCH(QByteArrayList, absent);

    SystemMimeTypes system;
    // Aliases stand in the same list as proper type names, so a description can claim neither.
    system.types = {QStringLiteral("text/plain"), QStringLiteral("text/x-plain-alias"),
                    QStringLiteral("application/pdf")};
    system.globs = {QStringLiteral("*.txt"), QStringLiteral("*.pdf")};
    // An entry is the namespace URI, a space and the local name, matching the two attributes of a
    // root-XML element.
    system.xmlRoots = {QStringLiteral("http://www.w3.org/2000/svg svg")};
    const QByteArray description = "<?xml version=\"1.0\"?>\n<mime-info "
                                   "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">" +
                                   types + "</mime-info>\n";
    QStringList found;
    const QByteArray registered = MimeRegistration::filtered(description, &found, system);
    QCOMPARE(found, kept);
    // Text and list must agree: the text is empty exactly when no type was kept.
    QCOMPARE(registered.isEmpty(), kept.isEmpty());
    for (const QByteArray &text : present)
        QVERIFY2(registered.contains(text), registered.constData());
    for (const QByteArray &text : absent)
        QVERIFY2(!registered.contains(text), registered.constData());
    // An empty text has to be skipped here, since the reader would report a premature end of
    // document for it.
    if (!registered.isEmpty()) {
        // What is registered is a description the database reads back as the same types.
        QXmlStreamReader reader(registered);
        QStringList read;
        // atEnd() also turns true after a parse error, so the loop ends on broken XML too;
        // hasError() below tells that case from a complete read.
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement &&
                reader.name() == QLatin1String("mime-type"))
                read << reader.attributes().value(QStringLiteral("type")).toString();
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        // Comparing the lists checks order and number as well as names, so a type written twice or
        // left out would fail here.
        QCOMPARE(read, kept);
    }
}

QTEST_MAIN(TestMime)
#include "tst_mime.moc"
