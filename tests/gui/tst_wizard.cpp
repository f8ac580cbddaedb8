// SPDX-License-Identifier: GPL-3.0-or-later
// The whole wizard, driven through its real buttons with a real package: from the
// file dialog to the installed program, and an installation that fails.
#include "appimage.h"
#include "core.h"
#include "installpage.h"
#include "mainwindow.h"
#include "openfilepage.h"
#include "openiconpage.h"
#include "programstart.h"
#include "regfiletypepage.h"
#include "regfileview.h"
#include "setbaseinfopage.h"
#include "steplist.h"
#include "systemtools.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

using namespace TestSupport;

// Runs a real MainWindow through its pages with simulated clicks and typing, then checks the
// labels, the files under the data home and the programs started. Qt Test calls init() before and
// cleanup() after each test or data row. A test makes a Sandbox, calls Core::init(), sets
// m_chosenFile and creates the shared AppImage::file before it builds the window. The helpers
// walk() and startInstall() then press the buttons, the first until the install has ended, the
// second only until bytes are being copied. Installs run in the background, so tests wait on
// AppImage::file->isInstalling() before they look at the outcome.
class TestWizard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void installsThroughAllSteps_data();
    void installsThroughAllSteps();
    void failedInstallationIsShown();
    void failureLeadsBackToTheName_data();
    void failureLeadsBackToTheName();
    void windowAnswersWhileInstalling();
    void cancelDuringTheCopy();
    void closingWhileInstallingAsks_data();
    void closingWhileInstallingAsks();
    void runOnceStartsWithoutInstalling();
    void openStartsTheInstalledProgram();
    void readOnlyDataHomeIsSaidFirst();

private:
    // The answer to the file dialog. The handler set in init() reads it when the dialog is asked
    // for, so a test may set it at any time before the click on openButton.
    QString m_chosenFile;
};

