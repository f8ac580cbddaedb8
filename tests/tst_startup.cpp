// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: no display, a temporary folder that cannot be used, a data home that cannot be written.
// The user learns each cause, in the user's language, before anything else happens. And what every
// start tidies: a program that renamed its own package is followed to its new file.
#include "commandlauncher.h"
#include "core.h"
#include "datahome.h"
#include "desktopentry.h"
#include "fileops.h"
#include "installedprograms.h"
#include "messagelanguage.h"
#include "startup.h"
#include "testsupport.h"
#include "updateinfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cerrno>
#include <memory>

// After QtTest: DApplication redefines qApp.
#include <DApplication>

// Drives start-up in two ways: inside this process through Startup, Core and DisplayCheck, and
// from outside by running the built orvexa binary as a child process. Qt Test calls init() and
// cleanup() around each data row, so a row begins with an empty message list and a handler that
// records messages instead of showing them. A function ending in _data fills a table, and the
// function of the same name without that ending fetches one row of it. The tests of installed
// packages work in a sandboxed data home and compare the entry, record and command before and
// after. Rows that need a faulty file system are skipped where it cannot be mounted.
DWIDGET_USE_NAMESPACE
using namespace TestSupport;

// Qt Test finds the tests through the meta-object, so a new test must be a private slot here. A
// slot whose name ends in _data is not run as a test but called before its partner.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void displayCheck_data();
    void displayCheck();
    void runningDisplayPasses();
    void noDisplayEndsTheProgram_data();
    void noDisplayEndsTheProgram();
    void windowLogOnlyWhenAskedFor_data();
    void windowLogOnlyWhenAskedFor();

    void developerModeGate();
    void workAreaProblems_data();
    void workAreaProblems();
    void dataHomeProblems_data();
    void dataHomeProblems();
    void causesInEnglish_data();
    void causesInEnglish();
    void qtCatalogue_data();
    void qtCatalogue();
    void languageOfTheLocale_data();
    void languageOfTheLocale();

    void selfRenamedPackageIsFollowed_data();
    void selfRenamedPackageIsFollowed();
    void launcherScriptNamesTheDoctor_data();
    void launcherScriptNamesTheDoctor();
    void launcherPairSurvivesAFullDisk();

private:
    // A small package of the demo program, or of another, built once per test run.
    QString demoPackage(const QString &kind);

    // One {title, message} pair per message reported since init(). Tests compare the size with 1,
    // so a cause told twice fails as surely as one not told.
    QList<QStringList> m_messages;
    // Outlives the single rows on purpose: cleanup() leaves it alone, so a package built for one
    // row is there for the next. The folder goes with the test object.
    QTemporaryDir m_built;
};

namespace {

// A display number that no X server here serves.
QByteArray unusedDisplay()
{
    // A local X server leaves a socket named after its number in this folder. With X87 and X88
    // present the loop stops at 89 and the result is ":89".
    int n = 87;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
        ++n;
    return ":" + QByteArray::number(n);
}

// Sets or unsets an environment variable for one test; the old value comes back with the object.
class Variable
{
public:
    // Only the pointer to the name is kept, so the name must outlive the object; the callers pass
    // string literals. The old value is read in the initializer list, before the body changes the
    // variable.
    Variable(const char *name, const QByteArray &value) : m_name(name), m_old(qgetenv(name))
    {
        // Null and empty differ here: QByteArray() unsets the variable, QByteArray("") sets it to
        // an empty value. Testing isEmpty() would merge the two cases that the display tables keep
        // apart.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~Variable()
    {
        // qgetenv() gives a null array for a variable that was not set, so such a variable is
        // unset again and not left behind empty.
        if (m_old.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, m_old);
    }

private:
    const char *m_name;
    QByteArray m_old;
};

// Builds an argv as main() would get it, with a program name in front: {"-platform", "offscreen"}
// becomes three entries. The display that was tried is handed back whether or not it was
// reachable.
bool displayReachable(const QStringList &arguments, QByteArray *display)
{
    std::vector<QByteArray> storage{QByteArray("orvexa")};
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    // Pointers are taken only once the storage is complete, and the storage lives to the end of
    // the function, so they stay valid for as long as the check exists.
    std::vector<const char *> argv;
    for (const QByteArray &argument : storage)
        argv.push_back(argument.constData());
    const DisplayCheck check(int(argv.size()), argv.data());
    *display = check.display();
    return check.reachable();
}

// The English catalogue, installed while the object lives.
class English
{
public:
    English()
    {
        // The macro is a string literal that the compiler joins to the path, so the catalogue is
        // the one beside the built program. A failed load is remembered and left for the test to
        // report through isLoaded().
        m_loaded = m_translator.load(QStringLiteral(ORVEXA_RUNTIME_DIR "/translations/orvexa_en.qm"));
        if (m_loaded)
            QCoreApplication::installTranslator(&m_translator);
    }
    // Removing a translator that was never installed does nothing, so this needs no look at
    // m_loaded.
    ~English() { QCoreApplication::removeTranslator(&m_translator); }
    bool isLoaded() const { return m_loaded; }

private:
    QTranslator m_translator;
    bool m_loaded = false;
};

} // namespace

void TestStartup::init()
{
    m_messages.clear();
    // The handler is held by Startup and captures this object, so cleanup() has to take it away
    // again.
    Startup::setMessageHandler([this](const QString &title, const QString &message) {
        m_messages << QStringList{title, message};
    });
    // Answers the edition question with yes, which lets prepare() get past the developer mode gate
    // in tests about something else. Setting it for each row also undoes the answer that
    // developerModeGate() leaves.
    Core::setCommunityEditionQuery([] { return true; });
}

void TestStartup::cleanup()
{
    // Qt Test calls cleanup() after a failed or skipped row too, so neither the handler nor the
    // work area, both held outside this object, carries over into the next row.
    Startup::setMessageHandler(nullptr);
    Core::removeWorkArea();
}

void TestStartup::displayCheck_data()
{
    QTest::addColumn<QByteArray>("platform"); // QT_QPA_PLATFORM; null: unset
    QTest::addColumn<QByteArray>("display");  // DISPLAY; null: unset
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QByteArray>("named");

    const QByteArray none = unusedDisplay();
    // A second number that differs from the first: ":87" gives 87, then 1087, then ":1087". The
    // row for -display needs two distinct names to show which one was tried.
    const QByteArray other = ":" + QByteArray::number(none.mid(1).toInt() + 1000);
    QTest::newRow("default platform, no server") << QByteArray() << none << QStringList() << false << none;
    // The expected name is empty, not null, but QByteArray compares the two as equal, so this
    // column cannot tell them apart.
    QTest::newRow("default platform, DISPLAY unset")
        << QByteArray() << QByteArray() << QStringList() << false << QByteArray("");
    QTest::newRow("empty platform is the default")
        << QByteArray("") << none << QStringList() << false << none;
    QTest::newRow("xcb named") << QByteArray("xcb") << none << QStringList() << false << none;
    QTest::newRow("xcb with options") << QByteArray("xcb:nograb") << none << QStringList() << false << none;
    // No display is tried for this platform, so the name stays empty even though DISPLAY names a
    // server that does not answer.
    QTest::newRow("offscreen needs no display")
        << QByteArray("offscreen") << none << QStringList() << true << QByteArray();
    QTest::newRow("argument wins over the variable")
        << QByteArray("xcb") << none << QStringList{"-platform", "offscreen"} << true << QByteArray();
    QTest::newRow("argument with two dashes")
        << QByteArray("offscreen") << none << QStringList{"--platform", "xcb"} << false << none;
    // The first platform in the list decides: the row passes although nothing serves the display
    // that xcb, second in the list, would use.
    QTest::newRow("list with another platform first")
        << QByteArray("wayland;xcb") << none << QStringList() << true << QByteArray();
    // Whether a server runs on :0 does not matter. The check must fail on the other number and
    // name it, which shows that DISPLAY was not consulted.
    QTest::newRow("-display wins over DISPLAY")
        << QByteArray("xcb") << QByteArray(":0") << QStringList{"-display", QString::fromLatin1(other)}
        << false << other;
}

void TestStartup::displayCheck()
{
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, display);
    QFETCH(QStringList, arguments);
    QFETCH(bool, reachable);
    QFETCH(QByteArray, named);

