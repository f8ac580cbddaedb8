// SPDX-License-Identifier: GPL-3.0-or-later
// The wizard window: layout, theme of the page stack, folder menu, and the transitions between pages.
#include "appimage.h"
#include "core.h"
#include "installedprogramsdialog.h"
#include "installpage.h"
#include "mainwindow.h"
#include "openfilepage.h"
#include "openiconpage.h"
#include "regfiletypepage.h"
#include "regfileview.h"
#include "setbaseinfopage.h"
#include "startup.h"
#include "steplist.h"
#include "testsupport.h"

#include <DAboutDialog>
#include <DGuiApplicationHelper>
#include <DIconButton>
#include <DTitlebar>
#include <DWindowCloseButton>
#include <DWindowMinButton>

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

// Drives the wizard in-process. A test typically builds a real MainWindow, reaches its pages
// through Wizard, moves on by emitting the pages' next signals or clicking their buttons, and then
// checks the current page, the step number and what was stored in the global AppImage::file. That
// object is replaced for every test row, while one sandbox, the settings path and the URL opener
// are set up once and shared by the whole run. Theme, default locale and environment belong to the
// process too, so a test or cleanup() that changes them has to put them back. The sandbox and
// Core::init() must come before the first window.
DGUI_USE_NAMESPACE
DWIDGET_USE_NAMESPACE
using namespace TestSupport;