namespace {

// Searches the whole tree below `parent` for an object of this type and object name. The result is
// null when there is none, and most callers use it unchecked, so renaming a widget in a page means
// renaming it here too.
template <typename T> T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

// Reads the text at the moment of the call. Fetch it again after each step instead of keeping the
// string.
QString labelText(QWidget *page, const char *name)
{
    return child<QLabel>(page, name)->text();
}

// How late the event loop comes to a timer that should fire every 5 ms, at worst, while it runs.
class LatenessProbe : public QObject
{
public:
    void start()
    {
        m_worst = 0;
        m_ran.start();
        m_since.start();
        // restart() gives the time since the last tick and begins the next measurement at once. A
        // tick that comes 17 ms after the one before counts as 12 ms late; one that comes early
        // gives a negative number, which qMax drops.
        m_timer.callOnTimeout([this] { m_worst = qMax(m_worst, m_since.restart() - kIntervalMs); });
        m_timer.start(kIntervalMs);
    }
    void stop()
    {
        // The running time is fixed here, so ranMs() is 0 until stop() has been called.
        m_timer.stop();
        m_ranMs = m_ran.elapsed();
    }
    qint64 worstMs() const { return m_worst; }
    qint64 ranMs() const { return m_ranMs; }

private:
    // Both the period of the timer and the amount taken off each measured gap, so the two cannot
    // drift apart.
    static constexpr int kIntervalMs = 5;
    QTimer m_timer;
    QElapsedTimer m_since;
    QElapsedTimer m_ran;
    qint64 m_worst = 0;
    qint64 m_ranMs = 0;
};

// Walks the wizard from the first page to the install page; returns false at the first step that
// fails. A probe given starts when the install does.
bool walk(MainWindow &window, const QString &name, int category, LatenessProbe *probe = nullptr)
{
    // The stack tells which page is shown. Each click below is followed by a look at it, so a page
    // that refuses to go on ends the walk there and not in a confusing later failure.
    auto *stack = child<QStackedWidget>(&window, "pageStack");
    auto *openFile = window.findChild<OpenFilePage *>();
    auto *openIcon = window.findChild<OpenIconPage *>();
    auto *baseInfo = window.findChild<SetBaseInfoPage *>();
    auto *fileTypes = window.findChild<RegFileTypePage *>();

    QTest::mouseClick(child<QAbstractButton>(openFile, "openButton"), Qt::LeftButton);
    auto *next = child<QAbstractButton>(openFile, "nextButton");
    // The button is enabled only after the package has loaded, and a click on a disabled button
    // does nothing. qWaitFor keeps the event loop running meanwhile, so the result of the load can
    // arrive.
    if (!QTest::qWaitFor([next] { return next->isEnabled(); }, 60000))
        return false;
    QTest::mouseClick(next, Qt::LeftButton);
    if (stack->currentWidget() != openIcon)
        return false;

    QTest::mouseClick(child<QAbstractButton>(openIcon, "nextButton"), Qt::LeftButton);
    if (stack->currentWidget() != baseInfo)
        return false;

    // Typed key by key, as a user would, and added to what the field holds. The callers that
    // compare the stored name therefore rely on the field being empty here.
    QTest::keyClicks(child<QLineEdit>(baseInfo, "nameEdit"), name);
    child<QComboBox>(baseInfo, "categoryBox")->setCurrentIndex(category);
    QTest::mouseClick(child<QAbstractButton>(baseInfo, "nextButton"), Qt::LeftButton);
    if (stack->currentWidget() != fileTypes)
        return false;

    // Started before the click, so that the time spent in the click's own handler is measured as
    // well.
    if (probe)
        probe->start();
    // qWaitFor tests its condition at once, so isInstalling() has to be true by the time this
    // click returns. Only the end of the install is awaited, not its success: a failed install
    // also gives true, and the tests tell the two apart by the title of the page.
    QTest::mouseClick(child<QAbstractButton>(fileTypes, "installButton"), Qt::LeftButton);
    // The installation runs on the pool; the page tells its end.
    return stack->currentWidget() == window.findChild<InstallPage *>() &&
           QTest::qWaitFor([] { return !AppImage::file->isInstalling(); }, 60000);
}

// A package of 20 MB on a disk that reads 20 MB a second (fixtures/slow-fs.py), so that copying it
// takes about a second. Unmounted with the object.
class SlowPackage
{
public:
    // The package is written to the plain folder `disk`, and the script then serves that folder at
    // `slow`. Failure is not thrown but kept in m_error, so a test checks isReady() before it uses
    // path().
    explicit SlowPackage(const QString &root) : m_slow(root + QStringLiteral("/slow"))
    {
        const QString folder = root + QStringLiteral("/disk");
        if (!QDir().mkpath(folder) || !QDir().mkpath(m_slow) ||
            !makePackage(folder + QStringLiteral("/Large.AppImage"), QStringLiteral("elf"),
                         {QStringLiteral("--uncompressed"), QStringLiteral("--png"),
                          QStringLiteral("icon.png"), QStringLiteral("--random"),
                          QStringLiteral("usr/lib/data"), QStringLiteral("20000000")},
                         &m_error))
            return;
        // What the script prints goes to the output of the test run, where a failed mount can be
        // read.
        m_disk.setProcessChannelMode(QProcess::ForwardedChannels);
        m_disk.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(ORVEXA_SOURCE_DIR "/tests/fixtures/slow-fs.py"), folder, m_slow,
                      QStringLiteral("20000000")});
        // Waits for either outcome: the file shows up through the mount, or the script has ended.
        // Without the second condition a script that fails at once would still cost the full ten
        // seconds.
        const bool started =
            QTest::qWaitFor([this] { return isReady() || m_disk.state() == QProcess::NotRunning; }, 10000);
        if (!started || !isReady())
            m_error = QStringLiteral("the slow disk did not start (python3-fusepy, /dev/fuse)");
    }
    // Unmounting is what makes the script end, so it comes before the wait. When the script never
    // ran or is already gone there is nothing to unmount.
    ~SlowPackage()
    {
        if (m_disk.state() == QProcess::NotRunning)
            return;
        run(QStringLiteral("fusermount"), {QStringLiteral("-u"), m_slow});
        m_disk.waitForFinished(10000);
    }
    QString path() const { return m_slow + QStringLiteral("/Large.AppImage"); }
    // The mount point is created as an empty folder, so finding the package in it shows that the
    // mount is up.
    bool isReady() const { return QFileInfo::exists(path()); }
    QString error() const { return m_error; }

private:
    QString m_slow;
    QString m_error;
    QProcess m_disk;
};

// Every file under `root` but the lock that any change of the data home takes, with its size: what
// an install leaves. Its empty folders are the data home's own, made once.
QStringList tree(const QString &root)
{
    QStringList entries;
    const QString lock = root + QStringLiteral("/appimages/.lock");
    // Hidden asks for dot files as well and System for such things as broken links, so that a
    // half-written leftover under an unusual name is listed too.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // An entry is the path below `root` and the size, for example "/applications/Large.desktop
        // 312". Leaving out the root keeps the lists short and the comparison about what changed.
        if (it.filePath() != lock)
            entries << it.filePath().mid(root.size()) + QLatin1Char(' ') +
                           QString::number(it.fileInfo().size());
    }
    // QDirIterator promises no order, so two listings of the same files could differ without this.
    entries.sort();
    return entries;
}