    // Both need a name: an unnamed temporary would put the old value back at the end of its own
    // statement, before the check runs.
    const Variable platformVariable("QT_QPA_PLATFORM", platform);
    const Variable displayVariable("DISPLAY", display);
    QByteArray tried;
    QCOMPARE(displayReachable(arguments, &tried), reachable);
    QCOMPARE(tried, named);
}

void TestStartup::runningDisplayPasses()
{
    // A bare server, as xvfb-run starts it: it resets when its last client leaves. The check must
    // neither stop a start that Qt would manage nor, by leaving, refuse Qt's own connection.
    QProcess server;
    // With -displayfd the server picks a free number itself and writes it to the given descriptor,
    // here standard output, once it is ready for connections. No number has to be guessed and no
    // delay is needed.
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                          QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!server.waitForStarted())
        QSKIP("Xvfb is not installed");
    QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine(), 30000);
    // The line holds the bare number and a line break, so "99\n" becomes ":99".
    const QByteArray display = ":" + server.readLine().trimmed();
    {
        // The block ends before the real program starts, so this process has its own variables
        // back by then. The child gets its display through an explicit environment instead.
        const Variable platformVariable("QT_QPA_PLATFORM", QByteArray());
        const Variable displayVariable("DISPLAY", display);
        QByteArray tried;
        // The check opens and closes a connection here and may be the server's last client. The
        // program started below shows that the server still accepts connections after that.
        QVERIFY(displayReachable({}, &tried));
        QCOMPARE(tried, display);
    }

    // The real program on that server: it gets as far as its working folder and its window.
    Sandbox box;
    QProcess program;
    // Copied after the sandbox was made, so whatever the sandbox sets in this process reaches the
    // child. Without QT_QPA_PLATFORM the child uses the default platform, which is the one under
    // test.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"), QStringList());
    QVERIFY(program.waitForStarted());
    // Waits for either outcome, so a program that ends early stops the wait at once instead of
    // using up the 30 seconds. The state compared next tells the two outcomes apart.
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(box.tmp()).entryList({QStringLiteral("Orvexa_*")}, QDir::Dirs).isEmpty() ||
                                 program.state() == QProcess::NotRunning,
                             30000);
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(program.waitForFinished(30000));
    server.terminate();
    QVERIFY(server.waitForFinished());
}

void TestStartup::noDisplayEndsTheProgram_data()
{
    // The message column holds the whole expected output, line break included, since the test
    // compares for equality and not for a part.
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    const QByteArray none = unusedDisplay();
    QTest::newRow("no server on DISPLAY")
        << none << QStringList() << "orvexa: cannot open display " + none + "\n";
    // Here the message names the cause instead of a display, as there is no name to print.
    QTest::newRow("DISPLAY empty") << QByteArray("") << QStringList()
                                   << QByteArray("orvexa: cannot open display (DISPLAY is not set)\n");
    // Options go to the command line when they come first; after a package they are Qt's.
    QTest::newRow("no server on -display")
        << QByteArray(":0") << QStringList{"Some.AppImage", "-display", QString::fromLatin1(none)}
        << "orvexa: cannot open display " + none + "\n";
}