namespace {

// Gives the smallest file these tests use as a package: 11 leading bytes and 53 zeros, 64 bytes in
// all. The literal is split after \x7f and \x00 because a hex escape swallows every hex digit that
// follows, and E and A are hex digits. The explicit length 11 is needed because the eighth byte is
// zero: without it QByteArray would stop there and keep 7 bytes.
QByteArray fakePackage()
{
    QByteArray bytes("\x7f"
                     "ELF\x02\x01\x01\x00"
                     "AI\x02",
                     11);
    return bytes + QByteArray(53, '\0');
}

// Finds the parts of a window once, by type or by object name, so that tests can write
// wizard.openIcon instead of searching. It owns nothing: the pointers are children of the window
// and are valid for as long as that window lives. A part that is not found is left null.
struct Wizard
{
    explicit Wizard(MainWindow &window)
        : stack(window.findChild<QStackedWidget *>(QStringLiteral("pageStack"))),
          steps(window.findChild<StepList *>()), openFile(window.findChild<OpenFilePage *>()),
          openIcon(window.findChild<OpenIconPage *>()), baseInfo(window.findChild<SetBaseInfoPage *>()),
          fileTypes(window.findChild<RegFileTypePage *>()), install(window.findChild<InstallPage *>()),
          titlebar(window.findChild<DTitlebar *>())
    {}
    // Only freshWindow() asks this; the other tests use the pointers directly. When a page is
    // renamed or its type changes, that test is the one that says so plainly.
    bool complete() const
    {
        return stack && steps && openFile && openIcon && baseInfo && fileTypes && install && titlebar;
    }
    // Returns the label's whole text, prefix included, so callers compare against "图标路径：" followed
    // by the path, or against an empty string when no icon is shown.
    QString iconPath() const { return openIcon->findChild<QLabel *>(QStringLiteral("pathLabel"))->text(); }
    QString installTitle() const
    {
        return install->findChild<QLabel *>(QStringLiteral("titleLabel"))->text();
    }
    QString installDescription() const
    {
        return install->findChild<QLabel *>(QStringLiteral("descriptionLabel"))->text();
    }
    // The qualification is needed: inside the struct the unqualified name finds this member first
    // and hides the helper of the same name.
    QList<RegFileItem *> fileTypeRows() const { return TestSupport::fileTypeRows(fileTypes->view()); }
    // Returns an empty list when there is no menu, or when the number of submenus is not exactly
    // one. A changed menu therefore shows up as a wrong count in folderMenu() and not as a null
    // pointer here.
    QList<QAction *> folderActions() const
    {
        // The folder menu is the title-bar menu's one submenu.
        QMenu *menu = titlebar->menu();
        QList<QAction *> submenus;
        // Both branches have to be a QList of the same type, so the missing menu is written as an
        // empty list and the loop body is skipped.
        for (QAction *action : menu ? menu->actions() : QList<QAction *>()) {
            if (action->menu())
                submenus << action;
        }
        return submenus.size() == 1 ? submenus.first()->menu()->actions() : QList<QAction *>();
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

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name without the ending, which then runs once per row, with
// init() and cleanup() around each row.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void freshWindow();
    void aboutIsOurs();
    void pageBackgroundFromFirstShow_data();
    void pageBackgroundFromFirstShow();
    void themeChoiceIsKept_data();
    void themeChoiceIsKept();
    void textAndLinksAreReadable_data();
    void textAndLinksAreReadable();
    void pageStackFollowsTheTheme_data();
    void pageStackFollowsTheTheme();
    void secondWindowBesideTheFirst_data();
    void secondWindowBesideTheFirst();
    void packageChangeIsTold_data();
    void packageChangeIsTold();
    void comeForwardFromTheTaskBar();
    void folderMenu_data();
    void folderMenu();
    void openPackageToIcon_data();
    void openPackageToIcon();
    void iconToBaseInfo();
    void baseInfoFillsFileTypes_data();
    void baseInfoFillsFileTypes();
    void packageFillsThePages_data();
    void packageFillsThePages();
    void failedInstallation();
    void successfulInstallation();
    void goingBackKeepsTheChoices_data();
    void goingBackKeepsTheChoices();
    void replaceIsAskedFirst_data();
    void replaceIsAskedFirst();

private:
    // A pointer, so that the sandbox comes into being in initTestCase() and goes away in
    // cleanupTestCase(), not with the test object's own construction.
    Sandbox *m_sandbox = nullptr;
    // Filled by the opener installed in initTestCase() and emptied by init(), so the counts in a
    // test start from zero.
    QList<QUrl> m_opened;
};

// The order matters: the sandbox comes first because the settings path, the icon theme and the
// folders that folderMenu() expects all lie under it. A failed QVERIFY here keeps the tests from
// running at all.
void TestMainWindow::initTestCase()
{
    // Signals carry these two types, and QSignalSpy can only record arguments whose type is known
    // to the meta-type system. packageFillsThePages() reads a BaseInfo back out of such a record.
    qRegisterMetaType<AppIcon>();
    qRegisterMetaType<BaseInfo>();
    m_sandbox = new Sandbox;
    QVERIFY(m_sandbox->isValid());
    // The window keeps its theme in the settings: the sandbox's, not the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       m_sandbox->root() + QStringLiteral("/config"));
    QVERIFY(Core::init());
    // Gives the tests icons of known names, whatever theme the desktop has installed. The name
    // no-such-icon, used by a row of baseInfoFillsFileTypes(), must stay out of this list, because
    // that row expects a type without an icon.
    QVERIFY(writeIconTheme(m_sandbox->root() + QStringLiteral("/icons"),
                           {{QStringLiteral("application-x-executable"), Qt::darkCyan},
                            {QStringLiteral("text-x-orvexa"), Qt::darkCyan},
                            {QStringLiteral("text-x-generic"), Qt::darkGreen}}));
    // Stands in for the desktop, so that choosing a folder records its URL and opens no file
    // manager. The lambda holds this, which is why cleanupTestCase() takes it out again.
    MainWindow::setUrlOpener([this](const QUrl &url) { m_opened << url; });
}

// Runs before every row, so a package loaded or a name chosen in one row is not seen by the next.
// The object must exist before a test connects a spy to it or sets an icon on it.
void TestMainWindow::init()
{
    AppImage::file = new AppImage;
    m_opened.clear();
}

// Runs after a failed row as well, which is why the resets are here and not at the end of the
// tests. By then the test's local windows and spies are already destroyed, so they no longer use
// the AppImage deleted here.
void TestMainWindow::cleanup()
{
    delete AppImage::file;
    AppImage::file = nullptr;
    // The palette type belongs to the whole process: without this a dark row would leave the next
    // test dark.
    DGuiApplicationHelper::instance()->setPaletteType(DGuiApplicationHelper::LightType);
    // A stored theme would be taken up by the next window, as themeChoiceIsKept() shows, so the
    // key is removed as well as the palette type reset.
    QSettings().remove(QStringLiteral("theme"));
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
    // Equal minimum, maximum and current size together mean that the window cannot be resized.
    QCOMPARE(window.size(), QSize(800, 590));
    QCOMPARE(window.minimumSize(), QSize(800, 590));
    QCOMPARE(window.maximumSize(), QSize(800, 590));
    QCOMPARE(wizard.stack->count(), 5);
    // The page order is a rule other tests build on: the step number is the stack index plus one,
    // so index 0 is step 1 and the installation page at index 4 is step 5.
    QCOMPARE(wizard.stack->indexOf(wizard.openFile), 0);
    QCOMPARE(wizard.stack->indexOf(wizard.openIcon), 1);
    QCOMPARE(wizard.stack->indexOf(wizard.baseInfo), 2);
    QCOMPARE(wizard.stack->indexOf(wizard.fileTypes), 3);
    QCOMPARE(wizard.stack->indexOf(wizard.install), 4);
    QCOMPARE(wizard.stack->currentWidget(), wizard.openFile);
    QCOMPARE(wizard.steps->nowStep(), 1);
    // The installation tests take this button becoming enabled as the sign that the installation
    // has ended, so it has to start disabled.
    QVERIFY(!wizard.install->closeButton()->isEnabled());

    // The positions below are only meaningful once the layout has been applied, which showing the
    // window brings about.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // DTK's title bar across the whole window, with the program's icon and name; under it the step
    // list on the left and the pages beside it.
    const QRect bar(wizard.titlebar->mapTo(&window, QPoint(0, 0)), wizard.titlebar->size());
    QCOMPARE(bar.topLeft(), QPoint(0, 0));
    QCOMPARE(bar.width(), window.width());
    QCOMPARE(window.windowTitle(), Startup::productName());
    QVERIFY(!window.windowIcon().isNull());
    // Minimise and close; no maximise on a window of one size. Where the desktop draws the frame
    // (no DTK platform plugin) DTK leaves the buttons and the icon to it.
    QVERIFY(wizard.titlebar->findChild<DWindowMinButton *>());
    QVERIFY(wizard.titlebar->findChild<DWindowCloseButton *>());
    QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(window.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    // It is enough that one button in the title bar carries an icon; which one is not fixed.
    bool iconSet = false;
    for (DIconButton *button : wizard.titlebar->findChildren<DIconButton *>())
        iconSet = iconSet || !button->icon().isNull();
    QVERIFY(iconSet);
    QVERIFY(wizard.titlebar->menu());
    const QPoint steps = wizard.steps->mapTo(&window, QPoint(0, 0));
    const QPoint pages = wizard.stack->mapTo(&window, QPoint(0, 0));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a bar 50 pixels high at
    // the top ends at row 49, and the content starts at row 50.
    QCOMPARE(steps, QPoint(0, bar.bottom() + 1));
    QCOMPARE(pages, QPoint(wizard.steps->width(), bar.bottom() + 1));
    // Top edge plus height equals the window's height, so the pages reach the bottom without a gap
    // or an overhang.
    QCOMPARE(pages.y() + wizard.stack->height(), window.height());
}

// The theme travels as an int, which needs no meta-type registration, and the test casts it back
// to ColorType.
void TestMainWindow::pageBackgroundFromFirstShow_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<QColor>("background");

    QTest::newRow("light before any change") << int(DGuiApplicationHelper::LightType) << QColor("#ffffff");
    QTest::newRow("dark before any change") << int(DGuiApplicationHelper::DarkType) << QColor("#282828");
}

void TestMainWindow::pageBackgroundFromFirstShow()
{
    QFETCH(int, theme);
    QFETCH(QColor, background);

    // Set before the window exists, so the window sees no theme change and has to pick the right
    // colour while it is being built. Changes to a finished window are the subject of
    // pageStackFollowsTheTheme().
    DGuiApplicationHelper::instance()->setPaletteType(DGuiApplicationHelper::ColorType(theme));
    MainWindow window;
    Wizard wizard(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // In the page's right margin: only the page's own background is there.
    const QImage picture = window.grab().toImage();
    // Eight pixels in from the right edge, at half height, turned from the stack's coordinates
    // into the window's because the picture is of the whole window.
    const QPoint inPage =
        wizard.stack->mapTo(&window, QPoint(wizard.stack->width() - 8, wizard.stack->height() / 2));
    // The picture is in device pixels and the point in logical ones: at a ratio of 2, (792, 320)
    // is read at (1584, 640). Comparing name() compares the colours as #rrggbb and leaves alpha
    // out.
    QCOMPARE(picture.pixelColor(inPage * picture.devicePixelRatio()).name(), background.name());
}

void TestMainWindow::themeChoiceIsKept_data()
{
    QTest::addColumn<int>("chosen");

    QTest::newRow("dark") << int(DGuiApplicationHelper::DarkType);
    QTest::newRow("light") << int(DGuiApplicationHelper::LightType);
    QTest::newRow("as the system") << int(DGuiApplicationHelper::UnknownType);
}

// Plays two starts of the program: a first window lives through the choice and is destroyed with
// the inner block, then a second one has to bring the choice back from the settings.
void TestMainWindow::themeChoiceIsKept()
{
    QFETCH(int, chosen);

    auto *helper = DGuiApplicationHelper::instance();
    {
        // Another choice first, so that the one under test is a change, as a pick in the menu is.
        helper->setPaletteType(DGuiApplicationHelper::UnknownType);
        // The window has to exist while the type changes below, since it is the window that stores
        // the choice.
        MainWindow window;
        // For dark the sequence is unknown, light, dark; for "as the system" it is unknown, dark,
        // unknown. Without the middle step the last row would set the value already in force, and
        // nothing would change.
        helper->setPaletteType(chosen == DGuiApplicationHelper::DarkType ? DGuiApplicationHelper::LightType
                                                                         : DGuiApplicationHelper::DarkType);
        helper->setPaletteType(DGuiApplicationHelper::ColorType(chosen));
    }
    // A new start knows nothing but the settings.
    helper->setPaletteType(DGuiApplicationHelper::UnknownType);
    MainWindow window;
    // In the "as the system" row the helper is already at UnknownType, so the check there is that
    // the second window does not bring back the dark choice made in between.
    QCOMPARE(int(helper->paletteType()), chosen);
}

void TestMainWindow::textAndLinksAreReadable_data()
{
    QTest::addColumn<int>("theme");

    QTest::newRow("light") << int(DGuiApplicationHelper::LightType);
    QTest::newRow("dark") << int(DGuiApplicationHelper::DarkType);
}

// Collects every pair of colours that is too faint and reports them together at the end, so one
// run shows all of them and not just the first.
void TestMainWindow::textAndLinksAreReadable()
{
    QFETCH(int, theme);

    // WCAG AA for text, against the theme's page and window backgrounds; the light theme first, so
    // that a dark row is a change of theme after the windows were made.
    auto *helper = DGuiApplicationHelper::instance();
    helper->setPaletteType(DGuiApplicationHelper::LightType);
    MainWindow window;
    InstalledProgramsDialog list;
    // The dialog has no parent to delete it, so the test holds it itself.
    const std::unique_ptr<DAboutDialog> about(Startup::aboutDialog());
    helper->setPaletteType(DGuiApplicationHelper::ColorType(theme));
    const QPalette palette = helper->applicationPalette();
    const QColor base = palette.color(QPalette::Base);
    const QColor background = palette.color(QPalette::Window);
    QStringList faint;
    const auto check = [&faint](const QString &what, const QColor &text, const QColor &on) {
        // A ratio of exactly 4.5 passes; 4.49 is added to the list with both colours and the ratio
        // to two decimals.
        const double ratio = Core::contrast(text, on);
        if (ratio < 4.5)
            faint
                << QStringLiteral("%1 %2 on %3: %4").arg(what, text.name(), on.name()).arg(ratio, 0, 'f', 2);
    };
    check(QStringLiteral("text"), palette.color(QPalette::Text), base);
    check(QStringLiteral("window text"), palette.color(QPalette::WindowText), background);
    auto *programs = list.findChild<QWidget *>(QStringLiteral("programList"));
    // Checked before the loop, which takes the palette of this widget.
    QVERIFY(programs);
    // The casts give the braced list a single element type, which the loop needs; MainWindow,
    // QWidget and DAboutDialog pointers would not agree on one.
    for (QWidget *widget : {static_cast<QWidget *>(&window), programs, static_cast<QWidget *>(about.get())}) {
        // Both link roles are measured against both backgrounds, so a link stays readable whether
        // it stands on a page or on the window itself. The role's number goes into the message to
        // tell the two apart.
        for (const QPalette::ColorRole role : {QPalette::Link, QPalette::LinkVisited}) {
            const QString what = widget->objectName() + QStringLiteral(" link ") + QString::number(role);
            check(what, widget->palette().color(role), base);
            check(what, widget->palette().color(role), background);
        }
    }
    // About writes its links with a colour of their own.
    const QRegularExpression colour(QStringLiteral("color:\\s*(#[0-9a-fA-F]{6})"));
    int links = 0;
    for (QLabel *label : about->findChildren<QLabel *>()) {
        // Labels without a link in their text are passed over: plain text is covered by the
        // palette checks above.
        if (!label->text().contains(QLatin1String("<a ")))
            continue;
        ++links;
        const QRegularExpressionMatch match = colour.match(label->text());
        // The colour written in the label's markup counts first. If there is none, the label would
        // be drawn in the palette's link colour, so that is measured in its place.
        check(QStringLiteral("About's link"),
              match.hasMatch() ? QColor(match.captured(1)) : about->palette().color(QPalette::Link),
              background);
    }
    // Without this the loop could find no link at all and the test would pass having measured
    // nothing.
    QVERIFY(links > 0);
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QLatin1Char('\n'))));
}

