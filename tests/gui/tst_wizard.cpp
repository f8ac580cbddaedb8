// The whole wizard, driven through its real buttons with a real package: from the
// file dialog to the installed program, and an installation that fails.
#include "appimage.h"
#include "core.h"
#include "installpage.h"
#include "mainwindow.h"
#include "openfilepage.h"
#include "openiconpage.h"
#include "regfiletypepage.h"
#include "regfileview.h"
#include "setbaseinfopage.h"
#include "steplist.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

using namespace TestSupport;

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

private:
    QString m_chosenFile;
};

namespace {

template <typename T> T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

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
        m_timer.callOnTimeout([this] { m_worst = qMax(m_worst, m_since.restart() - kIntervalMs); });
        m_timer.start(kIntervalMs);
    }
    void stop()
    {
        m_timer.stop();
        m_ranMs = m_ran.elapsed();
    }
    qint64 worstMs() const { return m_worst; }
    qint64 ranMs() const { return m_ranMs; }

private:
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
    auto *stack = child<QStackedWidget>(&window, "pageStack");
    auto *openFile = window.findChild<OpenFilePage *>();
    auto *openIcon = window.findChild<OpenIconPage *>();
    auto *baseInfo = window.findChild<SetBaseInfoPage *>();
    auto *fileTypes = window.findChild<RegFileTypePage *>();

    QTest::mouseClick(child<QAbstractButton>(openFile, "openButton"), Qt::LeftButton);
    auto *next = child<QAbstractButton>(openFile, "nextButton");
    if (!QTest::qWaitFor([next] { return next->isEnabled(); }, 60000))
        return false;
    QTest::mouseClick(next, Qt::LeftButton);
    if (stack->currentWidget() != openIcon)
        return false;

    QTest::mouseClick(child<QAbstractButton>(openIcon, "nextButton"), Qt::LeftButton);
    if (stack->currentWidget() != baseInfo)
        return false;

    QTest::keyClicks(child<QLineEdit>(baseInfo, "nameEdit"), name);
    child<QComboBox>(baseInfo, "categoryBox")->setCurrentIndex(category);
    QTest::mouseClick(child<QAbstractButton>(baseInfo, "nextButton"), Qt::LeftButton);
    if (stack->currentWidget() != fileTypes)
        return false;

    if (probe)
        probe->start();
    QTest::mouseClick(child<QAbstractButton>(fileTypes, "installButton"), Qt::LeftButton);
    // The installation runs on the pool; the page tells its end.
    return stack->currentWidget() == window.findChild<InstallPage *>() &&
           QTest::qWaitFor([] { return !AppImage::file->isInstalling(); }, 60000);
}

} // namespace

void TestWizard::init()
{
    Core::setOpenFileHandler([this](const QString &, const QString &) { return m_chosenFile; });
}

void TestWizard::cleanup()
{
    Core::setOpenFileHandler(nullptr);
    delete AppImage::file;
    AppImage::file = nullptr;
    Core::clearTmp(true);
}

void TestWizard::installsThroughAllSteps_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("iconName");
    QTest::addColumn<QString>("mimeFile");
    // The icon copy is named after the program's entry, whatever the picture's own name.
    QTest::newRow("ELF package") << "basic.AppImage"
                                 << "Demo App.svg"
                                 << "application/x-orvexa-demo.xml";
    QTest::newRow("ISO package") << "basic-iso.AppImage"
                                 << "Demo App.png"
                                 << "application/x-orvexa-iso.xml";
}