void TestStartup::noDisplayEndsTheProgram()
{
    QFETCH(QByteArray, display);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    // The real program, as started from a shell without X: Qt's X11 plugin would crash (status 139).
    Sandbox box;
    QByteArray output;
    // Exactly 1 is expected: a crash in a signal handler or plugin would give another status, and
    // a normal run would give 0.
    const int status =
        run(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"), arguments, &output,
            {QStringLiteral("QT_QPA_PLATFORM="), QStringLiteral("DISPLAY=") + QString::fromLatin1(display)});
    QCOMPARE(status, 1);
    QCOMPARE(output, message);
    // It ended before touching anything.
    QCOMPARE(QDir(box.tmp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestStartup::windowLogOnlyWhenAskedFor_data()
{
    QTest::addColumn<QStringList>("options"); // "@" for the package
    QTest::addColumn<bool>("logged");

    QTest::newRow("quiet") << QStringList{"@"} << false;
    QTest::newRow("--verbose after the package") << QStringList{"@", "--verbose"} << true;
    QTest::newRow("--verbose before the package") << QStringList{"--verbose", "@"} << true;
}

// The window writes its log (the working folder, the whole entry...) on standard error only when
// asked to, as the commands do; a --verbose is never taken for a package to open.
void TestStartup::windowLogOnlyWhenAskedFor()
{
    QFETCH(QStringList, options);
    QFETCH(bool, logged);

    Sandbox box;
    // Every "@" within any element is replaced, so an option that held one itself would be changed
    // too. {"@", "--verbose"} becomes the path of the package followed by --verbose.
    options.replaceInStrings(QStringLiteral("@"), fixture(QStringLiteral("basic.AppImage")));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Rules inherited from the caller's shell could switch log categories on or off and decide the
    // result in place of --verbose.
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"), options);
    QVERIFY(program.waitForStarted());
    // The package is being read: what its load logs has been said.
    const auto reading = [&box] {
        // On the first polls the working folder may not exist yet. The isEmpty() test comes first
        // in the condition, so first() is never called on an empty list.
        const QStringList areas = QDir(box.tmp()).entryList({QStringLiteral("Orvexa_*")}, QDir::Dirs);
        return !areas.isEmpty() && QFileInfo::exists(box.tmp() + QLatin1Char('/') + areas.first() +
                                                     QStringLiteral("/squashfs-root/app.png"));
    };
    // The log is read only after the icon has been unpacked. Stopping the program earlier could
    // make a verbose run look quiet.
    QTRY_VERIFY_WITH_TIMEOUT(reading() || program.state() == QProcess::NotRunning, 30000);
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(program.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(err.contains(QStringLiteral("tmpPath:")), logged);
    // The quiet case is stricter than the line above: not just the work folder's line but anything
    // at all on standard error fails it.
    if (!logged)
        QCOMPARE(err, QString());
}

void TestStartup::developerModeGate()
{
    Sandbox box;
    // The gate closes only in the combination made here: the edition query says no, and the flag
    // path names a file that does not exist in the fresh sandbox.
    Core::setCommunityEditionQuery([] { return false; });
    Core::setDevModeFlagPath(box.root() + QStringLiteral("/no-flag"));
    // Starts at a value that prepare() is not expected to give, so the comparison with 0 shows
    // that prepare() wrote it. The program ends here with success as its status, unlike the -1 of
    // a work area that cannot be made.
    int status = 99;
    QVERIFY(!Startup::prepare(&status));
    QCOMPARE(status, 0);
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().first(), QStringLiteral("开发者模式未打开"));
    QVERIFY(m_messages.first().last().contains(QStringLiteral("控制中心->通用->开发者模式")));
    QCOMPARE(QDir(box.tmp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // The flag path is shared state that neither init() nor cleanup() resets, so it is put back
    // here. The edition query needs no such line because init() sets it for each row.
    Core::setDevModeFlagPath(QStringLiteral("/var/lib/deepin/developer-mode/enabled"));
}

void TestStartup::workAreaProblems_data()
{
    // The fault selects what workAreaProblems() puts at the temporary path: nothing for "missing",
    // a plain file for "file", and a faulty mount for the other two.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("cause");

    QTest::newRow("TMPDIR does not exist") << "missing"
                                           << "文件或文件夹不存在";
    QTest::newRow("TMPDIR is a file") << "file"
                                      << "路径中有一项不是文件夹";
    QTest::newRow("TMPDIR on a read-only file system") << "read-only"
                                                       << "只读文件系统";
    QTest::newRow("TMPDIR on a full file system") << "full"
                                                  << "磁盘空间不足";
}

void TestStartup::workAreaProblems()
{
    QFETCH(QString, fault);
    QFETCH(QString, cause);

    Sandbox box;
    const QString temp = box.root() + QStringLiteral("/temp");
    // Held by pointer because only two of the four faults need it, while the mount must last to
    // the end of the test and not just to the end of the branch.
    std::unique_ptr<FaultyFolder> faulty;
    if (fault == QLatin1String("file")) {
        QVERIFY(writeFile(temp, "a file"));
    } else if (fault == QLatin1String("read-only") || fault == QLatin1String("full")) {
        // A mount needs an existing folder to sit on, so the path is created first.
        QVERIFY(QDir().mkpath(temp));
        faulty = std::make_unique<FaultyFolder>(temp, fault);
        // Two separate questions: a machine that does not allow mounts skips the row, but a mount
        // that is allowed and does not come up is a failure.
        if (!faulty->canMount())
            QSKIP(qPrintable(QStringLiteral("cannot mount: ") + faulty->error()));
        QVERIFY2(faulty->isReady(), qPrintable(faulty->error()));
    }
    // Set only once the fault is in place, and before prepare(), which has to meet the folder in
    // its faulty state.
    qputenv("TMPDIR", QFile::encodeName(temp));

    LogCapture log;
    int status = 0;
    QVERIFY(!Startup::prepare(&status));
    // The variable starts at 0, so -1 can only come from prepare(). It is what tells this refusal
    // from the developer mode one, which gives 0.
    QCOMPARE(status, -1);
    QVERIFY(log.contains(QStringLiteral("ERROR:临时文件及创建失败")));
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().first(), QStringLiteral("无法启动"));
    const QString message = m_messages.first().last();
    QVERIFY2(message.contains(temp), qPrintable(message));
    QVERIFY2(message.contains(cause), qPrintable(message));
    // What the user is shown and what Core keeps must be the same text, so other callers of
    // initError() cannot tell a different cause.
    QCOMPARE(message, Core::initError());
}

void TestStartup::dataHomeProblems_data()
{
    // Separates two ways to fail: in a fresh data home the folders themselves cannot be made, in a
    // used one they exist and cannot be written to.
    QTest::addColumn<bool>("installedBefore");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("cause");

    QTest::newRow("fresh data home, read-only") << false << "read-only"
                                                << "只读文件系统";
    QTest::newRow("used data home, read-only") << true << "read-only"
                                               << "只读文件系统";
    QTest::newRow("fresh data home, full") << false << "full"
                                           << "磁盘空间不足";
}

void TestStartup::dataHomeProblems()
{
    QFETCH(bool, installedBefore);
    QFETCH(QString, fault);
    QFETCH(QString, cause);

    Sandbox box;
    // Done before the fault is set up, because nothing could be created under a read-only data
    // home afterwards.
    if (installedBefore) {
        QVERIFY(QDir().mkpath(box.dataHome() + QStringLiteral("/appimages")));
        QVERIFY(QDir().mkpath(box.dataHome() + QStringLiteral("/applications")));
    }
    const QString data = box.dataHome();
    // Declared after the sandbox and therefore destroyed before it, so the fault is lifted while
    // the folder beneath it still exists.
    const FaultyFolder faulty(data, fault);
    if (!faulty.canMount())
        QSKIP(qPrintable(QStringLiteral("cannot mount: ") + faulty.error()));
    QVERIFY2(faulty.isReady(), qPrintable(faulty.error()));

    // A warning, not the end: the wizard starts, and the install page tells the cause again.
    int status = 0;
    // Returns true here, unlike with a bad temporary folder: the work area is made as usual, and
    // exactly one message is reported.
    QVERIFY(Startup::prepare(&status));
    QVERIFY(QFileInfo(Core::tmpDir().path()).isDir());
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().first(), QStringLiteral("无法安装软件"));
    const QString message = m_messages.first().last();
    QVERIFY2(message.contains(data), qPrintable(message));
    QVERIFY2(message.contains(cause), qPrintable(message));
    QCOMPARE(message, Core::dataHomeError());
}

void TestStartup::causesInEnglish_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("english");

    QTest::newRow("read-only") << int(EROFS) << "read-only file system";
    QTest::newRow("permission denied") << int(EACCES) << "permission denied";
    // EPERM and EACCES share one text; the user is not asked to tell them apart.
    QTest::newRow("operation not permitted") << int(EPERM) << "permission denied";
    QTest::newRow("no space") << int(ENOSPC) << "no space left on the disk";
    QTest::newRow("quota") << int(EDQUOT) << "disk quota exceeded";
    QTest::newRow("missing") << int(ENOENT) << "no such file or folder";
    QTest::newRow("not a folder") << int(ENOTDIR) << "part of the path is not a folder";
    QTest::newRow("name too long") << int(ENAMETOOLONG) << "name too long";
}

void TestStartup::causesInEnglish()
{
    QFETCH(int, error);
    QFETCH(QString, english);

    const QString chinese = FileOps::errorText(error);
    // A text equal to the system's own would mean that this error has no wording in FileOps and
    // fell through to the general one.
    QVERIFY(chinese != qt_error_string(error));
    English catalogue;
    QVERIFY(catalogue.isLoaded());
    // The same call now answers in English, so the text is looked up at each call. A text kept in
    // a static variable would stay in the language of its first use.
    QCOMPARE(FileOps::errorText(error), english);
}

void TestStartup::qtCatalogue_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("found");
    // Compared after loading. Where no catalogue is found the source text "Cancel" shows through,
    // so found and cancel have to agree.
    QTest::addColumn<QString>("cancel");

    QTest::newRow("Chinese") << "zh_CN" << true << "取消";
    // Qt speaks English already; its English catalogue holds nothing.
    QTest::newRow("English") << "en_US" << false << "Cancel";
    QTest::newRow("no such language") << "xx_XX" << false << "Cancel";
    QTest::newRow("C is English") << "C" << false << "Cancel";
    // Qt ships no catalogue of Hong Kong's: Taiwan's is the nearer.
    QTest::newRow("Hong Kong falls back to Taiwan") << "zh_HK" << true << "取消";
    QTest::newRow("Singapore reads Simplified") << "zh_SG" << true << "取消";
}

void TestStartup::languageOfTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");

    QTest::newRow("zh_CN") << "zh_CN"
                           << "zh_CN";
    QTest::newRow("zh alone is Simplified") << "zh"
                                            << "zh_CN";
    QTest::newRow("zh_SG is Simplified") << "zh_SG"
                                         << "zh_CN";
    QTest::newRow("zh_TW") << "zh_TW"
                           << "zh_TW";
    QTest::newRow("zh_HK") << "zh_HK"
                           << "zh_HK";
    QTest::newRow("zh_MO reads Hong Kong's") << "zh_MO"
                                             << "zh_HK";
    // The script decides here, not the country: the US alone says nothing about Chinese, but Hant
    // marks the Traditional characters.
    QTest::newRow("Traditional script elsewhere") << "zh_Hant_US"
                                                  << "zh_TW";
    QTest::newRow("C is English, not the texts' Chinese") << "C"
                                                          << "en_US";
    QTest::newRow("POSIX is English") << "POSIX"
                                      << "en_US";
    QTest::newRow("en_GB") << "en_GB"
                           << "en_US";
    QTest::newRow("another language is English") << "de_DE"
                                                 << "en_US";
}

