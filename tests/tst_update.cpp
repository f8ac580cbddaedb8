// SPDX-License-Identifier: GPL-3.0-or-later
// Updating an installed program through the real command line, against a server on 127.0.0.1 that
// serves version 2 of a package and its zsync control file: what a good update keeps, and that every
// kind of failure leaves version 1 installed exactly as it was.
#include "commandlauncher.h"
#include "core.h"
#include "datahomelock.h"
#include "installedprograms.h"
#include "programupdate.h"
#include "testsupport.h"
#include "updateschedule.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

#include <csignal>

#include <memory>

using namespace TestSupport;

class TestUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void updateKeepsWhatTheUserMade_data();
    void updateKeepsWhatTheUserMade();
    void failureLeavesVersionOne_data();
    void failureLeavesVersionOne();
    void updateAsksLittle();
    void cancelLeavesVersionOne_data();
    void cancelLeavesVersionOne();
    void installFailureLeavesVersionOne();
    void checkTellsEachProgram();
    void updateAllGoesOnPastAFailure();
    void releaseListingsWithTokenAndETag();
    void backgroundCheckIsTheUsersChoice();
    void sourceTheUserGives_data();
    void sourceTheUserGives();
    void packagesOwnInformationWins_data();
    void packagesOwnInformationWins();
    void wayBackAfterAnUpdate_data();
    void wayBackAfterAnUpdate();
    void versionsNeverGoBackUnasked_data();
    void versionsNeverGoBackUnasked();
    void anotherProgramIsNotTakenUnasked_data();
    void anotherProgramIsNotTakenUnasked();
    void nextUpdateStaysOnHttps_data();
    void nextUpdateStaysOnHttps();
    void downloadOfUnknownLengthKeepsRoomFree();
    void serverNamesMissTheDataHomesOwn_data();
    void serverNamesMissTheDataHomesOwn();
    void deadDownloadFoldersGoAtStart_data();
    void deadDownloadFoldersGoAtStart();
    void fileAnUpdateRenamedAwayGetsItsOwnHome();
    void settingsMadeDuringADownloadSurvive();
    void twoUpdatesAtOnceThenRollback_data();
    void twoUpdatesAtOnceThenRollback();
    void replacedReleaseNeedsAcceptance_data();
    void replacedReleaseNeedsAcceptance();
    void newSigningKeyNeedsTheOldKeyOrTheUser_data();
    void newSigningKeyNeedsTheOldKeyOrTheUser();

private:
    // Installs version 1, carrying `updateInformation`, as "Demo"; the sandbox must be current.
    bool installVersionOne(const Sandbox &box, const QString &updateInformation, const QStringList &options,
                           const QString &kind = QStringLiteral("elf"),
                           const QString &fileName = QStringLiteral("Demo-1.AppImage"));

    // Installs version 1 as program `name`, version `label`, as "我的演示", updated from `source`:
    // "own" for the package's own update information, naming the control file at `folder`; "none"
    // for nothing; else a source the user gives ("zsync:" or "url:"), at `folder`.
    bool installLabelled(const Sandbox &box, const QString &name, const QString &label, const QString &source,
                         const QString &folder);

    QTemporaryDir m_dir;
    QString m_served;
    QMap<QString, QString> m_fingerprints;
    std::unique_ptr<UpdateServer> m_server;
};

namespace {

// Settings of the command lines run in `box`, "key=value" each.
void writeSettings(const Sandbox &box, const QStringList &settings)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(box.home() + "/.config"));
    QSettings file(box.home() + "/.config/orvexa/orvexa.conf", QSettings::IniFormat);
    for (const QString &setting : settings)
        file.setValue(setting.section('=', 0, 0), setting.section('=', 1));
    file.sync();
}

// The demo's entry and metainfo as program `name` of version `label` says them; an empty label
// names no version at all.
QStringList demoLabel(const QString &name, const QString &label)
{
    QString entry =
        "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=demo\nIcon=demo\nCategories=Network;\n";
    if (!label.isEmpty())
        entry += "X-AppImage-Version=" + label + "\n";
    return {"--file",
            "demo.desktop",
            entry,
            "--file",
            "usr/share/metainfo/demo.appdata.xml",
            "<component type=\"desktop-application\"><id>demo</id><name>" + name +
                "</name><summary>A demo</summary></component>"};
}

QString listedVersion()
{
    const OrvexaRun result = runOrvexa({"list", "--json"});
    return QJsonDocument::fromJson(result.out.toUtf8())
        .array()
        .first()
        .toObject()
        .value("version")
        .toString();
}

QList<QJsonObject> events(const QString &output)
{
    QList<QJsonObject> found;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        found << QJsonDocument::fromJson(line.toUtf8()).object();
    return found;
}

} // namespace

