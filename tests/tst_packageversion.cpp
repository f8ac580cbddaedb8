// Which of two versions is the newer, as packages write them: what decides whether an update would
// go back.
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

QTEST_GUILESS_MAIN(TestPackageVersion)
#include "tst_packageversion.moc"