void TestStartup::languageOfTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, language);
    QCOMPARE(MessageLanguage::forLocale(QLocale(locale)).name(), language);
}

void TestStartup::qtCatalogue()
{
    QFETCH(QString, locale);
    QFETCH(bool, found);
    QFETCH(QString, cancel);

    // The text of Qt's own dialog buttons; nothing else here translates it.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    QCOMPARE(Startup::loadQtTranslations(QLocale(locale)), found);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
    // The loaded catalogues are found as children of the application object. Deleting a
    // QTranslator also uninstalls it, so the next row starts with the untranslated "Cancel" that
    // its first comparison requires.
    const QList<QTranslator *> translators = QCoreApplication::instance()->findChildren<QTranslator *>();
    qDeleteAll(translators);
}

// Returns the path of the package and builds it on first use. A failed build only logs a warning;
// the caller's QFile::copy() then fails and stops the test.
QString TestStartup::demoPackage(const QString &kind)
{
    const QString demoUpdates = QStringLiteral("zsync|https://example.org/demo/Demo-latest.AppImage.zsync");
    // Each version writes down which it is, so that no two are the same file.
    const QMap<QString, QStringList> options{
        {"demo-1", {"--app-name", "Demo", "--update-info", demoUpdates, "--file", "VERSION", "1"}},
        {"demo-2", {"--app-name", "Demo", "--update-info", demoUpdates, "--file", "VERSION", "2"}},
        {"plain-1", {"--app-name", "Demo", "--file", "VERSION", "1"}},
        {"plain-2", {"--app-name", "Demo", "--file", "VERSION", "2"}},
        {"fork",
         {"--app-name", "Demo", "--update-info", "zsync|https://example.org/fork/Demo.AppImage.zsync"}},
        {"other",
         {"--app-name", "Other", "--update-info", "zsync|https://example.org/other/Other.AppImage.zsync"}},
        {"signed-1",
         {"--app-name", "Demo", "--update-info", demoUpdates, "--file", "VERSION", "1", "--sign",
          "alice@orvexa.test"}},
        {"signed-2",
         {"--app-name", "Demo", "--update-info", demoUpdates, "--file", "VERSION", "2", "--sign",
          "alice@orvexa.test"}},
        {"mallory-2",
         {"--app-name", "Demo", "--update-info", demoUpdates, "--file", "VERSION", "2", "--sign",
          "mallory@orvexa.test"}},
        {"unsigned-2", {"--app-name", "Demo", "--update-info", demoUpdates, "--file", "VERSION", "2"}},
    };
    const QString out = m_built.filePath(kind + QStringLiteral(".AppImage"));
    // Throw-away keys of the test's own, made once, for the kinds that are signed.
    const QString gnupg = m_built.filePath(QStringLiteral("gnupg"));
    // The key folder doubles as the mark that keys were made, so both are created in the same
    // pass. Making just the one a kind needs would leave the other missing for later kinds.
    if (options.value(kind).contains(QStringLiteral("--sign")) && !QFileInfo::exists(gnupg)) {
        for (const QString &name : {QStringLiteral("alice"), QStringLiteral("mallory")}) {
            if (makeSigningKey(gnupg, name).isEmpty())
                qWarning() << "cannot make a signing key for" << name;
        }
    }
    QString error;
    // The existence test comes first, so a built package is never built again and every row of a
    // run copies the same bytes.
    if (!QFileInfo::exists(out) &&
        !makePackage(out, QStringLiteral("elf"),
                     QStringList{QStringLiteral("--shape"), QStringLiteral("appimagetool")} +
                         options.value(kind),
                     &error))
        qWarning() << "cannot build" << kind << error;
    return out;
}

