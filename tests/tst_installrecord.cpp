// SPDX-License-Identifier: GPL-3.0-or-later
// Install records as other tools leave them: read, written again by any later operation, and read
// once more, a record is the one first read.
#include "installrecord.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

// Reads install records from JSON literals, writes them out and compares what comes back, so that
// a record survives a rewrite by a later operation. Most tests are pairs: a _data slot fills a
// table of rows and the slot of the same name runs once for each row. The rows build their JSON
// from one unfinished record start, to which each adds its own members and the closing brace. The
// last test has no table: it works on a real file in a temporary folder and shows when a digest
// kept in a record is reused and when the file is read again.
class TestInstallRecord : public QObject
{
    Q_OBJECT

private slots:
    void rewriteKeepsRecord_data();
    void rewriteKeepsRecord();
    void declinedTypesAreAWishNotAFault_data();
    void declinedTypesAreAWishNotAFault();
    void packageDigestIsReadOnlyWhenSound_data();
    void packageDigestIsReadOnlyWhenSound();
    void installedDigestIsReusedUntilTheCopyChanges();
};

namespace {

// Every field, so that a comparison names the one that changed.
QVariantMap fields(const InstallRecord &record)
{
    // Values are brought to a form that compares by meaning: the install time as UTC text, so
    // 18:20+08:00 equals 10:20Z, but with milliseconds, so a lost fraction shows. Settings are
    // reduced to whether they differ from the defaults, with the arguments listed on their own. A
    // field added to the record has to be added here too, or its loss goes unnoticed.
    return {{"name", record.name},
            {"entry", record.entry},
            {"package", record.package},
            {"icon", record.icon},
            {"home", record.home},
            {"files", record.files},
            {"mimeTypes", record.mimeTypes},
            {"declinedMimeTypes", record.declinedMimeTypes},
            {"version", record.version},
            {"homepage", record.homepage},
            {"command", record.command},
            {"originalFileName", record.originalFileName},
            {"updateInformation", record.updateInformation},
            {"updateInformationKnown", record.updateInformationKnown},
            {"updateSource", record.updateSource},
            {"updateSourcePreferred", record.updateSourcePreferred},
            {"previous", record.previous},
            {"signingKey", record.signingKey},
            {"installedAt", record.installedAt.toUTC().toString(Qt::ISODateWithMs)},
            {"settings", record.settings == LaunchSettings() ? QString() : QStringLiteral("changed")},
            {"arguments", record.settings.arguments},
            {"windowClass", record.windowClass},
            {"windowClassLearnedFor", record.windowClassLearnedFor},
            {"packageDigest", QString::fromLatin1(record.packageDigest.sha1.toHex() + '/' +
                                                  record.packageDigest.sha256.toHex() + '/' +
                                                  QByteArray::number(record.packageDigest.size) + '/' +
                                                  QByteArray::number(record.packageDigest.modifiedMs))}};
}

// An object left open after a comma: whoever uses it must add at least one member and the closing
// brace. It has no updateInformation, so a row can leave that key out on purpose.
const QByteArray kStart = R"({"format": 1, "name": "Tool", "package": "/d/appimages/Tool.AppImage",
                             "entry": "/d/applications/Tool.desktop", "home": "/d/appimages/homes/Tool_home",
                             "files": [], "mimeTypes": [], )";

} // namespace

void TestInstallRecord::rewriteKeepsRecord_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("as this program writes it")
        << kStart + R"("updateInformation": "zsync|https://example.org/Tool.zsync",
                       "installedAt": "2024-03-01T10:20:30Z", "windowClass": "tool",
                       "windowClassLearnedFor": "2024-03-01T10:20:30Z",
                       "settings": {"arguments": ["--x"], "environment": {"A": "b"}}})";
    // The key is absent here, not empty. As updateInformationKnown is compared as well, the first
    // reading must already settle on what the reading after the rewrite will find.
    QTest::newRow("a record that never kept its update information is taken to name none")
        << kStart + R"("installedAt": "2023-01-01T00:00:00Z"})";
    // This is 10:20:30.250 UTC. If the reader kept the 250 ms and the writer dropped them,
    // installedAt would differ after the round trip.
    QTest::newRow("a time to the millisecond moves at the next write")
        << kStart + R"("updateInformation": "", "installedAt": "2024-03-01T18:20:30.250+08:00"})";
    // windowClassLearnedFor stands here without a windowClass, so whatever the reader makes of the
    // pair must already be what the writer would leave of it.
    QTest::newRow("the install a class was learned for is lost without the class")
        << kStart + R"("updateInformation": "", "installedAt": "2024-03-01T10:20:30Z",
                       "windowClassLearnedFor": "2024-03-01T10:20:30Z"})";
    QTest::newRow("types the user left out")
        << kStart + R"("updateInformation": "", "installedAt": "2024-03-01T10:20:30Z",
                       "declinedMimeTypes": ["application/x-tool-project", "x-scheme-handler/tool"]})";
    // The flag is true while no updateSource is given. A reader that kept it and a writer that
    // left it out would disagree.
    QTest::newRow("a preferred source that is not there changes at the next write")
        << kStart + R"("updateInformation": "", "installedAt": "2024-03-01T10:20:30Z",
                       "updateSourcePreferred": true})";
    // The size is above 4294967295, so a digest size passed through 32 bits anywhere on the way
    // would come back changed.
    QTest::newRow("the package's digests")
        << kStart + R"("updateInformation": "", "installedAt": "2024-03-01T10:20:30Z",
                       "packageDigest": {"sha1": "0123456789abcdef0123456789abcdef01234567",
                       "sha256": "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
                       "size": 5300000000, "modified": 1709288430250}})";
}

