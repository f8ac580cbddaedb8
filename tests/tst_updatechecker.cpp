// The update check against fixtures/update-server.py, which serves control files and release
// listings in the shape of the GitHub API.
#include "testsupport.h"
#include "updatechecker.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

using namespace TestSupport;

Q_DECLARE_METATYPE(UpdateChecker::State)

class TestUpdateChecker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void check_data();
    void check();
    void readsThePackagesOwnInformation();
    void matchesPattern_data();
    void matchesPattern();
    void releasesApiBase();
    void replacedReleaseIsToldFromAnUpdate_data();
    void replacedReleaseIsToldFromAnUpdate();

private:
    QTemporaryDir m_dir;
    QString m_served;
    std::unique_ptr<UpdateServer> m_server;
    std::unique_ptr<Sandbox> m_sandbox;
};

void TestUpdateChecker::initTestCase()
{
    QCoreApplication::setOrganizationName("orvexa-test");
    QCoreApplication::setApplicationName("tst_updatechecker");
    m_sandbox = std::make_unique<Sandbox>();
    QVERIFY(m_dir.isValid());
    m_served = m_dir.filePath("served");
    QString error;
    for (const QString &version : {QStringLiteral("1"), QStringLiteral("2")}) {
        const QString package = m_dir.filePath("Demo-" + version + ".AppImage");
        QVERIFY2(makePackage(package, "elf", {"--file", "VERSION", version}, &error), qPrintable(error));
        const QString release = m_served + "/releases/orvexa/demo/v" + version;
        QDir().mkpath(release);
        QVERIFY(makeControlFile(package, "Demo-" + version + "-x86_64.AppImage",
                                release + "/Demo-" + version + "-x86_64.AppImage.zsync"));
        QVERIFY(writeFile(release + "/Demo-" + version + "-x86_64.AppImage", readFile(package)));
        // An asset matching the pattern but no control file, listed before the real one.
        QVERIFY(writeFile(release + "/Demo-" + version + "-x86_64.AppImage.sha256", "0"));
    }
    QVERIFY(QFile::copy(m_served + "/releases/orvexa/demo/v2/Demo-2-x86_64.AppImage.zsync",
                        m_served + "/Demo-latest-x86_64.AppImage.zsync"));
    QVERIFY(QDir().rename(m_served + "/releases/orvexa/demo/v2", m_served + "/releases/orvexa/demo/latest"));
    QDir().mkpath(m_served + "/releases/orvexa/empty/latest");
    QVERIFY(writeFile(m_served + "/broken.zsync", "zsync: 0.6.2\nBlocksize: 3\n\n"));
    m_server = std::make_unique<UpdateServer>(m_served);
    QVERIFY(m_server->isRunning());
    qputenv(UpdateChecker::kApiVariable, m_server->url("").toString().chopped(1).toUtf8());
}

void TestUpdateChecker::cleanupTestCase()
{
    m_server.reset();
    qunsetenv(UpdateChecker::kApiVariable);
    m_sandbox.reset();
}

void TestUpdateChecker::check_data()
{
    QTest::addColumn<QString>("information"); // "@" stands for the server's address
    QTest::addColumn<QString>("installed");
    QTest::addColumn<UpdateChecker::State>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("controlUrl");

    using S = UpdateChecker::State;
    QTest::newRow("zsync: a newer version") << "zsync|@/Demo-latest-x86_64.AppImage.zsync"
                                            << "Demo-1" << S::UpdateAvailable << "Demo-2.AppImage"
                                            << "@/Demo-latest-x86_64.AppImage.zsync";
    QTest::newRow("zsync: up to date") << "zsync|@/Demo-latest-x86_64.AppImage.zsync"
                                       << "Demo-2" << S::UpToDate << ""
                                       << "";
    QTest::newRow("releases, latest: a newer version")
        << "gh-releases-zsync|orvexa|demo|latest|Demo-*-x86_64.AppImage.zsync"
        << "Demo-1" << S::UpdateAvailable << "Demo-2.AppImage"
        << "@/releases/orvexa/demo/latest/Demo-2-x86_64.AppImage.zsync";
    QTest::newRow("releases, latest: up to date")
        << "gh-releases-zsync|orvexa|demo|latest|Demo-*-x86_64.AppImage.zsync"
        << "Demo-2" << S::UpToDate << ""
        << "";
    QTest::newRow("releases, a tag") << "gh-releases-zsync|orvexa|demo|v1|Demo-*x86_64.AppImage.zsync"
                                     << "Demo-1" << S::UpToDate << ""
                                     << "";
    QTest::newRow("releases, no asset matches")
        << "gh-releases-zsync|orvexa|demo|latest|Other-*.AppImage.zsync"
        << "Demo-1" << S::Failed << ""
        << "";
    QTest::newRow("releases, an empty release") << "gh-releases-zsync|orvexa|empty|latest|Demo-*.zsync"
                                                << "Demo-1" << S::Failed << ""
                                                << "";
    QTest::newRow("releases, no such repository") << "gh-releases-zsync|orvexa|nothing|latest|Demo-*.zsync"
                                                  << "Demo-1" << S::Failed << ""
                                                  << "";
    QTest::newRow("zsync: no control file") << "zsync|@/missing.zsync"
                                            << "Demo-1" << S::Failed << ""
                                            << "";
    QTest::newRow("zsync: a broken control file") << "zsync|@/broken.zsync"
                                                  << "Demo-1" << S::Failed << ""
                                                  << "";
    QTest::newRow("zsync: nobody listens") << "zsync|http://127.0.0.1:1/a.zsync"
                                           << "Demo-1" << S::Failed << ""
                                           << "";
    QTest::newRow("another transport") << "bintray-zsync|a|b|c|d.zsync"
                                       << "Demo-1" << S::Unsupported << "bintray-zsync|a|b|c|d.zsync"
                                       << "";
    QTest::newRow("no update information") << ""
                                           << "Demo-1" << S::Unsupported << ""
                                           << "";
    QTest::newRow("the installed package is gone") << "zsync|@/Demo-latest-x86_64.AppImage.zsync"
                                                   << "Gone" << S::Failed << ""
                                                   << "";
}