bool TestUpdate::installVersionOne(const Sandbox &box, const QString &updateInformation,
                                   const QStringList &options, const QString &kind, const QString &fileName)
{
    const QString package = box.root() + "/" + fileName;
    QString error;
    if (!makeDemoVersion(package, 1, QStringList{"--update-info", updateInformation} + options, &error,
                         kind)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    const OrvexaRun result = runOrvexa({"install", package, "--name", "我的演示", "--category", "Office"});
    if (result.status != 0)
        qWarning("%s", qPrintable(result.err));
    return result.status == 0;
}

bool TestUpdate::installLabelled(const Sandbox &box, const QString &name, const QString &label,
                                 const QString &source, const QString &folder)
{
    const QString control = m_server->url(folder + "/Demo-2.AppImage.zsync").toString();
    QStringList options = demoLabel(name, label);
    if (source == "own")
        options << "--update-info"
                << "zsync|" + control;
    const QString package = box.root() + "/Demo-1.AppImage";
    QString error;
    if (!makeDemoVersion(package, 1, options, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    OrvexaRun result = runOrvexa({"install", package, "--name", "我的演示"});
    if (result.status == 0 && (source == "zsync:" || source == "url:")) {
        const QString address =
            source == "zsync:" ? control : m_server->url(folder + "/Demo-2.AppImage").toString();
        result = runOrvexa({"update", "--source", "我的演示", source + address});
    }
    if (result.status != 0)
        qWarning("%s", qPrintable(result.err));
    return result.status == 0;
}

void TestUpdate::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const QString &name : {QStringLiteral("alice"), QStringLiteral("mallory")}) {
        m_fingerprints[name] = makeSigningKey(m_dir.filePath("gnupg"), name);
        QCOMPARE(m_fingerprints[name].size(), 40);
    }

    QVERIFY(writeFile(m_dir.filePath("signed.txt"), "not the package\n"));

    // One folder per way of serving version 2; each has the package and its control file, whose
    // relative URL makes the server's path modes (fixtures/update-server.py) apply to the package.
    m_served = m_dir.filePath("served");
    QVERIFY(QDir().mkpath(m_served));
    // Started first: each version 2 names its own control file on it, as a real one would.
    m_server = std::make_unique<UpdateServer>(m_served, m_dir.filePath("server.log"));
    QVERIFY(m_server->isRunning());
    // A good signature of something else, without the key to check it by.
    QCOMPARE(run("gpg", {"--batch", "--armor", "--detach-sign", "--local-user", "alice@orvexa.test",
                         "--output", m_dir.filePath("signature.asc"), m_dir.filePath("signed.txt")}),
             0);
    const QMap<QString, QStringList> versions{
        {"plain", {}},
        {"alice", {"--sign", "alice@orvexa.test"}},
        {"mallory", {"--sign", "mallory@orvexa.test"}},
        // A publisher moving from alice's key to mallory's, signing with both.
        {"rotated", {"--sign", "mallory@orvexa.test,alice@orvexa.test"}},
        {"no-key", {"--signature", m_dir.filePath("signature.asc")}},
    };
    for (auto version = versions.cbegin(); version != versions.cend(); ++version) {
        const QString folder = m_served + "/" + version.key();
        QVERIFY(QDir().mkpath(folder));
        const QStringList options =
            version.value() +
            QStringList{"--update-info",
                        "zsync|" + m_server->url(version.key() + "/Demo-2.AppImage.zsync").toString()};
        QVERIFY(makeDemoVersion(folder + "/Demo-2.AppImage", 2, options));
        QVERIFY(makeControlFile(folder + "/Demo-2.AppImage", "Demo-2.AppImage",
                                folder + "/Demo-2.AppImage.zsync"));
    }
    // The ISO 9660 kind carries its update information in its volume descriptor.
    QVERIFY(QDir().mkpath(m_served + "/iso"));
    QVERIFY(makeDemoVersion(
        m_served + "/iso/Demo-2.AppImage", 2,
        {"--update-info", "zsync|" + m_server->url("iso/Demo-2.AppImage.zsync").toString()}, nullptr, "iso"));
    QVERIFY(makeControlFile(m_served + "/iso/Demo-2.AppImage", "Demo-2.AppImage",
                            m_served + "/iso/Demo-2.AppImage.zsync"));
    // The same file under a control file that names another SHA-1.
    QVERIFY(QDir().mkpath(m_served + "/wrong-sha1"));
    QVERIFY(QFile::copy(m_served + "/plain/Demo-2.AppImage", m_served + "/wrong-sha1/Demo-2.AppImage"));
    QByteArray control = readFile(m_served + "/plain/Demo-2.AppImage.zsync");
    const int at = control.indexOf("SHA-1: ") + 7;
    control[at] = control[at] == '0' ? '1' : '0';
    QVERIFY(writeFile(m_served + "/wrong-sha1/Demo-2.AppImage.zsync", control));
    // A "new version" that is no package at all, yet matches its control file.
    QVERIFY(QDir().mkpath(m_served + "/text"));
    QVERIFY(writeFile(m_served + "/text/Demo-2.AppImage", QByteArray(300 * 1000, 'x')));
    QVERIFY(makeControlFile(m_served + "/text/Demo-2.AppImage", "Demo-2.AppImage",
                            m_served + "/text/Demo-2.AppImage.zsync"));
    // The plain version's control file, sending the download to a server that trickles.
    QVERIFY(QDir().mkpath(m_served + "/trickle-file"));
    QVERIFY(makeControlFile(m_served + "/plain/Demo-2.AppImage", "../trickle/300/plain/Demo-2.AppImage",
                            m_served + "/trickle-file/Demo-2.AppImage.zsync"));
    // A "version 0": older than the installed one, with the same update information.
    QVERIFY(makeDemoVersion(
        m_served + "/older/Demo-2.AppImage", 0,
        {"--update-info", "zsync|" + m_server->url("older/Demo-2.AppImage.zsync").toString()}));
    QVERIFY(makeControlFile(m_served + "/older/Demo-2.AppImage", "Demo-2.AppImage",
                            m_served + "/older/Demo-2.AppImage.zsync"));
    // 1 TiB in 16 MiB blocks whose sums and checksums are all the same.
    QByteArray alike = "zsync: 0.6.2\nFilename: Demo-2.AppImage\nBlocksize: 16777216\nLength: 1099511627776\n"
                       "Hash-Lengths: 2,2,5\nURL: Demo-2.AppImage\nSHA-1: " +
                       QByteArray(40, '0') + "\n\n";
    for (int block = 0; block < 65536; ++block)
        alike += QByteArray(7, '\0');
    QVERIFY(writeFile(m_served + "/alike/Demo-2.AppImage.zsync", alike));
    // A release listing as GitHub gives it, naming the plain version's files.
    const QString release = m_served + "/releases/orvexa/demo/latest";
    QVERIFY(QDir().mkpath(release));
    QVERIFY(QFile::copy(m_served + "/plain/Demo-2.AppImage", release + "/Demo-2.AppImage"));
    QVERIFY(QFile::copy(m_served + "/plain/Demo-2.AppImage.zsync", release + "/Demo-2.AppImage.zsync"));

    // Version 2 naming no source of its own, for the sources a user gives: at a fixed address, with
    // its control file, and as release files with and without a listed SHA-256.
    QVERIFY(makeDemoVersion(m_served + "/bare/Demo-2.AppImage", 2, {}));
    QVERIFY(makeControlFile(m_served + "/bare/Demo-2.AppImage", "Demo-2.AppImage",
                            m_served + "/bare/Demo-2.AppImage.zsync"));
    for (const QString &folder : {QStringLiteral("/releases/orvexa/bare/latest"),
                                  QStringLiteral("/releases/orvexa/bare-undigested/v2")}) {
        QVERIFY(QDir().mkpath(m_served + folder));
        QVERIFY(QFile::copy(m_served + "/bare/Demo-2.AppImage", m_served + folder + "/Demo-2.AppImage"));
        QVERIFY(writeFile(m_served + folder + "/Demo-2.AppImage.sig", "not the package\n"));
    }
    QVERIFY(writeFile(m_served + "/releases/orvexa/bare-undigested/v2/NO_DIGEST", ""));

    qputenv("ORVEXA_RELEASES_API", m_server->url(QString()).toString().chopped(1).toUtf8());
}

void TestUpdate::cleanupTestCase()
{
    m_server.reset();
}

void TestUpdate::updateKeepsWhatTheUserMade_data()
{
    QTest::addColumn<QString>("source");      // what version 1's update information names
    QTest::addColumn<QStringList>("signing"); // how version 1 is signed
    QTest::addColumn<QString>("served");      // the version 2 that comes
    QTest::addColumn<QString>("key");         // whose key the record names afterwards
    QTest::addColumn<QString>("kind");

    QTest::newRow("zsync address") << "zsync|@plain/Demo-2.AppImage.zsync" << QStringList() << "plain"
                                   << QString() << "elf";
    QTest::newRow("release listing") << "gh-releases-zsync|orvexa|demo|latest|Demo-*.AppImage.zsync"
                                     << QStringList() << "plain" << QString() << "elf";
    QTest::newRow("signed by the same key")
        << "zsync|@alice/Demo-2.AppImage.zsync" << QStringList{"--sign", "alice@orvexa.test"} << "alice"
        << "alice"
        << "elf";
    QTest::newRow("unsigned, now signed") << "zsync|@alice/Demo-2.AppImage.zsync" << QStringList() << "alice"
                                          << "alice"
                                          << "elf";
    QTest::newRow("ISO 9660 package")
        << "zsync|@iso/Demo-2.AppImage.zsync" << QStringList() << "iso" << QString() << "iso";
    QTest::newRow("unsigned, now signed without a key to check: taken as unsigned")
        << "zsync|@no-key/Demo-2.AppImage.zsync" << QStringList() << "no-key" << QString() << "elf";
}

void TestUpdate::updateKeepsWhatTheUserMade()
{
    QFETCH(QString, source);
    QFETCH(QStringList, signing);
    QFETCH(QString, served);
    QFETCH(QString, key);
    QFETCH(QString, kind);

    Sandbox box;
    source.replace("@", m_server->url(QString()).toString());
    QVERIFY(installVersionOne(box, source, signing, kind));
    const QString apps = box.dataHome() + "/appimages";
    const QString entry = box.dataHome() + "/applications/我的演示.desktop";
    const QString home = apps + "/homes/Demo-1.AppImage_home";
    QVERIFY(QFileInfo::exists(entry));
    QVERIFY(writeFile(home + "/.config/demo/settings.ini", "[ui]\ntheme=dark\n"));
    const QByteArray oldEntry = readFile(entry);
    const QString oldIcon = QString::fromUtf8(oldEntry).section("\nIcon=", 1).section('\n', 0, 0);
    QVERIFY(QFileInfo(oldIcon).isFile());

    // How the user wants it started.
    OrvexaRun result = runOrvexa({"set", "我的演示", "--args", "--safe-mode", "--env", "DEMO_THEME=dark",
                                  "--gpu", "on", "--no-sandbox", "on", "--command", "demo"});
    QVERIFY2(result.status == 0, qPrintable(result.err));

    result = runOrvexa({"update", "--check", "我的演示"});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out.trimmed(), QString("我的演示\t有更新\tDemo-2.AppImage"));

    result = runOrvexa({"update", "我的演示", "--json"});
    QVERIFY2(result.status == 0, qPrintable(result.out + result.err));
    const QList<QJsonObject> said = events(result.out);
    QVERIFY(!said.isEmpty());
    const QJsonObject last = said.last();
    QCOMPARE(last.value("result").toString(), QString("updated"));
    QCOMPARE(last.value("version").toString(), QString("2"));
    // What is new, as version 2's metainfo says.
    QCOMPARE(last.value("releaseNotes").toString(), QString("Version 2: faster."));
    // Unsigned after unsigned is said as a fact of the update, which succeeded.
    const bool bothUnsigned = key.isEmpty() && served != "no-key" && signing.isEmpty();
    QCOMPARE(last.value("unsigned").toBool(), bothUnsigned);
    QCOMPARE(last.value("message").toString().contains("新版本没有签名，已安装的版本也没有。"), bothUnsigned);
    const qint64 downloaded = last.value("downloaded").toVariant().toLongLong();
    const qint64 size = last.value("size").toVariant().toLongLong();
    qInfo("%s: %lld of %lld bytes downloaded", QTest::currentDataTag(), downloaded, size);
    QCOMPARE(size, QFileInfo(apps + "/Demo-2.AppImage").size());
    QVERIFY(downloaded > 0 && downloaded < size / 4);
    QVERIFY(std::any_of(said.cbegin(), said.cend(),
                        [](const QJsonObject &event) { return event.value("event") == "progress"; }));

    // The new copy is the served file, the old one is gone, and nothing of the download is left.
    QVERIFY(readFile(apps + "/Demo-2.AppImage") == readFile(m_served + "/" + served + "/Demo-2.AppImage"));
    QVERIFY(QFileInfo(apps + "/Demo-2.AppImage").isExecutable());
    QCOMPARE(QDir(apps).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{".journal-space", ".lock", "Demo-2.AppImage", "homes", "icons", "previous",
                          "records", "runapp.py", "runapp_body.py"}));
    // Version 1 is kept for a way back, with its record.
    QCOMPARE(QDir(apps + "/previous").entryList(QDir::Files),
             (QStringList{"Demo-1.AppImage", "Demo-1.AppImage.json"}));
    QCOMPARE(QDir(apps + "/records").entryList(QDir::Files), QStringList{"Demo-2.AppImage.json"});
    // Same entry file, name, category, icon and home; the version and package are the new ones.
    const QString newEntry = QString::fromUtf8(readFile(entry));
    QVERIFY(newEntry.contains("\nName=我的演示\n"));
    QVERIFY(newEntry.contains("\nCategories=Office;"));
    QVERIFY(newEntry.contains("\nIcon=" + oldIcon + "\n"));
    QVERIFY(newEntry.contains("X-AppImage-Version=2"));
    QVERIFY(newEntry.contains(apps + "/Demo-2.AppImage"));
    QVERIFY(newEntry.contains(home));
    QVERIFY(QFileInfo(oldIcon).isFile());
    QCOMPARE(readFile(home + "/.config/demo/settings.ini"), QByteArray("[ui]\ntheme=dark\n"));
    QCOMPARE(QDir(box.dataHome() + "/applications").entryList({"*.desktop"}),
             QStringList{"我的演示.desktop"});
    // The user's settings are the new version's.
    QVERIFY(newEntry.contains("\nPrefersNonDefaultGPU=true\n"));
    const QJsonObject settings = QJsonDocument::fromJson(readFile(apps + "/records/Demo-2.AppImage.json"))
                                     .object()
                                     .value("settings")
                                     .toObject();
    QCOMPARE(settings.value("arguments").toVariant().toStringList(), QStringList{"--safe-mode"});
    QCOMPARE(settings.value("environment").toObject().value("DEMO_THEME").toString(), QString("dark"));
    QVERIFY(settings.value("noSandbox").toBool());
    // Its command on PATH starts the new copy.
    QCOMPARE(CommandLauncher::packageOf(box.home() + "/.local/bin/demo"), apps + "/Demo-2.AppImage");

    result = runOrvexa({"list", "--json"});
    const QJsonObject listed = QJsonDocument::fromJson(result.out.toUtf8()).array().first().toObject();
    QCOMPARE(listed.value("version").toString(), QString("2"));
    QCOMPARE(listed.value("signingKey").toString(), m_fingerprints.value(key));
    // From now on the new version's own update information counts.
    QCOMPARE(listed.value("updateInformation").toString(),
             "zsync|" + m_server->url(served + "/Demo-2.AppImage.zsync").toString());

    result = runOrvexa({"update", "--check"});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out.trimmed(), QString("我的演示\t已是最新版本"));
    result = runOrvexa({"update", "我的演示"});
    QCOMPARE(result.status, 0);
    QVERIFY(result.out.contains("“我的演示”已是最新版本"));
}

// Every program in turn, each its own transaction: a download that fails stops none of the others,
// and the summary says what became of each.
void TestUpdate::updateAllGoesOnPastAFailure()
{
    Sandbox box;
    const QMap<QString, QString> served{
        {"Good", "plain/Demo-2.AppImage.zsync"},
        {"Broken", "ignore-range/corrupt/200000/plain/Demo-2.AppImage.zsync"}};
    for (auto it = served.cbegin(); it != served.cend(); ++it) {
        const QString package = box.root() + "/" + it.key() + "-1.AppImage";
        QVERIFY(
            makeDemoVersion(package, 1, {"--update-info", "zsync|" + m_server->url(it.value()).toString()}));
        QCOMPARE(runOrvexa({"install", package, "--name", it.key()}).status, 0);
    }
    QCOMPARE(runOrvexa({"install", fixture("basic.AppImage"), "--name", "Plain"}).status, 0);

    OrvexaRun result = runOrvexa({"update", "--all", "--json"});
    QCOMPARE(result.status, 1);
    const QList<QJsonObject> said = events(result.out);
    QStringList started;
    int finished = 0;
    for (const QJsonObject &event : said) {
        if (event.value("event") == "program") {
            started << event.value("name").toString();
            QCOMPARE(event.value("index").toInt(), started.size());
            QCOMPARE(event.value("count").toInt(), 3);
        }
        finished += event.value("event") == "finished";
    }
    started.sort();
    QCOMPARE(started, (QStringList{"Broken", "Good", "Plain"}));
    QCOMPARE(finished, 3);
    const QJsonObject summary = said.last();
    QCOMPARE(summary.value("event").toString(), QString("summary"));
    QCOMPARE(summary.value("updated").toVariant().toStringList(), QStringList{"Good"});
    QCOMPARE(summary.value("unsupported").toVariant().toStringList(), QStringList{"Plain"});
    const QJsonArray failed = summary.value("failed").toArray();
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).toObject().value("name").toString(), QString("Broken"));
    QVERIFY(!failed.at(0).toObject().value("why").toString().isEmpty());
    QVERIFY(!summary.value("cancelled").toBool());

    // The one that failed is as it was; the other is the new version.
    result = runOrvexa({"list", "--json"});
    QMap<QString, QString> versions;
    for (const QJsonValue &program : QJsonDocument::fromJson(result.out.toUtf8()).array())
        versions.insert(program.toObject().value("name").toString(),
                        program.toObject().value("version").toString());
    QCOMPARE(versions.value("Good"), QString("2"));
    QCOMPARE(versions.value("Broken"), QString("1"));
    QVERIFY(QFileInfo::exists(box.dataHome() + "/appimages/Broken-1.AppImage"));

    // Said in words, once more: the updated one is up to date now.
    result = runOrvexa({"update", "--all"});
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains("0 个程序已更新，1 个已是最新版本，1 个没有可用的更新信息，1 个无法更新。"),
             qPrintable(result.err));
    QVERIFY2(result.err.contains("“Broken”："), qPrintable(result.err));
}