void TestStartup::selfRenamedPackageIsFollowed_data()
{
    QTest::addColumn<QString>("trigger");       // "start": orvexa starts; "click": the entry is clicked
    QTest::addColumn<QString>("installed");     // the kind installed as Demo-1.AppImage
    QTest::addColumn<bool>("oldGone");          // the program removed Demo-1.AppImage
    QTest::addColumn<QStringList>("arrivals");  // "<file name>:<kind>", put beside it
    QTest::addColumn<QString>("followedTo");    // the file the program is pointed at; empty: none
    QTest::addColumn<QStringList>("remaining"); // the package files there afterwards

    // Other.AppImage is absent from the remaining files: a package that no record claims is
    // removed at the start, whereas Demo-2.AppImage is kept because the program now points to it.
    QTest::newRow("same update information; a foreign package beside it is no second candidate")
        << "start"
        << "demo-1" << true << QStringList{"Demo-2.AppImage:demo-2", "Other.AppImage:other"}
        << "Demo-2.AppImage" << QStringList{"Demo-2.AppImage"};
    QTest::newRow("same update information, followed by the click on the entry")
        << "click"
        << "demo-1" << true << QStringList{"Demo-2.AppImage:demo-2"} << "Demo-2.AppImage"
        << QStringList{"Demo-2.AppImage"};
    QTest::newRow("no update information: the same name in the package's own entry")
        << "start"
        << "plain-1" << true << QStringList{"Demo-2.AppImage:plain-2"} << "Demo-2.AppImage"
        << QStringList{"Demo-2.AppImage"};
    // The expected files are listed in the order entryList() gives, sorted by name: the space in
    // "Demo-2 (1)" sorts before the dot in "Demo-2.".
    QTest::newRow("two candidates: nothing re-pointed, nothing deleted")
        << "start"
        << "demo-1" << true << QStringList{"Demo-2.AppImage:demo-2", "Demo-2 (1).AppImage:demo-2"} << ""
        << QStringList{"Demo-2 (1).AppImage", "Demo-2.AppImage"};
    // With no match the arrival is removed as unclaimed, so no package file remains, yet the entry
    // and record of the lost package must stay as they were.
    QTest::newRow("a foreign package stays an orphan")
        << "start"
        << "demo-1" << true << QStringList{"Other.AppImage:other"} << "" << QStringList();
    QTest::newRow("the same name but other update information is another program")
        << "start"
        << "demo-1" << true << QStringList{"Demo-fork.AppImage:fork"} << "" << QStringList();
    // Anyone can put a file of the program's name beside it; its source and key are not so easily had.
    QTest::newRow("signed program: an unsigned file of its name and no update information is no match")
        << "start"
        << "signed-1" << true << QStringList{"Demo-2.AppImage:plain-2"} << "" << QStringList();
    QTest::newRow("signed program: an unsigned file with its update information is no match")
        << "start"
        << "signed-1" << true << QStringList{"Demo-2.AppImage:unsigned-2"} << "" << QStringList();
    QTest::newRow("signed program: a file signed by another key is no match")
        << "start"
        << "signed-1" << true << QStringList{"Demo-2.AppImage:mallory-2"} << "" << QStringList();
    QTest::newRow("signed program: same update information and key, followed")
        << "start"
        << "signed-1" << true << QStringList{"Demo-2.AppImage:signed-2"} << "Demo-2.AppImage"
        << QStringList{"Demo-2.AppImage"};
    QTest::newRow("update information: a file of its name without any is no match")
        << "start"
        << "demo-1" << true << QStringList{"Demo-2.AppImage:plain-2"} << "" << QStringList();
    // As the installed package still exists, nothing is looked for. Demo-2.AppImage counts as
    // unclaimed and is removed even though its update information matches.
    QTest::newRow("the package is still there: its entry is left alone")
        << "start"
        << "demo-1" << false << QStringList{"Demo-2.AppImage:demo-2"} << "" << QStringList{"Demo-1.AppImage"};
}