// Each row is a sequence of changes and the style expected after the last one. The comparison is
// of the exact text, so an earlier style must be replaced, not added to.
void TestMainWindow::pageStackFollowsTheTheme_data()
{
    QTest::addColumn<QList<int>>("changes");
    QTest::addColumn<QString>("style");

    const int light = DGuiApplicationHelper::LightType;
    const int dark = DGuiApplicationHelper::DarkType;
    const int unknown = DGuiApplicationHelper::UnknownType;
    // The leading dot makes the selector match QStackedWidget itself and not classes derived from
    // it.
    QTest::newRow("dark") << QList<int>{dark} << QStringLiteral(".QStackedWidget{background-color:#282828}");
    QTest::newRow("light") << QList<int>{light}
                           << QStringLiteral(".QStackedWidget{background-color:#FFFFFF}");
    QTest::newRow("dark then light") << QList<int>{dark, light}
                                     << QStringLiteral(".QStackedWidget{background-color:#FFFFFF}");
    // An unknown theme is shown as light.
    QTest::newRow("unknown") << QList<int>{unknown}
                             << QStringLiteral(".QStackedWidget{background-color:#FFFFFF}");
    QTest::newRow("light then dark") << QList<int>{light, dark}
                                     << QStringLiteral(".QStackedWidget{background-color:#282828}");
}