// A token reaches the release service and nothing else shows it; an unchanged listing is asked for
// with its ETag and costs nothing; a spent allowance says when it comes back.
void TestUpdate::releaseListingsWithTokenAndETag()
{
    Sandbox box;
    const QString token = "s3cret-token-0451";
    const QString release = m_served + "/releases/orvexa/private/latest";
    QVERIFY(QDir().mkpath(release));
    QVERIFY(QFile::copy(m_served + "/plain/Demo-2.AppImage", release + "/Demo-2.AppImage"));
    QVERIFY(QFile::copy(m_served + "/plain/Demo-2.AppImage.zsync", release + "/Demo-2.AppImage.zsync"));
    QVERIFY(writeFile(release + "/TOKEN", token.toUtf8()));
    QVERIFY(installVersionOne(box, "gh-releases-zsync|orvexa|private|latest|Demo-*.AppImage.zsync", {}));
    const QString log = m_dir.filePath("server.log");
    const auto listings = [&log] {
        QStringList asked;
        for (const QByteArray &line : readFile(log).split('\n')) {
            if (line.startsWith("/repos/orvexa/private/"))
                asked << QString::fromUtf8(line.split('\t').value(1));
        }
        return asked;
    };

    // Without the token the service refuses.
    OrvexaRun result = runOrvexa({"update", "--check"});
    QCOMPARE(result.status, 1);
    QVERIFY2(result.out.contains("检查失败"), qPrintable(result.out));

    writeSettings(box, {"updates/githubToken=" + token});
    result = runOrvexa({"update", "--check", "--verbose"});
    QCOMPARE(result.status, 0);
    QVERIFY2(result.out.contains("有更新"), qPrintable(result.out + result.err));
    QVERIFY(!result.out.contains(token) && !result.err.contains(token));
    // Asked again: with the ETag, answered from what was kept.
    result = runOrvexa({"update", "--check"});
    QVERIFY2(result.out.contains("有更新"), qPrintable(result.out + result.err));
    QCOMPARE(listings(), (QStringList{"-", "-", "etag"}));

    // The allowance spent: when it comes back, in the user's time.
    const QDateTime reset = QDateTime::currentDateTime().addSecs(1800);
    QVERIFY(writeFile(release + "/RATE_LIMITED", QByteArray::number(reset.toSecsSinceEpoch())));
    result = runOrvexa({"update", "--check"});
    QVERIFY(QFile::remove(release + "/RATE_LIMITED"));
    QCOMPARE(result.status, 1);
    QVERIFY2(
        result.out.contains("请求次数已用完（每小时 60 次），将在 " + reset.toString("yyyy-MM-dd HH:mm")),
        qPrintable(result.out));
    QVERIFY(result.out.contains("updates/githubToken"));
    QVERIFY(!result.out.contains(token) && !result.err.contains(token));

    // The update itself goes through the same listing.
    result = runOrvexa({"update", "我的演示"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY(QFileInfo::exists(box.dataHome() + "/appimages/Demo-2.AppImage"));
}

// Turned on and off by the user alone; the units it writes are ones systemd accepts, and without a
// systemd manager for the user an autostart entry does the check after login.
void TestUpdate::backgroundCheckIsTheUsersChoice()
{
    Sandbox box;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(box.home() + "/.config"));
    const QString orvexa = QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa");

    // What a timer would run, as systemd reads it; a path with a space and a % stays one word.
    QTemporaryDir units;
    const QString odd = units.filePath("my tools/100% orvexa");
    QVERIFY(QDir().mkpath(QFileInfo(odd).path()));
    QVERIFY(QFile::link(orvexa, odd));
    for (const QString &program : {orvexa, odd}) {
        QVERIFY(writeFile(units.filePath("orvexa-update-check.service"),
                          UpdateSchedule::serviceText(program).toUtf8()));
        QVERIFY(writeFile(units.filePath("orvexa-update-check.timer"), UpdateSchedule::timerText().toUtf8()));
        QByteArray output;
        QCOMPARE(run("systemd-analyze",
                     {"verify", units.filePath("orvexa-update-check.timer"),
                      units.filePath("orvexa-update-check.service")},
                     &output),
                 0);
        QVERIFY2(output.isEmpty(), output.constData());
    }

    QVERIFY(!UpdateSchedule::isEnabled());
    OrvexaRun result = runOrvexa({"update", "--auto", "on"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY(UpdateSchedule::isEnabled());
    // Either way it runs the check that notifies.
    const QString written = QFileInfo::exists(UpdateSchedule::timerFile()) ? UpdateSchedule::serviceFile()
                                                                           : UpdateSchedule::autostartFile();
    QVERIFY2(readFile(written).contains(orvexa.toUtf8()) &&
                 readFile(written).contains(" update --check --notify"),
             readFile(written).constData());
    // After login a random delay spreads the checks, as the timer's does.
    if (written == UpdateSchedule::autostartFile())
        QVERIFY(readFile(written).contains(" --random-delay 3600\n"));
    if (written == UpdateSchedule::autostartFile()) {
        QByteArray output;
        QCOMPARE(run("desktop-file-validate", {written}, &output), 0);
        QVERIFY2(output.isEmpty(), output.constData());
        QVERIFY(result.out.contains("自动启动项"));
    }
    result = runOrvexa({"update", "--auto", "off"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY(!UpdateSchedule::isEnabled());
    QVERIFY(!QFileInfo::exists(UpdateSchedule::serviceFile()) &&
            !QFileInfo::exists(UpdateSchedule::autostartFile()));
    QCOMPARE(runOrvexa({"update", "--auto", "maybe"}).status, 2);
    QCOMPARE(runOrvexa({"update", "--notify", "我的演示"}).status, 2);
    QCOMPARE(runOrvexa({"update", "--random-delay", "60"}).status, 2);
    QCOMPARE(runOrvexa({"update", "--check", "--random-delay", "soon"}).status, 2);
    QCOMPARE(runOrvexa({"update", "--check", "--random-delay", "0"}).status, 0);
    qunsetenv("XDG_CONFIG_HOME");
}

void TestUpdate::failureLeavesVersionOne_data()
{
    QTest::addColumn<QString>("path");         // of the control file on the server
    QTest::addColumn<QStringList>("signing");  // how version 1 is signed
    QTest::addColumn<QString>("why");          // in the message
    QTest::addColumn<bool>("oldRecord");       // written before records held the key and the address
    QTest::addColumn<QStringList>("settings"); // key=value
    QTest::addColumn<int>("diskMiB");          // the data home on a tmpfs of this size; 0: not

    QTest::newRow("corrupted download") << "ignore-range/corrupt/200000/plain/Demo-2.AppImage.zsync"
                                        << QStringList() << "无法下载新版本" << false << QStringList() << 0;
    QTest::newRow("wrong SHA-1") << "wrong-sha1/Demo-2.AppImage.zsync" << QStringList() << "SHA-1" << false
                                 << QStringList() << 0;
    QTest::newRow("server stops midway") << "ignore-range/stop-after/60000/plain/Demo-2.AppImage.zsync"
                                         << QStringList() << "无法下载新版本" << false << QStringList() << 0;
    QTest::newRow("no control file") << "missing/Demo-2.AppImage.zsync" << QStringList() << "无法检查更新"
                                     << false << QStringList() << 0;
    QTest::newRow("not a package") << "text/Demo-2.AppImage.zsync" << QStringList() << "不是 AppImage"
                                   << false << QStringList() << 0;
    QTest::newRow("signed by another key")
        << "mallory/Demo-2.AppImage.zsync" << QStringList{"--sign", "alice@orvexa.test"}
        << "不是已安装版本的密钥" << false << QStringList() << 0;
    QTest::newRow("signed version, unsigned update")
        << "plain/Demo-2.AppImage.zsync" << QStringList{"--sign", "alice@orvexa.test"} << "新版本却没有"
        << false << QStringList() << 0;
    QTest::newRow("signed version, update whose signature cannot be checked")
        << "no-key/Demo-2.AppImage.zsync" << QStringList{"--sign", "alice@orvexa.test"} << "签名却无法核对"
        << false << QStringList() << 0;
    // The installed copy's own signature then names the key the update must carry.
    QTest::newRow("old record, signed by another key")
        << "mallory/Demo-2.AppImage.zsync" << QStringList{"--sign", "alice@orvexa.test"}
        << "不是已安装版本的密钥" << true << QStringList() << 0;
    QTest::newRow("old record, unsigned update")
        << "plain/Demo-2.AppImage.zsync" << QStringList{"--sign", "alice@orvexa.test"} << "新版本却没有"
        << true << QStringList() << 0;

    // A server that works against the update.
    QTest::newRow("a server that sends zeros without end")
        << "endless/plain/Demo-2.AppImage.zsync" << QStringList() << "1000000000000 bytes" << false
        << QStringList() << 0;
    QTest::newRow("a control file that trickles")
        << "trickle/300/plain/Demo-2.AppImage.zsync" << QStringList() << "服务器响应太慢：2 秒内" << false
        << QStringList{"updates/lowSpeedSeconds=2"} << 0;
    QTest::newRow("a check that does not end in time")
        << "trickle/1/plain/Demo-2.AppImage.zsync" << QStringList() << "服务器响应太慢：2 秒内没有完成"
        << false
        << QStringList{"updates/lowSpeedSeconds=60", "updates/lowSpeedBytes=1", "updates/checkSeconds=2"}
        << 0;
    QTest::newRow("a download that trickles")
        << "trickle-file/Demo-2.AppImage.zsync" << QStringList() << "服务器响应太慢：2 秒内" << false
        << QStringList{"updates/lowSpeedSeconds=2"} << 0;
    QTest::newRow("1 TiB of blocks that all look alike")
        << "alike/Demo-2.AppImage.zsync" << QStringList() << "超过了更新的大小上限" << false << QStringList()
        << 0;
    QTest::newRow("a version above the size limit")
        << "plain/Demo-2.AppImage.zsync" << QStringList() << "超过了更新的大小上限" << false
        << QStringList{"updates/maxMiB=1"} << 0;
    QTest::newRow("a disk without room for the new version")
        << "plain/Demo-2.AppImage.zsync" << QStringList() << "磁盘空间不足" << false << QStringList() << 16;
    QTest::newRow("an older version") << "older/Demo-2.AppImage.zsync" << QStringList()
                                      << "新版本 0 比已安装的版本 1 旧" << false << QStringList() << 0;
}

void TestUpdate::failureLeavesVersionOne()
{
    QFETCH(QString, path);
    QFETCH(QStringList, signing);
    QFETCH(QString, why);
    QFETCH(bool, oldRecord);
    QFETCH(QStringList, settings);
    QFETCH(int, diskMiB);

    Sandbox box;
    std::unique_ptr<Mount> disk;
    if (diskMiB > 0) {
        disk =
            std::make_unique<Mount>(QStringList{"-t", "tmpfs", "-o", QStringLiteral("size=%1m").arg(diskMiB),
                                                "tmpfs", box.dataHome()},
                                    box.dataHome());
        if (!disk->isMounted())
            QSKIP(qPrintable("cannot mount a tmpfs: " + disk->error()));
    }
    const auto forgetSettings = qScopeGuard([] { qunsetenv("XDG_CONFIG_HOME"); });
    writeSettings(box, settings);
    QVERIFY(installVersionOne(box, "zsync|" + m_server->url(path).toString(), signing));
    if (oldRecord) {
        const QString recordPath = box.dataHome() + "/appimages/records/Demo-1.AppImage.json";
        QJsonObject record = QJsonDocument::fromJson(readFile(recordPath)).object();
        QVERIFY(record.contains("signingKey") && record.contains("updateInformation"));
        record.remove("signingKey");
        record.remove("updateInformation");
        QVERIFY(writeFile(recordPath, QJsonDocument(record).toJson()));
    }
    const QStringList before = treeSnapshot(box.dataHome(), {box.dataHome() + "/appimages/runapp.py"});
    const QByteArray versionOne = readFile(box.dataHome() + "/appimages/Demo-1.AppImage");

    QElapsedTimer clock;
    clock.start();
    const OrvexaRun result = runOrvexa({"update", "我的演示"});
    qInfo("ended after %lld ms: %s", clock.elapsed(), qPrintable(result.err.trimmed()));
    QCOMPARE(result.status, 1);
    // An older version or a new key is not a failure of the update, but a choice left to the user.
    const QString said = why.contains("比已安装的版本") || why.contains("不是已安装版本的密钥")
                             ? "没有更新“我的演示”，已安装的版本保持原样。"
                             : "无法更新“我的演示”，已安装的版本保持原样。";
    QVERIFY2(result.err.contains(said), qPrintable(result.err));
    QVERIFY2(result.err.contains(why), qPrintable(result.err));
    // Not a byte of the data home changed: no partial file, the entry and the copy untouched.
    QCOMPARE(treeSnapshot(box.dataHome(), {box.dataHome() + "/appimages/runapp.py"}), before);
    QVERIFY(readFile(box.dataHome() + "/appimages/Demo-1.AppImage") == versionOne);
    QVERIFY(runOrvexa({"list"}).out.contains("\n我的演示\t1\t"));
}

void TestUpdate::updateAsksLittle()
{
    Sandbox box;
    QVERIFY(installVersionOne(box, "zsync|" + m_server->url("plain/Demo-2.AppImage.zsync").toString(), {}));
    QVERIFY(writeFile(m_dir.filePath("server.log"), QByteArray()));
    QCOMPARE(runOrvexa({"update", "我的演示"}).status, 0);

    int controlFiles = 0;
    int requests = 0;
    int severalRanges = 0;
    qint64 bytes = 0;
    QSet<QByteArray> connections;
    for (const QByteArray &line : readFile(m_dir.filePath("server.log")).split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 4)
            continue;
        qInfo("%s", line.constData());
        connections.insert(fields.at(3));
        if (fields.at(0).endsWith(".zsync")) {
            ++controlFiles;
            continue;
        }
        ++requests;
        severalRanges += fields.at(1).contains(',') ? 1 : 0;
        bytes += fields.at(2).toLongLong();
    }
    // The check's control file is the one the download is built from.
    QCOMPARE(controlFiles, 1);
    // The missing ranges go out together rather than one request each.
    QCOMPARE(requests, 1);
    QCOMPARE(severalRanges, 1);
    QVERIFY(bytes < QFileInfo(m_served + "/plain/Demo-2.AppImage").size() / 4);
    // The check and the download share one kept-alive connection.
    QCOMPARE(connections.size(), 1);
}

void TestUpdate::cancelLeavesVersionOne_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("one program") << QStringList{"update", "我的演示", "--json"};
    QTest::newRow("all of them") << QStringList{"update", "--all", "--json"};
}

void TestUpdate::cancelLeavesVersionOne()
{
    QFETCH(QStringList, arguments);
    Sandbox box;
    QVERIFY(installVersionOne(
        box, "zsync|" + m_server->url("ignore-range/slow/20/plain/Demo-2.AppImage.zsync").toString(), {}));
    const QStringList before = treeSnapshot(box.dataHome(), {box.dataHome() + "/appimages/runapp.py"});

    QProcess update;
    update.setProcessEnvironment(orvexaEnvironment());
    update.start(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"), arguments);
    QVERIFY(update.waitForStarted());
    // Cancelled as the list's cancel button does it, once bytes are arriving.
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += update.readAllStandardOutput()).contains("\"event\":\"progress\""),
                             60000);
    update.terminate();
    QVERIFY(update.waitForFinished(30000));
    // Ended in order, and saying how, as a shell tells a stop by a signal.
    QCOMPARE(update.exitStatus(), QProcess::NormalExit);
    QCOMPARE(update.exitCode(), 128 + SIGTERM);
    said += update.readAllStandardOutput();
    const QList<QJsonObject> told = events(QString::fromUtf8(said));
    const QJsonObject last = told.last();
    if (arguments.contains("--all")) {
        QCOMPARE(last.value("event").toString(), QString("summary"));
        QVERIFY(last.value("cancelled").toBool());
        QCOMPARE(told.at(told.size() - 2).value("result").toString(), QString("cancelled"));
    } else {
        QCOMPARE(last.value("result").toString(), QString("cancelled"));
    }
    QCOMPARE(treeSnapshot(box.dataHome(), {box.dataHome() + "/appimages/runapp.py"}), before);
}

void TestUpdate::installFailureLeavesVersionOne()
{
    Sandbox box;
    QVERIFY(installVersionOne(box, "zsync|" + m_server->url("plain/Demo-2.AppImage.zsync").toString(), {}));
    const QStringList before = treeSnapshot(box.dataHome(), {box.dataHome() + "/appimages/runapp.py"});
    // Downloaded and checked, the new version cannot be put in place: its entry cannot be written.
    FaultyFolder entries(box.dataHome() + "/applications", "read-only");
    if (!entries.canMount())
        QSKIP("this machine cannot mount");
    QVERIFY2(entries.isReady(), qPrintable(entries.error()));
    const OrvexaRun result = runOrvexa({"update", "我的演示"});
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains("无法安装新版本"), qPrintable(result.err));
    QCOMPARE(treeSnapshot(box.dataHome(), {box.dataHome() + "/appimages/runapp.py"}), before);
}

void TestUpdate::checkTellsEachProgram()
{
    Sandbox box;
    const QString unsupported = "bintray-zsync|orvexa|demo|demo|Demo-_latestVersion-x86_64.AppImage.zsync";
    QVERIFY(installVersionOne(box, unsupported, {}));
    OrvexaRun result = runOrvexa({"update", "--check", "--json"});
    QCOMPARE(result.status, 0);
    const QJsonObject found = QJsonDocument::fromJson(result.out.toUtf8()).array().first().toObject();
    QCOMPARE(found.value("state").toString(), QString("unsupported"));
    QCOMPARE(found.value("text").toString(), unsupported);
    result = runOrvexa({"update", "我的演示"});
    QCOMPARE(result.status, 1);
    QVERIFY(result.err.contains("“我的演示”的更新信息不受支持：" + unsupported));
    result = runOrvexa({"update", "--check", "Nothing"});
    QCOMPARE(result.status, 1);
    QVERIFY(result.err.contains("没有找到已安装的程序“Nothing”"));
}

// A package that names no source of updates is updated from where the user says, and the source
// stays with the program across the update.
void TestUpdate::sourceTheUserGives_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("whole"); // fetched whole rather than built from version 1

    QTest::newRow("release file with its SHA-256") << "gh-releases:orvexa/bare/Demo-*.AppImage" << true;
    QTest::newRow("release file of a tag, no SHA-256 listed")
        << "gh-releases:orvexa/bare-undigested/v2/Demo-*.AppImage" << true;
    QTest::newRow("fixed address") << "url:@bare/Demo-2.AppImage" << true;
    QTest::newRow("fixed address of a server that refuses HEAD")
        << "url:@no-head/bare/Demo-2.AppImage" << true;
    QTest::newRow("control file") << "zsync:@bare/Demo-2.AppImage.zsync" << false;
}