// Walks the wizard to the install page and returns once the copy is under way.
bool startInstall(MainWindow &window, const QString &name)
{
    // The same path as walk(), without a check after each page: a step that went wrong shows up as
    // a copy that never begins. The name is set in one go, replacing whatever the field held.
    auto *openFile = window.findChild<OpenFilePage *>();
    QTest::mouseClick(child<QAbstractButton>(openFile, "openButton"), Qt::LeftButton);
    auto *next = child<QAbstractButton>(openFile, "nextButton");
    if (!QTest::qWaitFor([next] { return next->isEnabled(); }, 60000))
        return false;
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(child<QAbstractButton>(window.findChild<OpenIconPage *>(), "nextButton"),
                      Qt::LeftButton);
    auto *baseInfo = window.findChild<SetBaseInfoPage *>();
    child<QLineEdit>(baseInfo, "nameEdit")->setText(name);
    QTest::mouseClick(child<QAbstractButton>(baseInfo, "nextButton"), Qt::LeftButton);
    QTest::mouseClick(child<QAbstractButton>(window.findChild<RegFileTypePage *>(), "installButton"),
                      Qt::LeftButton);
    // The second check matters: between two looks of qWaitFor a small package could be copied
    // completely, and the caller would then cancel or close with nothing under way. It takes a
    // SlowPackage to hold this state long enough.
    return QTest::qWaitFor([] { return AppImage::file->installCopied() > 0; }, 30000) &&
           AppImage::file->isInstalling();
}

// The launcher script of this source tree in the data home, where the entries find it.
bool placeLauncherScript(const Sandbox &box)
{
    // QFile::copy neither overwrites a file nor creates a folder. Hence the removal first, whose
    // result is ignored because there may be no file, and hence the call after Core::init() in the
    // tests.
    for (const char *name : {"runapp.py", "runapp_body.py"}) {
        const QString copy = box.dataHome() + QStringLiteral("/appimages/") + QLatin1String(name);
        QFile::remove(copy);
        if (!QFile::copy(QStringLiteral(ORVEXA_SOURCE_DIR "/data/") + QLatin1String(name), copy))
            return false;
    }
    return true;
}

// One call of the replaced starter, kept so that a test can compare the program and its arguments
// without running anything.
struct Started
{
    QString program;
    QStringList arguments;
};

// What the fixture package wrote when it was started: argv, then "HOME=...", each ended by a NUL.
QStringList startedAs(const QString &logFile)
{
    // The NUL after the last item yields one empty string at the end: "/a/b", NUL, "HOME=/x", NUL
    // gives three items. With no arguments passed on, item 0 is the program and item 1 its HOME.
    // The tests read them with value(), which gives an empty string for a missing item.
    QStringList items;
    for (const QByteArray &item : readFile(logFile).split('\0'))
        items << QFile::decodeName(item);
    return items;
}

} // namespace

void TestWizard::init()
{
    Core::setOpenFileHandler([this](const QString &, const QString &) { return m_chosenFile; });
}

void TestWizard::cleanup()
{
    // These handlers are shared by all tests and hold references into the test that set them, such
    // as its local list of starts. They are reset here because a failed check leaves the test
    // function early, past any reset of its own.
    Core::setOpenFileHandler(nullptr);
    ProgramStart::setStarter(nullptr);
    qunsetenv("ORVEXA_FIXTURE_LOG");
    // The window is a local of the test and already gone at this point, so it never outlives the
    // object in that order. The pointer is cleared so that the next test begins without a package.
    delete AppImage::file;
    AppImage::file = nullptr;
    Core::clearTmp(true);
}

void TestWizard::installsThroughAllSteps_data()
{
    // Each row must supply its values in this order. A row gives either fixtureName or madeWith
    // and leaves the other empty; the test chooses by whether madeWith is empty.
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QStringList>("madeWith"); // fixture tool options, when not a built fixture
    QTest::addColumn<QString>("iconName");     // the icon copy; empty: the generic theme icon
    QTest::addColumn<QString>("mimeFile");
    // The icon copy is named after the program's entry, whatever the picture's own name.
    QTest::newRow("ELF package") << "basic.AppImage" << QStringList() << "Demo App.svg"
                                 << "application/x-orvexa-demo.xml";
    QTest::newRow("ISO package") << "basic-iso.AppImage" << QStringList() << "Demo App.png"
                                 << "application/x-orvexa-iso.xml";
    // Made by hand, as Hello World is: the entry's icon, the root picture and .DirIcon lead to a
    // file of 0 bytes, or to one that no renderer can draw.
    const QStringList handMade{"--shape",
                               "appimagetool",
                               "--app-id",
                               "helloworld",
                               "--app-name",
                               "Hello World",
                               "--icon-kind",
                               "svg",
                               "--mime",
                               "usr/share/mime/packages/x-hello.xml",
                               "application/x-hello",
                               "*.hello"};
    // The option is given a name and an empty content, which makes the 0-byte picture. The
    // expected icon name is empty too, which selects the checks for the generic icon.
    QTest::newRow("empty SVG icon: the generic icon")
        << QString() << handMade + QStringList{"--file", "helloworld.svg", ""} << QString()
        << "application/x-hello.xml";
    // The text breaks off inside the rect tag, so it is not well-formed XML, although the file is
    // not empty and begins like a proper SVG.
    QTest::newRow("SVG icon that cannot be drawn: the generic icon")
        << QString()
        << handMade +
               QStringList{"--file", "helloworld.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect"}
        << QString() << "application/x-hello.xml";
}

