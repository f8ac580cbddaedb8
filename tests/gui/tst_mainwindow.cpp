// The wizard window: layout, theme of the page stack, folder menu, and the transitions between pages.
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

#include <DGuiApplicationHelper>
#include <DTitlebar>

#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QStackedWidget>
#include <QtTest>

DGUI_USE_NAMESPACE
DWIDGET_USE_NAMESPACE
using namespace TestSupport;

namespace {

QByteArray fakePackage()
{
    QByteArray bytes("\x7f"
                     "ELF\x02\x01\x01\x00"
                     "AI\x02",
                     11);
    return bytes + QByteArray(53, '\0');
}

struct Wizard
{
    explicit Wizard(MainWindow &window)
        : stack(window.findChild<QStackedWidget *>(QStringLiteral("pageStack"))),
          steps(window.findChild<StepList *>()), openFile(window.findChild<OpenFilePage *>()),
          openIcon(window.findChild<OpenIconPage *>()), baseInfo(window.findChild<SetBaseInfoPage *>()),
          fileTypes(window.findChild<RegFileTypePage *>()), install(window.findChild<InstallPage *>()),
          titlebar(window.findChild<DTitlebar *>())
    {}
    bool complete() const
    {
        return stack && steps && openFile && openIcon && baseInfo && fileTypes && install && titlebar;
    }
    QString iconPath() const { return openIcon->findChild<QLabel *>(QStringLiteral("pathLabel"))->text(); }
    QString installTitle() const
    {
        return install->findChild<QLabel *>(QStringLiteral("titleLabel"))->text();
    }
    QString installDescription() const
    {
        return install->findChild<QLabel *>(QStringLiteral("descriptionLabel"))->text();
    }
    QList<RegFileItem *> fileTypeRows() const { return TestSupport::fileTypeRows(fileTypes->view()); }
    QList<QAction *> folderActions() const
    {
        QMenu *menu = titlebar->menu();
        if (!menu || menu->actions().size() != 1 || !menu->actions().first()->menu())
            return {};
        return menu->actions().first()->menu()->actions();
    }

    QStackedWidget *stack;
    StepList *steps;
    OpenFilePage *openFile;
    OpenIconPage *openIcon;
    SetBaseInfoPage *baseInfo;
    RegFileTypePage *fileTypes;
    InstallPage *install;
    DTitlebar *titlebar;
};

// Each entry: comment, pattern, icon name.
QList<MimeInfo> mimeList(const QList<QStringList> &entries)
{
    QList<MimeInfo> list;
    for (const QStringList &entry : entries) {
        MimeInfo info;
        info.comment = entry.at(0);
        info.pattern = entry.at(1);
        info.icon = entry.at(2);
        list << info;
    }
    return list;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void freshWindow();
    void pageStackFollowsTheTheme_data();
    void pageStackFollowsTheTheme();
    void folderMenu_data();
    void folderMenu();
    void openPackageToIcon_data();
    void openPackageToIcon();
    void iconToBaseInfo();
    void baseInfoFillsFileTypes_data();
    void baseInfoFillsFileTypes();
    void failedInstallation();
    void successfulInstallation();

private:
    Sandbox *m_sandbox = nullptr;
    QList<QUrl> m_opened;
};

void TestMainWindow::initTestCase()
{
    qRegisterMetaType<AppIcon>();
    qRegisterMetaType<BaseInfo>();
    m_sandbox = new Sandbox;
    QVERIFY(m_sandbox->isValid());
    QVERIFY(Core::init());
    QVERIFY(writeIconTheme(m_sandbox->root() + QStringLiteral("/icons"),
                           {{QStringLiteral("application-x-executable"), Qt::darkCyan},
                            {QStringLiteral("text-x-orvexa"), Qt::darkCyan}}));
    MainWindow::setUrlOpener([this](const QUrl &url) { m_opened << url; });
}

void TestMainWindow::init()
{
    AppImage::file = new AppImage;
    m_opened.clear();
}

void TestMainWindow::cleanup()
{
    delete AppImage::file;
    AppImage::file = nullptr;
    DGuiApplicationHelper::instance()->setPaletteType(DGuiApplicationHelper::LightType);
}

void TestMainWindow::cleanupTestCase()
{
    MainWindow::setUrlOpener(nullptr);
    delete m_sandbox;
}

void TestMainWindow::freshWindow()
{
    MainWindow window;
    Wizard wizard(window);
    QVERIFY(wizard.complete());
    QCOMPARE(window.size(), QSize(800, 590));
    QCOMPARE(window.minimumSize(), QSize(800, 590));
    QCOMPARE(window.maximumSize(), QSize(800, 590));
    QCOMPARE(window.maskAlpha(), quint8(200));
    QCOMPARE(wizard.stack->count(), 5);
    QCOMPARE(wizard.stack->indexOf(wizard.openFile), 0);
    QCOMPARE(wizard.stack->indexOf(wizard.openIcon), 1);
    QCOMPARE(wizard.stack->indexOf(wizard.baseInfo), 2);
    QCOMPARE(wizard.stack->indexOf(wizard.fileTypes), 3);
    QCOMPARE(wizard.stack->indexOf(wizard.install), 4);
    QCOMPARE(wizard.stack->currentWidget(), wizard.openFile);
    QCOMPARE(wizard.steps->nowStep(), 1);
    QVERIFY(wizard.stack->styleSheet().isEmpty());
    QVERIFY(!wizard.install->closeButton()->isEnabled());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The step list sits under the 200 x 83 spacer in the left column.
    QCOMPARE(wizard.steps->y(), 83 + window.layout()->spacing());
    QCOMPARE(wizard.stack->x(), wizard.titlebar->x());
    QCOMPARE(wizard.stack->y(), wizard.titlebar->geometry().bottom() + 1);
}

void TestMainWindow::pageStackFollowsTheTheme_data()
{
    QTest::addColumn<QList<int>>("changes");
    QTest::addColumn<QString>("style");

    const int light = DGuiApplicationHelper::LightType;
    const int dark = DGuiApplicationHelper::DarkType;
    const int unknown = DGuiApplicationHelper::UnknownType;
    QTest::newRow("dark") << QList<int>{dark} << QStringLiteral(".QStackedWidget{background-color:#282828}");
    QTest::newRow("light") << QList<int>{light}
                           << QStringLiteral(".QStackedWidget{background-color:#FFFFFF}");
    QTest::newRow("dark then light") << QList<int>{dark, light}
                                     << QStringLiteral(".QStackedWidget{background-color:#FFFFFF}");
    QTest::newRow("unknown") << QList<int>{unknown}
                             << QStringLiteral(".QStackedWidget{background-color:#FFFFFF}");
    QTest::newRow("light then dark") << QList<int>{light, dark}
                                     << QStringLiteral(".QStackedWidget{background-color:#282828}");
}

void TestMainWindow::pageStackFollowsTheTheme()
{
    QFETCH(QList<int>, changes);
    QFETCH(QString, style);

    MainWindow window;
    Wizard wizard(window);
    QVERIFY(wizard.stack->styleSheet().isEmpty());
    for (int type : changes)
        emit DGuiApplicationHelper::instance()->themeTypeChanged(DGuiApplicationHelper::ColorType(type));
    QCOMPARE(wizard.stack->styleSheet(), style);
}

void TestMainWindow::folderMenu_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("suffix");

