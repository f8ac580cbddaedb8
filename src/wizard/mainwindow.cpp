// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"

#include "mimeregistration.h"

#include "appimage.h"
#include "core.h"
#include "datahome.h"
#include "installedprogramsdialog.h"
#include "installpage.h"
#include "launchercategories.h"
#include "mimeregistration.h"
#include "openfilepage.h"
#include "openiconpage.h"
#include "page.h"
#include "programstart.h"
#include "regfiletypepage.h"
#include "regfileview.h"
#include "setbaseinfopage.h"
#include "startup.h"
#include "steplist.h"
#include "stopsignals.h"

#include <DDialog>
#include <DGuiApplicationHelper>
#include <DMessageManager>
#include <DWindowCloseButton>
#include <DWindowMaxButton>
#include <DWindowMinButton>
#include <DWindowOptionButton>
#include <DWindowQuitFullButton>

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

DGUI_USE_NAMESPACE
DWIDGET_USE_NAMESPACE

namespace {

void openWithDesktop(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

// The type's icon from the current theme, else the one the package brings for it.
QPixmap typeIcon(const MimeTypeInfo &type)
{
    QIcon icon = QIcon::fromTheme(type.icon);
    if (icon.isNull()) {
        const QString theme = Core::appRootDir().path() + QStringLiteral("/usr/share/icons/hicolor");
        for (const QString &candidate :
             {QStringLiteral("/scalable/mimetypes/%1.svg"), QStringLiteral("/256x256/mimetypes/%1.png"),
              QStringLiteral("/128x128/mimetypes/%1.png"), QStringLiteral("/64x64/mimetypes/%1.png"),
              QStringLiteral("/48x48/mimetypes/%1.png")}) {
            const QString file = theme + candidate.arg(type.icon);
            if (QFileInfo(file).isFile() &&
                QFileInfo(file).canonicalFilePath().startsWith(
                    QFileInfo(Core::appRootDir().path()).canonicalFilePath() + QLatin1Char('/'))) {
                icon = QIcon(file);
                break;
            }
        }
    }
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("unknown"));
    const QPixmap pixmap = icon.pixmap(100, 100, QIcon::Normal, QIcon::Off);
    // A package's own picture may be smaller than the rows show.
    return pixmap.isNull() || pixmap.size() == QSize(100, 100)
               ? pixmap
               : pixmap.scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

bool askReplace(const QString &name)
{
    DDialog dialog;
    dialog.setTitle(MainWindow::tr("已经安装了“%1”").arg(name));
    dialog.setMessage(MainWindow::tr("要用这个软件包替换已安装的版本吗？它的私有主目录和快捷方式会保留。"));
    dialog.addButton(MainWindow::tr("取消"));
    dialog.addButton(MainWindow::tr("替换"), true, DDialog::ButtonRecommend);
    // DTK names its labels for test tools; a screen reader would read those names instead of the texts.
    const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
    for (QLabel *label : labels)
        label->setAccessibleName(QString());
    return dialog.exec() == 1;
}

std::function<bool(const QString &)> &replaceQuestion()
{
    static std::function<bool(const QString &)> question = askReplace;
    return question;
}

std::function<void(const QUrl &)> &urlOpener()
{
    static std::function<void(const QUrl &)> opener = openWithDesktop;
    return opener;
}

bool askClose()
{
    DDialog dialog;
    dialog.setTitle(MainWindow::tr("正在安装，要停止吗？"));
    dialog.setMessage(MainWindow::tr("停止后已复制的部分会被移除，不会做任何更改。"));
    dialog.addButton(MainWindow::tr("继续安装"), true, DDialog::ButtonRecommend);
    dialog.addButton(MainWindow::tr("停止并关闭"), false, DDialog::ButtonWarning);
    // DTK names its labels for test tools; a screen reader would read those names instead of the texts.
    const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
    for (QLabel *label : labels)
        label->setAccessibleName(QString());
    return dialog.exec() == 1;
}

std::function<bool()> &closeQuestion()
{
    static std::function<bool()> question = askClose;
    return question;
}

// QSettings key of the theme picked in the title bar's menu: "light" or "dark"; none follows the system.
constexpr char kThemeKey[] = "theme";

// One row per file type the package offers, each ticked, in the user's language where the package
// has it.
void fillFileTypes(RegFileTypePage *page)
{
    RegFileView *view = page->view();
    view->clearItems();
    QStringList rows;
    for (const MimeTypeInfo &type : AppImage::file->offeredFileTypes()) {
        const QString patterns = type.patterns.join(QLatin1Char(' '));
        // A type of the package's own is registered; one the system knows is only offered in "Open with".
        const QString name = type.comment + QStringLiteral(" · ") +
                             (MimeRegistration::isNewType(type.type) ? MainWindow::tr("新的文件类型")
                                                                     : MainWindow::tr("可用它打开"));
        view->addItem(typeIcon(type), name, patterns, type.type);
    }
    page->listFilled();
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : DMainWindow(parent)
{
    // The icon is built into the library, which the linker would otherwise leave out.
    Q_INIT_RESOURCE(wizard);
    m_titlebar = titlebar();
    m_titlebar->setIcon(QIcon(QStringLiteral(":/orvexa/orvexa.svg")));
    m_titlebar->setTitle(Startup::productName());
    setWindowIcon(QIcon(QStringLiteral(":/orvexa/orvexa.svg")));
    setWindowTitle(Startup::productName());
    // DTK names the window for test tools; a screen reader should say its title instead.
    setAccessibleName(QString());
    // The window has one size: a maximise button would do nothing.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    m_pageStack = new QStackedWidget;
    m_pageStack->setObjectName(QStringLiteral("pageStack"));

    auto *central = new QWidget;
    auto *mainLayout = new QHBoxLayout(central);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    setCentralWidget(central);

    setFixedSize(800, 590);

    restoreTheme();
    updateStyle();
    Core::keepLinksReadable(this);
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1024, 768);
    const int run = Core::tmpDir().dirName().section(QLatin1Char('_'), -1).toInt();
    move(placement(screen, size(), run));

    m_stepList = new StepList(this);
    m_stepList->setFixedWidth(200);
    mainLayout->addWidget(m_stepList);
    mainLayout->addWidget(m_pageStack);

    m_openFilePage = new OpenFilePage(this);
    m_openIconPage = new OpenIconPage(this);
    m_setBaseInfoPage = new SetBaseInfoPage(this);
    m_regFileTypePage = new RegFileTypePage(this);
    m_installPage = new InstallPage(this);
    m_installProgress = new QTimer(this);
    m_installProgress->setInterval(100);
    m_pageStack->addWidget(m_openFilePage);
    m_pageStack->addWidget(m_openIconPage);
    m_pageStack->addWidget(m_setBaseInfoPage);
    m_pageStack->addWidget(m_regFileTypePage);
    m_pageStack->addWidget(m_installPage);
    m_pageStack->setCurrentWidget(m_openFilePage);

    connect(m_openFilePage, &OpenFilePage::packageChanged, this, &MainWindow::packageChanged);
    // The path is not needed: the package has been loaded into AppImage::file by now.
    connect(m_openFilePage, &OpenFilePage::next, this, [this] {
        // Back on the first page and on again with the same package: what was chosen stays.
        if (!m_preset || m_presetPackage != AppImage::file->path()) {
            m_preset = true;
            m_presetPackage = AppImage::file->path();
            // A package without a picture that can be shown goes on with the generic icon, as the
            // command line does; page 1 has said so.
            const AppIcon found = AppImage::file->icon();
            if (found.pixmap.isNull())
                m_openIconPage->chooseFallbackIcon();
            else
                m_openIconPage->openIconFile(found.source);
            // The package's own name and category are where the user starts; both can be changed.
            const PackageInfo info = AppImage::file->packageInfo();
            m_setBaseInfoPage->setDefaults(info.localizedName(QLocale().name()),
                                           LauncherCategories::keyFor(info.categories));
            m_setBaseInfoPage->setCommandDefaults(info);
            fillFileTypes(m_regFileTypePage);
            m_fileTypesFromTwin = false;
        }
        m_stepList->setNowStep(2);
        m_pageStack->setCurrentWidget(m_openIconPage);
    });
    connect(m_openIconPage, &OpenIconPage::next, this, [this](const AppIcon &icon) {
        m_stepList->setNowStep(3);
        m_pageStack->setCurrentWidget(m_setBaseInfoPage);
        AppImage::file->setIcon(icon);
    });
    connect(m_setBaseInfoPage, &SetBaseInfoPage::next, this, [this](const BaseInfo &info) {
        AppImage::file->setName(info.name);
        AppImage::file->setCategories(info.categories);
        AppImage::file->setCommand(info.command);
        // Installing over a program the user had left types of unticked starts from that choice, once:
        // what the user ticks afterwards stays.
        if (!m_fileTypesFromTwin) {
            m_fileTypesFromTwin = true;
            bool found = false;
            const InstalledProgram twin = AppImage::file->installedTwin(&found);
            if (found && twin.hasRecord) {
                for (const QString &type : twin.record.declinedMimeTypes)
                    m_regFileTypePage->view()->setTypeChecked(type, false);
                m_regFileTypePage->listFilled();
            }
        }
        m_stepList->setNowStep(4);
        m_pageStack->setCurrentWidget(m_regFileTypePage);
    });
    connect(m_regFileTypePage, &RegFileTypePage::next, this, [this] {
        // An installed program of that name: replaced only when the user says so, else the name is
        // where the answer can be changed.
        bool installed = false;
        const InstalledProgram twin = AppImage::file->installedTwin(&installed);
        if (installed && !replaceQuestion()(twin.name)) {
            goBackTo(3);
            return;
        }
        AppImage::file->setReplace(installed);
        AppImage::file->setChosenFileTypes(m_regFileTypePage->view()->checkedTypes());
        m_cancelAsked = false;
        m_stepList->setNowStep(5);
        m_stepList->showNote(tr("安装中"));
        m_stepList->setNavigable(false);
        m_installPage->showInstalling();
        m_pageStack->setCurrentWidget(m_installPage);
        // On the pool: a large package on a slow disk takes a minute, and the window must live.
        AppImage::file->startInstall();
        m_installProgress->start();
    });
    connect(m_installProgress, &QTimer::timeout, this, [this] {
        m_installPage->showProgress(AppImage::file->installCopied(), AppImage::file->installTotal());
    });
    connect(m_installPage, &InstallPage::cancel, this, [this] {
        m_cancelAsked = true;
        AppImage::file->cancelInstall();
    });
    connect(AppImage::file, &AppImage::installFinished, this, [this](bool done) {
        m_installProgress->stop();
        m_installPage->closeButton()->setEnabled(true);
        if (done) {
            m_installed = true;
            m_stepList->setNowStep(5);
            m_installPage->showSuccess();
            return;
        }
        m_stepList->setNavigable(true);
        if (m_cancelAsked) {
            m_installPage->showCancelled();
            m_stepList->showNote(tr("已取消"));
        } else {
            m_installPage->showFailure(AppImage::file->lastError());
            m_stepList->showFailed(tr("安装失败"));
        }
    });
    // Both starts are detached: the wizard stays, and can still install what was run once.
    connect(m_openFilePage, &OpenFilePage::runOnce, this, [this](const QString &path) {
        const QString error = ProgramStart::start(ProgramStart::runOnce(path));
        if (!error.isEmpty())
            tellNotStarted(QFileInfo(path).fileName(), error);
    });
    connect(m_installPage, &InstallPage::openProgram, this, [this] {
        bool found = false;
        const InstalledProgram program = AppImage::file->installedTwin(&found);
        // Removed since, by the list or the command line.
        const QString error = found ? ProgramStart::start(ProgramStart::open(program)) : tr("它已不再安装。");
        if (!error.isEmpty())
            tellNotStarted(found ? program.name : AppImage::file->name(), error);
    });
    // After a failure the name is what the user can change (a name that cannot be a file name, or one
    // taken already); after a cancel the install is one step back.
    connect(m_installPage, &InstallPage::back, this, [this] { goBackTo(m_cancelAsked ? 4 : 3); });
    for (Page *page : std::initializer_list<Page *>{m_openIconPage, m_setBaseInfoPage, m_regFileTypePage}) {
        connect(page, &Page::previous, this, [this, page] { goBackTo(m_pageStack->indexOf(page)); });
    }
    connect(m_stepList, &StepList::stepChosen, this, &MainWindow::goBackTo);
    // Keyboard users go on where the new page's work starts, on the first page too.
    connect(m_pageStack, &QStackedWidget::currentChanged, this, [this](int index) {
        if (auto *page = qobject_cast<Page *>(m_pageStack->widget(index)))
            page->focusFirstControl();
    });
    m_openFilePage->focusFirstControl();

    // DTK names the title bar's buttons for test tools, in English; screen readers read those names out.
    const QList<QPair<QWidget *, QString>> titlebarButtons{
        {m_titlebar->findChild<DWindowOptionButton *>(), tr("主菜单")},
        {m_titlebar->findChild<DWindowMinButton *>(), tr("最小化")},
        {m_titlebar->findChild<DWindowMaxButton *>(), tr("最大化")},
        {m_titlebar->findChild<DWindowCloseButton *>(), tr("关闭窗口")},
        {m_titlebar->findChild<DWindowQuitFullButton *>(), tr("退出全屏")},
    };
    for (const auto &button : titlebarButtons) {
        if (button.first)
            button.first->setAccessibleName(button.second);
    }
    // The bar itself does nothing with the keyboard; its buttons are reached on their own.
    m_titlebar->setFocusPolicy(Qt::NoFocus);
    // Its labels are read by their text once they have no name of their own.
    const QList<QLabel *> titlebarLabels = m_titlebar->findChildren<QLabel *>();
    for (QLabel *label : titlebarLabels)
        label->setAccessibleName(QString());

    // Owned by the window so that the menus go with it.
    auto *menu = new QMenu(this);
    m_titlebar->setMenu(menu);
    QMenu *folderMenu = menu->addMenu(tr("打开文件夹"));
    QAction *programsAction = menu->addAction(tr("已安装的程序"));
    programsAction->setObjectName(QStringLiteral("installedProgramsAction"));
    connect(programsAction, &QAction::triggered, this, &MainWindow::showInstalledPrograms);
    QAction *programAction = folderMenu->addAction(tr("程序文件夹"));
    QAction *homeAction = folderMenu->addAction(tr("主目录文件夹"));
    QAction *shortcutAction = folderMenu->addAction(tr("快捷方式文件夹"));

    const DataHome layout(Core::dataHome().path());
    const QString programFolder = layout.packages();
    const QString homeFolder = layout.homes();
    const QString shortcutFolder = layout.entries();
    const auto openFolder = [](const QString &folder) { urlOpener()(QUrl(folder, QUrl::TolerantMode)); };
    connect(programAction, &QAction::triggered, this,
            [openFolder, programFolder] { openFolder(programFolder); });
    connect(homeAction, &QAction::triggered, this, [openFolder, homeFolder] { openFolder(homeFolder); });
    connect(shortcutAction, &QAction::triggered, this,
            [openFolder, shortcutFolder] { openFolder(shortcutFolder); });
}

void MainWindow::updateStyle()
{
    // Applied at once as well: the page must not wait for the first change of the theme.
    applyTheme(DGuiApplicationHelper::instance()->themeType());
    connect(DGuiApplicationHelper::instance(), &DGuiApplicationHelper::themeTypeChanged, this,
            &MainWindow::applyTheme);
}

void MainWindow::applyTheme(DGuiApplicationHelper::ColorType type)
{
    m_pageStack->setStyleSheet(QString());
    if (type == DGuiApplicationHelper::DarkType)
        m_pageStack->setStyleSheet(QStringLiteral(".QStackedWidget{background-color:#282828}"));
    else
        m_pageStack->setStyleSheet(QStringLiteral(".QStackedWidget{background-color:#FFFFFF}"));
}

void MainWindow::restoreTheme()
{
    // The theme the user picked in the title bar's menu holds for the next start too.
    auto *helper = DGuiApplicationHelper::instance();
    const QString saved = QSettings().value(QLatin1String(kThemeKey)).toString();
    if (saved == QLatin1String("light"))
        helper->setPaletteType(DGuiApplicationHelper::LightType);
    else if (saved == QLatin1String("dark"))
        helper->setPaletteType(DGuiApplicationHelper::DarkType);
    connect(helper, &DGuiApplicationHelper::paletteTypeChanged, this,
            [](DGuiApplicationHelper::ColorType type) {
                QSettings settings;
                if (type == DGuiApplicationHelper::LightType)
                    settings.setValue(QLatin1String(kThemeKey), QStringLiteral("light"));
                else if (type == DGuiApplicationHelper::DarkType)
                    settings.setValue(QLatin1String(kThemeKey), QStringLiteral("dark"));
                else
                    settings.remove(QLatin1String(kThemeKey));
            });
}

QPoint MainWindow::placement(const QRect &screen, const QSize &size, int run)
{
    const QPoint centred(screen.x() + (screen.width() - size.width()) / 2,
                         screen.y() + (screen.height() - size.height()) / 2);
    // As many steps as fit below and right of the centre before starting over.
    constexpr int kStep = 40;
    const int room = qMin(screen.x() + screen.width() - (centred.x() + size.width()),
                          screen.y() + screen.height() - (centred.y() + size.height()));
    const int steps = qMax(1, room / kStep + 1);
    const int shift = (qMax(run, 1) - 1) % steps * kStep;
    return centred + QPoint(shift, shift);
}

void MainWindow::goBackTo(int step)
{
    if (step < 1 || step > 4 || AppImage::file->isInstalling() || m_installed)
        return;
    if (m_pageStack->currentWidget() == m_installPage)
        m_installPage->showInstalling();
    m_stepList->setNavigable(true);
    m_stepList->setNowStep(step);
    m_pageStack->setCurrentIndex(step - 1);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A stop signal closes the window as well: it is not asked, the install takes itself back.
    if (AppImage::file && AppImage::file->isInstalling() && StopSignals::received() == 0) {
        if (!closeQuestion()()) {
            event->ignore();
            return;
        }
        m_cancelAsked = true;
        AppImage::file->cancelInstall();
    }
    DMainWindow::closeEvent(event);
}

void MainWindow::setCloseQuestion(std::function<bool()> question)
{
    closeQuestion() = question ? std::move(question) : askClose;
}

void MainWindow::openPackage(const QString &path)
{
    m_openFilePage->open(path);
}

void MainWindow::setReplaceQuestion(std::function<bool(const QString &)> question)
{
    replaceQuestion() = question ? std::move(question) : askReplace;
}

void MainWindow::setUrlOpener(std::function<void(const QUrl &)> opener)
{
    urlOpener() = opener ? std::move(opener) : openWithDesktop;
}

void MainWindow::tellNotStarted(const QString &name, const QString &why)
{
    qDebug() << "ERROR:无法启动" << name << why;
    DMessageManager::instance()->sendMessage(this, QIcon::fromTheme(QStringLiteral("dialog-warning")),
                                             tr("无法启动“%1”：%2").arg(name, why));
}

void MainWindow::comeForward()
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void MainWindow::showInstalledPrograms()
{
    // A new list has just read the programs: only one opened before reads them again.
    auto *dialog = findChild<InstalledProgramsDialog *>();
    if (dialog)
        dialog->refresh();
    else
        dialog = new InstalledProgramsDialog(this);
    dialog->show();
    dialog->raise();
}
