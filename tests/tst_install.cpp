// Installing a loaded package: layout, desktop entry, MIME registration, failures,
// and checks with the desktop's own tools.
#include "appimage.h"
#include "core.h"
#include "desktopentry.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

using namespace TestSupport;

class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void installsLayout();
    void themeIcon();
    void iconAlreadyThere();
    void replacesEntryOfSameName();
    void failures_data();
    void failures();
    void entryFileName_data();
    void entryFileName();
    void registersFileTypes();
    void copiesFromThePackageAreNotExecutable_data();
    void copiesFromThePackageAreNotExecutable();
    void launchesThroughRunapp_data();
    void launchesThroughRunapp();
};

namespace {

struct Installation
{
    QString data, packages, icons, entries, mime;
    explicit Installation(const Sandbox &box)
        : data(box.dataHome()), packages(data + QStringLiteral("/appimages")),
          icons(packages + QStringLiteral("/icons")), entries(data + QStringLiteral("/applications")),
          mime(data + QStringLiteral("/mime"))
    {}
};

QString copyFixture(const Sandbox &box, const QString &fileName,
                    const QString &fixtureName = QStringLiteral("basic.AppImage"))
{
    const QString path = box.root() + QStringLiteral("/downloads/") + fileName;
    QDir().mkpath(QFileInfo(path).path());
    return QFile::copy(fixture(fixtureName), path) ? path : QString();
}

QString expectedExec(const Installation &where, const QString &fileName)
{
    return DesktopEntry::launcherExec(
        where.packages + QStringLiteral("/runapp.py"), where.packages + QLatin1Char('/') + fileName,
        where.packages + QStringLiteral("/homes/") + fileName + QStringLiteral("_home"));
}

} // namespace

void TestInstall::installsLayout()
{
    Sandbox box;
    QVERIFY(Core::init());
    const Installation where(box);
    const QString source = copyFixture(box, QStringLiteral("Demo.AppImage"));
    AppImage package;
    QVERIFY(loadAndWait(package, source, LoadExpect::Readable));
    const QString iconFile = box.root() + QStringLiteral("/my icon.png");
    QVERIFY(writePng(iconFile, Qt::green));
    package.setIcon(AppIcon{QPixmap(), iconFile, AppIcon::File});
    package.setName(QStringLiteral("Demo"));
    package.setCategories(QStringLiteral("Game"));

    LogCapture log;
    QVERIFY(package.install());
    QCOMPARE(package.lastError(), QString());

    const QString installed = where.packages + QStringLiteral("/Demo.AppImage");
    QCOMPARE(readFile(installed), readFile(source));
    QVERIFY(QFileInfo(installed).isExecutable());
    QVERIFY(QFileInfo(where.icons + QStringLiteral("/my icon.png")).isFile());
    QVERIFY(QFileInfo(where.packages + QStringLiteral("/homes/Demo.AppImage_home")).isDir());
    const QString plainExec =
        QStringLiteral("python3 %1/runapp.py %1/Demo.AppImage %1/homes/Demo.AppImage_home")
            .arg(where.packages);
    QCOMPARE(expectedExec(where, QStringLiteral("Demo.AppImage")), plainExec);
    QCOMPARE(QString::fromUtf8(readFile(where.entries + QStringLiteral("/Demo.desktop"))),
             QStringLiteral("[Desktop Entry]\nEncoding=UTF-8\nType=Application\nName=Demo\nIcon=%1\n"
                            "Categories=Game\nExec=%2\n")
                 .arg(where.icons + QStringLiteral("/my icon.png"), plainExec));
    const QString mimeCopy = where.mime + QStringLiteral("/application/x-orvexa-demo.xml");
    QVERIFY(QFileInfo(mimeCopy).isFile());
    QVERIFY(log.lines().contains(QStringLiteral("INSTALL-OUT: \"%1\"").arg(mimeCopy)));
    QVERIFY(!log.contains(QStringLiteral("INSTALL-ERROR")));
    QVERIFY(!log.contains(QStringLiteral("INSTALL-WARRING")));

    QByteArray output;
    QCOMPARE(run(QStringLiteral("desktop-file-validate"), {where.entries + QStringLiteral("/Demo.desktop")},
                 &output),
             0);
    QVERIFY2(!output.contains("error"), output.constData());

    // The next start keeps what an entry names.
    Core::autoRemoveApp();
    QVERIFY(QFileInfo::exists(installed));
    Core::clearTmp(true);
}