    QTest::newRow("programs") << 0 << QStringLiteral("程序文件夹") << QStringLiteral("/appimages");
    QTest::newRow("homes") << 1 << QStringLiteral("主目录文件夹") << QStringLiteral("/appimages/homes");
    QTest::newRow("shortcuts") << 2 << QStringLiteral("快捷方式文件夹") << QStringLiteral("/applications");
}

void TestMainWindow::folderMenu()
{
    QFETCH(int, action);
    QFETCH(QString, text);
    QFETCH(QString, suffix);

    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QString expected = m_sandbox->dataHome() + suffix;
    MainWindow window;
    Wizard wizard(window);
    QCOMPARE(wizard.titlebar->menu()->actions().size(), 1);
    QCOMPARE(wizard.titlebar->menu()->actions().first()->text(), QStringLiteral("打开文件夹"));
    const QList<QAction *> actions = wizard.folderActions();
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions.at(action)->text(), text);

    actions.at(action)->trigger();
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().toString(), expected);
    QVERIFY(m_opened.first().scheme().isEmpty());

    // The folders are fixed at start, and the action works in a later state of the wizard too.
    qputenv("XDG_DATA_HOME", "/elsewhere");
    emit wizard.openFile->next(QStringLiteral("/some/package"));
    emit wizard.openIcon->next(AppIcon());
    actions.at(action)->trigger();
    qputenv("XDG_DATA_HOME", dataHome);
    QCOMPARE(m_opened.size(), 2);
    QCOMPARE(m_opened.last().toString(), expected);
}

void TestMainWindow::openPackageToIcon_data()
{
    QTest::addColumn<bool>("packageHasIcon");

    QTest::newRow("package with an icon file") << true;
    QTest::newRow("package without one") << false;
}

void TestMainWindow::openPackageToIcon()
{
    QFETCH(bool, packageHasIcon);

    const QString iconFile = m_sandbox->root() + QStringLiteral("/found/icon.png");
    QVERIFY(writePng(iconFile, Qt::magenta));
    if (packageHasIcon)
        AppImage::file->setIcon(AppIcon{QPixmap(), iconFile, AppIcon::File});

    MainWindow window;
    Wizard wizard(window);
    emit wizard.openFile->next(QStringLiteral("/ignored/path.AppImage"));

    QCOMPARE(wizard.stack->currentWidget(), wizard.openIcon);
    QCOMPARE(wizard.steps->nowStep(), 2);
    QCOMPARE(wizard.iconPath(), packageHasIcon ? QStringLiteral("图标路径：") + iconFile : QString());
}

