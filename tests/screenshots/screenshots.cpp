// SPDX-License-Identifier: GPL-3.0-or-later
// Renders every page of the real wizard window, the list of installed programs and the About dialog,
// in the light and the dark theme and in the locale it runs in, into PNG files:
//   screenshots <output folder>
// Run it in a display with the Deepin platform theme (scripts/screenshots.sh does that under Xvfb).
#include "appimage.h"
#include "core.h"
#include "editprogramdialog.h"
#include "installedprogramsdialog.h"
#include "installpage.h"
#include "mainwindow.h"
#include "openfilepage.h"
#include "openiconpage.h"
#include "programedit.h"
#include "programquestions.h"
#include "regfiletypepage.h"
#include "setbaseinfopage.h"
#include "startup.h"
#include "steplist.h"
#include "testsupport.h"
#include "updatesourcedialog.h"

#include <DAboutDialog>
#include <DApplication>
#include <DGuiApplicationHelper>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QScopeGuard>
#include <QScreen>
#include <QStackedWidget>
#include <QTextStream>
#include <QTimer>

#include <memory>

// Drives real windows and dialogs by clicking their child widgets, and saves a picture at each
// stop. For each theme, main makes a fresh sandbox, builds a signed demo package, creates the
// global AppImage::file that the wizard works on, and calls the shoot functions in a fixed order.
// That order matters, because the functions share one data home: the empty list comes before any
// install, and the edit, way-back and summary shots use the programs that earlier shots installed.
// Nothing blocks in a dialog's own loop; settle and waitFor run the event loop instead. Each
// function returns whether its shots and waits succeeded, and main folds the results into the exit
// status.
DGUI_USE_NAMESPACE
DWIDGET_USE_NAMESPACE

