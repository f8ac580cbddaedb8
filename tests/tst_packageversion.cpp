// SPDX-License-Identifier: GPL-3.0-or-later
// Which of two versions is the newer, as packages write them: what decides whether an update would
// go back.
#include "packageversion.h"
#include "testsupport.h"

#include <QtTest>

using namespace TestSupport;

// Runs two tables of version strings through PackageVersion and checks the order it gives them.
// The first table holds pairs with a strict order, tested in both directions; the second holds
// strings that name no release, which have to be rejected by isVersion() and tie with each other.
// Qt Test calls a test slot once for each row added by the slot of the same name ending in _data,
// so a new case needs a row and no further code.
class TestPackageVersion : public QObject
{
    Q_OBJECT

private slots:
    void compare_data();
    void compare();
    void noVersion_data();
    void noVersion();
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
    // If the longer version were the newer here, as 2.0.1 is over 2.0, 3.0~rc1 would come after
    // 3.0; the tilde has to turn that round.
    QTest::newRow("a release candidate with ~") << "3.0~rc1"
                                                << "3.0";
    QTest::newRow("letters after a number") << "1.0a"
                                            << "1.0b";
    QTest::newRow("a date") << "2024.01.15"
                            << "2024.02.01";
    QTest::newRow("0.1 after 1.0") << "0.1"
                                   << "1.0";
    // A channel's name is no release: nothing it brings may count as newer than one.
    QTest::newRow("continuous is not newer than 1.0") << "continuous"
                                                      << "1.0";
    QTest::newRow("latest is not newer than 0.1") << "latest"
                                                  << "0.1";
    QTest::newRow("nightly is not newer than 1.0") << "nightly"
                                                   << "1.0";
    // Read up to its first letter this would be 3, which is above 1.0, so the string has to be
    // judged as a whole.
    QTest::newRow("a commit hash that starts with digits is not newer than 1.0") << "3f2a9c1"
                                                                                 << "1.0";
    QTest::newRow("a full commit hash is not newer than 1.0") << "0e1d2c3b4a59687766554433221100ffeeddccbb"
                                                              << "1.0";
    QTest::newRow("no version at all is older than any") << ""
                                                         << "0.0.1";
    // Each of these eight characters is a hexadecimal digit too, so being made of such digits is
    // not enough to count as a hash.
    QTest::newRow("digits alone stay a version") << "1.0"
                                                 << "20240115";
}

void TestPackageVersion::compare()
{
    QFETCH(QString, older);
    QFETCH(QString, newer);
    QVERIFY(PackageVersion::compare(older, newer) < 0);
    // Swapping the arguments has to flip the sign; the size of the result is left open.
    QVERIFY(PackageVersion::compare(newer, older) > 0);
    QCOMPARE(PackageVersion::compare(older, older), 0);
}

// Words that name no release are all alike: none is newer than another, so that a channel that
// never had versions is not taken for going back.
void TestPackageVersion::noVersion_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("other");
    QTest::newRow("continuous and latest") << "continuous"
                                           << "latest";
    QTest::newRow("nightly and nothing") << "nightly"
                                         << "";
    QTest::newRow("a commit hash and continuous") << "a1b2c3d4e5"
                                                  << "continuous";
    // Leading digits would rank 3 below 9; two hashes still have to tie.
    QTest::newRow("two commit hashes") << "3f2a9c1"
                                       << "9e8d7c6";
    QTest::newRow("a v before a word") << "v-latest"
                                       << "continuous";
}

void TestPackageVersion::noVersion()
{
    QFETCH(QString, word);
    QFETCH(QString, other);
    QVERIFY(!PackageVersion::isVersion(word));
    QVERIFY(!PackageVersion::isVersion(other));
    QCOMPARE(PackageVersion::compare(word, other), 0);
    QCOMPARE(PackageVersion::compare(other, word), 0);
}

QTEST_GUILESS_MAIN(TestPackageVersion)
#include "tst_packageversion.moc"