void TestWizard::installsThroughAllSteps()
{
    QFETCH(QString, fixtureName);
    QFETCH(QStringList, madeWith);
    QFETCH(QString, iconName);
    QFETCH(QString, mimeFile);

    Sandbox box;
    QVERIFY(Core::init());
    // The file name differs from the typed name and holds a space and parentheses. That lets the
    // checks below tell which of the two names a path comes from, and whether the Exec line quotes
    // it properly.
    m_chosenFile = box.root() + QStringLiteral("/Demo (1).AppImage");
    if (madeWith.isEmpty()) {
        QVERIFY(QFile::copy(fixture(fixtureName), m_chosenFile));
    } else {
        QString error;
        QVERIFY2(makePackage(m_chosenFile, QStringLiteral("elf"), madeWith, &error), qPrintable(error));
    }
    AppImage::file = new AppImage;
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(walk(window, QStringLiteral("Demo App"), 5));

    auto *installPage = window.findChild<InstallPage *>();
    // The title decides whether the install worked, since walk() is also true after a failure. The
    // texts are compared as they stand in Chinese, so a change of wording in the page has to be
    // made here as well.
    QCOMPARE(labelText(installPage, "titleLabel"), QStringLiteral("安装完成"));
    QCOMPARE(labelText(installPage, "descriptionLabel"),
             QStringLiteral("您现在可以关闭窗口并从启动器打开安装的软件。"));
    QVERIFY(installPage->closeButton()->isEnabled());
    // Steps are counted from 1: the file, the icon, the name, the file types and the install make
    // this the fifth.
    QCOMPARE(window.findChild<StepList *>()->nowStep(), 5);

    const QString data = box.dataHome();
    const QString packages = data + QStringLiteral("/appimages");
    // The copy and its home folder take the name of the chosen file, while the desktop entry below
    // takes the name typed in the wizard.
    const QString installed = packages + QStringLiteral("/Demo (1).AppImage");
    QVERIFY(QFileInfo(installed).isExecutable());
    QVERIFY(QFileInfo(packages + QStringLiteral("/homes/Demo (1).AppImage_home")).isDir());
    // With no usable picture the icons folder must hold no file at all, hidden ones included.
    // Otherwise an unusable copy could stay behind although the entry names the theme icon.
    if (!iconName.isEmpty())
        QVERIFY(QFileInfo(packages + QStringLiteral("/icons/") + iconName).isFile());
    else
        QCOMPARE(QDir(packages + QStringLiteral("/icons")).entryList(QDir::Files | QDir::Hidden),
                 QStringList());
    QVERIFY(QFileInfo(data + QStringLiteral("/mime/") + mimeFile).isFile());

    const QString entry = data + QStringLiteral("/applications/Demo App.desktop");
    QCOMPARE(Core::readDesktopEntryValue(entry, QStringLiteral("Name")), QStringLiteral("Demo App"));
    // Index 5, given to walk() above, is the category written as Game. Reordering the box changes
    // what this test installs.
    QCOMPARE(Core::readDesktopEntryValue(entry, QStringLiteral("Categories")), QStringLiteral("Game;"));
    QCOMPARE(Core::readDesktopEntryValue(entry, QStringLiteral("Icon")),
             iconName.isEmpty() ? QStringLiteral("application-x-executable")
                                : packages + QStringLiteral("/icons/") + iconName);
    // Split back into arguments, so that quoting is tested and not spelled out: "Demo
    // (1).AppImage" must come back inside one argument, in spite of its space. %F is the field
    // code the desktop replaces with the files to open.
    QCOMPARE(Core::splitExec(Core::readDesktopEntryValue(entry, QStringLiteral("Exec"))),
             (QStringList{"python3", packages + "/runapp.py", installed,
                          packages + "/homes/Demo (1).AppImage_home", "%F"}));
}

void TestWizard::failedInstallationIsShown()
{
    Sandbox box;
    QVERIFY(Core::init());
    m_chosenFile = box.root() + QStringLiteral("/Twice.AppImage");
    QVERIFY(QFile::copy(fixture(QStringLiteral("basic.AppImage")), m_chosenFile));
    // A package of the same file name is installed already.
    const QString earlier = box.dataHome() + QStringLiteral("/appimages/Twice.AppImage");
    // Any content will do, because only the file name has to collide. The text is compared again
    // at the end to show that the earlier file was not overwritten.
    QVERIFY(writeFile(earlier, "earlier install"));
    AppImage::file = new AppImage;
    MainWindow window;
    window.show();

    // True although this install fails, because walk() waits for the end and not for success.
    QVERIFY(walk(window, QStringLiteral("Twice"), 10));

    auto *installPage = window.findChild<InstallPage *>();
    QCOMPARE(labelText(installPage, "titleLabel"), QStringLiteral("安装失败"));
    // The reason once, whole, below the heading; the step list says the install failed.
    QCOMPARE(labelText(installPage, "reasonLabel"), AppImage::file->lastError());
    QVERIFY(labelText(installPage, "reasonLabel").contains(earlier));
    QVERIFY(!labelText(installPage, "descriptionLabel").contains(earlier));
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("step5"))->text(), QStringLiteral("安装失败"));
    QVERIFY(installPage->closeButton()->isEnabled());
    QCOMPARE(readFile(earlier), QByteArray("earlier install"));
    QVERIFY(!QFileInfo::exists(box.dataHome() + QStringLiteral("/applications/Twice.desktop")));
}