void TestInstall::themeIcon()
{
    Sandbox box;
    QVERIFY(Core::init());
    const Installation where(box);
    AppImage package;
    QVERIFY(loadAndWait(package,
                        copyFixture(box, QStringLiteral("T.AppImage"), QStringLiteral("basic-iso.AppImage")),
                        LoadExpect::Readable));
    package.setIcon(AppIcon{QPixmap(), QStringLiteral("accessories-calculator"), AppIcon::Theme});
    package.setName(QStringLiteral("T"));
    QVERIFY(package.install());
    const QString entry = QString::fromUtf8(readFile(where.entries + QStringLiteral("/T.desktop")));
    QVERIFY(entry.contains(QStringLiteral("\nIcon=accessories-calculator\n")));
    QVERIFY(entry.contains(QStringLiteral("\nCategories=\n")));
    QCOMPARE(QDir(where.icons).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    Core::clearTmp(true);
}

void TestInstall::iconAlreadyThere()
{
    Sandbox box;
    QVERIFY(Core::init());
    const Installation where(box);
    AppImage package;
    QVERIFY(loadAndWait(package, copyFixture(box, QStringLiteral("I.AppImage")), LoadExpect::Readable));
    const QString iconFile = box.root() + QStringLiteral("/icon.png");
    QVERIFY(writePng(iconFile, Qt::green));
    QVERIFY(writeFile(where.icons + QStringLiteral("/icon.png"), "older icon"));
    package.setIcon(AppIcon{QPixmap(), iconFile, AppIcon::File});
    package.setName(QStringLiteral("I"));

    LogCapture log;
    QVERIFY(package.install());
    QVERIFY(log.contains(QStringLiteral("INSTALL-WARRING:复制图标文件")));
    QCOMPARE(readFile(where.icons + QStringLiteral("/icon.png")), QByteArray("older icon"));
    QVERIFY(readFile(where.entries + QStringLiteral("/I.desktop"))
                .contains("\nIcon=" + QFile::encodeName(where.icons) + "/icon.png\n"));
    Core::clearTmp(true);
}

void TestInstall::replacesEntryOfSameName()
{
    Sandbox box;
    QVERIFY(Core::init());
    const Installation where(box);
    QVERIFY(writeFile(where.entries + QStringLiteral("/Same.desktop"), QByteArray(5000, '#')));
    AppImage package;
    QVERIFY(loadAndWait(package, copyFixture(box, QStringLiteral("S.AppImage")), LoadExpect::Readable));
    package.setIcon(AppIcon{QPixmap(), QStringLiteral("x"), AppIcon::Theme});
    package.setName(QStringLiteral("Same"));
    QVERIFY(package.install());
    const QByteArray entry = readFile(where.entries + QStringLiteral("/Same.desktop"));
    QVERIFY(entry.startsWith("[Desktop Entry]\n"));
    QVERIFY(!entry.contains('#'));
    Core::clearTmp(true);
}

void TestInstall::failures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("package already installed") << "installed"
                                               << "INSTALL-ERROR:复制软件包";
    QTest::newRow("package gone since loading") << "gone"
                                                << "INSTALL-ERROR:打开软件包";
    QTest::newRow("entry folder is a file") << "entries-file"
                                            << "INSTALL-ERROR:写入快捷方式";
    QTest::newRow("never loaded") << "unloaded"
                                  << "INSTALL-ERROR:打开软件包";
}

