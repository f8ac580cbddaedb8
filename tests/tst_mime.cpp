// Reading freedesktop MIME descriptions into MimeInfo records.
#include "core.h"
#include "testsupport.h"

#include <QtTest>

using namespace TestSupport;

class TestMime : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void unreadableFile();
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
    QTest::newRow("empty parts of the type kept") << head + "<mime-type type=\"/x/\"/>" + tail << ""
                                                  << "" << QStringList{"", "x", ""} << "" << true << "";
    QTest::newRow("XML error half-way keeps what was read")
        << head + "<mime-type type=\"a/b\"><comment>C</comment><glob pattern=\"*.b\"></oops>" + tail << "C"
        << "*.b" << QStringList{"a", "b"} << "" << true << "";
    QTest::newRow("comment with a child element stops reading")
        << head + "<mime-type type=\"a/b\"><comment>C<b>x</b></comment><glob pattern=\"*.b\"/></mime-type>" +
               tail
        << "C"
        << "" << QStringList{"a", "b"} << "" << true << "";
    QTest::newRow("other XML document")
        << QByteArray("<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>") << ""
        << "" << QStringList() << "" << false << "\"svg:Not\"";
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
    LogCapture log;
    const MimeInfo info = Core::loadMineInfo(path);
    QCOMPARE(info.comment, comment);
    QCOMPARE(info.pattern, pattern);
    QCOMPARE(info.type, type);
    QCOMPARE(info.icon, icon);
    QCOMPARE(info.path, accepted ? path : QString());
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
    QVERIFY(log.lines().isEmpty());
}

QTEST_MAIN(TestMime)
#include "tst_mime.moc"
