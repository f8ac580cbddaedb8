// Which of two versions is the newer, as packages write them, and the newest release an AppStream
// metainfo file lists: what decides whether an update would go back.
#include "packageversion.h"
#include "testsupport.h"

#include <QtTest>

using namespace TestSupport;

class TestPackageVersion : public QObject
{
    Q_OBJECT

private slots:
    void compare_data();
    void compare();
    void newestRelease_data();
    void newestRelease();
};

void TestPackageVersion::compare_data()
{
    QTest::addColumn<QString>("older");
    QTest::addColumn<QString>("newer");
    QTest::newRow("numbers, not characters") << "1.9"
                                             << "1.10";
    QTest::newRow("more parts") << "2.0"
                                << "2.0.1";
    QTest::newRow("leading zeros") << "1.01"
                                   << "1.2";
    QTest::newRow("a v before the number") << "v1.2.3"
                                           << "1.2.4";
    QTest::newRow("a release candidate with ~") << "3.0~rc1"
                                                << "3.0";
    QTest::newRow("letters after a number") << "1.0a"
                                            << "1.0b";
    QTest::newRow("a date") << "2024.01.15"
                            << "2024.02.01";
    QTest::newRow("0.1 after 1.0") << "0.1"
                                   << "1.0";
}

void TestPackageVersion::compare()
{
    QFETCH(QString, older);
    QFETCH(QString, newer);
    QVERIFY(PackageVersion::compare(older, newer) < 0);
    QVERIFY(PackageVersion::compare(newer, older) > 0);
    QCOMPARE(PackageVersion::compare(older, older), 0);
}

void TestPackageVersion::newestRelease_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("newest");
    QTest::newRow("newest first") << QByteArray(
                                         "<component><releases><release version=\"2.1\" date=\"2024-05-01\"/>"
                                         "<release version=\"2.0\"/></releases></component>")
                                  << "2.1";
    QTest::newRow("out of order") << QByteArray("<component><releases><release version=\"1.9\"/>"
                                                "<release version=\"1.10\"/><release version=\"1.2\"/>"
                                                "</releases></component>")
                                  << "1.10";
    QTest::newRow("release elsewhere does not count")
        << QByteArray("<component><description><release version=\"9\"/></description>"
                      "<releases><release version=\"1.0\"/></releases></component>")
        << "1.0";
    QTest::newRow("no releases") << QByteArray("<component><id>demo</id></component>") << "";
    QTest::newRow("not XML") << QByteArray("<component><releases><release version=\"1\">") << "";
}

void TestPackageVersion::newestRelease()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, newest);
    QTemporaryDir dir;
    const QString path = dir.filePath("demo.metainfo.xml");
    QVERIFY(writeFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml));
    QCOMPARE(PackageVersion::newestRelease(path), newest);
}

QTEST_GUILESS_MAIN(TestPackageVersion)
#include "tst_packageversion.moc"
