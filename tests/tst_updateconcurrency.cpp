// SPDX-License-Identifier: GPL-3.0-or-later
// Checks and updates of many programs at once through the real command line, against servers on
// 127.0.0.1 that wait before each answer as one across the internet does: the requests in flight
// stay within their bounds, what is told comes in the order of the list, installs keep the package
// copy's digests in its record and checks take them from there, and a kill between the downloads
// and the installs leaves nothing behind.
#include "core.h"
#include "datahome.h"
#include "datahomelock.h"
#include "installedprograms.h"
#include "requestlimiter.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace TestSupport;

class TestUpdateConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void checkResultsComeInTheOrderOfTheList();
    void packageDigestIsKeptAndTrusted();
    void updateAllDownloadsSideBySide_data();
    void updateAllDownloadsSideBySide();
    void killBeforeTheInstallsLeavesNothing();

private:
    // Installs version 1 of the demo as program `name`, its update information naming the control
    // file of version 2 at `control`.
    bool installDemo(const Sandbox &box, const QString &name, const QUrl &control);
    QUrl control(const UpdateServer &server) const
    {
        return server.url(QStringLiteral("plain/Demo-2.AppImage.zsync"));
    }

    QTemporaryDir m_dir;
    QString m_served;
    std::unique_ptr<UpdateServer> m_fast;
    std::unique_ptr<UpdateServer> m_slow;
};

namespace {

void writeSettings(const Sandbox &box, const QStringList &settings)
{
    QSettings file(box.home() + "/.config/Unknown Organization/orvexa.conf", QSettings::IniFormat);
    for (const QString &setting : settings)
        file.setValue(setting.section('=', 0, 0), setting.section('=', 1));
    file.sync();
}

QList<QJsonObject> events(const QString &output)
{
    QList<QJsonObject> found;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        found << QJsonDocument::fromJson(line.toUtf8()).object();
    return found;
}

// The data home's files as treeSnapshot() gives them, but for when the desktop database was last
// written: a start may write it again, the same.
QStringList dataHomeFiles(const Sandbox &box)
{
    // The launcher's script and body are the running build's, which a start writes or takes away.
    const DataHome layout(box.dataHome());
    QStringList files = treeSnapshot(box.dataHome(), {layout.launcherScript(), layout.launcherBody()});
    for (QString &file : files) {
        if (file.contains("/applications/mimeinfo.cache "))
            file = file.section(" mtime=", 0, 0);
    }
    return files;
}

InstallRecord recordOf(const Sandbox &box, const QString &packageFile)
{
    bool exists = false;
    bool ok = false;
    const DataHome layout(box.dataHome());
    return InstalledPrograms::readRecord(layout, layout.packageCopy(packageFile), &exists, &ok);
}

} // namespace

void TestUpdateConcurrency::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_served = m_dir.filePath("served");
    QVERIFY(QDir().mkpath(m_served + "/plain"));
    m_fast = std::make_unique<UpdateServer>(m_served);
    m_slow = std::make_unique<UpdateServer>(m_served, QString(), QStringList{"--delay", "400"});
    QVERIFY(m_fast->isRunning() && m_slow->isRunning());
    // Version 2 names no update information of its own that could differ by server.
    QVERIFY(makeDemoVersion(m_served + "/plain/Demo-2.AppImage", 2, {}));
    QVERIFY(makeControlFile(m_served + "/plain/Demo-2.AppImage", "Demo-2.AppImage",
                            m_served + "/plain/Demo-2.AppImage.zsync"));
}

