// SPDX-License-Identifier: GPL-3.0-or-later
// Packages laid out as the common packaging tools lay them out, each taken the way a user takes it:
// opened in the window, then, from the folder it was downloaded to, installed by its bare file name,
// listed, started from its entry with a file, and uninstalled.
#include "appimage.h"
#include "core.h"
#include "packagesignature.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using namespace TestSupport;

Q_DECLARE_METATYPE(PackageSignature::State)

class TestShapes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void openInstallStartUninstall_data();
    void openInstallStartUninstall();

private:
    QTemporaryDir m_dir;
    QString m_fingerprint;
};

namespace {

// "png" or "svg" by what the file holds, whatever its name says; "" for anything else.
QString pictureKind(const QString &path)
{
    const QByteArray head = readFile(path).left(512);
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    if (head.contains("<svg"))
        return QStringLiteral("svg");
    return QString();
}

// The keys of an entry's [Desktop Entry] group with their raw values.
QMap<QString, QString> mainGroup(const QString &path)
{
    QMap<QString, QString> values;
    bool inMain = false;
    for (const QString &line : QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('['))) {
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (inMain && equals > 0)
            values.insert(line.left(equals).trimmed(), line.mid(equals + 1));
    }
    return values;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

void TestShapes::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The checks below need these; a machine without them is not set up for the tests.
    for (const char *tool : {"gio", "desktop-file-validate", "gpg", "gpgv"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(), tool);
    m_fingerprint = makeSigningKey(m_dir.filePath(QStringLiteral("gnupg")), QStringLiteral("packager"));
    QCOMPARE(m_fingerprint.size(), 40);
}

void TestShapes::cleanupTestCase()
{
    // The agent that signing started would outlive the keyring folder, and write into it again.
    run(QStringLiteral("gpgconf"), {QStringLiteral("--kill"), QStringLiteral("gpg-agent")});
}

void TestShapes::openInstallStartUninstall_data()
{
    // The package: a fixture built with the others, or, when buildOptions are given, built here by the
    // fixture tool with them ("@key" stands for our signing key).
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QStringList>("buildOptions");
    QTest::addColumn<QString>("fileName"); // as the user downloaded it
    // What the package's entry says: its Name as the window reads it, and as the command line lists it
    // in zh_CN; Comment; Categories, which the installed entry keeps.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("listedName");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QString>("icon");          // file name of the root picture
    QTest::addColumn<QString>("iconKind");      // png or svg
    QTest::addColumn<QStringList>("mimeTypes"); // described in usr/share/mime/packages
    QTest::addColumn<bool>("brokenEntry");
    QTest::addColumn<PackageSignature::State>("signature");

    using S = PackageSignature::State;
    const QStringList none;
    const QString oldGnupg = QStringLiteral("Version: GnuPG v2.0.14 (GNU/Linux)");

    // clang-format off
    QTest::newRow("linuxdeploy: .DirIcon linked to a PNG named before the entry, entry linked into "
                  "usr/share/applications, AppStream data, a file type")
        << "shape-linuxdeploy.AppImage" << none << "Quill-1.0-x86_64.AppImage"
        << "Quill" << "羽毛笔" << "Write without distraction" << QStringList{"Office", "WordProcessor"}
        << "accessories-text-editor.png" << "png" << QStringList{"application/x-quill-draft"}
        << false << S::Unsigned;
    QTest::newRow("linuxdeploy, gzip: .DirIcon linked to an SVG named before the entry")
        << "shape-linuxdeploy-scalable.AppImage" << none << "Sketch-x86_64.AppImage"
        << "Sketch" << "Sketch" << "Draw with shapes" << QStringList{"Graphics", "VectorGraphics"}
        << "applications-graphics.svg" << "svg" << none
        << false << S::Unsigned;
    QTest::newRow("linuxdeployqt: entry copied to the root, .DirIcon linked to a PNG named after it, "
                  "two categories")
        << "shape-linuxdeployqt.AppImage" << none << "Tally-x86_64.AppImage"
        << "Tally" << "计数器" << "Counts what you tell it to" << QStringList{"Development", "IDE"}
        << "tally.png" << "png" << none
        << false << S::Unsigned;
    QTest::newRow("appimage-builder, xz: ELF AppRun, .DirIcon linked to an SVG named after the entry")
        << "shape-appimage-builder.AppImage" << none << "Term-1.2.0-x86_64.AppImage"
        << "Term" << "Term" << "A terminal" << QStringList{"System", "TerminalEmulator"}
        << "utilities-terminal.svg" << "svg" << none
        << false << S::Unsigned;
    QTest::newRow("electron-builder: large program at the root, no usr/share/applications, "
                  "Categories=Utility;, Exec with %U")
        << "shape-electron-builder.AppImage" << none << "Beacon-3.2.1.AppImage"
        << "Beacon" << "Beacon" << "Chat with your team" << QStringList{"Utility"}
        << "beacon.png" << "png" << none
        << false << S::Unsigned;
    QTest::newRow("pkg2appimage: old ELF AppRun, .DirIcon a PNG of its own, a file type")
        << "shape-pkg2appimage.AppImage" << none << "Abacus-2.4.glibc2.17-x86_64.AppImage"
        << "Abacus" << "算盘" << "Spreadsheet" << QStringList{"Office", "Spreadsheet"}
        << "abacus.png" << "png" << QStringList{"application/x-abacus-sheet"}
        << false << S::Unsigned;
    QTest::newRow("appimagetool: entry with misspelt keys, no Name and no Exec")
        << "shape-appimagetool-broken-entry.AppImage" << none << "Scratch-x86_64.AppImage"
        << "" << "Scratch-x86_64" << "" << QStringList{"Utility"}
        << "scratch.png" << "png" << none
        << true << S::Unsigned;

    // Signed ones need our key, so they are built here.
    QTest::newRow("appimagetool, signed by an old gpg: armor header lines in key and signature")
        << QString()
        << QStringList{"--shape", "appimagetool", "--app-id", "ledger", "--app-name", "Ledger",
                       "--entry-line", "Comment=Keeps the books", "--entry-list", "Categories", "Office,Finance",
                       "--sign", "@key", "--key-armor-header", oldGnupg,
                       "--sig-armor-header", oldGnupg, "--sig-armor-header", "Comment: https://gnupg.org"}
        << "Ledger-x86_64.AppImage"
        << "Ledger" << "Ledger" << "Keeps the books" << QStringList{"Office", "Finance"}
        << "ledger.png" << "png" << none
        << false << S::Signed;
    QTest::newRow("appimage-builder, signed by today's gpg")
        << QString()
        << QStringList{"--shape", "appimage-builder", "--app-id", "org.example.Viewer", "--app-name", "Viewer",
                       "--icon-name", "image-viewer", "--icon-kind", "svg",
                       "--entry-line", "Comment=Shows pictures", "--entry-list", "Categories", "Graphics,Viewer",
                       "--sign", "@key"}
        << "Viewer-x86_64.AppImage"
        << "Viewer" << "Viewer" << "Shows pictures" << QStringList{"Graphics", "Viewer"}
        << "image-viewer.svg" << "svg" << none
        << false << S::Signed;
    QTest::newRow("linuxdeploy, signed without the key in the package")
        << QString()
        << QStringList{"--shape", "linuxdeploy", "--app-id", "io.example.Chord", "--app-name", "Chord",
                       "--entry-line", "Comment=Plays chords", "--entry-list", "Categories", "AudioVideo,Audio",
                       "--sign", "@key", "--sign-without-key"}
        << "Chord-x86_64.AppImage"
        << "Chord" << "Chord" << "Plays chords" << QStringList{"AudioVideo", "Audio"}
        << "io.example.Chord.png" << "png" << none
        << false << S::Unverifiable;
    // clang-format on
}

void TestShapes::openInstallStartUninstall()
{
    QFETCH(QString, fixtureName);
    QFETCH(QStringList, buildOptions);
    QFETCH(QString, fileName);
    QFETCH(QString, name);
    QFETCH(QString, listedName);
    QFETCH(QString, comment);
    QFETCH(QStringList, categories);
    QFETCH(QString, icon);
    QFETCH(QString, iconKind);
    QFETCH(QStringList, mimeTypes);
    QFETCH(bool, brokenEntry);
    QFETCH(PackageSignature::State, signature);

    Sandbox box;
    QVERIFY(box.isValid());
    const QString downloads = box.root() + QStringLiteral("/Downloads");
    const QString package = downloads + QLatin1Char('/') + fileName;
    QVERIFY(QDir().mkpath(downloads));
    if (fixtureName.isEmpty()) {
        QString error;
        buildOptions.replaceInStrings(QStringLiteral("@key"), m_fingerprint);
        QVERIFY2(makePackage(package, QStringLiteral("elf"), buildOptions, &error), qPrintable(error));
    } else {
        QVERIFY(QFile::copy(fixture(fixtureName), package));
    }

    // The window's load.
    {
        QVERIFY(Core::init());
        AppImage loaded;
        QVERIFY(loadAndWait(loaded, package));
        QCOMPARE(loaded.loadError(), QString());
        const QStringList notices = loaded.loadNotices();
        if (brokenEntry) {
            QCOMPARE(notices.size(), 1);
            QVERIFY2(notices.first().contains(QStringLiteral("软件包自带的启动项有误")),
                     qPrintable(notices.first()));
        } else {
            QCOMPARE(notices, QStringList());
        }
        QCOMPARE(QFileInfo(loaded.icon().source).fileName(), icon);
        QCOMPARE(pictureKind(loaded.icon().source), iconKind);
        QVERIFY(!loaded.icon().pixmap.isNull());
        const PackageInfo info = loaded.packageInfo();
        QCOMPARE(info.name, name);
        QCOMPARE(info.comment, comment);
        QCOMPARE(info.categories, categories);
        QStringList rows;
        for (const MimeTypeInfo &type : loaded.fileTypes())
            rows << type.type;
        QCOMPARE(sorted(rows), sorted(mimeTypes));
        QStringList described;
        for (const MimeInfo &description : qAsConst(loaded.m_mimeList))
            described << description.type.join(QLatin1Char('/'));
        QCOMPARE(sorted(described), sorted(mimeTypes));
        QCOMPARE(loaded.signature().state, signature);
        QCOMPARE(loaded.signature().fingerprint,
                 signature == PackageSignature::State::Signed ? m_fingerprint : QString());
        Core::removeWorkArea();
    }

    // The command line, from the download folder, with the package's bare file name.
    const OrvexaRun installed =
        runOrvexa({QStringLiteral("install"), fileName}, QStringLiteral("zh_CN.UTF-8"), {}, downloads);
    QVERIFY2(installed.status == 0, qPrintable(installed.err));
    QVERIFY2(!installed.err.contains(QStringLiteral("无法读取")), qPrintable(installed.err));
    QCOMPARE(installed.err.contains(QStringLiteral("软件包自带的启动项有误")), brokenEntry);

    const OrvexaRun listed = runOrvexa({QStringLiteral("list"), QStringLiteral("--json")});
    QCOMPARE(listed.status, 0);
    const QJsonArray programs = QJsonDocument::fromJson(listed.out.toUtf8()).array();
    QCOMPARE(programs.size(), 1);
    const QJsonObject program = programs.first().toObject();
    QCOMPARE(program.value(QStringLiteral("name")).toString(), listedName);
    const QString copy = program.value(QStringLiteral("package")).toString();
    const QString home = program.value(QStringLiteral("home")).toString();
    const QString entry = program.value(QStringLiteral("entry")).toString();
    QCOMPARE(copy, box.dataHome() + QStringLiteral("/appimages/") + fileName);
    QCOMPARE(QFileInfo(entry).path(), box.dataHome() + QStringLiteral("/applications"));
    QCOMPARE(program.value(QStringLiteral("signingKey")).toString(),
             signature == PackageSignature::State::Signed ? m_fingerprint : QString());

    // The written entry: clean for the validator, the package's categories kept, a picture that is there.
    QByteArray validation;
    QCOMPARE(run(QStringLiteral("desktop-file-validate"), {entry}, &validation), 0);
    QCOMPARE(QString::fromUtf8(validation), QString());
    const QMap<QString, QString> values = mainGroup(entry);
    QVERIFY2(!values.contains(QStringLiteral("Encoding")), qPrintable(QString::fromUtf8(readFile(entry))));
    const QStringList written =
        values.value(QStringLiteral("Categories")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &category : qAsConst(categories))
        QVERIFY2(written.contains(category),
                 qPrintable(QStringLiteral("Categories=") + values.value(QStringLiteral("Categories"))));
    QCOMPARE(values.value(QStringLiteral("Comment")), comment);
    const QStringList writtenTypes =
        values.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &type : qAsConst(mimeTypes))
        QVERIFY2(writtenTypes.contains(type),
                 qPrintable(QStringLiteral("MimeType=") + values.value(QStringLiteral("MimeType"))));
    const QString iconCopy = values.value(QStringLiteral("Icon"));
    QVERIFY2(QFileInfo(iconCopy).isAbsolute() && QFileInfo(iconCopy).isFile(), qPrintable(iconCopy));
    QCOMPARE(pictureKind(iconCopy), iconKind);