// Goes from JSON to record to JSON to record, then compares the two records field by field and
// names the field that differs. The first JSON is not compared with the written one, since a
// foreign record may be spelled differently and still mean the same.
void TestInstallRecord::rewriteKeepsRecord()
{
    QFETCH(QByteArray, json);
    bool ok = false;
    const InstallRecord record = InstallRecord::fromJson(json, &ok);
    QVERIFY(ok);
    const QByteArray written = record.toJson();
    const InstallRecord reread = InstallRecord::fromJson(written, &ok);
    QVERIFY(ok);
    const QVariantMap before = fields(record);
    const QVariantMap after = fields(reread);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key() + QStringLiteral(" changed")));
    // A second write must give the same bytes as the first, so repeated operations do not keep
    // altering the file.
    QCOMPARE(reread.toJson(), written);
}

void TestInstallRecord::declinedTypesAreAWishNotAFault_data()
{
    // Raw JSON for the value, so a row can also give something that is no list. An empty value
    // means that the key is left out altogether.
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QStringList>("read");

    QTest::newRow("absent: nothing left out") << QByteArray() << QStringList();
    QTest::newRow("types as written") << QByteArray(R"(["text/x-a", "x-scheme-handler/b"])")
                                      << QStringList{"text/x-a", "x-scheme-handler/b"};
    // In the raw string the \n stays two characters, and the JSON parser turns it into a real line
    // break. The whole text is then dropped, not cut at the break, while its neighbour text/x-b is
    // kept.
    QTest::newRow("a line break cannot smuggle a type in")
        << QByteArray(R"(["text/x-a\nMimeType=x/y", "text/x-b"])") << QStringList{"text/x-b"};
    QTest::newRow("each type once") << QByteArray(R"(["text/x-a", "text/x-a"])") << QStringList{"text/x-a"};
    QTest::newRow("not a list: no wish, record still read") << QByteArray(R"("text/x-a")") << QStringList();
    QTest::newRow("not texts: no wish, record still read") << QByteArray(R"([1, {}])") << QStringList();
}

// Completes the record start with the row's value, if it has one. A malformed wish must still
// leave ok true, and the list read must match exactly, order included.
void TestInstallRecord::declinedTypesAreAWishNotAFault()
{
    QFETCH(QByteArray, value);
    QFETCH(QStringList, read);
    QByteArray json = kStart + R"("installedAt": "2024-03-01T10:20:30Z")";
    if (!value.isEmpty())
        json += R"(, "declinedMimeTypes": )" + value;
    json += '}';
    bool ok = false;
    const InstallRecord record = InstallRecord::fromJson(json, &ok);
    QVERIFY(ok);
    QCOMPARE(record.declinedMimeTypes, read);
    // Written only when there is something to keep.
    QCOMPARE(record.toJson().contains("declinedMimeTypes"), !read.isEmpty());
}

namespace {

const QByteArray kSha1 = "0123456789abcdef0123456789abcdef01234567";
const QByteArray kSha256 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// The four values go in as raw JSON, without quotes added. Callers quote their digests themselves,
// which lets a row pass 42 where a text belongs or "1000" where a number belongs.
QByteArray withDigest(const QByteArray &sha1, const QByteArray &sha256, const QByteArray &size,
                      const QByteArray &modified)
{
    // The two braces at the end close first the packageDigest object and then the record begun by
    // kStart.
    return kStart + R"("installedAt": "2024-03-01T10:20:30Z", "packageDigest": {"sha1": )" + sha1 +
           R"(, "sha256": )" + sha256 + R"(, "size": )" + size + R"(, "modified": )" + modified + "}}";
}

} // namespace