// Emits the helper's signal directly and leaves the palette type alone, so the window's answer to
// the signal is tested by itself, and a row can send a type that is already in force.
void TestMainWindow::pageStackFollowsTheTheme()
{
    QFETCH(QList<int>, changes);
    QFETCH(QString, style);

    MainWindow window;
    Wizard wizard(window);
    for (int type : changes)
        emit DGuiApplicationHelper::instance()->themeTypeChanged(DGuiApplicationHelper::ColorType(type));
    QCOMPARE(wizard.stack->styleSheet(), style);
}

void TestMainWindow::secondWindowBesideTheFirst_data()
{
    QTest::addColumn<int>("run");
    QTest::addColumn<QPoint>("position");

    // 800 x 590 on 1920 x 1080: centred at (560, 245), with room for 6 steps of 40 below and right.
    QTest::newRow("the first run, centred") << 1 << QPoint(560, 245);
    // One step of 40 from the centre in both directions: 560 + 40 = 600 and 245 + 40 = 285.
    QTest::newRow("a second run, not over the first") << 2 << QPoint(600, 285);
    QTest::newRow("a third run") << 3 << QPoint(640, 325);
    // Six steps of 40 are 240, giving (800, 485). The window then ends at 485 + 590 = 1075, inside
    // the 1080 rows; a seventh step would end at 1115.
    QTest::newRow("the last that fits") << 7 << QPoint(800, 485);
    // Steps 0 to 6 make seven places. Run 8 is back at the centre and run 9 is one step from it,
    // where run 2 was.
    QTest::newRow("past the screen's edge, round again") << 9 << QPoint(600, 285);
    QTest::newRow("no number known") << 0 << QPoint(560, 245);
}

// placement() is given the screen's rectangle, so the arithmetic is checked without a window and
// without regard to the real screen.
void TestMainWindow::secondWindowBesideTheFirst()
{
    QFETCH(int, run);
    QFETCH(QPoint, position);

    const QRect screen(0, 0, 1920, 1080);
    const QPoint at = MainWindow::placement(screen, QSize(800, 590), run);
    QCOMPARE(at, position);
    QVERIFY(screen.contains(QRect(at, QSize(800, 590))));
}

void TestMainWindow::packageChangeIsTold_data()
{
    QTest::addColumn<QString>("second"); // "" for a file of neither kind
    QTest::addColumn<bool>("told");

    QTest::newRow("another package") << QStringLiteral("basic-iso.AppImage") << true;
    // The window still shows the package before, and goes on answering for it.
    QTest::newRow("a file that is no package") << QString() << false;
}

// packageChanged is expected before openPackage() returns, so its count is read at once.
// loadFinish comes later and is waited for, and the first load has to end before the second
// package is opened.
void TestMainWindow::packageChangeIsTold()
{
    QFETCH(QString, second);
    QFETCH(bool, told);

    MainWindow window;
    QSignalSpy changed(&window, &MainWindow::packageChanged);
    QSignalSpy loaded(AppImage::file, &AppImage::loadFinish);
    const QString first = fixture(QStringLiteral("basic.AppImage"));
    window.openPackage(first);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), first);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 30000);

    // An empty second name stands for a text file written here, so the row needs no fixture of its
    // own.
    QString path = second.isEmpty() ? m_sandbox->root() + QStringLiteral("/notes.txt") : fixture(second);
    if (second.isEmpty())
        QVERIFY(writeFile(path, "no package"));
    window.openPackage(path);
    QCOMPARE(changed.count(), told ? 2 : 1);
    if (told) {
        QCOMPARE(changed.at(1).at(0).toString(), path);
        // Waiting for the second load too keeps cleanup() from deleting the AppImage while it is
        // still being loaded.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, 30000);
    }
}

void TestMainWindow::comeForwardFromTheTaskBar()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.showMinimized();
    // The window system carries out minimising and restoring in its own time, so both states are
    // polled for and not read once.
    QTRY_VERIFY(window.isMinimized());
    window.comeForward();
    QTRY_VERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
}