void TestWizard::failureLeadsBackToTheName_data()
{
    // As parts of a path, both names mean a folder and not a file.
    QTest::addColumn<QString>("refusedName");
    QTest::newRow("current folder") << "..";
    QTest::newRow("one dot") << ".";
}

void TestWizard::failureLeadsBackToTheName()
{
    QFETCH(QString, refusedName);

    Sandbox box;
    QVERIFY(Core::init());
    m_chosenFile = box.root() + QStringLiteral("/Retry.AppImage");
    QVERIFY(QFile::copy(fixture(QStringLiteral("basic.AppImage")), m_chosenFile));
    AppImage::file = new AppImage;
    MainWindow window;
    window.show();
    // The walk gets as far as the install page, so the name page lets these names through and the
    // refusal comes from the install itself.
    QVERIFY(walk(window, refusedName, 0));

    auto *installPage = window.findChild<InstallPage *>();
    auto *reason = child<QLabel>(installPage, "reasonLabel");
    QCOMPARE(labelText(installPage, "titleLabel"), QStringLiteral("安装失败"));
    QVERIFY(reason->isVisible());
    QCOMPARE(reason->text(), AppImage::file->lastError());
    QVERIFY(reason->text().contains(refusedName));
    QVERIFY(installPage->closeButton()->isEnabled());

    // Back to the name: the one typed before is still there, and another one installs.
    QTest::mouseClick(installPage->backButton(), Qt::LeftButton);
    auto *stack = child<QStackedWidget>(&window, "pageStack");
    auto *baseInfo = window.findChild<SetBaseInfoPage *>();
    // After this failure the way back leads to the name, where the cause can be mended. After a
    // cancelled install it leads to the file types instead, as cancelDuringTheCopy() checks.
    QCOMPARE(stack->currentWidget(), baseInfo);
    QCOMPARE(window.findChild<StepList *>()->nowStep(), 3);
    auto *name = child<QLineEdit>(baseInfo, "nameEdit");
    QCOMPARE(name->text(), refusedName);
    // keyClicks adds to the text, so without this the second name would be "..Retried" or
    // ".Retried".
    name->clear();
    QTest::keyClicks(name, QStringLiteral("Retried"));
    QTest::mouseClick(child<QAbstractButton>(baseInfo, "nextButton"), Qt::LeftButton);
    QTest::mouseClick(child<QAbstractButton>(window.findChild<RegFileTypePage *>(), "installButton"),
                      Qt::LeftButton);

    // The package was not chosen again: the same AppImage object has to be able to install after a
    // failed attempt.
    QVERIFY(QTest::qWaitFor([] { return !AppImage::file->isInstalling(); }, 60000));
    QCOMPARE(stack->currentWidget(), installPage);
    QCOMPARE(labelText(installPage, "titleLabel"), QStringLiteral("安装完成"));
    // The page is reused for the second attempt, so what the failure showed has to be hidden
    // again.
    QVERIFY(!reason->isVisible());
    QVERIFY(!installPage->backButton()->isVisible());
    const QString entry = box.dataHome() + QStringLiteral("/applications/Retried.desktop");
    QCOMPARE(Core::readDesktopEntryValue(entry, QStringLiteral("Name")), QStringLiteral("Retried"));
}

void TestWizard::windowAnswersWhileInstalling()
{
    Sandbox box;
    QVERIFY(Core::init());
    // Declared after the sandbox and before the window. Destruction goes the other way round: the
    // window first, then the mount, then the folders it lies in.
    SlowPackage large(box.root());
    QVERIFY2(large.isReady(), qPrintable(large.error()));
    m_chosenFile = large.path();

    AppImage::file = new AppImage;
    MainWindow window;
    window.show();
    LatenessProbe probe;
    QVERIFY(walk(window, QStringLiteral("Large"), 0, &probe));
    probe.stop();

    QCOMPARE(labelText(window.findChild<InstallPage *>(), "titleLabel"), QStringLiteral("安装完成"));
    qInfo("install %lld ms, the event loop late by %lld ms at worst", probe.ranMs(), probe.worstMs());
    // Had the copy run on the window's thread, the loop would have been late by all of it, a second
    // or more. As shipped it is late by about 10 ms, also with both cores busy compiling; the
    // sanitizers slow every event several times over.
#ifdef __SANITIZE_ADDRESS__
    const qint64 bound = 250;
#else
    // The bound is exclusive: a tick that comes 55 ms after the one before counts as 50 ms late
    // and fails.
    const qint64 bound = 50;
#endif
    QVERIFY2(probe.worstMs() < bound,
             qPrintable(QStringLiteral("the window froze for %1 ms").arg(probe.worstMs())));
    // Small delays prove something only if the copy lasted long enough to cause large ones.
    // Copying 20 MB at the given rate takes about a second, so half of that leaves room.
    QVERIFY2(probe.ranMs() > 500, "the install was too quick to tell");
    // Deleted while the slow disk is still mounted, ahead of the unmounting at the end of this
    // function. Clearing the pointer makes the delete in cleanup() do nothing.
    delete AppImage::file;
    AppImage::file = nullptr;
}