    // Started the way the desktop starts it, with a file whose name holds a space.
    const QString document = box.root() + QStringLiteral("/a file.txt");
    const QString log = box.root() + QStringLiteral("/started.log");
    QVERIFY(writeFile(document, "text\n"));
    // Its output goes to a file, as a session's goes to its log: a pipe closed once gio has ended
    // would kill whatever the program started writes to it.
    const QString launchOutput = box.root() + QStringLiteral("/launch-output.txt");
    QProcess gio;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVEXA_FIXTURE_LOG"), log);
    gio.setProcessEnvironment(environment);
    gio.setStandardOutputFile(launchOutput);
    gio.setStandardErrorFile(launchOutput, QIODevice::Append);
    gio.start(QStringLiteral("gio"), {QStringLiteral("launch"), entry, document});
    QVERIFY(gio.waitForFinished(60000));
    QVERIFY2(gio.exitStatus() == QProcess::NormalExit && gio.exitCode() == 0,
             readFile(launchOutput).constData());
    // The stub writes its record once, last of all the APPIMAGE_EXTRACT_AND_RUN field.
    QTRY_VERIFY2_WITH_TIMEOUT(readFile(log).contains("APPIMAGE_EXTRACT_AND_RUN="),
                              readFile(launchOutput).constData(), 30000);
    QStringList fields;
    for (const QByteArray &field : readFile(log).split('\0'))
        fields << QString::fromUtf8(field);
    const int homeField = fields.indexOf(QRegularExpression(QStringLiteral("^HOME=.*")));
    QVERIFY2(homeField > 0, qPrintable(fields.join(QLatin1Char('|'))));
    const QStringList arguments = fields.mid(0, homeField);
    QCOMPARE(arguments.first(), copy);
    QCOMPARE(arguments.count(document), 1);
    QCOMPARE(arguments.last(), document);
    QCOMPARE(fields.at(homeField), QStringLiteral("HOME=") + home);

    // Uninstalled: its entry, package copy and icon copy go.
    const OrvexaRun removed = runOrvexa({QStringLiteral("uninstall"), listedName});
    QVERIFY2(removed.status == 0, qPrintable(removed.err));
    QVERIFY(!QFileInfo::exists(entry));
    QVERIFY(!QFileInfo::exists(copy));
    QVERIFY(!QFileInfo::exists(iconCopy));
}

QTEST_MAIN(TestShapes)
#include "tst_shapes.moc"