void TestUpdateChecker::check()
{
    QFETCH(QString, information);
    QFETCH(QString, installed);
    QFETCH(UpdateChecker::State, state);
    QFETCH(QString, text);
    QFETCH(QString, controlUrl);

    const QString base = m_server->url("").toString().chopped(1);
    UpdateChecker checker;
    QSignalSpy result(&checker, &UpdateChecker::result);
    checker.check(UpdateInfo::parse(information.replace("@", base).toUtf8()),
                  m_dir.filePath(installed + ".AppImage"));
    QTRY_COMPARE_WITH_TIMEOUT(result.count(), 1, 30000);
    QVERIFY(!result.wait(100)); // exactly once
    qInfo() << result.at(0).at(0).value<UpdateChecker::State>() << result.at(0).at(1).toString();
    QCOMPARE(result.at(0).at(0).value<UpdateChecker::State>(), state);
    if (state == UpdateChecker::State::Failed)
        QVERIFY(!result.at(0).at(1).toString().isEmpty());
    else if (state != UpdateChecker::State::UpToDate)
        QCOMPARE(result.at(0).at(1).toString(), text);
    QCOMPARE(checker.controlUrl(), controlUrl.isEmpty() ? QUrl() : QUrl(controlUrl.replace("@", base)));
}

void TestUpdateChecker::readsThePackagesOwnInformation()
{
    const QString package = m_dir.filePath("Demo-1-informed.AppImage");
    QString error;
    QVERIFY2(makePackage(package, "elf",
                         {"--file", "VERSION", "1", "--update-info",
                          "zsync|" + m_server->url("Demo-latest-x86_64.AppImage.zsync").toString()},
                         &error),
             qPrintable(error));
    UpdateChecker checker;
    QSignalSpy result(&checker, &UpdateChecker::result);
    checker.check(package);
    QTRY_COMPARE_WITH_TIMEOUT(result.count(), 1, 30000);
    QCOMPARE(result.at(0).at(0).value<UpdateChecker::State>(), UpdateChecker::State::UpdateAvailable);
    QCOMPARE(checker.controlUrl(), m_server->url("Demo-latest-x86_64.AppImage.zsync"));
}

void TestUpdateChecker::matchesPattern_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::newRow("star in the middle") << "Subsurface-4.9-x86_64.AppImage.zsync"
                                        << "Subsurface-*x86_64.AppImage.zsync" << true;
    QTest::newRow("star stands for nothing") << "Subsurface-x86_64.AppImage.zsync"
                                             << "Subsurface-*x86_64.AppImage.zsync" << true;
    QTest::newRow("two stars") << "a-1-b-2.zsync"
                               << "a-*-b-*.zsync" << true;
    QTest::newRow("no star, same name") << "a.zsync"
                                        << "a.zsync" << true;
    QTest::newRow("other architecture") << "Subsurface-4.9-i686.AppImage.zsync"
                                        << "Subsurface-*x86_64.AppImage.zsync" << false;
    QTest::newRow("a dot is a dot") << "aXzsync"
                                    << "a.zsync" << false;
    QTest::newRow("brackets are plain") << "a[1].zsync"
                                        << "a[1].zsync" << true;
    QTest::newRow("question mark is plain") << "ab.zsync"
                                            << "a?.zsync" << false;
    QTest::newRow("whole name only") << "old-a.zsync"
                                     << "a.zsync" << false;
    QTest::newRow("whole name only, at the end") << "a.zsync.sig"
                                                 << "a*.zsync" << false;
}