void TestStartup::selfRenamedPackageIsFollowed()
{
    QFETCH(QString, trigger);
    QFETCH(QString, installed);
    QFETCH(bool, oldGone);
    QFETCH(QStringList, arrivals);
    QFETCH(QString, followedTo);
    QFETCH(QStringList, remaining);

    Sandbox box;
    const DataHome layout(box.dataHome());
    // Every kind is offered under the same file name, so the installed copy, its record and its
    // home folder have the same paths in all rows.
    const QString source = box.root() + QStringLiteral("/downloads/Demo-1.AppImage");
    QVERIFY(QDir().mkpath(QFileInfo(source).path()));
    QVERIFY(QFile::copy(demoPackage(installed), source));
    const OrvexaRun install =
        runOrvexa({QStringLiteral("install"), source, QStringLiteral("--name"), QStringLiteral("Demo"),
                   QStringLiteral("--command"), QStringLiteral("demo")});
    QVERIFY2(install.status == 0, qPrintable(install.err));

    const QString old = layout.packageCopy(QStringLiteral("Demo-1.AppImage"));
    const QString entry = layout.entryFile(QStringLiteral("Demo"));
    const QString command = layout.commandFile(QStringLiteral("demo"));
    const QString home = layout.homeFolder(QStringLiteral("Demo-1.AppImage"));
    // Entry and record are kept as raw bytes, so that a row without a match can demand that not a
    // single byte changed.
    const QByteArray entryBefore = readFile(entry);
    const QByteArray recordBefore = readFile(layout.recordFile(QStringLiteral("Demo-1.AppImage")));
    QVERIFY(entryBefore.contains(old.toUtf8()));
    QVERIFY(!recordBefore.isEmpty());
    QCOMPARE(CommandLauncher::packageOf(command), old);
    bool recorded = false;
    bool readableBefore = false;
    // Checks the starting point: a signed kind must have its key on record and the others none.
    // Otherwise a signed row could pass without any key having been compared.
    QCOMPARE(InstalledPrograms::readRecord(layout, old, &recorded, &readableBefore).signingKey.isEmpty(),
             !installed.startsWith(QStringLiteral("signed")));

    if (oldGone)
        QVERIFY(QFile::remove(old));
    // "Demo-2.AppImage:demo-2" splits at the colon into a file name and a kind. The file is copied
    // straight into the package folder, past the installer, so no record of it exists.
    for (const QString &arrival : arrivals)
        QVERIFY(QFile::copy(demoPackage(arrival.section(QLatin1Char(':'), 1)),
                            layout.packageCopy(arrival.section(QLatin1Char(':'), 0, 0))));

    // The program started through the launcher script, as its entry or the click gives it: what it
    // was started as lands in the log. The script is the copy the installing orvexa wrote, which
    // names that orvexa's doctor (a start below may remove the copy in the data home).
    const QString startedLog = box.root() + QStringLiteral("/started");
    // The script and its body are copied into one folder, as they lie side by side in the data
    // home too.
    const QString script = box.root() + QStringLiteral("/runapp.py");
    QVERIFY(QFile::copy(layout.launcherScript(), script));
    QVERIFY(QFile::copy(layout.launcherBody(), box.root() + QStringLiteral("/runapp_body.py")));
    const auto start = [&](const QString &package, QByteArray *output) {
        return run(QStringLiteral("python3"), {script, package, home}, output,
                   {QStringLiteral("ORVEXA_FIXTURE_LOG=") + startedLog, QStringLiteral("DISPLAY="),
                    QStringLiteral("PATH=/usr/bin:/bin")});
    };
    QByteArray output;
    if (trigger == QLatin1String("click")) {
        // The click passes the old path, which no longer exists. The launcher has to find the new
        // file, re-point entry, record and command, and still run the program.
        QVERIFY2(start(old, &output) == 0, output.constData());
        // The log separates its fields with null bytes, and the first one is the path the program
        // was started as.
        QCOMPARE(QFile::decodeName(readFile(startedLog).split('\0').value(0)),
                 layout.packageCopy(followedTo));
    } else {
        QVERIFY(Core::init());
    }

    QStringList files = QDir(layout.packages()).entryList(QDir::Files);
    // The launcher pair lives in the same folder as the packages and is not part of what the rows
    // count.
    files.removeAll(QStringLiteral("runapp.py"));
    files.removeAll(QStringLiteral("runapp_body.py"));
    QCOMPARE(files, remaining);
    if (followedTo.isEmpty()) {
        QCOMPARE(readFile(entry), entryBefore);
        QCOMPARE(readFile(layout.recordFile(QStringLiteral("Demo-1.AppImage"))), recordBefore);
        QCOMPARE(QDir(layout.records()).entryList(QDir::Files), QStringList{"Demo-1.AppImage.json"});
        QCOMPARE(CommandLauncher::packageOf(command), old);
        return;
    }

    const QString renamed = layout.packageCopy(followedTo);
    QCOMPARE(QDir(layout.records()).entryList(QDir::Files),
             QStringList{followedTo + QStringLiteral(".json")});
    bool exists = false;
    bool readable = false;
    const InstallRecord record = InstalledPrograms::readRecord(layout, renamed, &exists, &readable);
    QVERIFY(exists && readable);
    QCOMPARE(record.package, renamed);
    QCOMPARE(record.updateInformation, QString::fromUtf8(UpdateInfo::readText(renamed)));
    // The home folder keeps the name it got from Demo-1.AppImage. Renaming it with the package
    // would part the program from its settings.
    QCOMPARE(record.home, home);
    QCOMPARE(record.entry, entry);
    QCOMPARE(record.command, command);
    QCOMPARE(record.name, QStringLiteral("Demo"));
    // The entry changed in the package it names and nowhere else: name, icon, categories, home stay.
    const QByteArray entryAfter = readFile(entry);
    QVERIFY2(!entryAfter.contains(old.toUtf8()), entryAfter.constData());
    // Putting the old path back must give the original bytes. This alone would miss an old path
    // left in the entry, since it is equal to what the replacement puts in, hence the check before
    // it.
    QCOMPARE(QByteArray(entryAfter).replace(renamed.toUtf8(), old.toUtf8()), entryBefore);
    QCOMPARE(CommandLauncher::packageOf(command), renamed);

    // Started from the entry as it is now, it is the new file that runs.
    const QStringList exec = DesktopEntry::splitExec(DesktopEntry::readValue(entry, QStringLiteral("Exec")));
    // The command line reads interpreter, script, package, home, the order that start() uses as
    // well. value() gives an empty string for a missing word, so a short line fails the comparison
    // instead of crashing.
    QCOMPARE(exec.value(2), renamed);
    QCOMPARE(exec.value(3), home);
    // The click has already written a log; without removing it the last comparison could read that
    // first start instead of this one.
    QFile::remove(startedLog);
    QVERIFY2(start(exec.value(2), &output) == 0, output.constData());
    QCOMPARE(QFile::decodeName(readFile(startedLog).split('\0').value(0)), renamed);
}