void TestInstall::failures()
{
    QFETCH(QString, fault);
    QFETCH(QString, logLine);

    Sandbox box;
    QVERIFY(Core::init());
    const Installation where(box);
    const QString source = copyFixture(box, QStringLiteral("F.AppImage"));
    AppImage package;
    if (fault != QLatin1String("unloaded"))
        QVERIFY(loadAndWait(package, source, LoadExpect::Readable));
    package.setIcon(AppIcon{QPixmap(), QStringLiteral("x"), AppIcon::Theme});
    package.setName(QStringLiteral("F"));

    const QString installed = where.packages + QStringLiteral("/F.AppImage");
    if (fault == QLatin1String("installed")) {
        QVERIFY(writeFile(installed, "earlier install"));
        QVERIFY(writeFile(where.entries + QStringLiteral("/F.desktop"), "earlier entry"));
        QVERIFY(writeFile(where.packages + QStringLiteral("/homes/F.AppImage_home/settings"), "kept"));
    } else if (fault == QLatin1String("gone")) {
        QVERIFY(QFile::remove(source));
    } else if (fault == QLatin1String("entries-file")) {
        QVERIFY(writeFile(where.entries, "not a folder"));
    }

    LogCapture log;
    QVERIFY(!package.install());
    QVERIFY2(log.contains(logLine), qPrintable(log.lines().join(QLatin1Char('\n'))));
    QVERIFY(!package.lastError().isEmpty());
    if (fault == QLatin1String("installed")) {
        QVERIFY(log.lines().contains(QStringLiteral("INSTALL-ERROR:复制软件包 \"%1\"").arg(installed)));
        QCOMPARE(readFile(installed), QByteArray("earlier install"));
        QCOMPARE(readFile(where.entries + QStringLiteral("/F.desktop")), QByteArray("earlier entry"));
        QCOMPARE(readFile(where.packages + QStringLiteral("/homes/F.AppImage_home/settings")),
                 QByteArray("kept"));
    }
    if (fault == QLatin1String("entries-file")) {
        QVERIFY(log.contains(QStringLiteral("INSTALL-WARRING:创建安装所需文件夹")));
        QCOMPARE(readFile(where.entries), QByteArray("not a folder"));
    }
    Core::clearTmp(true);
}

void TestInstall::entryFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("entryFile"); // empty: refused
    QTest::newRow("slash replaced") << "a/b"
                                    << "a_b.desktop";
    QTest::newRow("climbing out stays inside") << "../../evil"
                                               << ".._.._evil.desktop";
    QTest::newRow("blank name is a name") << " "
                                          << " .desktop";
    QTest::newRow("only blanks") << "   "
                                 << "   .desktop";
    QTest::newRow("line break") << "a\nb"
                                << "a\nb.desktop";
    // A file name holds 255 bytes; the name itself stays whole in the entry.
    QTest::newRow("1000 characters, file name cut")
        << QString(1000, QLatin1Char('n')) << QString(247, QLatin1Char('n')) + QStringLiteral(".desktop");
    QTest::newRow("1000 wide characters, cut between characters")
        << QString(1000, QChar(0x6C49)) << QString(82, QChar(0x6C49)) + QStringLiteral(".desktop");
    QTest::newRow("dot") << "."
                         << "";
    QTest::newRow("two dots") << ".."
                              << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestInstall::entryFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, entryFile);

    Sandbox box;
    QVERIFY(Core::init());
    const Installation where(box);
    AppImage package;
    QVERIFY(loadAndWait(package, copyFixture(box, QStringLiteral("N.AppImage")), LoadExpect::Readable));
    package.setIcon(AppIcon{QPixmap(), QStringLiteral("x"), AppIcon::Theme});
    package.setName(name);

    if (entryFile.isEmpty()) {
        QVERIFY(!package.install());
        QVERIFY(!package.lastError().isEmpty());
        // Refused before anything was copied.
        QVERIFY(!QFileInfo::exists(where.packages + QStringLiteral("/N.AppImage")));
    } else {
        QVERIFY(package.install());
        const QString entry = where.entries + QLatin1Char('/') + entryFile;
        QVERIFY2(QFileInfo(entry).isFile(), qPrintable(entry));
        QVERIFY(readFile(entry).contains("\nName=" + Core::escapeDesktopValue(name).toUtf8() + "\n"));
        QCOMPARE(QDir(where.entries).entryList(QDir::Files | QDir::Hidden).size(), 1);
        QByteArray output;
        QCOMPARE(run(QStringLiteral("desktop-file-validate"), {entry}, &output), 0);
        QVERIFY2(!output.contains("error"), output.constData());
    }
    for (const QString &outside :
         {box.root() + QStringLiteral("/evil.desktop"), box.dataHome() + QStringLiteral("/evil.desktop")})
        QVERIFY(!QFileInfo::exists(outside));
    Core::clearTmp(true);
}