// The first column is the position in the submenu, so the rows fix the order of the three entries
// as well as their texts and folders.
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

    // Kept so that the variable can be put back after the second half of the test changes it.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QString expected = m_sandbox->dataHome() + suffix;
    MainWindow window;
    Wizard wizard(window);
    // The folder menu, then the list of installed programs.
    QCOMPARE(wizard.titlebar->menu()->actions().size(), 2);
    QCOMPARE(wizard.titlebar->menu()->actions().first()->text(), QStringLiteral("打开文件夹"));
    QCOMPARE(wizard.titlebar->menu()->actions().last()->text(), QStringLiteral("已安装的程序"));
    const QList<QAction *> actions = wizard.folderActions();
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions.at(action)->text(), text);

    actions.at(action)->trigger();
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().toString(), expected);
    QVERIFY(m_opened.first().scheme().isEmpty());

    // The folders are fixed at start, and the action works in a later state of the wizard too.
    qputenv("XDG_DATA_HOME", "/elsewhere");
    // Takes the wizard two pages further, so the action is triggered once on the first page and
    // once on the third.
    emit wizard.openFile->next(QStringLiteral("/some/package"));
    emit wizard.openIcon->next(AppIcon());
    actions.at(action)->trigger();
    // Restored before the comparisons, because a failing one returns from the test at once and
    // would leave /elsewhere set for the tests that follow.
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
    // As a load leaves it: the file found, and its picture.
    if (packageHasIcon)
        AppImage::file->setIcon(AppIcon{QPixmap(iconFile), iconFile, AppIcon::File});

    MainWindow window;
    Wizard wizard(window);
    // The path in the signal is not the source of the icon: the page shows what AppImage::file
    // holds, which is why a path that leads nowhere will do.
    emit wizard.openFile->next(QStringLiteral("/ignored/path.AppImage"));

    QCOMPARE(wizard.stack->currentWidget(), wizard.openIcon);
    QCOMPARE(wizard.steps->nowStep(), 2);
    QCOMPARE(wizard.iconPath(), packageHasIcon ? QStringLiteral("图标路径：") + iconFile : QString());
    // Without one the generic theme icon is chosen, and the page is no dead end.
    QCOMPARE(wizard.openIcon->findChild<QRadioButton *>(QStringLiteral("themeSourceButton"))->isChecked(),
             !packageHasIcon);
    QVERIFY(wizard.openIcon->findChild<QPushButton *>(QStringLiteral("nextButton"))->isEnabled());
}

// The choice made on the icon page has to end up in AppImage::file, from where later steps read
// it. The pixmap is left empty because only the source and the type are compared.
void TestMainWindow::iconToBaseInfo()
{
    MainWindow window;
    Wizard wizard(window);
    emit wizard.openFile->next(QStringLiteral("/p"));
    emit wizard.openIcon->next(AppIcon{QPixmap(), QStringLiteral("accessories-calculator"), AppIcon::Theme});

    QCOMPARE(wizard.stack->currentWidget(), wizard.baseInfo);
    QCOMPARE(wizard.steps->nowStep(), 3);
    QCOMPARE(AppImage::file->icon().source, QStringLiteral("accessories-calculator"));
    // The cast gives both sides the same type, which QCOMPARE demands.
    QCOMPARE(AppImage::file->icon().type, qint32(AppIcon::Theme));
}

// A row names a package, the language it is loaded in and the list expected on the file types
// page. Each entry is built in the test as name, patterns and "icon" or "none", joined by bars.
void TestMainWindow::baseInfoFillsFileTypes_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("rows"); // comment · kind|patterns|has an icon

    QTest::newRow("none") << ""
                          << "C" << QStringList();
    QTest::newRow("one per description")
        << "basic.AppImage"
        << "C" << QStringList{"application/x-orvexa-demo document · 新的文件类型|*.orvexademo|icon"};
    // One description with two types: the package brings the first one's icon, the theme has the
    // second one's.
    QTest::newRow("two types, in the user's language")
        << "rich.AppImage"
        << "zh_CN"
        << QStringList{"回声会话 · 新的文件类型|*.echo *.echos|icon",
                       "回声预设 · 新的文件类型|*.epreset|icon", "echo: 链接 · 可用它打开|echo:|none"};
    // The links its entry names are a choice like the files.
    QTest::newRow("two types, untranslated")
        << "rich.AppImage"
        << "en_US"
        << QStringList{"Echo session · 新的文件类型|*.echo *.echos|icon",
                       "Echo preset · 新的文件类型|*.epreset|icon", "echo: 链接 · 可用它打开|echo:|none"};
    // The name after the @ is missing from the theme written in initTestCase(), so the type is
    // still listed, but without a picture.
    QTest::newRow("icon in no theme")
        << "@no-such-icon"
        << "C" << QStringList{"application/x-u document · 新的文件类型|*.u|none"};
    // A type the system knows is not registered again: the program is only offered for opening it.
    QTest::newRow("a type the system knows")
        << "=text/plain"
        << "C" << QStringList{"text/plain document · 可用它打开|*.u|icon"};
}

void TestMainWindow::baseInfoFillsFileTypes()
{
    QFETCH(QString, package);
    QFETCH(QString, locale);
    QFETCH(QStringList, rows);

    // A fixture's name, or a package made here: "" without descriptions, "@<icon>" with one naming
    // that icon, "=<type>" with one describing that type.
    const bool made =
        package.isEmpty() || package.startsWith(QLatin1Char('@')) || package.startsWith(QLatin1Char('='));
    // Left empty for a package to be made here, which is what the next condition goes by.
    QString path = made ? QString() : fixture(package);
    if (path.isEmpty()) {
        path = m_sandbox->root() + QStringLiteral("/plain.AppImage");
        // Several rows use the same path, so the package made for the row before is removed first.
        QFile::remove(path);
        const QString type =
            package.startsWith(QLatin1Char('=')) ? package.mid(1) : QStringLiteral("application/x-u");
        const QString icon =
            package.startsWith(QLatin1Char('@')) ? package.mid(1) : QStringLiteral("text-x-generic");
        // "@no-such-icon" describes application/x-u with that icon, "=text/plain" describes
        // text/plain with text-x-generic, and an empty name gives a package that holds just a text
        // file.
        const QStringList options =
            package.isEmpty() ? QStringList{"--file", "a.txt", "x"}
                              : QStringList{"--mime", "usr/share/mime/packages/u.xml", type, "*.u", icon};
        QVERIFY(makePackage(path, QStringLiteral("elf"), options));
    }
    // The language matters while the package is loaded, since that is when the descriptions are
    // picked. The result is kept in a variable so that the locale is back at C before QVERIFY can
    // leave the test.
    QLocale::setDefault(QLocale(locale));
    const bool loaded = loadAndWait(*AppImage::file, path, LoadExpect::Readable);
    QLocale::setDefault(QLocale::c());
    QVERIFY(loaded);

    MainWindow window;
    Wizard wizard(window);
    emit wizard.openFile->next(path);
    emit wizard.openIcon->next(AppIcon());
    emit wizard.baseInfo->next(BaseInfo{QStringLiteral("Orvexa Demo"), QStringLiteral("Office"), QString()});

    QCOMPARE(wizard.stack->currentWidget(), wizard.fileTypes);
    QCOMPARE(wizard.steps->nowStep(), 4);
    // The name and categories sent by the base info page must have been stored by the time the
    // file types page is shown.
    QCOMPARE(AppImage::file->name(), QStringLiteral("Orvexa Demo"));
    QCOMPARE(AppImage::file->categories(), QStringLiteral("Office"));

    // Exactly the package's file types, in order: the sample row is gone.
    QStringList seen;
    for (RegFileItem *row : wizard.fileTypeRows()) {
        const ItemInfo info = row->info();
        // A row may lack an icon, but one that is there has to be 100 by 100, whether it came from
        // the package or from the theme.
        QVERIFY(info.icon.isNull() || info.icon.size() == QSize(100, 100));
        seen << info.name + QLatin1Char('|') + info.pattern + QLatin1Char('|') +
                    (info.icon.isNull() ? QStringLiteral("none") : QStringLiteral("icon"));
    }
    QCOMPARE(seen, rows);
    Core::clearTmp(true);
}

