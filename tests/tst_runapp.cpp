// The launcher script that desktop entries start: python3 runapp.py <package> <home> [args...]
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using namespace TestSupport;

class TestRunapp : public QObject
{
    Q_OBJECT

private slots:
    void startsPackage_data();
    void startsPackage();
    void missingPackage();
};

namespace {
const QString kScript = QStringLiteral(ORVEXA_SOURCE_DIR "/data/runapp.py");
}

void TestRunapp::startsPackage_data()
{
    QTest::addColumn<QStringList>("extraArgs");
    QTest::addColumn<bool>("withFuse");
    QTest::addColumn<QString>("extractAndRun");
    QTest::newRow("two arguments") << QStringList() << true << "";
    QTest::newRow("further arguments passed on") << QStringList{"--flag", "a file.txt"} << true << "";
    QTest::newRow("without FUSE the package extracts itself") << QStringList() << false << "1";
}

void TestRunapp::startsPackage()
{
    QFETCH(QStringList, extraArgs);
    QFETCH(bool, withFuse);
    QFETCH(QString, extractAndRun);

    Sandbox box;
    const QString package = box.root() + QStringLiteral("/apps/My App.AppImage");
    QVERIFY(QDir().mkpath(QFileInfo(package).path()));
    QVERIFY(QFile::copy(fixture(QStringLiteral("basic.AppImage")), package));
    QVERIFY(QFile::setPermissions(package, QFile::ReadOwner | QFile::WriteOwner));
    const QString home = box.root() + QStringLiteral("/apps/homes/My App.AppImage_home");
    const QString logFile = box.root() + QStringLiteral("/started");

    QStringList arguments;
    if (withFuse) {
        arguments << kScript;
    } else {
        // The same script, with no FUSE library to be found.
        arguments << QStringLiteral("-c")
                  << QStringLiteral(
                         "import sys, ctypes.util, runpy; ctypes.util.find_library = lambda name: None; "
                         "sys.argv = sys.argv[1:]; runpy.run_path(sys.argv[0], run_name='__main__')")
                  << kScript;
    }
    arguments << package << home << extraArgs;
    QByteArray output;
    QCOMPARE(
        run(QStringLiteral("python3"), arguments, &output, {QStringLiteral("ORVEXA_FIXTURE_LOG=") + logFile}),
        0);

    QVERIFY(QFileInfo(home).isDir());
    QVERIFY(QFileInfo(package).isExecutable());
    const QList<QByteArray> items = readFile(logFile).split('\0');
    QStringList started;
    for (const QByteArray &item : items)
        started << QString::fromUtf8(item);
    const QStringList expected = QStringList{package} + extraArgs +
                                 QStringList{"HOME=" + home, "APPIMAGE_EXTRACT_AND_RUN=" + extractAndRun, ""};
    QCOMPARE(started, expected);
}

void TestRunapp::missingPackage()
{
    Sandbox box;
    QByteArray output;
    const QString package = box.root() + QStringLiteral("/gone.AppImage");
    QCOMPARE(run(QStringLiteral("python3"), {kScript, package, box.root() + QStringLiteral("/private-home")},
                 &output),
             1);
    QVERIFY2(output.contains("gone.AppImage"), output.constData());
    QVERIFY(!QFileInfo::exists(box.root() + QStringLiteral("/private-home")));
}

QTEST_MAIN(TestRunapp)
#include "tst_runapp.moc"