void TestWizard::cancelDuringTheCopy()
{
    Sandbox box;
    QVERIFY(Core::init());
    SlowPackage large(box.root());
    QVERIFY2(large.isReady(), qPrintable(large.error()));
    m_chosenFile = large.path();
    // Taken after Core::init(), so that files made by the start itself do not count as left by the
    // install.
    const QStringList before = tree(box.dataHome());

    AppImage::file = new AppImage;
    MainWindow window;
    window.show();
    QVERIFY(startInstall(window, QStringLiteral("Large")));
    auto *installPage = window.findChild<InstallPage *>();
    auto *step5 = window.findChild<QPushButton *>(QStringLiteral("step5"));
    // Under way: the bar shows how far, the step says so; the earlier steps do not lead back now.
    QCOMPARE(step5->text(), QStringLiteral("安装中"));
    // The bar may follow the first copied bytes a little later, so this is tried again until it
    // moves. The checks after it need the copy to be still running.
    QTRY_VERIFY(installPage->progressBar()->value() > 0);
    QVERIFY(installPage->progressBar()->isVisible());
    QVERIFY(installPage->progressBar()->value() < installPage->progressBar()->maximum());
    QVERIFY(labelText(installPage, "reasonLabel").contains(QStringLiteral("还剩")));
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("step3")), Qt::LeftButton);
    QCOMPARE(child<QStackedWidget>(&window, "pageStack")->currentWidget(), installPage);

    QTest::mouseClick(installPage->cancelButton(), Qt::LeftButton);
    // The click only asks for the stop; the copy ends on its own thread some time later.
    QTRY_VERIFY_WITH_TIMEOUT(!AppImage::file->isInstalling(), 30000);
    // Tried again because the page may hear of the end after isInstalling() has turned false. Once
    // this text is there, the other labels can be compared directly.
    QTRY_COMPARE(labelText(installPage, "descriptionLabel"), QStringLiteral("已取消，未做任何更改"));
    QCOMPARE(labelText(installPage, "titleLabel"), QStringLiteral("安装已取消"));
    QVERIFY(!installPage->progressBar()->isVisible());
    QVERIFY(step5->text() != QStringLiteral("安装失败"));
    QVERIFY(installPage->closeButton()->isEnabled());
    // Joined into one string each, so that a mismatch prints the entries and not just the sizes of
    // two lists.
    QCOMPARE(tree(box.dataHome()).join(QLatin1Char('\n')), before.join(QLatin1Char('\n')));

    // Back to the step before the install, and on to an install that is let run.
    QTest::mouseClick(installPage->backButton(), Qt::LeftButton);
    QCOMPARE(child<QStackedWidget>(&window, "pageStack")->currentWidget(),
             window.findChild<RegFileTypePage *>());
    QTest::mouseClick(child<QAbstractButton>(window.findChild<RegFileTypePage *>(), "installButton"),
                      Qt::LeftButton);
    // Ends in a full install from the same object, so the earlier request to cancel must not carry
    // over into the next run.
    QTRY_VERIFY_WITH_TIMEOUT(!AppImage::file->isInstalling(), 60000);
    QCOMPARE(labelText(installPage, "titleLabel"), QStringLiteral("安装完成"));
    QCOMPARE(step5->text(), QStringLiteral("完成"));
}

void TestWizard::closingWhileInstallingAsks_data()
{
    // Serves as the answer to the question and also as the expected result: close() returns true
    // only when the window was allowed to close.
    QTest::addColumn<bool>("stop");
    QTest::newRow("no: the install goes on") << false;
    QTest::newRow("yes: stopped, nothing left") << true;
}

void TestWizard::closingWhileInstallingAsks()
{
    QFETCH(bool, stop);

    Sandbox box;
    QVERIFY(Core::init());
    SlowPackage large(box.root());
    QVERIFY2(large.isReady(), qPrintable(large.error()));
    m_chosenFile = large.path();
    const QStringList before = tree(box.dataHome());
    int asked = 0;
    MainWindow::setCloseQuestion([&asked, stop] {
        ++asked;
        return stop;
    });
    // Runs on every way out of the function, also after a failed check. The question holds a
    // reference to `asked`, which must not be used after the test has returned.
    const auto answered = qScopeGuard([] { MainWindow::setCloseQuestion(nullptr); });

    AppImage::file = new AppImage;
    MainWindow window;
    window.show();
    QVERIFY(startInstall(window, QStringLiteral("Large")));
    QCOMPARE(window.close(), stop);
    QCOMPARE(asked, 1);
    QCOMPARE(window.isVisible(), !stop);
    // Needed for both answers. After "yes" the window is hidden at once while the install is still
    // winding down; after "no" the copy runs to its end.
    QTRY_VERIFY_WITH_TIMEOUT(!AppImage::file->isInstalling(), 60000);
    auto *installPage = window.findChild<InstallPage *>();
    if (stop) {
        QCOMPARE(tree(box.dataHome()).join(QLatin1Char('\n')), before.join(QLatin1Char('\n')));
    } else {
        QCOMPARE(labelText(installPage, "titleLabel"), QStringLiteral("安装完成"));
        QVERIFY(QFileInfo::exists(box.dataHome() + QStringLiteral("/applications/Large.desktop")));
        // Once installed, closing asks nothing.
        QVERIFY(window.close());
        // The question would still be answered with "no" in this row, so asking it again would
        // have kept the window open as well as raised the count.
        QCOMPARE(asked, 1);
    }
}