void TestMainWindow::packageFillsThePages_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("name");
    QTest::newRow("zh_CN") << "zh_CN"
                           << "回声";
    QTest::newRow("en_US") << "en_US"
                           << "Echo";
}

void TestMainWindow::packageFillsThePages()
{
    QFETCH(QString, locale);
    QFETCH(QString, name);
    QVERIFY(loadAndWait(*AppImage::file, fixture(QStringLiteral("rich.AppImage")), LoadExpect::Readable));

    MainWindow window;
    Wizard wizard(window);
    // Set around the page change and not around the load above: the name is chosen in the user's
    // language when the pages are filled. For the file type descriptions in
    // baseInfoFillsFileTypes() it is the load that counts.
    QLocale::setDefault(QLocale(locale));
    emit wizard.openFile->next(AppImage::file->path());
    QLocale::setDefault(QLocale::c());

    // The icon the package's entry names, from its own theme.
    // Named as the package holds it: the working area is nothing the user knows of.
    QCOMPARE(wizard.iconPath(),
             QStringLiteral("图标路径：软件包中的 /usr/share/icons/hicolor/scalable/apps/echo.svg"));
    QVERIFY(!wizard.iconPath().contains(Core::tmpDir().path()));
    auto *nameEdit = wizard.baseInfo->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
    auto *categoryBox = wizard.baseInfo->findChild<QComboBox *>(QStringLiteral("categoryBox"));
    auto *next = wizard.baseInfo->findChild<QPushButton *>(QStringLiteral("nextButton"));
    QVERIFY(nameEdit && categoryBox && next);
    // The same package gives "回声" or "Echo", depending on the locale in force when it was opened
    // in the wizard.
    QCOMPARE(nameEdit->text(), name);
    // Categories=Audio;Player; makes 音乐欣赏.
    QCOMPARE(categoryBox->currentData().toString(), QStringLiteral("Audio"));
    QVERIFY(next->isEnabled());

    // Still the user's to change.
    QSignalSpy chosen(wizard.baseInfo, &SetBaseInfoPage::next);
    nameEdit->setText(QStringLiteral("Mine"));
    // Looked up by the entry's data, not by its text, which is a translated label such as 音乐欣赏 for
    // Audio.
    categoryBox->setCurrentIndex(categoryBox->findData(QStringLiteral("Game")));
    next->click();
    QCOMPARE(chosen.count(), 1);
    // The first emission's first argument. The values must be the edited ones, not those filled in
    // from the package.
    const BaseInfo info = chosen.first().first().value<BaseInfo>();
    QCOMPARE(info.name, QStringLiteral("Mine"));
    QCOMPARE(info.categories, QStringLiteral("Game"));
    Core::clearTmp(true);
}

void TestMainWindow::failedInstallation()
{
    MainWindow window;
    Wizard wizard(window);
    emit wizard.openFile->next(QStringLiteral("/p"));
    emit wizard.openIcon->next(AppIcon());
    // Nothing loaded and no name: the installation cannot succeed.
    emit wizard.baseInfo->next(BaseInfo{QString(), QString(), QString()});
    emit wizard.fileTypes->next();

    QCOMPARE(wizard.stack->currentWidget(), wizard.install);
    QCOMPARE(wizard.steps->nowStep(), 5);
    // The button is enabled when the installation is over, successful or not, so the texts below
    // are read only after that.
    QTRY_VERIFY(wizard.install->closeButton()->isEnabled());
    QCOMPARE(wizard.installTitle(), QStringLiteral("安装失败"));
    QVERIFY(!AppImage::file->lastError().isEmpty());
    QCOMPARE(wizard.installDescription(), QStringLiteral("未做任何更改，原因如下。"));
    // The page must show the very text that AppImage::file reports, so the reason is not lost or
    // reworded on the way.
    QCOMPARE(wizard.install->findChild<QLabel *>(QStringLiteral("reasonLabel"))->text(),
             AppImage::file->lastError());
    // The last step says what happened, not "完成"; going back gives the steps their names again.
    QCOMPARE(wizard.steps->findChild<QPushButton *>(QStringLiteral("step5"))->text(),
             QStringLiteral("安装失败"));
    wizard.install->backButton()->click();
    QCOMPARE(wizard.steps->findChild<QPushButton *>(QStringLiteral("step5"))->text(), QStringLiteral("完成"));
}