void TestWizard::installsThroughAllSteps()
{
    QFETCH(QString, fixtureName);
    QFETCH(QString, iconName);
    QFETCH(QString, mimeFile);

    Sandbox box;
    QVERIFY(Core::init());
    m_chosenFile = box.root() + QStringLiteral("/Demo (1).AppImage");
    QVERIFY(QFile::copy(fixture(fixtureName), m_chosenFile));
    AppImage::file = new AppImage;
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(walk(window, QStringLiteral("Demo App"), 5));

    auto *installPage = window.findChild<InstallPage *>();
    QCOMPARE(labelText(installPage, "titleLabel"), QStringLiteral("安装完成"));
    QCOMPARE(labelText(installPage, "descriptionLabel"),
             QStringLiteral("您现在可以关闭窗口并从启动器打开安装的软件。"));
    QVERIFY(installPage->closeButton()->isEnabled());
    QCOMPARE(window.findChild<StepList *>()->nowStep(), 5);

    const QString data = box.dataHome();
    const QString packages = data + QStringLiteral("/appimages");
    const QString installed = packages + QStringLiteral("/Demo (1).AppImage");
    QVERIFY(QFileInfo(installed).isExecutable());
    QVERIFY(QFileInfo(packages + QStringLiteral("/homes/Demo (1).AppImage_home")).isDir());
    QVERIFY(QFileInfo(packages + QStringLiteral("/icons/") + iconName).isFile());
    QVERIFY(QFileInfo(data + QStringLiteral("/mime/") + mimeFile).isFile());

    const QString entry = data + QStringLiteral("/applications/Demo App.desktop");
    QCOMPARE(Core::readDesktopEntryValue(entry, QStringLiteral("Name")), QStringLiteral("Demo App"));
    QCOMPARE(Core::readDesktopEntryValue(entry, QStringLiteral("Categories")), QStringLiteral("Game;"));
    QCOMPARE(Core::readDesktopEntryValue(entry, QStringLiteral("Icon")),
             packages + QStringLiteral("/icons/") + iconName);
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
    QVERIFY(writeFile(earlier, "earlier install"));
    AppImage::file = new AppImage;
    MainWindow window;
    window.show();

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
    QCOMPARE(stack->currentWidget(), baseInfo);
    QCOMPARE(window.findChild<StepList *>()->nowStep(), 3);
    auto *name = child<QLineEdit>(baseInfo, "nameEdit");
    QCOMPARE(name->text(), refusedName);
    name->clear();
    QTest::keyClicks(name, QStringLiteral("Retried"));
    QTest::mouseClick(child<QAbstractButton>(baseInfo, "nextButton"), Qt::LeftButton);
    QTest::mouseClick(child<QAbstractButton>(window.findChild<RegFileTypePage *>(), "installButton"),
                      Qt::LeftButton);

    QVERIFY(QTest::qWaitFor([] { return !AppImage::file->isInstalling(); }, 60000));
    QCOMPARE(stack->currentWidget(), installPage);
    QCOMPARE(labelText(installPage, "titleLabel"), QStringLiteral("安装完成"));
    QVERIFY(!reason->isVisible());
    QVERIFY(!installPage->backButton()->isVisible());
    const QString entry = box.dataHome() + QStringLiteral("/applications/Retried.desktop");
    QCOMPARE(Core::readDesktopEntryValue(entry, QStringLiteral("Name")), QStringLiteral("Retried"));
}

void TestWizard::windowAnswersWhileInstalling()
{
    Sandbox box;
    QVERIFY(Core::init());
    // The package lies on a disk that reads 20 MB a second, so that copying it takes about a second.
    const QString folder = box.root() + QStringLiteral("/disk");
    const QString slow = box.root() + QStringLiteral("/slow");
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(slow));
    QString error;
    QVERIFY2(
        makePackage(folder + QStringLiteral("/Large.AppImage"), QStringLiteral("elf"),
                    {QStringLiteral("--uncompressed"), QStringLiteral("--png"), QStringLiteral("icon.png"),
                     QStringLiteral("--random"), QStringLiteral("usr/lib/data"), QStringLiteral("20000000")},
                    &error),
        qPrintable(error));
    QProcess disk;
    disk.setProcessChannelMode(QProcess::ForwardedChannels);
    disk.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(ORVEXA_SOURCE_DIR "/tests/fixtures/slow-fs.py"), folder, slow,
                QStringLiteral("20000000")});
    m_chosenFile = slow + QStringLiteral("/Large.AppImage");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_chosenFile) || disk.state() == QProcess::NotRunning, 10000);
    const auto unmount = qScopeGuard([&disk, &slow] {
        run(QStringLiteral("fusermount"), {QStringLiteral("-u"), slow});
        disk.waitForFinished(10000);
    });
    QVERIFY2(QFileInfo::exists(m_chosenFile), "the slow disk did not start (python3-fusepy, /dev/fuse)");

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
    const qint64 bound = 50;
#endif
    QVERIFY2(probe.worstMs() < bound,
             qPrintable(QStringLiteral("the window froze for %1 ms").arg(probe.worstMs())));
    QVERIFY2(probe.ranMs() > 500, "the install was too quick to tell");
    delete AppImage::file;
    AppImage::file = nullptr;
}

QTEST_MAIN(TestWizard)
#include "tst_wizard.moc"