void TestInstall::registersFileTypes()
{
    Sandbox box;
    QVERIFY(Core::init());
    const Installation where(box);
    const QString source = box.root() + QStringLiteral("/Foo.AppImage");
    QVERIFY(makePackage(source, QStringLiteral("elf"),
                        {QStringLiteral("--mime"), QStringLiteral("usr/share/mime/packages/foo"),
                         QStringLiteral("application/x-orvexa-foo"), QStringLiteral("*.foo"),
                         QStringLiteral("--mime"), QStringLiteral("usr/share/evil.xml"),
                         QStringLiteral("../x"), QStringLiteral("*.evil")}));
    AppImage package;
    QVERIFY(loadAndWait(package, source, LoadExpect::Readable));
    QCOMPARE(package.m_mimeList.size(), 2);
    package.setIcon(AppIcon{QPixmap(), QStringLiteral("x"), AppIcon::Theme});
    package.setName(QStringLiteral("Foo"));
    LogCapture log;
    QVERIFY(package.install());

    QVERIFY(QFileInfo(where.mime + QStringLiteral("/packages/foo.xml")).isFile());
    // A media class of ".." would name the folder above the MIME folder: skipped.
    QVERIFY(!QFileInfo::exists(where.data + QStringLiteral("/evil.xml")));
    QVERIFY(!log.contains(QStringLiteral("evil.xml")));

    const QString probe = box.root() + QStringLiteral("/x.foo");
    QVERIFY(writeFile(probe, "data"));
    QByteArray answer;
    QCOMPARE(
        run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), probe}, &answer,
            {QStringLiteral("XDG_DATA_HOME=") + where.data, QStringLiteral("XDG_CURRENT_DESKTOP=X-Generic")}),
        0);
    QCOMPARE(answer.trimmed(), QByteArray("application/x-orvexa-foo"));
    Core::clearTmp(true);
}

void TestInstall::copiesFromThePackageAreNotExecutable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("mode"); // of the icon and the description inside the package

    QTest::newRow("ISO package, marked executable") << "iso"
                                                    << "755";
    QTest::newRow("ELF package, marked executable") << "elf"
                                                    << "755";
    QTest::newRow("ISO package, read-only") << "iso"
                                            << "444";
}

void TestInstall::copiesFromThePackageAreNotExecutable()
{
    QFETCH(QString, kind);
    QFETCH(QString, mode);

    Sandbox box;
    QVERIFY(Core::init());
    const Installation where(box);
    const QString source = box.root() + QStringLiteral("/Modes.AppImage");
    const QString description = QStringLiteral("usr/share/mime/packages/x-orvexa-modes.xml");
    QVERIFY(makePackage(source, kind,
                        {"--png", "icon.png", "--mime", description, "application/x-orvexa-modes", "*.modes",
                         "--mode", "icon.png", mode, "--mode", description, mode}));
    AppImage package;
    QVERIFY(loadAndWait(package, source, LoadExpect::Readable));
    const QString icon = package.icon().source;
    QCOMPARE(QFileInfo(icon).fileName(), QStringLiteral("icon.png"));
    struct stat inPackage;
    QCOMPARE(::stat(QFile::encodeName(icon).constData(), &inPackage), 0);
    QCOMPARE(QString::number(inPackage.st_mode & 0777, 8), mode);
    package.setIcon(AppIcon{QPixmap(), icon, AppIcon::File});
    package.setName(QStringLiteral("Modes"));
    QVERIFY(package.install());

    // The package's permissions say nothing about how a picture or a description should be kept.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const int expected = 0644 & ~int(mask);
    for (const QString &copy : {where.icons + QStringLiteral("/icon.png"),
                                where.mime + QStringLiteral("/application/x-orvexa-modes.xml"),
                                where.mime + QStringLiteral("/packages/x-orvexa-modes.xml")}) {
        struct stat info;
        QVERIFY2(::stat(QFile::encodeName(copy).constData(), &info) == 0, qPrintable(copy));
        QCOMPARE(QString::number(info.st_mode & 07777, 8), QString::number(expected, 8));
    }
    Core::clearTmp(true);
}