// Goes the whole way with a real load and a real installation, and checks the result on disk as
// well as on the page.
void TestMainWindow::successfulInstallation()
{
    const QString package = m_sandbox->root() + QStringLiteral("/packages/demo.AppImage");
    QVERIFY(writeFile(package, fakePackage()));
    const QString iconFile = m_sandbox->root() + QStringLiteral("/packages/demo.png");
    QVERIFY(writePng(iconFile, Qt::yellow));

    MainWindow window;
    Wizard wizard(window);
    // Connected before open(), so the end of the load cannot be missed.
    QSignalSpy loaded(AppImage::file, &AppImage::loadFinish);
    wizard.openFile->open(package);
    // wait() answers to a signal that arrives after it was called, so this counts on open()
    // returning before the load is finished.
    QVERIFY(loaded.wait(30000));
    emit wizard.openFile->next(package);
    emit wizard.openIcon->next(AppIcon{QPixmap(), iconFile, AppIcon::File});
    emit wizard.baseInfo->next(BaseInfo{QStringLiteral("Orvexa Demo"), QStringLiteral("Utility"), QString()});
    emit wizard.fileTypes->next();

    QCOMPARE(wizard.stack->currentWidget(), wizard.install);
    QCOMPARE(wizard.steps->nowStep(), 5);
    QTRY_VERIFY_WITH_TIMEOUT(wizard.install->closeButton()->isEnabled(), 30000);
    QVERIFY2(AppImage::file->lastError().isEmpty(), qPrintable(AppImage::file->lastError()));
    QCOMPARE(wizard.installTitle(), QStringLiteral("安装完成"));
    QCOMPARE(wizard.installDescription(), QStringLiteral("您现在可以关闭窗口并从启动器打开安装的软件。"));
    // The installed file keeps the package's own file name, demo.AppImage, although the program
    // was named "Orvexa Demo" in the wizard.
    QVERIFY(QFile::exists(m_sandbox->dataHome() + QStringLiteral("/appimages/demo.AppImage")));
}

void TestMainWindow::replaceIsAskedFirst_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("replace") << true;
    QTest::newRow("keep the installed one") << false;
}

// Installs two packages under one name. The first must go in without a question, the second must
// ask exactly once, and the answer decides which of the two is there afterwards.
void TestMainWindow::replaceIsAskedFirst()
{
    QFETCH(bool, answer);
    // A sandbox of its own, so that programs installed by other tests cannot cause a question
    // here. Core::init() is then called again for the new folders.
    Sandbox box;
    QVERIFY(Core::init());
    const QString first = box.root() + QStringLiteral("/one/twin.AppImage");
    const QString second = box.root() + QStringLiteral("/two/twin-2.AppImage");
    QVERIFY(writeFile(first, fakePackage()));
    // Two bytes longer than the first package, so the two files differ in content as well as in
    // name.
    QVERIFY(writeFile(second, fakePackage() + "v2"));
    QStringList asked;
    // Replaces the question to the user with the row's answer and notes the name asked about. It
    // holds references to locals of this test and must be removed before they go away.
    MainWindow::setReplaceQuestion([&](const QString &name) {
        asked << name;
        return answer;
    });

    // Takes a new window from opening a package to the end of the installation and returns it for
    // inspection; the caller owns it. Every call uses the same AppImage::file, so the second walk
    // loads its package into the object the first one used.
    const auto walk = [](const QString &package) {
        MainWindow *window = new MainWindow;
        Wizard wizard(*window);
        QSignalSpy loaded(AppImage::file, &AppImage::loadFinish);
        wizard.openFile->open(package);
        loaded.wait(30000);
        emit wizard.openFile->next(package);
        emit wizard.openIcon->next(AppIcon{QPixmap(), QStringLiteral("twin"), AppIcon::Theme});
        emit wizard.baseInfo->next(BaseInfo{QStringLiteral("Twin"), QStringLiteral("Game"), QString()});
        emit wizard.fileTypes->next();
        // A timeout gives only a warning, because QVERIFY contains a plain return and cannot be
        // used in a lambda that returns a value. The comparisons after the walk then decide.
        if (!QTest::qWaitFor([] { return !AppImage::file->isInstalling(); }, 60000))
            qWarning("the installation did not end");
        return window;
    };
    std::unique_ptr<MainWindow> once(walk(first));
    QVERIFY(asked.isEmpty());
    std::unique_ptr<MainWindow> again(walk(second));
    // Taken out before the first comparison that follows, since a failing one returns at once and
    // would leave the lambda behind with dead references.
    MainWindow::setReplaceQuestion(nullptr);
    QCOMPARE(asked, QStringList{QStringLiteral("Twin")});

    Wizard wizard(*again);
    const QString packages = box.dataHome() + QStringLiteral("/appimages");
    // The desktop entry is named after the chosen name, so both packages compete for Twin.desktop,
    // and its Exec line tells which of them holds it.
    const QString exec = Core::readDesktopEntryValue(
        box.dataHome() + QStringLiteral("/applications/Twin.desktop"), QStringLiteral("Exec"));
    if (answer) {
        QCOMPARE(wizard.installTitle(), QStringLiteral("安装完成"));
        // Replacing means that the entry points to the new file and the old file is gone, since
        // the two have different file names and would otherwise lie side by side.
        QVERIFY(exec.contains(packages + QStringLiteral("/twin-2.AppImage")));
        QVERIFY(!QFileInfo::exists(packages + QStringLiteral("/twin.AppImage")));
    } else {
        // Nothing happened, and the wizard is back where another name can be given.
        QCOMPARE(wizard.stack->currentWidget(), wizard.baseInfo);
        QCOMPARE(wizard.steps->nowStep(), 3);
        QVERIFY(exec.contains(packages + QStringLiteral("/twin.AppImage")));
        QVERIFY(!QFileInfo::exists(packages + QStringLiteral("/twin-2.AppImage")));
        QVERIFY(!AppImage::file->isInstalling());
    }
}

// Steps are counted from 1, as in the step list. The last column chooses between the page's own
// button and a click in the list, which may jump back over several pages.
void TestMainWindow::goingBackKeepsTheChoices_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("byStepList");

    QTest::newRow("icon page, 上一步") << 2 << 1 << false;
    QTest::newRow("name page, 上一步") << 3 << 2 << false;
    QTest::newRow("file types, 上一步") << 4 << 3 << false;
    QTest::newRow("file types, first step in the list") << 4 << 1 << true;
    QTest::newRow("name page, icon step in the list") << 3 << 2 << true;
}