void TestUpdate::sourceTheUserGives()
{
    QFETCH(QString, source);
    QFETCH(bool, whole);
    source.replace("@", m_server->url(QString()).toString());

    Sandbox box;
    QVERIFY(makeDemoVersion(box.root() + "/Demo-1.AppImage", 1, {}));
    OrvexaRun result = runOrvexa({"install", box.root() + "/Demo-1.AppImage", "--name", "我的演示"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    result = runOrvexa({"update", "--check", "我的演示"});
    QCOMPARE(result.out.trimmed(), QString("我的演示\t没有更新信息"));

    result = runOrvexa({"update", "--source", "我的演示", source});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    result = runOrvexa({"update", "--check", "我的演示"});
    QCOMPARE(result.out.trimmed(), QString("我的演示\t有更新\tDemo-2.AppImage"));

    // Over plain http, whether the package is fetched whole or built from a control file, a source the
    // user gave is taken only when the user says so.
    const QStringList before = treeSnapshot(box.dataHome(), {box.dataHome() + "/appimages/runapp.py"});
    result = runOrvexa({"update", "我的演示"});
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains("--allow-http"), qPrintable(result.err));
    QCOMPARE(treeSnapshot(box.dataHome(), {box.dataHome() + "/appimages/runapp.py"}), before);
    result = runOrvexa({"update", "我的演示", "--json", "--allow-http"});
    QVERIFY2(result.status == 0, qPrintable(result.out + result.err));
    const QJsonObject last = events(result.out).value(events(result.out).size() - 1);
    QCOMPARE(last.value("result").toString(), QString("updated"));
    QCOMPARE(last.value("version").toString(), QString("2"));
    const qint64 downloaded = last.value("downloaded").toVariant().toLongLong();
    const qint64 size = last.value("size").toVariant().toLongLong();
    QVERIFY2(whole ? downloaded == size : downloaded < size / 4, qPrintable(QString::number(downloaded)));
    const QString apps = box.dataHome() + "/appimages";
    QVERIFY(readFile(apps + "/Demo-2.AppImage") == readFile(m_served + "/bare/Demo-2.AppImage"));
    QVERIFY(!QFileInfo::exists(apps + "/Demo-1.AppImage"));
    QCOMPARE(QDir(apps).entryList({".*.part", ".orvexa-update-*"}, QDir::AllEntries | QDir::Hidden),
             QStringList());

    // The source stays, and says version 2 is the newest: by its SHA-256, by what the server said
    // of the file fetched, or by its control file.
    result = runOrvexa({"list", "--json"});
    const QJsonObject listed = QJsonDocument::fromJson(result.out.toUtf8()).array().first().toObject();
    QCOMPARE(listed.value("updateSource").toString(), source);
    QCOMPARE(listed.value("updateInformation").toString(), source);
    result = runOrvexa({"update", "--check", "我的演示"});
    QCOMPARE(result.out.trimmed(), QString("我的演示\t已是最新版本"));

    // Forgetting what the server said of the file makes it look new again; fetched, the same bytes
    // are not installed a second time.
    QDirIterator remembered(box.root(), {"sources"}, QDir::Dirs | QDir::Hidden, QDirIterator::Subdirectories);
    while (remembered.hasNext())
        QVERIFY(QDir(remembered.next()).removeRecursively());
    const QByteArray record = readFile(apps + "/records/Demo-2.AppImage.json");
    result = runOrvexa({"update", "我的演示", "--allow-http"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY2(result.out.contains("“我的演示”已是最新版本"), qPrintable(result.out));
    QCOMPARE(readFile(apps + "/records/Demo-2.AppImage.json"), record);
    result = runOrvexa({"update", "--check", "我的演示"});
    QCOMPARE(result.out.trimmed(), QString("我的演示\t已是最新版本"));

    // An empty source takes it back.
    result = runOrvexa({"update", "--source", "我的演示", ""});
    QCOMPARE(result.status, 0);
    result = runOrvexa({"update", "--check", "我的演示"});
    QCOMPARE(result.out.trimmed(), QString("我的演示\t没有更新信息"));

    // What is no source is refused, and changes nothing.
    result = runOrvexa({"update", "--source", "我的演示", "ftp://example.org/Demo.AppImage"});
    QCOMPARE(result.status, 2);
    QVERIFY(result.err.contains("gh-releases:"));
}

// The package's own update information counts unless the user said their source comes first.
void TestUpdate::packagesOwnInformationWins_data()
{
    QTest::addColumn<bool>("prefer");
    QTest::addColumn<QString>("asked"); // what the check asks the server for

    QTest::newRow("the package's own") << false << "/plain/Demo-2.AppImage.zsync";
    QTest::newRow("the user's, preferred") << true << "/bare/Demo-2.AppImage";
}

void TestUpdate::packagesOwnInformationWins()
{
    QFETCH(bool, prefer);
    QFETCH(QString, asked);

    Sandbox box;
    QVERIFY(installVersionOne(box, "zsync|" + m_server->url("plain/Demo-2.AppImage.zsync").toString(), {}));
    const QString source = "url:" + m_server->url("bare/Demo-2.AppImage").toString();
    QStringList arguments{"update", "--source", "我的演示", source};
    if (prefer)
        arguments << "--prefer-source";
    OrvexaRun result = runOrvexa(arguments);
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(result.out.contains("--prefer-source"), !prefer);

    const QString log = m_dir.filePath("server.log");
    const qint64 before = QFileInfo(log).size();
    result = runOrvexa({"update", "--check", "我的演示"});
    QCOMPARE(result.out.trimmed(), QString("我的演示\t有更新\tDemo-2.AppImage"));
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.seek(before));
    const QString lines = QString::fromUtf8(file.readAll());
    QVERIFY2(lines.startsWith(asked + "\t"), qPrintable(lines));
}

// An update keeps the version it replaced until the new one has started well and a day has passed;
// until then the user can go back to it, with the same entry, icon, home and command.
void TestUpdate::wayBackAfterAnUpdate_data()
{
    QTest::addColumn<QString>("start"); // how version 2 was started since: "", "good" or "failed"
    QTest::addColumn<bool>("dayLater");
    QTest::addColumn<bool>("kept");

    QTest::newRow("right after the update") << "" << false << true;
    QTest::newRow("a failed start, a day later") << "failed" << true << true;
    QTest::newRow("a good start, the same day") << "good" << false << true;
    QTest::newRow("a good start, a day later") << "good" << true << false;
}

void TestUpdate::wayBackAfterAnUpdate()
{
    QFETCH(QString, start);
    QFETCH(bool, dayLater);
    QFETCH(bool, kept);

    Sandbox box;
    QVERIFY(installVersionOne(box, "zsync|" + m_server->url("plain/Demo-2.AppImage.zsync").toString(), {}));
    OrvexaRun result = runOrvexa({"set", "我的演示", "--command", "demo", "--env", "DEMO_THEME=dark"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    const QString apps = box.dataHome() + "/appimages";
    const QString entry = box.dataHome() + "/applications/我的演示.desktop";
    const QString home = apps + "/homes/Demo-1.AppImage_home";
    const QByteArray versionOne = readFile(apps + "/Demo-1.AppImage");
    const QString icon = QString::fromUtf8(readFile(entry)).section("\nIcon=", 1).section('\n', 0, 0);
    result = runOrvexa({"update", "我的演示"});
    QVERIFY2(result.status == 0, qPrintable(result.err));

    result = runOrvexa({"list", "--json"});
    QJsonObject listed = QJsonDocument::fromJson(result.out.toUtf8()).array().first().toObject();
    QCOMPARE(listed.value("previousVersion").toString(), QString("1"));
    QCOMPARE(listed.value("previousSize").toVariant().toLongLong(), qint64(versionOne.size()));

    if (!start.isEmpty()) {
        // The launcher script as the entry runs it: the stub ends well at once, or its AppRun fails.
        QProcess program;
        QProcessEnvironment environment = orvexaEnvironment();
        if (start == "good")
            environment.insert("ORVEXA_FIXTURE_LOG", box.root() + "/started");
        else
            environment.insert("ORVEXA_FIXTURE_RUN", "1");
        program.setProcessEnvironment(environment);
        program.start("python3", {apps + "/runapp.py", apps + "/Demo-2.AppImage", home});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode() == 0, start == "good");
    }
    if (dayLater) {
        QFile record(apps + "/records/Demo-2.AppImage.json");
        QJsonObject object = QJsonDocument::fromJson(readFile(record.fileName())).object();
        object.insert("installedAt", QDateTime::currentDateTimeUtc().addDays(-2).toString(Qt::ISODate));
        QVERIFY(writeFile(record.fileName(), QJsonDocument(object).toJson()));
    }

    result = runOrvexa({"list", "--json"});
    listed = QJsonDocument::fromJson(result.out.toUtf8()).array().first().toObject();
    QCOMPARE(listed.value("previousVersion").isString(), kept);
    QCOMPARE(QFileInfo::exists(apps + "/previous/Demo-1.AppImage"), kept);
    QCOMPARE(QFileInfo::exists(apps + "/previous/Demo-1.AppImage.json"), kept);

    // Started from a folder of the user's, it leaves nothing there.
    const QString folder = box.root() + "/where the user is";
    QVERIFY(QDir().mkpath(folder));
    result = runOrvexa({"rollback", "我的演示"}, "zh_CN.UTF-8", {}, folder);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    if (!kept) {
        QCOMPARE(result.status, 1);
        QVERIFY(result.err.contains("没有保留上一版本"));
        QVERIFY(QFileInfo::exists(apps + "/Demo-2.AppImage"));
        return;
    }
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(result.out.trimmed(), QString("已将“我的演示”从 2 回退到 1。"));
    // Version 1 as it was, under its own name, started by the same entry with the same icon and
    // home; its command and the user's settings stay; version 2 and the kept copy are gone.
    QVERIFY(readFile(apps + "/Demo-1.AppImage") == versionOne);
    QVERIFY(!QFileInfo::exists(apps + "/Demo-2.AppImage"));
    QCOMPARE(QDir(apps + "/previous").entryList(QDir::Files), QStringList());
    QCOMPARE(QDir(apps + "/records").entryList(QDir::Files), QStringList{"Demo-1.AppImage.json"});
    const QString text = QString::fromUtf8(readFile(entry));
    QVERIFY(text.contains("X-AppImage-Version=1"));
    QVERIFY(text.contains("\nIcon=" + icon + "\n"));
    QVERIFY(text.contains(apps + "/Demo-1.AppImage"));
    QVERIFY(text.contains(home));
    QCOMPARE(CommandLauncher::packageOf(box.home() + "/.local/bin/demo"), apps + "/Demo-1.AppImage");
    result = runOrvexa({"show", "我的演示", "--json"});
    const QJsonObject shown = QJsonDocument::fromJson(result.out.toUtf8()).object();
    QCOMPARE(shown.value("version").toString(), QString("1"));
    QVERIFY(shown.value("previousVersion").isNull());
    QCOMPARE(
        shown.value("settings").toObject().value("environment").toObject().value("DEMO_THEME").toString(),
        QString("dark"));
    result = runOrvexa({"rollback", "我的演示"});
    QCOMPARE(result.status, 1);

    // Updated again, and uninstalled: the kept version goes with the program.
    result = runOrvexa({"update", "我的演示"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY(QFileInfo::exists(apps + "/previous/Demo-1.AppImage"));
    result = runOrvexa({"uninstall", "我的演示"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(QDir(apps + "/previous").entryList(QDir::Files), QStringList());
}

// Whatever the source, an update never goes back unasked: neither to an older version nor to one
// without a version over one with it, and words that are no version count as none. A channel that
// never had versions goes on updating. What was refused is not announced again.
void TestUpdate::versionsNeverGoBackUnasked_data()
{
    QTest::addColumn<QString>("installed"); // version 1's version
    QTest::addColumn<QString>("offered");   // the new version's
    QTest::addColumn<QString>("source");    // "own" update information, or the user's "zsync:" or "url:"
    QTest::addColumn<bool>("taken");        // without --allow-downgrade

    QTest::newRow("version-less from a url: source over 2.0") << "2.0"
                                                              << ""
                                                              << "url:" << false;
    QTest::newRow("version-less from a zsync: source over 2.0") << "2.0"
                                                                << ""
                                                                << "zsync:" << false;
    QTest::newRow("continuous from a zsync: source over 1.0") << "1.0"
                                                              << "continuous"
                                                              << "zsync:" << false;
    QTest::newRow("a commit hash from the package's own information over 1.0") << "1.0"
                                                                               << "3f2a9c1"
                                                                               << "own" << false;
    QTest::newRow("an older version from a url: source") << "2.0"
                                                         << "1.5"
                                                         << "url:" << false;
    QTest::newRow("a channel that never had versions keeps updating") << ""
                                                                      << ""
                                                                      << "own" << true;
    QTest::newRow("continuous after continuous keeps updating") << "continuous"
                                                                << "continuous"
                                                                << "url:" << true;
    QTest::newRow("the first version after none") << "latest"
                                                  << "1.0"
                                                  << "zsync:" << true;
}

void TestUpdate::versionsNeverGoBackUnasked()
{
    QFETCH(QString, installed);
    QFETCH(QString, offered);
    QFETCH(QString, source);
    QFETCH(bool, taken);

    // The new version names the same source as the installed one, or none where the user gave it.
    static int folders = 0;
    const QString folder = QStringLiteral("labelled/versions-%1").arg(++folders);
    const QString own = "zsync|" + m_server->url(folder + "/Demo-2.AppImage.zsync").toString();
    const QString file = m_served + "/" + folder + "/Demo-2.AppImage";
    const auto serve = [&](int payload, const QString &label) {
        QStringList options = demoLabel("Demo", label);
        if (source == "own")
            options << "--update-info" << own;
        QFile::remove(file);
        QFile::remove(file + ".zsync");
        return makeDemoVersion(file, payload, options) &&
               makeControlFile(file, "Demo-2.AppImage", file + ".zsync");
    };
    QVERIFY(serve(2, offered));
    Sandbox box;
    QVERIFY(installLabelled(box, "Demo", installed, source, folder));
    QCOMPARE(listedVersion(), installed);
    const QStringList http = source == "own" ? QStringList() : QStringList{"--allow-http"};

    const QStringList before = treeSnapshot(box.dataHome(), {box.dataHome() + "/appimages/runapp.py"});
    OrvexaRun result = runOrvexa(QStringList{"update", "我的演示"} + http);
    if (taken) {
        QVERIFY2(result.status == 0, qPrintable(result.err));
        QCOMPARE(listedVersion(), offered);
        return;
    }
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains("没有更新“我的演示”，已安装的版本保持原样。"), qPrintable(result.err));
    QVERIFY2(result.err.contains("--allow-downgrade"), qPrintable(result.err));
    QCOMPARE(treeSnapshot(box.dataHome(), {box.dataHome() + "/appimages/runapp.py"}), before);
    QCOMPARE(listedVersion(), installed);
    // Refused once, the same offer is no update to the checks, the one in the background included.
    result = runOrvexa({"update", "--check", "我的演示"});
    QCOMPARE(result.out.trimmed(), QString("我的演示\t已是最新版本"));

    // Then an older version comes: still the installed version counts.
    QVERIFY(serve(3, "0.5"));
    result = runOrvexa({"update", "--check", "我的演示"});
    QCOMPARE(result.out.trimmed(), QString("我的演示\t有更新\tDemo-2.AppImage"));
    result = runOrvexa(QStringList{"update", "我的演示"} + http);
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains("新版本 0.5 比已安装的版本 " + installed + " 旧"), qPrintable(result.err));
    QCOMPARE(listedVersion(), installed);

    // Asked for, it comes.
    result = runOrvexa(QStringList{"update", "我的演示", "--allow-downgrade"} + http);
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(listedVersion(), QString("0.5"));
}

// An update that brings another program (another name, and neither the update information nor the
// key of the installed one) does not replace it unasked, whichever source brought it.
void TestUpdate::anotherProgramIsNotTakenUnasked_data()
{
    QTest::addColumn<QString>("source"); // "own" update information, or the user's "zsync:" or "url:"
    QTest::addColumn<QString>("name");   // of the new version
    QTest::addColumn<QString>("names");  // what the new version names as its update information:
                                         // "same", "other" or "none"
    QTest::addColumn<bool>("taken");

    QTest::newRow("a zsync: source bringing another program") << "zsync:"
                                                              << "Other"
                                                              << "other" << false;
    QTest::newRow("a url: source bringing another program that names nothing") << "url:"
                                                                               << "Other"
                                                                               << "none" << false;
    QTest::newRow("the package's own information bringing another program") << "own"
                                                                            << "Other"
                                                                            << "other" << false;
    QTest::newRow("renamed by its publisher, with the same update information") << "own"
                                                                                << "Plain Pro"
                                                                                << "same" << true;
    QTest::newRow("the same name at another update address") << "own"
                                                             << "plain"
                                                             << "other" << true;
}

void TestUpdate::anotherProgramIsNotTakenUnasked()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    QFETCH(QString, names);
    QFETCH(bool, taken);

    static int folders = 0;
    const QString folder = QStringLiteral("labelled/other-%1").arg(++folders);
    const QString file = m_served + "/" + folder + "/Demo-2.AppImage";
    QStringList options = demoLabel(name, "2");
    if (names == "same")
        options << "--update-info"
                << "zsync|" + m_server->url(folder + "/Demo-2.AppImage.zsync").toString();
    else if (names == "other")
        options << "--update-info"
                << "zsync|" + m_server->url("elsewhere/Other.AppImage.zsync").toString();
    QVERIFY(makeDemoVersion(file, 2, options));
    QVERIFY(makeControlFile(file, "Demo-2.AppImage", file + ".zsync"));
    Sandbox box;
    QVERIFY(installLabelled(box, "Plain", "1", source, folder));
    const QStringList http = source == "own" ? QStringList() : QStringList{"--allow-http"};

    const QStringList before = treeSnapshot(box.dataHome(), {box.dataHome() + "/appimages/runapp.py"});
    OrvexaRun result = runOrvexa(QStringList{"update", "我的演示", "--json"} + http);
    const QJsonObject last = events(result.out).value(events(result.out).size() - 1);
    if (taken) {
        QVERIFY2(result.status == 0, qPrintable(result.out + result.err));
        QCOMPARE(listedVersion(), QString("2"));
        return;
    }
    QCOMPARE(result.status, 1);
    QCOMPARE(last.value("result").toString(), QString("other-program"));
    QVERIFY2(last.value("why").toString().contains("另一个程序“" + name + "”"), qPrintable(result.out));
    QVERIFY2(last.value("message").toString().contains("--allow-other-program"), qPrintable(result.out));
    QCOMPARE(treeSnapshot(box.dataHome(), {box.dataHome() + "/appimages/runapp.py"}), before);
    result = runOrvexa({"update", "--check", "我的演示"});
    QCOMPARE(result.out.trimmed(), QString("我的演示\t已是最新版本"));
    // Nor does an update of every program take it.
    result = runOrvexa(QStringList{"update", "--all"} + http);
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(listedVersion(), QString("1"));

    result = runOrvexa(QStringList{"update", "我的演示", "--allow-other-program"} + http);
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(listedVersion(), QString("2"));
}

// Whichever source brought a version over https, the next update may not go over plain http because
// the new version says so. (The test server speaks plain http only, so the rule is asked directly.)
void TestUpdate::nextUpdateStaysOnHttps_data()
{
    QTest::addColumn<QString>("fetchedFrom"); // where this update came from
    QTest::addColumn<QString>("source");      // the user's, or none
    QTest::addColumn<bool>("preferred");
    QTest::addColumn<QString>("information"); // the new version's own
    QTest::addColumn<bool>("refused");

    QTest::newRow("a url:https source whose package names zsync|http")
        << "https://example.org/Demo.AppImage"
        << "url:https://example.org/Demo.AppImage" << false << "zsync|http://example.org/Demo.AppImage.zsync"
        << true;
    QTest::newRow("a zsync:https source whose package names zsync|http")
        << "https://example.org/Demo.AppImage.zsync"
        << "zsync:https://example.org/Demo.AppImage.zsync" << false
        << "zsync|http://example.org/Demo.AppImage.zsync" << true;
    QTest::newRow("a release file whose package names zsync|http")
        << "https://github.com/o/demo/releases/download/v2/Demo.AppImage"
        << "gh-releases:o/demo/Demo*.AppImage" << false << "zsync|http://example.org/Demo.AppImage.zsync"
        << true;
    QTest::newRow("the package's own address turned http")
        << "https://example.org/Demo.AppImage.zsync"
        << "" << false << "zsync|http://example.org/Demo.AppImage.zsync" << true;
    QTest::newRow("the user's https source preferred keeps the next update on https")
        << "https://example.org/Demo.AppImage"
        << "url:https://example.org/Demo.AppImage" << true << "zsync|http://example.org/Demo.AppImage.zsync"
        << false;
    QTest::newRow("https staying https") << "https://example.org/Demo.AppImage"
                                         << "url:https://example.org/Demo.AppImage" << false
                                         << "zsync|https://example.org/Demo.AppImage.zsync" << false;
    QTest::newRow("plain http before, allowed then")
        << "http://example.org/Demo.AppImage"
        << "url:http://example.org/Demo.AppImage" << false << "zsync|http://example.org/Demo.AppImage.zsync"
        << false;
}

void TestUpdate::nextUpdateStaysOnHttps()
{
    QFETCH(QString, fetchedFrom);
    QFETCH(QString, source);
    QFETCH(bool, preferred);
    QFETCH(QString, information);
    QFETCH(bool, refused);

    InstalledProgram program;
    program.hasRecord = true;
    program.record.updateInformationKnown = true;
    program.record.updateSource = source;
    program.record.updateSourcePreferred = preferred;
    const QUrl next = ProgramUpdate::lessSafeNextAddress(program, QUrl(fetchedFrom), information);
    QCOMPARE(next.isEmpty(), !refused);
}

// A server that sends no length is checked against nothing before the download: the room to spare
// is kept while it writes, and the installed version stays.
void TestUpdate::downloadOfUnknownLengthKeepsRoomFree()
{
    Sandbox box;
    QVERIFY(QDir().mkpath(box.dataHome()));
    const Mount disk({"-t", "tmpfs", "-o", "size=8m", "tmpfs", box.dataHome()}, box.dataHome());
    if (!disk.isMounted())
        QSKIP(qPrintable("mounting a small file system needs root: " + disk.error()));
    QVERIFY(makeDemoVersion(box.root() + "/Demo-1.AppImage", 1, {}));
    OrvexaRun result = runOrvexa({"install", box.root() + "/Demo-1.AppImage", "--name", "我的演示"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    const QString source = "url:" + m_server->url("chunked/bare/Demo-2.AppImage").toString();
    result = runOrvexa({"update", "--source", "我的演示", source});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    const QString apps = box.dataHome() + "/appimages";
    const QByteArray versionOne = readFile(apps + "/Demo-1.AppImage");

    // About 6.4 MiB are free: version 2 (1.5 MB) fits, but not with 6 MiB to spare.
    writeSettings(box, {"updates/keepFreeMiB=6"});
    result = runOrvexa({"update", "我的演示", "--allow-http"});
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains("磁盘空间不足：已下载") && result.err.contains("updates/keepFreeMiB"),
             qPrintable(result.err));
    QCOMPARE(readFile(apps + "/Demo-1.AppImage"), versionOne);
    QVERIFY(!QFileInfo::exists(apps + "/Demo-2.AppImage"));
    QCOMPARE(QDir(apps).entryList({".*.part", ".orvexa-update-*"}, QDir::AllEntries | QDir::Hidden),
             QStringList());
    result = runOrvexa({"list", "--json"});
    const QJsonObject listed = QJsonDocument::fromJson(result.out.toUtf8()).array().first().toObject();
    QCOMPARE(listed.value("package").toString(), apps + "/Demo-1.AppImage");

    // With room to spare the same source updates: the stop above was the disk's, not the server's.
    writeSettings(box, {"updates/keepFreeMiB=1"});
    result = runOrvexa({"update", "我的演示", "--allow-http"});
    writeSettings(box, {"updates/keepFreeMiB=64"});
    QVERIFY2(result.status == 0, qPrintable(result.out + result.err));
    QCOMPARE(readFile(apps + "/Demo-2.AppImage"), readFile(m_served + "/bare/Demo-2.AppImage"));
}

// The name a server gives the new version names its package copy only when it is none of the data
// home's own names and no other program's copy.
void TestUpdate::serverNamesMissTheDataHomesOwn_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("source"); // "" for a control file named by the package itself

    QTest::newRow("control file naming the logs folder") << "logs"
                                                         << "";
    QTest::newRow("control file naming the records folder") << "records"
                                                            << "";
    QTest::newRow("control file naming the kept versions") << "previous"
                                                           << "";
    QTest::newRow("control file naming the lock") << ".lock"
                                                  << "";
    QTest::newRow("control file naming the launcher script") << "runapp.py"
                                                             << "";
    QTest::newRow("control file naming a kept record") << "Demo-1.AppImage.json"
                                                       << "";
    QTest::newRow("control file naming another program's copy") << "Other.AppImage"
                                                                << "";
    QTest::newRow("release asset named as the logs folder") << "logs"
                                                            << "gh-releases:orvexa/named/logs";
    QTest::newRow("address ending in the records folder") << "records"
                                                          << "url:@named-url/records";
}

void TestUpdate::serverNamesMissTheDataHomesOwn()
{
    QFETCH(QString, offered);
    QFETCH(QString, source);
    source.replace("@", m_server->url(QString()).toString());

    const QString control =
        m_served + "/named/" + QString::number(qHash(QString::fromUtf8(QTest::currentDataTag()))) + ".zsync";
    QVERIFY(QDir().mkpath(m_served + "/named"));
    QVERIFY(makeControlFile(m_served + "/plain/Demo-2.AppImage", "../plain/Demo-2.AppImage", control,
                            {"-f", offered}));
    for (const QString &folder : {QString("/releases/orvexa/named/latest"), QString("/named-url")}) {
        QVERIFY(QDir().mkpath(m_served + folder));
        QFile::remove(m_served + folder + "/" + offered);
        QVERIFY(QFile::copy(m_served + "/bare/Demo-2.AppImage", m_served + folder + "/" + offered));
    }

    Sandbox box;
    const QString apps = box.dataHome() + "/appimages";
    if (source.isEmpty()) {
        QVERIFY(installVersionOne(
            box, "zsync|" + m_server->url("named/" + QFileInfo(control).fileName()).toString(), {}));
    } else {
        QVERIFY(makeDemoVersion(box.root() + "/Demo-1.AppImage", 1, {}));
        OrvexaRun result = runOrvexa({"install", box.root() + "/Demo-1.AppImage", "--name", "我的演示"});
        QVERIFY2(result.status == 0, qPrintable(result.err));
        result = runOrvexa({"update", "--source", "我的演示", source});
        QVERIFY2(result.status == 0, qPrintable(result.err));
    }
    // Another program, and the folders of the data home as runs and updates make them.
    QVERIFY(QFile::copy(box.root() + "/Demo-1.AppImage", box.root() + "/Other.AppImage"));
    OrvexaRun result = runOrvexa({"install", box.root() + "/Other.AppImage", "--name", "Other"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY(QDir().mkpath(apps + "/logs"));
    QVERIFY(QDir().mkpath(apps + "/previous"));
    const QStringList own{"Other.AppImage", "runapp.py", ".lock", "records/Other.AppImage.json"};
    QMap<QString, QByteArray> before;
    for (const QString &file : own)
        before[file] = readFile(apps + "/" + file);

    result = runOrvexa({"update", "我的演示", "--allow-http"});
    QVERIFY2(result.status == 0, qPrintable(result.out + result.err));
    result = runOrvexa({"list", "--json"});
    const QJsonArray listed = QJsonDocument::fromJson(result.out.toUtf8()).array();
    QCOMPARE(listed.size(), 2);
    QString package;
    for (const QJsonValue &program : listed) {
        if (program.toObject().value("name").toString() == "我的演示")
            package = program.toObject().value("package").toString();
    }
    QVERIFY2(package != apps + "/" + offered && QFileInfo(package).path() == apps, qPrintable(package));
    QCOMPARE(readFile(package),
             readFile(m_served + (source.isEmpty() ? "/plain/Demo-2.AppImage" : "/bare/Demo-2.AppImage")));
    for (const QString &file : own)
        QVERIFY2(readFile(apps + "/" + file) == before[file], qPrintable(file));
    for (const char *folder : {"logs", "records", "previous", "icons", "homes"})
        QVERIFY2(!QFileInfo::exists(apps + "/" + folder) || QFileInfo(apps + "/" + folder).isDir(),
                 qPrintable(folder));
}

// A killed update's download folder goes at the next start, also when another process has its
// number by then; the folder of an update under way stays, whoever starts meanwhile.
void TestUpdate::deadDownloadFoldersGoAtStart_data()
{
    QTest::addColumn<QString>("owner"); // "gone", "number reused" or "update under way"
    QTest::addColumn<bool>("goes");
    QTest::newRow("folder of a run that is gone") << "gone" << true;
    QTest::newRow("folder whose number another process has now") << "number reused" << true;
    QTest::newRow("folder of an update under way") << "update under way" << false;
}

void TestUpdate::deadDownloadFoldersGoAtStart()
{
    QFETCH(QString, owner);
    QFETCH(bool, goes);
    Sandbox box;
    QVERIFY(installVersionOne(
        box, "zsync|" + m_server->url("ignore-range/slow/20/plain/Demo-2.AppImage.zsync").toString(), {}));
    const QString apps = box.dataHome() + "/appimages";
    QProcess process;
    QString folder;
    if (owner == "update under way") {
        process.setProcessEnvironment(orvexaEnvironment());
        process.start(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"), {"update", "我的演示", "--json"});
        QVERIFY(process.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += process.readAllStandardOutput()).contains("\"event\":\"progress\""),
                                 60000);
        folder = apps + "/.orvexa-update-" + QString::number(process.processId());
        QVERIFY(QFileInfo(folder).isDir());
    } else {
        // A process that has ended, or one alive that is no update at all.
        process.start("sleep", {owner == "gone" ? "0" : "60"});
        QVERIFY(process.waitForStarted());
        folder = apps + "/.orvexa-update-" + QString::number(process.processId());
        if (owner == "gone")
            QVERIFY(process.waitForFinished());
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(folder + "/Demo-2.AppImage", QByteArray(100000, 'x')));
    }

    // A start, as the window's or the command line's.
    QVERIFY(Core::init());
    Core::clearTmp(true);
    QCOMPARE(!QFileInfo::exists(folder), goes);
    if (owner == "update under way") {
        // Killed, it leaves its folder to the next start.
        ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished(10000));
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(Core::init());
        Core::clearTmp(true);
        QVERIFY(!QFileInfo::exists(folder));
    } else if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    QCOMPARE(runOrvexa({"list"}).status, 0);
}

// An update renames the package copy and keeps its home: the old file installed again under another
// name is another program, with a home of its own; and a home two programs share (as older versions
// made them) outlives the uninstall of one of them, which says so.
void TestUpdate::fileAnUpdateRenamedAwayGetsItsOwnHome()
{
    Sandbox box;
    QVERIFY(installVersionOne(box, "zsync|" + m_server->url("plain/Demo-2.AppImage.zsync").toString(), {}));
    const QString apps = box.dataHome() + "/appimages";
    const QString home = apps + "/homes/Demo-1.AppImage_home";
    QVERIFY(writeFile(home + "/notes.txt", "the user's own\n"));
    OrvexaRun result = runOrvexa({"update", "我的演示"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY(QFileInfo::exists(apps + "/Demo-2.AppImage"));

    result = runOrvexa({"install", box.root() + "/Demo-1.AppImage", "--name", "Demo Old"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    result = runOrvexa({"list", "--json"});
    QMap<QString, QString> homes;
    for (const QJsonValue &program : QJsonDocument::fromJson(result.out.toUtf8()).array())
        homes.insert(program.toObject().value("name").toString(),
                     program.toObject().value("home").toString());
    QCOMPARE(homes.size(), 2);
    QCOMPARE(homes.value("我的演示"), home);
    QVERIFY2(homes.value("Demo Old") != home, qPrintable(homes.value("Demo Old")));
    QVERIFY(QFileInfo(homes.value("Demo Old")).isDir());
    const QString oldEntry = box.dataHome() + "/applications/Demo Old.desktop";
    QVERIFY(readFile(oldEntry).contains(homes.value("Demo Old").toUtf8()));
    QCOMPARE(QJsonDocument::fromJson(readFile(apps + "/records/Demo-1.AppImage.json"))
                 .object()
                 .value("home")
                 .toString(),
             homes.value("Demo Old"));

    // Uninstalled with its own home, that one goes and the other program's stays.
    result = runOrvexa({"uninstall", "Demo Old", "--purge-home"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY(!QFileInfo::exists(homes.value("Demo Old")));
    QCOMPARE(readFile(home + "/notes.txt"), QByteArray("the user's own\n"));

    // Installed again, and made to share the home as an older version of ours left two programs.
    result = runOrvexa({"install", box.root() + "/Demo-1.AppImage", "--name", "Demo Old"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    const QString ownHome = QJsonDocument::fromJson(readFile(apps + "/records/Demo-1.AppImage.json"))
                                .object()
                                .value("home")
                                .toString();
    QVERIFY2(ownHome.endsWith("_home") && ownHome != home, qPrintable(ownHome));
    QVERIFY(writeFile(oldEntry, readFile(oldEntry).replace(ownHome.toUtf8(), home.toUtf8())));
    QVERIFY(
        writeFile(apps + "/records/Demo-1.AppImage.json",
                  readFile(apps + "/records/Demo-1.AppImage.json").replace(ownHome.toUtf8(), home.toUtf8())));
    result = runOrvexa({"uninstall", "Demo Old", "--purge-home"});
    QVERIFY2(result.status == 0, qPrintable(result.out + result.err));
    QVERIFY2(result.out.contains("保留了主目录：“我的演示”仍在使用这个主目录：" + home),
             qPrintable(result.out));
    QVERIFY(result.out.contains("已卸载“Demo Old”。"));
    QCOMPARE(readFile(home + "/notes.txt"), QByteArray("the user's own\n"));
    QVERIFY(!QFileInfo::exists(oldEntry));
    result = runOrvexa({"show", "我的演示", "--json"});
    QCOMPARE(QJsonDocument::fromJson(result.out.toUtf8()).object().value("home").toString(), home);
}

// What the user sets while an update downloads is what the new version starts with: settings,
// command and its launcher, with no launcher of the old name left behind.
void TestUpdate::settingsMadeDuringADownloadSurvive()
{
    Sandbox box;
    QVERIFY(installVersionOne(
        box, "zsync|" + m_server->url("ignore-range/slow/20/plain/Demo-2.AppImage.zsync").toString(), {}));
    OrvexaRun result = runOrvexa({"set", "我的演示", "--command", "racer"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    const QString apps = box.dataHome() + "/appimages";
    const QString bin = box.home() + "/.local/bin";

    QProcess update;
    update.setProcessEnvironment(orvexaEnvironment());
    update.start(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"), {"update", "我的演示", "--json"});
    QVERIFY(update.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += update.readAllStandardOutput()).contains("\"event\":\"progress\""),
                             60000);
    // Held where it is, half-way through the download, while the user changes the program.
    QCOMPARE(::kill(static_cast<pid_t>(update.processId()), SIGSTOP), 0);
    result = runOrvexa({"set", "我的演示", "--env", "FOO=x"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    result = runOrvexa({"set", "我的演示", "--command", "racer2"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY(!said.contains("\"stage\":\"installing\""));
    QCOMPARE(::kill(static_cast<pid_t>(update.processId()), SIGCONT), 0);
    QVERIFY(update.waitForFinished(120000));
    said += update.readAllStandardOutput();
    QVERIFY2(update.exitCode() == 0, said.constData());
    QCOMPARE(events(QString::fromUtf8(said)).last().value("result").toString(), QString("updated"));

    const QJsonObject record =
        QJsonDocument::fromJson(readFile(apps + "/records/Demo-2.AppImage.json")).object();
    QCOMPARE(record.value("version").toString(), QString("2"));
    QCOMPARE(record.value("settings").toObject().value("environment").toObject().value("FOO").toString(),
             QString("x"));
    QCOMPARE(record.value("command").toString(), bin + "/racer2");
    QCOMPARE(CommandLauncher::packageOf(bin + "/racer2"), apps + "/Demo-2.AppImage");
    QCOMPARE(QDir(bin).entryList(QDir::Files), QStringList{"racer2"});
    result = runOrvexa({"install", fixture("basic.AppImage"), "--name", "Other", "--command", "racer"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
}

void TestUpdate::twoUpdatesAtOnceThenRollback_data()
{
    QTest::addColumn<QString>("installedAs"); // the file name version 1 is installed from

    QTest::newRow("the file name changes between versions") << "Demo-1.AppImage";
    QTest::newRow("the same file name") << "Demo-2.AppImage";
}

// Two runs that both found version 2 and downloaded it: one installs it, the other finds it installed
// and does nothing, so that the version kept for a way back is version 1.
void TestUpdate::twoUpdatesAtOnceThenRollback()
{
    QFETCH(QString, installedAs);
    Sandbox box;
    QVERIFY(installVersionOne(box, "zsync|" + m_server->url("plain/Demo-2.AppImage.zsync").toString(), {},
                              "elf", installedAs));
    OrvexaRun result = runOrvexa({"set", "我的演示", "--command", "ta"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    const QString apps = box.dataHome() + "/appimages";
    const QByteArray versionOne = readFile(apps + "/" + installedAs);
    QVERIFY(!versionOne.isEmpty());

    // Both check and download while the data home is held; let go, they install one after the other.
    auto lock = std::make_unique<DataHomeLock>(DataHome(box.dataHome()));
    QVERIFY(lock->lock());
    QProcess runs[2];
    QByteArray said[2];
    for (QProcess &update : runs) {
        update.setProcessEnvironment(orvexaEnvironment());
        update.start(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"), {"update", "--all", "--json"});
        QVERIFY(update.waitForStarted());
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        (said[0] += runs[0].readAllStandardOutput()).contains("\"stage\":\"installing\"") &&
            (said[1] += runs[1].readAllStandardOutput()).contains("\"stage\":\"installing\""),
        60000);
    lock.reset();
    QStringList updated;
    QStringList upToDate;
    for (int run = 0; run < 2; ++run) {
        QVERIFY(runs[run].waitForFinished(120000));
        said[run] += runs[run].readAllStandardOutput();
        QVERIFY2(runs[run].exitCode() == 0, (said[run] + runs[run].readAllStandardError()).constData());
        const QJsonObject summary = events(QString::fromUtf8(said[run])).last();
        QCOMPARE(summary.value("event").toString(), QString("summary"));
        updated << summary.value("updated").toVariant().toStringList();
        upToDate << summary.value("upToDate").toVariant().toStringList();
    }
    QCOMPARE(updated, QStringList{"我的演示"});
    QCOMPARE(upToDate, QStringList{"我的演示"});

    QVERIFY(readFile(apps + "/Demo-2.AppImage") == readFile(m_served + "/plain/Demo-2.AppImage"));
    QCOMPARE(QDir(apps + "/previous").entryList(QDir::Files),
             (QStringList{installedAs, installedAs + ".json"}));
    QVERIFY(readFile(apps + "/previous/" + installedAs) == versionOne);
    result = runOrvexa({"show", "我的演示"});
    QVERIFY2(result.out.contains("\nprevious-version\t1\t"), qPrintable(result.out));
    QCOMPARE(CommandLauncher::packageOf(box.home() + "/.local/bin/ta"), apps + "/Demo-2.AppImage");

    result = runOrvexa({"rollback", "我的演示"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(result.out.trimmed(), QString("已将“我的演示”从 2 回退到 1。"));
    QVERIFY(readFile(apps + "/" + installedAs) == versionOne);
    QCOMPARE(CommandLauncher::packageOf(box.home() + "/.local/bin/ta"), apps + "/" + installedAs);
}

// Other bytes under the installed version's file name and version are a file its publisher
// replaced: the check says so where the name tells the version, the update otherwise once it has
// the file, and neither takes it unless accepted.
void TestUpdate::replacedReleaseNeedsAcceptance_data()
{
    QTest::addColumn<QString>("fileName"); // of the installed copy and of the served file alike
    QTest::addColumn<bool>("toldByTheCheck");

    QTest::newRow("a name that says the version: told by the check") << "Demo-2.AppImage" << true;
    QTest::newRow("a name without the version: told once downloaded") << "Demo-latest.AppImage" << false;
}

void TestUpdate::replacedReleaseNeedsAcceptance()
{
    QFETCH(QString, fileName);
    QFETCH(bool, toldByTheCheck);

    static int folders = 0;
    const QString folder = QStringLiteral("replaced-%1").arg(++folders);
    const QString served = m_served + "/" + folder + "/" + fileName;
    const QStringList options =
        demoLabel("Demo", "2") +
        QStringList{"--update-info", "zsync|" + m_server->url(folder + "/" + fileName + ".zsync").toString()};
    QVERIFY(makeDemoVersion(served, 2, options + QStringList{"--file", "usr/share/demo/rebuilt", "yes\n"}));
    QVERIFY(makeControlFile(served, fileName, served + ".zsync"));
    Sandbox box;
    const QString package = box.root() + "/" + fileName;
    QVERIFY(makeDemoVersion(package, 2, options));
    QVERIFY(readFile(package) != readFile(served));
    OrvexaRun result = runOrvexa({"install", package, "--name", "我的演示"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    const QString copy = box.dataHome() + "/appimages/" + fileName;
    const QByteArray installed = readFile(copy);

    result = runOrvexa({"update", "--check", "我的演示"});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out.trimmed(), "我的演示\t" +
                                       QString(toldByTheCheck ? "发布者替换了已发布的文件" : "有更新") +
                                       "\t" + fileName);
    result = runOrvexa({"update", "--check", "我的演示", "--json"});
    QCOMPARE(
        QJsonDocument::fromJson(result.out.toUtf8()).array().first().toObject().value("state").toString(),
        QString(toldByTheCheck ? "replaced-release" : "update-available"));

    const QStringList before = treeSnapshot(box.dataHome(), {box.dataHome() + "/appimages/runapp.py"});
    result = runOrvexa({"update", "我的演示", "--json"});
    QCOMPARE(result.status, 1);
    const QJsonObject last = events(result.out).value(events(result.out).size() - 1);
    QCOMPARE(last.value("result").toString(), QString("replaced-release"));
    QVERIFY2(last.value("why").toString().startsWith("发布者替换了已发布的文件"), qPrintable(result.out));
    QVERIFY2(last.value("message").toString().contains("--accept-replaced-release"), qPrintable(result.out));
    QCOMPARE(treeSnapshot(box.dataHome(), {box.dataHome() + "/appimages/runapp.py"}), before);
    // Nor does an update of every program take it; it is told again, not remembered as refused.
    result = runOrvexa({"update", "--all"});
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains("发布者替换了已发布的文件"), qPrintable(result.err));
    QVERIFY(readFile(copy) == installed);
    result = runOrvexa({"update", "--check", "我的演示"});
    QVERIFY(!result.out.contains("已是最新版本"));
    // Accepting it for all programs at once is no answer.
    QCOMPARE(runOrvexa({"update", "--all", "--accept-replaced-release"}).status, 2);

    result = runOrvexa({"update", "我的演示", "--accept-replaced-release"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY(readFile(copy) == readFile(served));
    QCOMPARE(runOrvexa({"update", "--check", "我的演示"}).out.trimmed(), QString("我的演示\t已是最新版本"));
}

// A new signing key is taken when the old key signed the new version too, or when the user names
// its fingerprint; any other key, the old one included, is no answer.
void TestUpdate::newSigningKeyNeedsTheOldKeyOrTheUser_data()
{
    QTest::addColumn<QString>("served"); // the version 2 that comes
    QTest::addColumn<bool>("asked");

    QTest::newRow("a new key the old one signed along with") << "rotated" << false;
    QTest::newRow("a new key alone") << "mallory" << true;
}

void TestUpdate::newSigningKeyNeedsTheOldKeyOrTheUser()
{
    QFETCH(QString, served);
    QFETCH(bool, asked);

    Sandbox box;
    QVERIFY(installVersionOne(box, "zsync|" + m_server->url(served + "/Demo-2.AppImage.zsync").toString(),
                              {"--sign", "alice@orvexa.test"}));
    const QString alice = m_fingerprints.value("alice");
    const QString mallory = m_fingerprints.value("mallory");
    const auto signingKey = [] {
        return QJsonDocument::fromJson(runOrvexa({"list", "--json"}).out.toUtf8())
            .array()
            .first()
            .toObject()
            .value("signingKey")
            .toString();
    };
    QCOMPARE(signingKey(), alice);
    if (!asked) {
        const OrvexaRun result = runOrvexa({"update", "我的演示"});
        QVERIFY2(result.status == 0, qPrintable(result.err));
        QCOMPARE(listedVersion(), QString("2"));
        // The first signature names the key that later versions are checked by.
        QCOMPARE(signingKey(), mallory);
        return;
    }

    const QStringList before = treeSnapshot(box.dataHome(), {box.dataHome() + "/appimages/runapp.py"});
    OrvexaRun result = runOrvexa({"update", "我的演示", "--json"});
    QCOMPARE(result.status, 1);
    const QJsonObject last = events(result.out).value(events(result.out).size() - 1);
    QCOMPARE(last.value("result").toString(), QString("new-signing-key"));
    QCOMPARE(last.value("newSigningKey").toString(), mallory);
    // The question says what changed: both keys.
    const QString why = last.value("why").toString();
    QVERIFY2(why.contains(alice) && why.contains(mallory), qPrintable(why));
    QVERIFY2(last.value("message").toString().contains("--accept-new-key " + mallory),
             qPrintable(result.out));
    QCOMPARE(treeSnapshot(box.dataHome(), {box.dataHome() + "/appimages/runapp.py"}), before);

    result = runOrvexa({"update", "我的演示", "--accept-new-key", alice});
    QCOMPARE(result.status, 1);
    QCOMPARE(signingKey(), alice);
    QCOMPARE(listedVersion(), QString("1"));

    // As gpg shows it, in groups of four.
    QString grouped;
    for (int at = 0; at < mallory.size(); at += 4)
        grouped += mallory.mid(at, 4).toLower() + " ";
    result = runOrvexa({"update", "我的演示", "--accept-new-key", grouped});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(listedVersion(), QString("2"));
    QCOMPARE(signingKey(), mallory);
}

QTEST_GUILESS_MAIN(TestUpdate)
#include "tst_update.moc"