void TestInstall::launchesThroughRunapp_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain") << "Plain.AppImage";
    QTest::newRow("space and brackets") << "Foo (1).AppImage";
    QTest::newRow("quotes") << "it's \"quoted\".AppImage";
    QTest::newRow("dollar, backtick, percent, backslash") << "$HOME `id` 100% a\\b.AppImage";
    QTest::newRow("non-ASCII and comma") << "编辑器,v2.AppImage";
    QTest::newRow("semicolon and line break") << "a;b\nc.AppImage";
    QTest::newRow("accented letters and tab") << "Größe\tcafé.AppImage";
    QTest::newRow("250 bytes") << QString(241, QLatin1Char('x')) + QStringLiteral(".AppImage");
}

void TestInstall::launchesThroughRunapp()
{
    QFETCH(QString, fileName);

    Sandbox box;
    QVERIFY(Core::init());
    const Installation where(box);
    QFile::remove(where.packages + QStringLiteral("/runapp.py"));
    QVERIFY(QFile::copy(QStringLiteral(ORVEXA_SOURCE_DIR "/data/runapp.py"),
                        where.packages + QStringLiteral("/runapp.py")));
    AppImage package;
    QVERIFY(loadAndWait(package, copyFixture(box, fileName), LoadExpect::Readable));
    package.setIcon(AppIcon{QPixmap(), QStringLiteral("x"), AppIcon::Theme});
    package.setName(QStringLiteral("Launch"));
    QVERIFY(package.install());

    const QString entry = where.entries + QStringLiteral("/Launch.desktop");
    QByteArray output;
    QCOMPARE(run(QStringLiteral("desktop-file-validate"), {entry}, &output), 0);
    QVERIFY2(!output.contains("error"), output.constData());

    const QString logFile = box.root() + QStringLiteral("/started");
    QCOMPARE(run(QStringLiteral("gio"), {QStringLiteral("launch"), entry}, &output,
                 {QStringLiteral("ORVEXA_FIXTURE_LOG=") + logFile}),
             0);
    QTRY_VERIFY_WITH_TIMEOUT(readFile(logFile).contains("APPIMAGE_EXTRACT_AND_RUN="), 20000);
    const QList<QByteArray> items = readFile(logFile).split('\0');
    const QString installed = where.packages + QLatin1Char('/') + fileName;
    const QString home = where.packages + QStringLiteral("/homes/") + fileName + QStringLiteral("_home");
    // argv[0] is the package itself, with no further arguments; HOME is its private folder.
    QCOMPARE(QFile::decodeName(items.value(0)), installed);
    QCOMPARE(QString::fromUtf8(items.value(1)), QStringLiteral("HOME=") + home);

    Core::autoRemoveApp();
    QVERIFY(QFileInfo::exists(installed));
    // Giving the program up: its entry goes, other entries stay.
    QVERIFY(writeFile(where.entries + QStringLiteral("/other.desktop"), "[Desktop Entry]\nExec=true\n"));
    QVERIFY(QFile::remove(entry));
    Core::autoRemoveApp();
    QVERIFY(!QFileInfo::exists(installed));
    Core::clearTmp(true);
}

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