void TestInstallRecord::packageDigestIsReadOnlyWhenSound_data()
{
    // Each row but the first spoils one thing about the digest, so a failing row points at the
    // check that let it through.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("kept");
    const QByteArray sha1 = '"' + kSha1 + '"';
    const QByteArray sha256 = '"' + kSha256 + '"';
    QTest::newRow("sound") << withDigest(sha1, sha256, "1000", "1709288430250") << true;
    QTest::newRow("a short SHA-1 would match any copy")
        << withDigest(R"("0123")", sha256, "1000", "1") << false;
    // These are 64 hex digits where a SHA-1 has 40: good hex alone is not enough, the length
    // counts as well.
    QTest::newRow("a SHA-256 where the SHA-1 goes") << withDigest(sha256, sha256, "1000", "1") << false;
    // Thirty-nine good digits and a z make 40 characters, so a check of the length alone would let
    // this through.
    QTest::newRow("not hex") << withDigest('"' + kSha1.left(39) + "z\"", sha256, "1000", "1") << false;
    QTest::newRow("a digest that is no text") << withDigest("42", sha256, "1000", "1") << false;
    QTest::newRow("a negative size") << withDigest(sha1, sha256, "-1", "1") << false;
    QTest::newRow("a size in words") << withDigest(sha1, sha256, R"("1000")", "1") << false;
    QTest::newRow("a size with a fraction") << withDigest(sha1, sha256, "10.5", "1") << false;
    // JSON numbers are read as doubles, which hold whole numbers exactly only up to 2^53. A time
    // of 1e300 also fits no 64-bit integer.
    QTest::newRow("a time beyond what a number holds exactly")
        << withDigest(sha1, sha256, "1", "1e300") << false;
    QTest::newRow("not an object") << kStart +
                                          R"("installedAt": "2024-03-01T10:20:30Z", "packageDigest": "x"})"
                                   << false;
}

// A hostile or broken value is no digest, and costs the record nothing else.
void TestInstallRecord::packageDigestIsReadOnlyWhenSound()
{
    // The package path is checked beside the digest to show that the rest of the record was read.
    // A rejected digest must also be missing from what is written, so it does not return at the
    // next reading.
    QFETCH(QByteArray, json);
    QFETCH(bool, kept);
    bool ok = false;
    const InstallRecord record = InstallRecord::fromJson(json, &ok);
    QVERIFY(ok);
    QCOMPARE(record.package, QString("/d/appimages/Tool.AppImage"));
    QCOMPARE(record.packageDigest.isValid(), kept);
    QCOMPARE(record.toJson().contains("packageDigest"), kept);
    if (kept) {
        // The record holds the raw bytes, 20 and 32 of them, while the JSON holds hex; hence the
        // conversion before comparing.
        QCOMPARE(record.packageDigest.sha1, QByteArray::fromHex(kSha1));
        QCOMPARE(record.packageDigest.sha256, QByteArray::fromHex(kSha256));
    }
}

// What the record keeps stands for the copy while its size and time are those noted; any change to
// either has it read again.
void TestInstallRecord::installedDigestIsReusedUntilTheCopyChanges()
{
    QTemporaryDir dir;
    InstallRecord record;
    record.package = dir.filePath("Tool.AppImage");
    QFile file(record.package);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 3 << 20 is 3145728 bytes, or 3 MiB. The write must report the full count, or the digests
    // below would describe another content.
    QVERIFY(file.write(QByteArray(3 << 20, 'a')) == 3 << 20);
    file.close();
    const PackageDigest real = PackageDigest::of(record.package);
    QVERIFY(real.isValid());
    QCOMPARE(real.sha1, QCryptographicHash::hash(QByteArray(3 << 20, 'a'), QCryptographicHash::Sha1));
    QCOMPARE(real.sha256, QCryptographicHash::hash(QByteArray(3 << 20, 'a'), QCryptographicHash::Sha256));

    // Bytes no copy has: seen again, they were not read from the copy.
    record.packageDigest = real;
    // Only the SHA-1 is replaced. Size and time stay those of the file, so the record still passes
    // for current and the planted value shows where an answer came from.
    record.packageDigest.sha1 = QByteArray::fromHex(kSha1);
    bool fromRecord = false;
    QCOMPARE(installedPackageDigest(record, &fromRecord).sha1, QByteArray::fromHex(kSha1));
    QVERIFY(fromRecord);
    QCOMPARE(installedPackageSha1(record), QByteArray::fromHex(kSha1));

    // The same size, another time: read again.
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The file was opened for reading and writing because opening it for writing alone would empty
    // it. Its bytes and size stay the same and only the time moves back by five seconds.
    QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(real.modifiedMs - 5000),
                             QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(installedPackageDigest(record, &fromRecord).sha1, real.sha1);
    QVERIFY(!fromRecord);
    QCOMPARE(installedPackageSha256(record), real.sha256);

    // The same time, another size: read again.
    record.packageDigest = PackageDigest::of(record.package);
    // The record was just brought up to date with the moved time, so the false SHA-1 has to be
    // planted again to tell the two sources apart.
    record.packageDigest.sha1 = QByteArray::fromHex(kSha1);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(1 << 20));
    // Shrinking the file also changes its modification time. The noted time is put back, so that
    // the size, now 1 MiB instead of 3, is the only thing that differs.
    QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(record.packageDigest.modifiedMs),
                             QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(installedPackageSha1(record),
             QCryptographicHash::hash(QByteArray(1 << 20, 'a'), QCryptographicHash::Sha1));

    // A copy that is gone has no digest, whatever the record says.
    QVERIFY(QFile::remove(record.package));
    // The record still holds a digest with a size and a time, but there is no file left to hold
    // them against, so the result must be invalid.
    QVERIFY(!installedPackageDigest(record).isValid());
}

// Runs the tests with a core application only, so no display is needed. The moc file included
// below it is required because the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestInstallRecord)
#include "tst_installrecord.moc"