void TestStartup::launcherScriptNamesTheDoctor_data()
{
    QTest::addColumn<QString>("folder"); // where Orvexa is installed

    QTest::newRow("a plain folder") << "lib/orvexa";
    QTest::newRow("quotes and a backslash cannot end the script's literal") << "o \"r\" 'v' \\x";
    // The slash in this name makes it two nested folders, which mkpath() creates together.
    QTest::newRow("a line break cannot add a line to the script")
        << "a\nimport os; os.system('touch $HOME/pwned')";
    QTest::newRow("letters beyond ASCII") << "程序/orvexa";
}

// Orvexa's start writes its own doctor into its copy of the launcher script, wherever it is
// installed; the script takes that one, whatever PATH holds.
void TestStartup::launcherScriptNamesTheDoctor()
{
    QFETCH(QString, folder);

    Sandbox box;
    const QString installed = box.root() + QStringLiteral("/prefix/") + folder;
    QVERIFY(QDir().mkpath(installed));
    // All four files are copied because the path written into the script is that of the doctor
    // beside the running program, not the one in the build folder.
    for (const char *file : {"orvexa", "orvexa-launch-doctor", "runapp.py", "runapp_body.py"})
        QVERIFY(QFile::copy(QStringLiteral(ORVEXA_RUNTIME_DIR "/") + QLatin1String(file),
                            installed + QLatin1Char('/') + QLatin1String(file)));
    QProcess orvexa;
    orvexa.setProcessEnvironment(orvexaEnvironment());
    orvexa.start(installed + QStringLiteral("/orvexa"),
                 {QStringLiteral("install"), fixture(QStringLiteral("basic.AppImage"))});
    QVERIFY(orvexa.waitForFinished(120000));
    QVERIFY2(orvexa.exitCode() == 0, orvexa.readAllStandardError().constData());

    // Loads the launcher script as a module under another name than __main__, then asks it for its
    // doctor. The answer is written as file system bytes, so that the Chinese folder name does not
    // depend on the encoding of standard output.
    const QString ask = QStringLiteral(R"(
import importlib.util, sys
spec = importlib.util.spec_from_file_location("runapp", sys.argv[1])
runapp = importlib.util.module_from_spec(spec)
spec.loader.exec_module(runapp)
sys.stdout.buffer.write(runapp.os.fsencode(runapp.doctor_program() or ""))
)");
    QByteArray output;
    // PATH leads with the build folder, which holds a doctor as well. Only the path written into
    // the script can give the installed one.
    QCOMPARE(run(QStringLiteral("python3"),
                 {QStringLiteral("-c"), ask, DataHome(box.dataHome()).launcherScript()}, &output,
                 {QStringLiteral("PATH=" ORVEXA_RUNTIME_DIR ":/usr/bin:/bin")}),
             0);
    QCOMPARE(QFile::decodeName(output), installed + QStringLiteral("/orvexa-launch-doctor"));
    QVERIFY(!QFileInfo::exists(box.home() + QStringLiteral("/pwned")));
}