void TestMainWindow::iconToBaseInfo()
{
    MainWindow window;
    Wizard wizard(window);
    emit wizard.openFile->next(QStringLiteral("/p"));
    emit wizard.openIcon->next(AppIcon{QPixmap(), QStringLiteral("accessories-calculator"), AppIcon::Theme});

    QCOMPARE(wizard.stack->currentWidget(), wizard.baseInfo);
    QCOMPARE(wizard.steps->nowStep(), 3);
    QCOMPARE(AppImage::file->icon().source, QStringLiteral("accessories-calculator"));
    QCOMPARE(AppImage::file->icon().type, qint32(AppIcon::Theme));
}

void TestMainWindow::baseInfoFillsFileTypes_data()
{
    QTest::addColumn<QList<QStringList>>("entries");

    QTest::newRow("none") << QList<QStringList>{};
    QTest::newRow("one") << QList<QStringList>{{"Orvexa text", "*.otx", "text-x-orvexa"}};
    QTest::newRow("three, one icon unknown") << QList<QStringList>{
        {"B doc", "*.b", "text-x-orvexa"}, {"A doc", "", "no-such-icon"}, {"B doc", "*.b", "text-x-orvexa"}};
}

void TestMainWindow::baseInfoFillsFileTypes()
{
    QFETCH(QList<QStringList>, entries);
    const QList<MimeInfo> mimes = mimeList(entries);

    MainWindow window;
    Wizard wizard(window);
    AppImage::file->m_mimeList = mimes;
    emit wizard.openFile->next(QStringLiteral("/p"));
    emit wizard.openIcon->next(AppIcon());
    emit wizard.baseInfo->next(BaseInfo{QStringLiteral("Orvexa Demo"), QStringLiteral("Office")});

    QCOMPARE(wizard.stack->currentWidget(), wizard.fileTypes);
    QCOMPARE(wizard.steps->nowStep(), 4);
    QCOMPARE(AppImage::file->name(), QStringLiteral("Orvexa Demo"));
    QCOMPARE(AppImage::file->categories(), QStringLiteral("Office"));

    // Exactly the package's file types, in order: the sample row is gone.
    const QList<RegFileItem *> rows = wizard.fileTypeRows();
    QCOMPARE(rows.size(), mimes.size());
    for (int i = 0; i < rows.size(); ++i) {
        const ItemInfo info = rows.at(i)->info();
        QCOMPARE(info.name, mimes.at(i).comment);
        QCOMPARE(info.pattern, mimes.at(i).pattern);
        if (QIcon::hasThemeIcon(mimes.at(i).icon))
            QCOMPARE(info.icon.size(), QSize(100, 100));
        else
            QVERIFY(info.icon.isNull());
    }
}

void TestMainWindow::failedInstallation()
{
    MainWindow window;
    Wizard wizard(window);
    emit wizard.openFile->next(QStringLiteral("/p"));
    emit wizard.openIcon->next(AppIcon());
    // Nothing loaded and no name: the installation cannot succeed.
    emit wizard.baseInfo->next(BaseInfo{QString(), QString()});
    emit wizard.fileTypes->next();

    QCOMPARE(wizard.stack->currentWidget(), wizard.install);
    QCOMPARE(wizard.steps->nowStep(), 5);
    QVERIFY(wizard.install->closeButton()->isEnabled());
    QCOMPARE(wizard.installTitle(), QStringLiteral("安装失败"));
    QVERIFY(!AppImage::file->lastError().isEmpty());
    QCOMPARE(wizard.installDescription(), AppImage::file->lastError());
}

void TestMainWindow::successfulInstallation()
{
    const QString package = m_sandbox->root() + QStringLiteral("/packages/demo.AppImage");
    QVERIFY(writeFile(package, fakePackage()));
    const QString iconFile = m_sandbox->root() + QStringLiteral("/packages/demo.png");
    QVERIFY(writePng(iconFile, Qt::yellow));

    MainWindow window;
    Wizard wizard(window);
    QSignalSpy loaded(AppImage::file, &AppImage::loadFinish);
    wizard.openFile->open(package);
    QVERIFY(loaded.wait(30000));
    emit wizard.openFile->next(package);
    emit wizard.openIcon->next(AppIcon{QPixmap(), iconFile, AppIcon::File});
    emit wizard.baseInfo->next(BaseInfo{QStringLiteral("Orvexa Demo"), QStringLiteral("Utility")});
    emit wizard.fileTypes->next();

    QCOMPARE(wizard.stack->currentWidget(), wizard.install);
    QCOMPARE(wizard.steps->nowStep(), 5);
    QVERIFY2(AppImage::file->lastError().isEmpty(), qPrintable(AppImage::file->lastError()));
    QVERIFY(wizard.install->closeButton()->isEnabled());
    QCOMPARE(wizard.installTitle(), QStringLiteral("安装完成"));
    QCOMPARE(wizard.installDescription(), QStringLiteral("您现在可以关闭窗口并从启动器打开安装的软件。"));
    QVERIFY(QFile::exists(m_sandbox->dataHome() + QStringLiteral("/appimages/demo.AppImage")));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