void TestWizard::runOnceStartsWithoutInstalling()
{
    Sandbox box;
    QVERIFY(Core::init());
    QVERIFY(placeLauncherScript(box));
    m_chosenFile = box.root() + QStringLiteral("/Downloads/Once (1).AppImage");
    QVERIFY(QDir().mkpath(QFileInfo(m_chosenFile).path()));
    QVERIFY(QFile::copy(fixture(QStringLiteral("basic.AppImage")), m_chosenFile));
    const QString lock = box.dataHome() + QStringLiteral("/appimages/.lock");
    // Taken after the launcher scripts were placed, so that they belong to the state that must not
    // change.
    const QStringList before = treeSnapshot(box.dataHome(), {lock});
    AppImage::file = new AppImage;
    MainWindow window;
    window.show();
    auto *openFile = window.findChild<OpenFilePage *>();
    QTest::mouseClick(child<QAbstractButton>(openFile, "openButton"), Qt::LeftButton);
    auto *runOnce = child<QAbstractButton>(openFile, "runOnceButton");
    QTRY_VERIFY_WITH_TIMEOUT(runOnce->isEnabled(), 60000);

    // What would start: the launcher script's run of a package that is not installed.
    QList<Started> starts;
    // Records the start and reports success without running anything. The wizard therefore behaves
    // as after a real start, and the command can be compared exactly.
    ProgramStart::setStarter([&starts](const QString &program, const QStringList &arguments) {
        starts << Started{program, arguments};
        return true;
    });
    QTest::mouseClick(runOnce, Qt::LeftButton);
    QCOMPARE(starts.size(), 1);
    QCOMPARE(starts.first().program, SystemTools::path(QStringLiteral("python3")));
    QCOMPARE(starts.first().arguments, (QStringList{box.dataHome() + QStringLiteral("/appimages/runapp.py"),
                                                    QStringLiteral("--once"), m_chosenFile}));

    // And for real: the package runs, with a home of its own that goes with it.
    ProgramStart::setStarter(nullptr);
    const QString logFile = box.root() + QStringLiteral("/started");
    // The started program inherits this variable through the launcher and writes its log to that
    // path. cleanup() removes it again for the next test.
    qputenv("ORVEXA_FIXTURE_LOG", QFile::encodeName(logFile));
    QTest::mouseClick(runOnce, Qt::LeftButton);
    // The program runs in processes of its own, so its log appears at some later time. Waiting for
    // this entry makes sure that the items read next are there.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(logFile).contains("APPIMAGE_EXTRACT_AND_RUN="), 20000);
    const QStringList started = startedAs(logFile);
    QCOMPARE(started.value(0), m_chosenFile);
    const QString home = started.value(1);
    QVERIFY2(home.startsWith(QStringLiteral("HOME=") + box.tmp() + QStringLiteral("/orvexa-once-")),
             qPrintable(home));
    // mid(5) cuts off "HOME=", leaving the path. The folder is removed only after the program has
    // ended, outside this process, hence the wait.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(home.mid(5)), 20000);
    QTRY_VERIFY(QDir(box.tmp()).entryList({QStringLiteral("orvexa-once-*")}, QDir::Dirs).isEmpty());
    // No entry, copy, record, home or log: the data home is as it was.
    QCOMPARE(treeSnapshot(box.dataHome(), {lock}), before);

    // The wizard stayed, and the package can still be installed.
    auto *stack = child<QStackedWidget>(&window, "pageStack");
    QCOMPARE(stack->currentWidget(), openFile);
    QTest::mouseClick(child<QAbstractButton>(openFile, "nextButton"), Qt::LeftButton);
    QCOMPARE(stack->currentWidget(), window.findChild<OpenIconPage *>());
}