namespace {

// Runs the event loop for the whole time given, rather than sleeping, so that paints, animations
// and queued signals are handled before a picture is taken.
void settle(int ms = 300)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Polls the condition between rounds of event handling and gives up after ms. The condition is
// evaluated at least twice, the last time for the return value, so it must bear being called
// repeatedly. A condition that comes true just as the time runs out still counts.
bool waitFor(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Searches the whole subtree by object name, not just direct children. The result is null when no
// widget has both that name and that type, and most callers use it unchecked, so renaming a widget
// in a page means changing the name here too.
template <typename T> T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

// Lets the window settle, saves its picture and prints the file's path to standard output. The
// result is false when the picture could not be saved, for instance because the folder cannot be
// written.
bool shoot(QWidget &window, const QString &file)
{
    settle();
    // Grabbing from the screen takes what the display really shows. Where the platform gives
    // nothing for that, the widget is asked to paint itself into a pixmap instead.
    QPixmap picture = window.screen()->grabWindow(window.winId());
    if (picture.isNull() || picture.size().isEmpty())
        picture = window.grab();
    QTextStream(stdout) << file << '\n';
    return picture.save(file);
}

// Goes through the wizard once from the empty first page to the finished install, with a shot of
// each page. It leaves a program named 演示程序 in the data home, which shootWayBack later looks up by
// that name.
bool walkAndShoot(const QString &outDir, const QString &themeName, const QString &package)
{
    MainWindow window;
    window.show();
    settle(800);
    // The pages are found by type, since the window holds one object of each that exists from the
    // start; they are used long before their turn to be shown.
    auto *openFile = window.findChild<OpenFilePage *>();
    auto *openIcon = window.findChild<OpenIconPage *>();
    auto *baseInfo = window.findChild<SetBaseInfoPage *>();
    auto *fileTypes = window.findChild<RegFileTypePage *>();

    bool ok = shoot(window, outDir + QStringLiteral("/openfile-empty-%1.png").arg(themeName));
    // Stands in for the file chooser, which would otherwise wait for a user: the click below gets
    // the package's path straight away. The path is captured by value because the handler stays
    // set after this function returns.
    Core::setOpenFileHandler([package](const QString &, const QString &) { return package; });
    child<QAbstractButton>(openFile, "openButton")->click();
    auto *next = child<QAbstractButton>(openFile, "nextButton");
    // The button is enabled once the package has loaded, which happens in the background. The wait
    // stands left of && so that it runs even when an earlier shot failed; the shots below are
    // written the same way.
    ok = waitFor([next] { return next->isEnabled(); }, 60000) && ok;
    ok = shoot(window, outDir + QStringLiteral("/openfile-%1.png").arg(themeName)) && ok;
    next->click();
    ok = shoot(window, outDir + QStringLiteral("/icon-%1.png").arg(themeName)) && ok;
    child<QAbstractButton>(openIcon, "nextButton")->click();
    // These values are set after the page has been reached, so that they replace what it filled in
    // from the package.
    child<QLineEdit>(baseInfo, "nameEdit")->setText(QStringLiteral("演示程序"));
    child<QComboBox>(baseInfo, "categoryBox")->setCurrentIndex(8);
    // Ticked before the command is typed, in the order a user would do it.
    child<QCheckBox>(baseInfo, "commandBox")->setChecked(true);
    child<QLineEdit>(baseInfo, "commandEdit")->setText(QStringLiteral("demo"));
    ok = shoot(window, outDir + QStringLiteral("/baseinfo-%1.png").arg(themeName)) && ok;
    child<QAbstractButton>(baseInfo, "nextButton")->click();
    ok = shoot(window, outDir + QStringLiteral("/filetypes-%1.png").arg(themeName)) && ok;
    child<QAbstractButton>(fileTypes, "installButton")->click();
    // Leaving this wait means the copy has ended, well or badly; the shots that follow set the
    // page's state by hand.
    ok = waitFor([] { return !AppImage::file->isInstalling(); }, 60000) && ok;
    // The demo package copies too quickly to be caught at it: the page as it is a quarter through
    // a large one, drawn with the window's own step note.
    auto *installPage = window.findChild<InstallPage *>();
    installPage->showInstalling();
    // 1 GiB done of 4 GiB, so 1073741824 of 4294967296 bytes. The qint64 casts make the products
    // 64 bits wide; 4 * 1024 * 1024 * 1024 does not fit into an int.
    installPage->showProgress(qint64(1024) * 1024 * 1024, qint64(4) * 1024 * 1024 * 1024);
    auto *steps = window.findChild<StepList *>();
    // Translated in MainWindow's context, so the note reads as the window itself would put it in
    // the current locale.
    steps->showNote(MainWindow::tr("安装中"));
    ok = shoot(window, outDir + QStringLiteral("/installing-%1.png").arg(themeName)) && ok;
    steps->setNowStep(5);
    // Puts the page into its finished state again, after showInstalling above had taken it back to
    // the middle of a copy.
    installPage->showSuccess();
    ok = shoot(window, outDir + QStringLiteral("/install-%1.png").arg(themeName)) && ok;
    return ok;
}

// The install page after a failure: the reason in full, and the way back to the name.
bool shootFailure(const QString &outDir, const QString &themeName, const QString &package)
{
    // A new window is needed because the one in walkAndShoot ended on its last page.
    // AppImage::file is the same object as before and is loaded again by the click below.
    MainWindow window;
    window.show();
    settle(800);
    Core::setOpenFileHandler([package](const QString &, const QString &) { return package; });
    child<QAbstractButton>(window.findChild<OpenFilePage *>(), "openButton")->click();
    auto *next = child<QAbstractButton>(window.findChild<OpenFilePage *>(), "nextButton");
    // Without a loaded package the next button stays disabled and its click does nothing, so there
    // is no failure page to reach and no point in going on.
    if (!waitFor([next] { return next->isEnabled(); }, 60000))
        return false;
    next->click();
    child<QAbstractButton>(window.findChild<OpenIconPage *>(), "nextButton")->click();
    auto *baseInfo = window.findChild<SetBaseInfoPage *>();
    // A name that cannot be a file name.
    child<QLineEdit>(baseInfo, "nameEdit")->setText(QStringLiteral(".."));
    // The wizard accepts the name here and goes on; the failure comes from the install itself,
    // which is what the picture is to show.
    child<QAbstractButton>(baseInfo, "nextButton")->click();
    child<QAbstractButton>(window.findChild<RegFileTypePage *>(), "installButton")->click();
    if (!waitFor([] { return !AppImage::file->isInstalling(); }, 60000))
        return false;
    // The wait above only tells that the install has ended. That it ended in a failure is not
    // tested; the picture shows it.
    return shoot(window, outDir + QStringLiteral("/install-failed-%1.png").arg(themeName));
}

// The list of installed programs after a check found a newer version on a local server.
bool shootUpdates(const QString &outDir, const QString &themeName, const QString &root)
{
    // The server's root folder. The package and its control file lie side by side in it, so the
    // bare name Demo-2.AppImage given as the URL resolves next to the control file.
    const QString served = root + QStringLiteral("/served");
    const QString older = root + QStringLiteral("/Demo-1.AppImage");
    if (!TestSupport::makeDemoVersion(served + QStringLiteral("/Demo-2.AppImage"), 2, {}) ||
        !TestSupport::makeControlFile(served + QStringLiteral("/Demo-2.AppImage"),
                                      QStringLiteral("Demo-2.AppImage"),
                                      served + QStringLiteral("/Demo-2.AppImage.zsync")))
        return false;
    // Started before the older package is built, because the port is known only now and the
    // address goes into that package. The server stops when this function returns, so an address
    // with its port is of no use to later shots.
    TestSupport::UpdateServer server(served);
    const QString information =
        QStringLiteral("zsync|") + server.url(QStringLiteral("Demo-2.AppImage.zsync")).toString();
    // Version 1 carries the address of version 2's control file as its update information, which
    // is how the check finds something newer.
    if (!server.isRunning() ||
        !TestSupport::makeDemoVersion(older, 1, {QStringLiteral("--update-info"), information}))
        return false;
    // A package object of its own, apart from AppImage::file, so this install does not disturb the
    // one the wizard uses.
    AppImage package;
    if (!TestSupport::loadAndWait(package, older))
        return false;
    package.setName(QStringLiteral("Demo"));
    package.setIcon(AppIcon{QPixmap(), package.icon().source, AppIcon::File});
    // Installs without the wizard and under the name Demo, the name by which shootEdit and
    // shootWayBack find this program again.
    if (!package.install())
        return false;
    // Created after the install, so that the list it reads already holds the new program.
    InstalledProgramsDialog dialog;
    dialog.show();
    settle(500);
    bool ok = shoot(dialog, outDir + QStringLiteral("/installed-programs-%1.png").arg(themeName));
    child<QAbstractButton>(&dialog, "checkUpdatesButton")->click();
    const QAbstractItemModel *programs = dialog.list()->model();
    // The check is over when each row has a text under UpdateRole; one empty row keeps the wait
    // going. With two programs and an answer for just one of them, the condition is still false.
    const bool found = waitFor(
        [programs] {
            for (int row = 0; row < programs->rowCount(); ++row) {
                if (programs->index(row, 0).data(InstalledProgramsDialog::UpdateRole).toString().isEmpty())
                    return false;
            }
            return true;
        },
        30000);
    // Taken even when the wait ran out, so that the picture shows how far the check came; the
    // missing answer is reported through found.
    ok = shoot(dialog, outDir + QStringLiteral("/installed-programs-checked-%1.png").arg(themeName)) && ok;
    return ok && found;
}

// After the update: the version before kept for a way back, and a source the user gave another
// program, in the list and in "更新来源…".
bool shootWayBack(const QString &outDir, const QString &themeName, const QString &root)
{
    // The folder shootUpdates filled, which must therefore have run in this sandbox first:
    // Demo-2.AppImage and its control file are reused.
    const QString served = root + QStringLiteral("/served");
    // A release of the other program, on the same local server.
    const QString release = served + QStringLiteral("/releases/orvexa/demo/latest");
    // The folder must exist first, since QFile::copy does not create it.
    QDir().mkpath(release);
    QFile::copy(served + QStringLiteral("/Demo-2.AppImage"),
                release + QStringLiteral("/Demo-2.4.2-x86_64.AppImage"));
    // A new server on a new port, which is why the address stored for Demo is rewritten below.
    TestSupport::UpdateServer server(served);
    qputenv("ORVEXA_RELEASES_API", server.url(QString()).toString().chopped(1).toUtf8());
    // Unsets the variable on each way out, early returns included, so that later shots do not
    // inherit the address of a stopped server.
    const auto api = qScopeGuard([] { qunsetenv("ORVEXA_RELEASES_API"); });
    const DataHome layout(Core::dataHome().path());
    bool found = false;
    InstalledProgram demo = InstalledPrograms::find(layout, QStringLiteral("Demo"), QString(), &found);
    if (!server.isRunning() || !found)
        return false;
    QString error;
    // The record is changed through a callback that edits it in place and returns true. Demo now
    // points at the running server instead of the one shootUpdates had.
    InstalledPrograms::changeRecord(
        layout, demo.package,
        [&server](InstallRecord &record) {
            record.updateInformation =
                QStringLiteral("zsync|") + server.url(QStringLiteral("Demo-2.AppImage.zsync")).toString();
            return true;
        },
        &error);
    // The program walkAndShoot installed. It gets a source of its own in updateSource, while
    // Demo's address went into updateInformation, so the list shows both kinds.
    InstalledProgram other = InstalledPrograms::find(layout, QStringLiteral("演示程序"), QString(), &found);
    if (!found || !InstalledPrograms::changeRecord(
                      layout, other.package,
                      [](InstallRecord &record) {
                          // The star in the pattern covers the version:
                          // Demo-2.4.2-x86_64.AppImage, copied above, fits with 2.4.2 in its
                          // place.
                          record.updateSource =
                              QStringLiteral("gh-releases:orvexa/demo/Demo-*-x86_64.AppImage");
                          return true;
                      },
                      &error))
        return false;
    // Names the program built in this tree as the one to run for updates; otherwise the list would
    // look for it by its own means. It has to be set before the update is triggered.
    InstalledProgramsDialog::setUpdateProgram(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"));
    InstalledProgramsDialog dialog;
    dialog.show();
    settle(500);
    child<QAbstractButton>(&dialog, "checkUpdatesButton")->click();
    const QAbstractItemModel *programs = dialog.list()->model();
    QAction *update = nullptr;
    // Looks through the actions of all rows until one is called updateAction. If several rows have
    // one, the last row's is kept. The result of the wait is ignored because update tells the
    // same.
    waitFor(
        [&] {
            for (int row = 0; row < programs->rowCount(); ++row) {
                for (QAction *action : dialog.rowActions(row)) {
                    if (action->objectName() == QLatin1String("updateAction"))
                        update = action;
                }
            }
            return update != nullptr;
        },
        30000);
    if (!update)
        return false;
    // Does what choosing the entry in the row's menu does, without opening the menu.
    update->trigger();
    // A row gets a text under PreviousRole once the version before has been kept, so one such row
    // shows that the update went through.
    const bool updated = waitFor(
        [programs] {
            for (int row = 0; row < programs->rowCount(); ++row) {
                if (programs->index(row, 0).data(InstalledProgramsDialog::PreviousRole).toString().size() > 0)
                    return true;
            }
            return false;
        },
        60000);
    bool ok =
        shoot(dialog, outDir + QStringLiteral("/installed-programs-kept-%1.png").arg(themeName)) && updated;
    // Read again from disk, because the copy held in other was taken before changeRecord stored
    // the new source.
    other = InstalledPrograms::find(layout, QStringLiteral("演示程序"), QString(), &found);
    UpdateSourceDialog sourceDialog(other);
    sourceDialog.show();
    settle(500);
    ok = shoot(sourceDialog, outDir + QStringLiteral("/update-source-%1.png").arg(themeName)) && ok;
    // A source of no kind it knows: the reason below, whole.
    sourceDialog.findChild<QLineEdit *>(QStringLiteral("sourceEdit"))
        ->setText(QStringLiteral("ftp://example.org/Demo"));
    // Buttons are counted from 0, so this is the second one. The click makes the dialog look at
    // the text just entered.
    sourceDialog.getButton(1)->click();
    ok = shoot(sourceDialog, outDir + QStringLiteral("/update-source-error-%1.png").arg(themeName)) && ok;
    return ok;
}

// "编辑" for the program the update shot installed, with settings of the user's own.
bool shootEdit(const QString &outDir, const QString &themeName)
{
    // Needs Demo as shootUpdates installed it, and returns false without it.
    const DataHome layout(Core::dataHome().path());
    bool found = false;
    InstalledProgram program = InstalledPrograms::find(layout, QStringLiteral("Demo"), QString(), &found);
    if (!found)
        return false;
    // Only settings and command are filled in; the other members of the change keep their
    // defaults.
    ProgramEdit::Change change;
    LaunchSettings settings;
    // One entry per argument: the option and its value are two items, not one string with a space.
    settings.arguments = QStringList{QStringLiteral("--scale"), QStringLiteral("1.5")};
    settings.environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
    settings.preferNonDefaultGpu = true;
    change.settings = settings;
    change.command = QStringLiteral("demo-update");
    QString error;
    // Applied without the dialog, so that the dialog can then be shown with values that were
    // really stored.
    if (!ProgramEdit::apply(layout, program, change, &error)) {
        QTextStream(stderr) << error << '\n';
        return false;
    }
    // The program is looked up again because the object from before holds the old settings, and
    // the dialog is built from what it is given.
    program = InstalledPrograms::find(layout, QStringLiteral("Demo"), QString(), &found);
    EditProgramDialog dialog(program);
    dialog.show();
    settle(500);
    bool ok = shoot(dialog, outDir + QStringLiteral("/edit-program-%1.png").arg(themeName));
    // A name the icon theme does not have: the reason below the rows, each row at its height.
    dialog.findChild<QLineEdit *>(QStringLiteral("iconNameEdit"))->setText(QStringLiteral("no-such-icon"));
    // Clicks the second button, which submits the name typed above; the reason then appears in the
    // dialog and is in the next picture.
    dialog.getButton(1)->click();
    return shoot(dialog, outDir + QStringLiteral("/edit-program-error-%1.png").arg(themeName)) && ok;
}

// "全部更新" once the update shot has installed version 2: what became of each program.
bool shootSummary(const QString &outDir, const QString &themeName)
{
    // Set here as well, so this shot does not depend on shootWayBack having come as far as setting
    // it.
    InstalledProgramsDialog::setUpdateProgram(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"));
    InstalledProgramsDialog dialog;
    dialog.show();
    settle(500);
    child<QAbstractButton>(&dialog, "updateAllButton")->click();
    // The summary is a child of the list and is found by its object name once it exists. Two
    // minutes allow for each program being updated in turn; when it does not come, neither picture
    // is taken.
    if (!waitFor([&dialog] { return child<DDialog>(&dialog, "updateSummaryDialog") != nullptr; }, 120000))
        return false;
    // Belongs to the list dialog as its child, so it must not be deleted here and is gone when
    // dialog is.
    DDialog *summary = child<DDialog>(&dialog, "updateSummaryDialog");
    bool ok = shoot(dialog, outDir + QStringLiteral("/installed-programs-updated-all-%1.png").arg(themeName));
    ok = shoot(*summary, outDir + QStringLiteral("/update-all-summary-%1.png").arg(themeName)) && ok;
    return ok;
}

// The questions the list asks before it changes anything.
bool shootQuestions(const QString &outDir, const QString &themeName)
{
    // The question is made but not asked: show() returns at once, where exec() would wait for an
    // answer. The unique_ptr deletes the dialog at the end.
    std::unique_ptr<DDialog> uninstall(ProgramQuestions::uninstallDialog(QStringLiteral("Demo")));
    uninstall->show();
    settle(500);
    bool ok = shoot(*uninstall, outDir + QStringLiteral("/question-uninstall-%1.png").arg(themeName));
    std::unique_ptr<DDialog> older(ProgramQuestions::installOlderDialog(
        QStringLiteral("Demo"),
        QCoreApplication::translate("ProgramUpdate", "新版本 %1 比已安装的版本 %2 旧。")
            .arg(QStringLiteral("0.9"), QStringLiteral("1"))));
    // Its text is translated in the ProgramUpdate context, with 0.9 for %1 and 1 for %2, so it
    // reads "new version 0.9 is older than installed version 1" in the locale's words.
    older->show();
    settle(500);
    return shoot(*older, outDir + QStringLiteral("/question-older-%1.png").arg(themeName)) && ok;
}

// Shows the list with nothing in it, so main calls it before any function that installs into the
// same sandbox.
bool shootEmptyList(const QString &outDir, const QString &themeName)
{
    InstalledProgramsDialog dialog;
    dialog.show();
    settle(500);
    return shoot(dialog, outDir + QStringLiteral("/installed-programs-empty-%1.png").arg(themeName));
}

// The first page with everything it can say at once: another processor, an entry of the package's
// own that is broken and hidden, a signature that cannot be checked.
bool shootNotices(const QString &outDir, const QString &themeName, const QString &root)
{
    // A package of its own, built here with options that give the first page its notices; it is
    // loaded but not installed.
    const QString package = root + QStringLiteral("/Demo-1.0-i386.AppImage");
    const QString junk = root + QStringLiteral("/junk.asc");
    // Put into the package as its signature. It has the outer form of one, with the usual first
    // and last lines, but no key made it.
    QFile file(junk);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write("-----BEGIN PGP SIGNATURE-----\nbm90IGEgc2lnbmF0dXJl\n-----END PGP SIGNATURE-----\n") < 0)
        return false;
    // Closing writes out what QFile still buffers. The fixture tool runs as another process and
    // would otherwise read an empty file.
    file.close();
    if (!TestSupport::makePackage(package, QStringLiteral("elf"),
                                  {QStringLiteral("--png"), QStringLiteral("icon.png"),
                                   QStringLiteral("--machine"), QStringLiteral("3"),
                                   QStringLiteral("--signature"), junk, QStringLiteral("--entry-line"),
                                   QStringLiteral("NoDisplay=true"), QStringLiteral("--misspell-entry")}))
        return false;
    MainWindow window;
    window.show();
    settle(800);
    // Opened directly through the page, so the handler for the file chooser plays no part.
    window.findChild<OpenFilePage *>()->open(package);
    auto *next = child<QAbstractButton>(window.findChild<OpenFilePage *>(), "nextButton");
    const bool loaded = waitFor([next] { return next->isEnabled(); }, 60000);
    // The picture is taken whether or not the package loaded in time; loaded then decides the
    // result.
    return shoot(window, outDir + QStringLiteral("/openfile-notices-%1.png").arg(themeName)) && loaded;
}

// Takes over the dialog from Startup::aboutDialog and deletes it on return. The name, version and
// product name that main sets must be in place before this is called.
bool shootAbout(const QString &outDir, const QString &themeName)
{
    std::unique_ptr<DAboutDialog> dialog(Startup::aboutDialog());
    dialog->show();
    settle(500);
    return shoot(*dialog, outDir + QStringLiteral("/about-%1.png").arg(themeName));
}

} // namespace

// Returns 0 when every shot of both themes succeeded, 1 when the preparation or a shot failed, and
// 2 when no output folder was given. A failed shot does not stop the run, so the remaining
// pictures are still made.
int main(int argc, char *argv[])
{
    // The window frame as the program draws it (orvexa-wizard loads the same plugin).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // The plugin has to be loaded before the application object exists, since that object
        // picks the platform. The call is marked deprecated, hence the silenced warning. A
        // platform chosen through the environment is left alone.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        DApplication::loadDXcbPlugin();
        QT_WARNING_POP
    }
    DApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("orvexa"));
    // Read against the folder it was started in, before the catalogues' folder becomes current.
    const QString outDir = argc < 2 ? QString() : QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // The catalogues of the locale it runs in, loaded as the program loads them; the build tree keeps
    // ours in translations/ beside the executable.
    QDir::setCurrent(QStringLiteral(ORVEXA_RUNTIME_DIR));
    // Both loads come before any widget is made, because a widget takes its texts when it is
    // built.
    app.loadTranslator(QList<QLocale>{QLocale::system()});
    Startup::loadQtTranslations(QLocale::system());
    app.setProductName(QStringLiteral("Orvexa"));
    app.setApplicationVersion(QStringLiteral(ORVEXA_VERSION));
    if (argc < 2) {
        QTextStream(stderr) << "usage: screenshots <output folder>\n";
        return 2;
    }
    // An absolute path, so it still means the folder the user named although the current folder
    // has changed.
    QDir().mkpath(outDir);