bool TestUpdateConcurrency::installDemo(const Sandbox &box, const QString &name, const QUrl &control)
{
    const QString package = box.root() + "/" + name + "-1.AppImage";
    QString error;
    if (!makeDemoVersion(package, 1, {"--update-info", "zsync|" + control.toString()}, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    const OrvexaRun result = runOrvexa({"install", package, "--name", name});
    if (result.status != 0)
        qWarning("%s", qPrintable(result.err));
    return result.status == 0;
}

// The first program's server is the slow one: its answer comes last, and is told first all the same.
void TestUpdateConcurrency::checkResultsComeInTheOrderOfTheList()
{
    Sandbox box;
    QVERIFY(installDemo(box, "A", control(*m_slow)));
    QVERIFY(installDemo(box, "B", control(*m_fast)));
    QVERIFY(installDemo(box, "C", control(*m_fast)));
    OrvexaRun result = runOrvexa({"update", "--check"});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out.trimmed().split('\n'),
             (QStringList{"A\t有更新\tDemo-2.AppImage", "B\t有更新\tDemo-2.AppImage",
                          "C\t有更新\tDemo-2.AppImage"}));
    result = runOrvexa({"update", "--check", "--json"});
    QCOMPARE(result.status, 0);
    QStringList names;
    for (const QJsonValue &found : QJsonDocument::fromJson(result.out.toUtf8()).array())
        names << found.toObject().value("name").toString();
    QCOMPARE(names, (QStringList{"A", "B", "C"}));
}

// Installing keeps the copy's digests; a check takes them from the record while the copy is as they
// were noted for, reads the copy once it changed (and keeps what it read), and an update keeps the
// new version's.
void TestUpdateConcurrency::packageDigestIsKeptAndTrusted()
{
    Sandbox box;
    QVERIFY(installDemo(box, "Demo", control(*m_fast)));
    const QString copy = box.dataHome() + "/appimages/Demo-1.AppImage";
    // A first install does not wait for the digests: the first check reads the copy and keeps them.
    QVERIFY(!recordOf(box, "Demo-1.AppImage").packageDigest.isValid());
    QCOMPARE(runOrvexa({"update", "--check"}).out.trimmed(), QString("Demo\t有更新\tDemo-2.AppImage"));
    InstallRecord record = recordOf(box, "Demo-1.AppImage");
    QCOMPARE(record.packageDigest, PackageDigest::of(copy));

    // The record says the copy is version 2 already: trusted, the check asks nothing of the copy.
    const PackageDigest two = PackageDigest::of(m_served + "/plain/Demo-2.AppImage");
    record.packageDigest.sha1 = two.sha1;
    QVERIFY(InstalledPrograms::writeRecord(DataHome(box.dataHome()), record));
    OrvexaRun result = runOrvexa({"update", "--check"});
    QCOMPARE(result.out.trimmed(), QString("Demo\t已是最新版本"));

    // Touched, the copy is read again, and what was read is kept.
    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime));
    file.close();
    result = runOrvexa({"update", "--check"});
    QCOMPARE(result.out.trimmed(), QString("Demo\t有更新\tDemo-2.AppImage"));
    QCOMPARE(recordOf(box, "Demo-1.AppImage").packageDigest, PackageDigest::of(copy));

    result = runOrvexa({"update", "Demo"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    const InstallRecord updated = recordOf(box, "Demo-2.AppImage");
    QCOMPARE(updated.packageDigest, PackageDigest::of(box.dataHome() + "/appimages/Demo-2.AppImage"));
    QCOMPARE(updated.packageDigest.sha1, two.sha1);
    QCOMPARE(updated.packageDigest.sha256, two.sha256);
}

void TestUpdateConcurrency::updateAllDownloadsSideBySide_data()
{
    QTest::addColumn<int>("perServer"); // 0 for the default
    QTest::newRow("the default bound lets the downloads overlap") << 0;
    QTest::newRow("a bound of one is one at a time") << 1;
}

// Each program's download waits on the slow server; the server counts what it had in flight.
void TestUpdateConcurrency::updateAllDownloadsSideBySide()
{
    QFETCH(int, perServer);
    Sandbox box;
    const QStringList names{"A", "B", "C", "D"};
    for (const QString &name : names)
        QVERIFY(installDemo(box, name, control(*m_slow)));
    if (perServer > 0)
        writeSettings(
            box, {QString::fromLatin1(RequestLimiter::kPerServerKey) + "=" + QString::number(perServer)});
    m_slow->resetInFlight();
    const OrvexaRun result = runOrvexa({"update", "--all", "--json"});
    QVERIFY2(result.status == 0, qPrintable(result.out + result.err));
    const QJsonObject summary = events(result.out).last();
    QCOMPARE(summary.value("updated").toVariant().toStringList(), names);
    const int most = m_slow->mostInFlight();
    if (perServer > 0)
        QCOMPARE(most, perServer);
    else
        QVERIFY2(most > 1 && most <= RequestLimiter::kDefaultPerServer, qPrintable(QString::number(most)));
    // Each is the new version, installed on its own.
    for (const InstalledProgram &program : InstalledPrograms::list(DataHome(box.dataHome()), QString())) {
        QCOMPARE(program.record.version, QString("2"));
        QCOMPARE(program.record.packageDigest, PackageDigest::of(program.package));
    }
}

// Killed while every download is done and the first install waits for the data home, the run
// leaves its download folders, which the next start takes away: the data home is as it was.
void TestUpdateConcurrency::killBeforeTheInstallsLeavesNothing()
{
    Sandbox box;
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        QVERIFY(installDemo(box, name, control(*m_fast)));
    const QStringList before = dataHomeFiles(box);
    auto lock = std::make_unique<DataHomeLock>(DataHome(box.dataHome()));
    QVERIFY(lock->lock());
    QProcess update;
    update.setProcessEnvironment(orvexaEnvironment());
    update.start(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"), {"update", "--all", "--json"});
    QVERIFY(update.waitForStarted());
    QByteArray said;
    const auto downloaded = [&said, &update] {
        said += update.readAllStandardOutput();
        return said.count("\"percent\":100") == 3 && said.contains("\"stage\":\"installing\"");
    };
    QTRY_VERIFY_WITH_TIMEOUT(downloaded(), 60000);
    const QStringList folders =
        QDir(box.dataHome() + "/appimages").entryList({".orvexa-update-*"}, QDir::Dirs | QDir::Hidden);
    QCOMPARE(folders.size(), 3);
    ::kill(static_cast<pid_t>(update.processId()), SIGKILL);
    QVERIFY(update.waitForFinished(30000));
    lock.reset();
    // A start, as the window's or the command line's.
    QVERIFY(Core::init());
    Core::clearTmp(true);
    const QStringList after = dataHomeFiles(box);
    QStringList gone = before;
    QStringList come = after;
    for (const QString &file : after)
        gone.removeAll(file);
    for (const QString &file : before)
        come.removeAll(file);
    QVERIFY2(gone.isEmpty() && come.isEmpty(),
             qPrintable(QStringLiteral("gone: %1; come: %2")
                            .arg(gone.join(QLatin1Char(' ')), come.join(QLatin1Char(' ')))));
}

QTEST_GUILESS_MAIN(TestUpdateConcurrency)
#include "tst_updateconcurrency.moc"