void TestUpdateChecker::matchesPattern()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(UpdateChecker::matchesPattern(name, pattern), matches);
}

void TestUpdateChecker::releasesApiBase()
{
    const QByteArray saved = qgetenv(UpdateChecker::kApiVariable);
    qunsetenv(UpdateChecker::kApiVariable);
    QCOMPARE(UpdateChecker::releasesApiBase(), QUrl("https://api.github.com"));
    QSettings().setValue(UpdateChecker::kApiSettingsKey, "https://releases.example.org/api");
    QCOMPARE(UpdateChecker::releasesApiBase(), QUrl("https://releases.example.org/api"));
    qputenv(UpdateChecker::kApiVariable, "http://127.0.0.1:9/");
    QCOMPARE(UpdateChecker::releasesApiBase(), QUrl("http://127.0.0.1:9/"));
    QSettings().remove(UpdateChecker::kApiSettingsKey);
    qputenv(UpdateChecker::kApiVariable, saved);
}

// Other bytes under the installed copy's name and version are a replaced file; a new version, or a
// name that says nothing of the version, is an update as before.
void TestUpdateChecker::replacedReleaseIsToldFromAnUpdate_data()
{
    QTest::addColumn<QString>("installedVersion");
    QTest::addColumn<QString>("installedName");
    QTest::addColumn<QString>("offeredVersion"); // empty: not known yet, as at a check
    QTest::addColumn<QString>("offeredName");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("the same name that says the same version") << "1.2"
                                                              << "App-1.2-x86_64.AppImage"
                                                              << ""
                                                              << "App-1.2-x86_64.AppImage" << true;
    QTest::newRow("a v before the version") << "1.2"
                                            << "App-v1.2.AppImage"
                                            << ""
                                            << "App-v1.2.AppImage" << true;
    QTest::newRow("a new version's name") << "1.2"
                                          << "App-1.2-x86_64.AppImage"
                                          << ""
                                          << "App-1.3-x86_64.AppImage" << false;
    QTest::newRow("a name without the version is no sign at a check") << "1.2"
                                                                      << "App-latest.AppImage"
                                                                      << ""
                                                                      << "App-latest.AppImage" << false;
    QTest::newRow("a name without the version, the same version downloaded") << "1.2"
                                                                             << "App-latest.AppImage"
                                                                             << "1.2"
                                                                             << "App-latest.AppImage" << true;
    QTest::newRow("a name without the version, a new version downloaded") << "1.2"
                                                                          << "App-latest.AppImage"
                                                                          << "1.3"
                                                                          << "App-latest.AppImage" << false;
    QTest::newRow("a longer version is not the same") << "1.2"
                                                      << "App-1.2.3.AppImage"
                                                      << ""
                                                      << "App-1.2.3.AppImage" << false;
    QTest::newRow("a pre-release is not the same") << "1.2"
                                                   << "App-1.2rc1.AppImage"
                                                   << ""
                                                   << "App-1.2rc1.AppImage" << false;
    QTest::newRow("digits around are another version") << "1.2"
                                                       << "App-11.2.AppImage"
                                                       << ""
                                                       << "App-11.2.AppImage" << false;
    QTest::newRow("no version installed") << ""
                                          << "App.AppImage"
                                          << ""
                                          << "App.AppImage" << false;
    QTest::newRow("another name with the same version") << "1.2"
                                                        << "App-1.2.AppImage"
                                                        << "1.2"
                                                        << "App-1.2-fixed.AppImage" << false;
    QTest::newRow("a version that is a pattern is taken as text") << "1.2"
                                                                  << "App-1x2.AppImage"
                                                                  << ""
                                                                  << "App-1x2.AppImage" << false;
}

void TestUpdateChecker::replacedReleaseIsToldFromAnUpdate()
{
    QFETCH(QString, installedVersion);
    QFETCH(QString, installedName);
    QFETCH(QString, offeredVersion);
    QFETCH(QString, offeredName);
    QFETCH(bool, replaced);
    QCOMPARE(UpdateChecker::isSameRelease({installedVersion, installedName}, {offeredVersion, offeredName}),
             replaced);
}

QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "tst_updatechecker.moc"