    bool ok = true;
    const QList<QPair<QString, DGuiApplicationHelper::ColorType>> themes{
        {QStringLiteral("light"), DGuiApplicationHelper::LightType},
        {QStringLiteral("dark"), DGuiApplicationHelper::DarkType}};
    // ok stays false once a shot has failed: each call stands left of && ok, so it runs in any
    // case.
    for (const auto &theme : themes) {
        // Each run installs into a data home of its own.
        TestSupport::Sandbox box;
        // Comes after the sandbox has set its variables, so that the program's folders are made
        // inside it and not in the user's home.
        if (!Core::init())
            return 1;
        const QString package = box.root() + QStringLiteral("/Demo.AppImage");
        // Signed, so that the first page shows a key's fingerprint.
        if (TestSupport::makeSigningKey(box.root() + QStringLiteral("/gnupg"), QStringLiteral("demo"))
                .isEmpty())
            return 1;
        QString error;
        // Two file types, so the file types page has more than one row, and metainfo with a
        // summary in two languages. The key made above must exist by now, because --sign looks it
        // up.
        if (!TestSupport::makePackage(
                package, QStringLiteral("elf"),
                {QStringLiteral("--png"), QStringLiteral("icon.png:3a7bd5:128x128"), QStringLiteral("--mime"),
                 QStringLiteral("usr/share/mime/packages/demo.xml"),
                 QStringLiteral("application/x-demo-document"), QStringLiteral("*.demo"),
                 QStringLiteral("text-x-generic"), QStringLiteral("--mime"),
                 QStringLiteral("usr/share/mime/packages/demo2.xml"),
                 QStringLiteral("application/x-demo-project"), QStringLiteral("*.demoproj"),
                 QStringLiteral("--file"), QStringLiteral("usr/share/metainfo/org.example.demo.metainfo.xml"),
                 QStringLiteral(
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<component type=\"desktop-application\">"
                     "<id>org.example.demo</id><name>Demo</name>"
                     "<summary>Takes notes and draws diagrams</summary>"
                     "<summary xml:lang=\"zh_CN\">记笔记、画图表</summary>"
                     "<developer id=\"org.example\"><name>Example Labs</name></developer>"
                     "<project_license>GPL-3.0-or-later</project_license>"
                     "<url type=\"homepage\">https://demo.example.org/</url>"
                     "<releases><release version=\"2.4.1\" date=\"2026-11-30\"><description>"
                     "<p>Faster start.</p></description></release></releases></component>\n"),
                 QStringLiteral("--sign"), QStringLiteral("demo@orvexa.test")},
                &error)) {
            QTextStream(stderr) << error;
            return 1;
        }
        // The one object all wizard pages share. It must exist before the first MainWindow and
        // outlive the last.
        AppImage::file = new AppImage;
        // Set before the windows of this round are built, so they are drawn in the theme from the
        // start.
        DGuiApplicationHelper::instance()->setPaletteType(theme.second);
        ok = shootEmptyList(outDir, theme.first) && ok;
        ok = shootAbout(outDir, theme.first) && ok;
        ok = shootNotices(outDir, theme.first, box.root()) && ok;
        ok = walkAndShoot(outDir, theme.first, package) && ok;
        // walkAndShoot has already installed this package, so the wizard may ask about replacing
        // it. The handler answers yes at once, and is removed after the shot.
        MainWindow::setReplaceQuestion([](const QString &) { return true; });
        ok = shootFailure(outDir, theme.first, package) && ok;
        MainWindow::setReplaceQuestion(nullptr);
        ok = shootUpdates(outDir, theme.first, box.root()) && ok;
        // Runs before shootWayBack, so the edited settings are in place when Demo is updated.
        ok = shootEdit(outDir, theme.first) && ok;
        ok = shootWayBack(outDir, theme.first, box.root()) && ok;
        ok = shootSummary(outDir, theme.first) && ok;
        ok = shootQuestions(outDir, theme.first) && ok;
        // Deleted while the sandbox still exists, and set to null so that nothing keeps pointing
        // at it until the next round makes a new one.
        delete AppImage::file;
        AppImage::file = nullptr;
        // Clears the temporary files before the sandbox leaves scope and puts the old environment
        // back.
        Core::clearTmp(true);
    }
    return ok ? 0 : 1;
}