// Walks to a page, makes the choices there, goes back, and walks forward again without repeating
// them. Whatever arrives in AppImage::file at the end must therefore have been kept by the wizard.
void TestMainWindow::goingBackKeepsTheChoices()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, byStepList);

    QVERIFY(loadAndWait(*AppImage::file, fixture(QStringLiteral("rich.AppImage")), LoadExpect::Readable));
    const QString ownIcon = m_sandbox->root() + QStringLiteral("/chosen/own.png");
    QVERIFY(writePng(ownIcon, Qt::magenta));
    MainWindow window;
    Wizard wizard(window);
    // The window has to be shown, because isVisible() on the page's button is false as long as its
    // window is hidden.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *nameEdit = wizard.baseInfo->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
    auto *categoryBox = wizard.baseInfo->findChild<QComboBox *>(QStringLiteral("categoryBox"));
    auto *commandBox = wizard.baseInfo->findChild<QCheckBox *>(QStringLiteral("commandBox"));
    auto *commandEdit = wizard.baseInfo->findChild<QLineEdit *>(QStringLiteral("commandEdit"));
    QVERIFY(nameEdit && categoryBox && commandBox && commandEdit);

    // The user's choices on the page shown, made the first time it is seen only.
    QSet<QWidget *> chosen;
    // Does nothing on a page seen before, so no value is typed in twice. A page first reached on
    // the second way forward gets its choices then: with from = 2 that is the name page.
    const auto choose = [&] {
        QWidget *page = wizard.stack->currentWidget();
        if (chosen.contains(page))
            return;
        chosen << page;
        if (page == wizard.openIcon) {
            wizard.openIcon->openIconFile(ownIcon);
        } else if (page == wizard.baseInfo) {
            nameEdit->setText(QStringLiteral("Mine"));
            categoryBox->setCurrentIndex(categoryBox->findData(QStringLiteral("Game")));
            commandBox->setChecked(true);
            commandEdit->setText(QStringLiteral("mine-cmd"));
        }
    };
    // Makes the choices on the current page and leaves it as a user would. The first page is the
    // exception: its signal is emitted with the path of the package already loaded.
    const auto onward = [&] {
        choose();
        QWidget *page = wizard.stack->currentWidget();
        if (page == wizard.openFile)
            emit wizard.openFile->next(AppImage::file->path());
        else if (page == wizard.openIcon)
            wizard.openIcon->findChild<QPushButton *>(QStringLiteral("nextButton"))->click();
        else if (page == wizard.baseInfo)
            wizard.baseInfo->findChild<QPushButton *>(QStringLiteral("nextButton"))->click();
    };
    // With from = 3 this runs on steps 1 and 2 and stops on the third page.
    while (wizard.stack->currentIndex() + 1 < from)
        onward();
    QCOMPARE(wizard.stack->currentIndex() + 1, from);
    // The choices on the page itself are made but not confirmed with its next button. Going back
    // from here shows that text merely typed in survives too.
    choose();
    // Means something only when from is 4, since the file types page is not filled before it is
    // reached. The comparison at the end has the same condition.
    const QStringList rows = [&wizard] {
        QStringList names;
        for (RegFileItem *row : wizard.fileTypeRows())
            names << row->info().name;
        return names;
    }();

    if (byStepList) {
        // The buttons in the step list are named step1 to step5, with the same counting as the
        // "to" column.
        wizard.steps->findChild<QPushButton *>(QStringLiteral("step%1").arg(to))->click();
    } else {
        // The button belongs to the common base class of the pages, so one cast serves whichever
        // page is current.
        auto *page = qobject_cast<Page *>(wizard.stack->currentWidget());
        QVERIFY(page && page->previousButton());
        QVERIFY(page->previousButton()->isVisible());
        QCOMPARE(page->previousButton()->text(), QStringLiteral("上一步"));
        page->previousButton()->click();
    }
    QCOMPARE(wizard.stack->currentIndex() + 1, to);
    QCOMPARE(wizard.steps->nowStep(), to);

    // Goes forward page by page from wherever the step back led, in the longest case from the
    // first page again.
    while (wizard.stack->currentWidget() != wizard.fileTypes)
        onward();
    QCOMPARE(wizard.iconPath(), QStringLiteral("图标路径：") + ownIcon);
    QCOMPARE(AppImage::file->icon().source, ownIcon);
    QCOMPARE(AppImage::file->name(), QStringLiteral("Mine"));
    QCOMPARE(AppImage::file->categories(), QStringLiteral("Game"));
    QCOMPARE(AppImage::file->command(), QStringLiteral("mine-cmd"));
    QStringList rowsAfter;
    for (RegFileItem *row : wizard.fileTypeRows())
        rowsAfter << row->info().name;
    // Coming to the page a second time must give the same rows in the same order, neither doubled
    // nor added to.
    if (from == 4)
        QCOMPARE(rowsAfter, rows);
    // Its two described types and the links its entry names.
    QCOMPARE(rowsAfter.size(), 3);
    Core::clearTmp(true);
}

void TestMainWindow::aboutIsOurs()
{
    // The dialog is handed over to the caller, who has to delete it.
    const std::unique_ptr<DAboutDialog> dialog(Startup::aboutDialog());
    QCOMPARE(dialog->productName(), Startup::productName());
    // Looks for the version given by the build inside the text, so the dialog may put something
    // around it.
    QVERIFY2(dialog->version().contains(QStringLiteral(ORVEXA_VERSION)), qPrintable(dialog->version()));
    QVERIFY(!dialog->description().isEmpty());
    // The icon comes from the program itself, not from an icon theme that may lack it.
    QVERIFY(!QIcon(QStringLiteral(":/orvexa/orvexa.svg")).pixmap(64, 64).isNull());
    // No distribution's logo or site stands in for ours.
    QVERIFY(!dialog->companyLogo() || dialog->companyLogo()->isNull());
    QCOMPARE(dialog->websiteLink(), QStringLiteral("https://github.com/orvexa/orvexa"));
    QVERIFY2(dialog->license().contains(QStringLiteral("GPL-3.0-or-later")), qPrintable(dialog->license()));
}

// Creates the application object and runs the slots. The moc file has to be included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
