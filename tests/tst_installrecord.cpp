// Install records as other tools leave them: read, written again by any later operation, and read
// once more, a record is the one first read.
#include "installrecord.h"

#include <QtTest>

class TestInstallRecord : public QObject
{
    Q_OBJECT

private slots:
    void rewriteKeepsRecord_data();
    void rewriteKeepsRecord();
    void declinedTypesAreAWishNotAFault_data();
    void declinedTypesAreAWishNotAFault();
};

namespace {

// Every field, so that a comparison names the one that changed.
QVariantMap fields(const InstallRecord &record)
{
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
            {"windowClassLearnedFor", record.windowClassLearnedFor}};
}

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
    QTest::newRow("a record that never kept its update information is taken to name none")
        << kStart + R"("installedAt": "2023-01-01T00:00:00Z"})";
    QTest::newRow("a time to the millisecond moves at the next write")
        << kStart + R"("updateInformation": "", "installedAt": "2024-03-01T18:20:30.250+08:00"})";
    QTest::newRow("the install a class was learned for is lost without the class")
        << kStart + R"("updateInformation": "", "installedAt": "2024-03-01T10:20:30Z",
                       "windowClassLearnedFor": "2024-03-01T10:20:30Z"})";
    QTest::newRow("types the user left out")
        << kStart + R"("updateInformation": "", "installedAt": "2024-03-01T10:20:30Z",
                       "declinedMimeTypes": ["application/x-tool-project", "x-scheme-handler/tool"]})";
    QTest::newRow("a preferred source that is not there changes at the next write")
        << kStart + R"("updateInformation": "", "installedAt": "2024-03-01T10:20:30Z",
                       "updateSourcePreferred": true})";
}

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
    QCOMPARE(reread.toJson(), written);
}

void TestInstallRecord::declinedTypesAreAWishNotAFault_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QStringList>("read");

    QTest::newRow("absent: nothing left out") << QByteArray() << QStringList();
    QTest::newRow("types as written") << QByteArray(R"(["text/x-a", "x-scheme-handler/b"])")
                                      << QStringList{"text/x-a", "x-scheme-handler/b"};
    QTest::newRow("a line break cannot smuggle a type in")
        << QByteArray(R"(["text/x-a\nMimeType=x/y", "text/x-b"])") << QStringList{"text/x-b"};
    QTest::newRow("each type once") << QByteArray(R"(["text/x-a", "text/x-a"])") << QStringList{"text/x-a"};
    QTest::newRow("not a list: no wish, record still read") << QByteArray(R"("text/x-a")") << QStringList();
    QTest::newRow("not texts: no wish, record still read") << QByteArray(R"([1, {}])") << QStringList();
}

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

QTEST_GUILESS_MAIN(TestInstallRecord)
#include "tst_installrecord.moc"