void TestWizard::openStartsTheInstalledProgram()
{
    Sandbox box;
    QVERIFY(Core::init());
    // The entry runs runapp.py from the data home, so the real start further down needs the script
    // there. The recorded start does without it.
    QVERIFY(placeLauncherScript(box));
    m_chosenFile = box.root() + QStringLiteral("/Opened.AppImage");
    QVERIFY(QFile::copy(fixture(QStringLiteral("basic.AppImage")), m_chosenFile));
    AppImage::file = new AppImage;
    MainWindow window;
    window.show();
    QVERIFY(walk(window, QStringLiteral("Opened App"), 5));
    auto *installPage = window.findChild<InstallPage *>();
    QCOMPARE(labelText(installPage, "titleLabel"), QStringLiteral("安装完成"));
    const QString entry = box.dataHome() + QStringLiteral("/applications/Opened App.desktop");

    // As the launcher starts it: its entry, through the system's gio.
    QList<Started> starts;
    ProgramStart::setStarter([&starts](const QString &program, const QStringList &arguments) {
        starts << Started{program, arguments};
        return true;
    });
    QTest::mouseClick(installPage->openButton(), Qt::LeftButton);
    QCOMPARE(starts.size(), 1);
    QCOMPARE(starts.first().program, SystemTools::path(QStringLiteral("gio")));
    QCOMPARE(starts.first().arguments, (QStringList{QStringLiteral("launch"), entry}));

    // And for real: the installed copy runs in its own home.
    ProgramStart::setStarter(nullptr);
    const QString logFile = box.root() + QStringLiteral("/started");
    qputenv("ORVEXA_FIXTURE_LOG", QFile::encodeName(logFile));
    QTest::mouseClick(installPage->openButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(readFile(logFile).contains("APPIMAGE_EXTRACT_AND_RUN="), 20000);
    const QString packages = box.dataHome() + QStringLiteral("/appimages");
    const QStringList started = startedAs(logFile);
    // The installed copy and not the chosen file, with the lasting home beside it, unlike the
    // temporary one of a single run.
    QCOMPARE(started.value(0), packages + QStringLiteral("/Opened.AppImage"));
    QCOMPARE(started.value(1),
             QStringLiteral("HOME=") + packages + QStringLiteral("/homes/Opened.AppImage_home"));
    // The wizard is still there to be closed.
    QVERIFY(window.isVisible());
    QVERIFY(installPage->closeButton()->isEnabled());
}

void TestWizard::readOnlyDataHomeIsSaidFirst()
{
    Sandbox box;
    // Held by a pointer so that the fault can be ended in the middle of the test. It has to be in
    // place before Core::init(), whose check of the data home yields the message compared below.
    auto faulty = std::make_unique<FaultyFolder>(box.dataHome(), QStringLiteral("read-only"));
    // A machine that cannot mount at all skips the test; a mount that should work but is not ready
    // fails it.
    if (!faulty->canMount())
        QSKIP(qPrintable(QStringLiteral("cannot mount: ") + faulty->error()));
    QVERIFY2(faulty->isReady(), qPrintable(faulty->error()));
    QVERIFY(Core::init());
    const QString cause = Core::dataHomeError();
    QVERIFY(!cause.isEmpty());
    m_chosenFile = box.root() + QStringLiteral("/Demo.AppImage");
    QVERIFY(QFile::copy(fixture(QStringLiteral("basic.AppImage")), m_chosenFile));
    AppImage::file = new AppImage;
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *stack = child<QStackedWidget>(&window, "pageStack");
    auto *openFile = window.findChild<OpenFilePage *>();
    auto *warning = child<QLabel>(openFile, "dataHomeLabel");
    auto *open = child<QAbstractButton>(openFile, "openButton");
    auto *next = child<QAbstractButton>(openFile, "nextButton");
    QVERIFY(warning);
    // Said on the first page from the start, before any package is chosen.
    QVERIFY(warning->isVisible());
    QCOMPARE(warning->text(), cause);

    // Created before the click and used for both loads. Each wait() needs a fresh signal that
    // arrives after the click has returned, which holds because the load finishes later through
    // the event loop.
    QSignalSpy loaded(AppImage::file, &AppImage::loadFinish);
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY(loaded.wait(60000));
    QVERIFY(open->isEnabled());
    // The load itself has ended, since another file can be chosen, but the package cannot be taken
    // further while the data home refuses writing.
    QVERIFY(!next->isEnabled());
    QVERIFY(warning->isVisible());
    // Pressed all the same (Return is the page's default): the wizard stays where the cause is said.
    next->setEnabled(true);
    // The button was enabled by force just now, so the click reaches its handler. The handler has
    // to look at the data home itself, stay on this page and disable the button again.
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(stack->currentWidget(), openFile);
    QVERIFY(!next->isEnabled());

    // Mended while the window is open: the next load goes on.
    faulty.reset();
    // The same file is chosen a second time. This load must check the data home anew and not
    // repeat the error found at the start.
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY(loaded.wait(60000));
    QVERIFY(next->isEnabled());
    QVERIFY(warning->isHidden());
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(stack->currentWidget(), window.findChild<OpenIconPage *>());
}

// Makes the main function, with an application object for the widgets, and runs the private slots
// as tests. The class is declared in a .cpp file, so its generated meta-object code has to be
// included below.
QTEST_MAIN(TestWizard)
#include "tst_wizard.moc"