// A disk with room for the new launcher script but not for its body keeps the pair it had: a new
// script beside an old body, or none, would start no program.
void TestStartup::launcherPairSurvivesAFullDisk()
{
    Sandbox box;
    const QString installed = box.root() + QStringLiteral("/prefix");
    QVERIFY(QDir().mkpath(installed));
    for (const char *file : {"orvexa", "orvexa-launch-doctor", "runapp.py", "runapp_body.py"})
        QVERIFY(QFile::copy(QStringLiteral(ORVEXA_RUNTIME_DIR "/") + QLatin1String(file),
                            installed + QLatin1Char('/') + QLatin1String(file)));
    const DataHome layout(box.dataHome());
    // The package folder is also where the launcher pair goes, so the limited disk is mounted
    // exactly there and the rest of the sandbox keeps its space.
    QVERIFY(QDir().mkpath(layout.packages()));
    FaultyFolder disk(layout.packages(), QStringLiteral("filling"));
    if (!disk.canMount())
        QSKIP(qPrintable("cannot mount a tmpfs: " + disk.error()));
    // The pair an earlier Orvexa left, and room for a small file only once the disk is full.
    const QByteArray oldScript = "import sys\nsys.exit(0)\n";
    const QByteArray oldBody = "def main(argv):\n    return 0\n";
    QVERIFY(writeFile(layout.launcherScript(), oldScript));
    QVERIFY(writeFile(layout.launcherBody(), oldBody));
    const QString spacer = layout.packages() + QStringLiteral("/.spacer");
    // Reserves 12 * 1024 = 12288 bytes. The order matters: write the spacer, fill what is left,
    // then remove the spacer, which leaves about that much free and no more.
    QVERIFY(writeFile(spacer, QByteArray(12 * 1024, 'x')));
    QVERIFY(disk.fill());
    QVERIFY(QFile::remove(spacer));
    const auto start = [&] {
        QProcess orvexa;
        orvexa.setProcessEnvironment(orvexaEnvironment());
        orvexa.start(installed + QStringLiteral("/orvexa"),
                     {QStringLiteral("install"), fixture(QStringLiteral("basic.AppImage"))});
        // Tells only that the program ended within two minutes. Its exit status is not looked at,
        // because the test is about the pair and not about whether the install succeeded.
        return orvexa.waitForFinished(120000);
    };

    QVERIFY(start());
    // Both files are compared, since either one changing alone would break the pair.
    QCOMPARE(readFile(layout.launcherBody()), oldBody);
    QCOMPARE(readFile(layout.launcherScript()), oldScript);

    // The same command on the same folder now succeeds in replacing the pair, so the earlier
    // failure left nothing behind that blocks a later start.
    QVERIFY(disk.room());
    QVERIFY(start());
    // The body is copied as it is and can be compared byte for byte. The script gets the doctor's
    // path written into it, so it is only searched for that path.
    QCOMPARE(readFile(layout.launcherBody()), readFile(installed + QStringLiteral("/runapp_body.py")));
    QVERIFY(
        readFile(layout.launcherScript()).contains(QFile::encodeName(installed + "/orvexa-launch-doctor")));
}

int main(int argc, char *argv[])
{
    // Created before the test object, as translators and translate() need an application. It is
    // also destroyed after it, being the earlier local variable.
    DApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("orvexa"));
    TestStartup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
