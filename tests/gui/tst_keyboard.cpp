// SPDX-License-Identifier: GPL-3.0-or-later
// The wizard without a mouse: Tab and Return lead through every page to an installed program, and
// every control a screen reader reaches has a name.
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
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QtTest>

using namespace TestSupport;

class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void installsWithKeysAlone_data();
    void installsWithKeysAlone();
    void failureLeadsBackWithKeys();
    void previousStepWithKeys();
    void openedWithAFileGoesOnWithReturn();
};

namespace {

void press(int key)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
}

// Names the widget as the checks below do: its object name, or its class when it has none.
QString nameOf(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("(nothing)");
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// The controls of `page` that Tab reaches, in the order it reaches them, from the first of `expected`.
QStringList tabStops(QWidget *page, const QStringList &expected)
{
    QStringList stops;
    for (int i = 0; i < 40; ++i) {
        QWidget *focused = QApplication::focusWidget();
        if (focused && page->isAncestorOf(focused) && !stops.contains(nameOf(focused)))
            stops << nameOf(focused);
        press(Qt::Key_Tab);
    }
    const int first = stops.indexOf(expected.value(0));
    if (first > 0)
        stops = stops.mid(first) + stops.mid(0, first);
    return stops;
}

// Controls that a screen reader reaches but cannot name.
QStringList unnamedControls(QWidget *window)
{
    QStringList unnamed;
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        const bool control =
            (widget->focusPolicy() & Qt::TabFocus) || qobject_cast<QAbstractButton *>(widget);
        if (!control || !widget->isVisible())
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << nameOf(widget);
    }
    return unnamed;
}

struct Walk
{
    explicit Walk(MainWindow &window)
        : stack(window.findChild<QStackedWidget *>(QStringLiteral("pageStack"))),
          openFile(window.findChild<OpenFilePage *>()), openIcon(window.findChild<OpenIconPage *>()),
          baseInfo(window.findChild<SetBaseInfoPage *>()), fileTypes(window.findChild<RegFileTypePage *>()),
          install(window.findChild<InstallPage *>())
    {}
    QStackedWidget *stack;
    OpenFilePage *openFile;
    OpenIconPage *openIcon;
    SetBaseInfoPage *baseInfo;
    RegFileTypePage *fileTypes;
    InstallPage *install;
};

} // namespace

void TestKeyboard::cleanup()
{
    Core::setOpenFileHandler(nullptr);
    InstallPage::setExitHandler(nullptr);
    delete AppImage::file;
    AppImage::file = nullptr;
    Core::clearTmp(true);
}

void TestKeyboard::installsWithKeysAlone_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::newRow("ELF package") << "basic.AppImage";
    QTest::newRow("ISO package") << "basic-iso.AppImage";
}

void TestKeyboard::installsWithKeysAlone()
{
    QFETCH(QString, fixtureName);

    Sandbox box;
    QVERIFY(Core::init());
    const QString package = box.root() + QStringLiteral("/Keys.AppImage");
    QVERIFY(QFile::copy(fixture(fixtureName), package));
    // The file dialog is the one thing not ours: answered as a user typing the path would.
    Core::setOpenFileHandler([package](const QString &, const QString &) { return package; });
    QList<int> exits;
    InstallPage::setExitHandler([&exits](int code) { exits << code; });
    AppImage::file = new AppImage;
    MainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    Walk walk(window);
    QVERIFY2(unnamedControls(&window).isEmpty(), qPrintable(unnamedControls(&window).join(QLatin1Char(' '))));

    // Opening: the dialog's button has the focus; once loaded, "下一步" has it.
    QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("openButton"));
    press(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(nameOf(QApplication::focusWidget()), QStringLiteral("nextButton"), 30000);
    QCOMPARE(tabStops(walk.openFile, {"openButton", "runOnceButton", "nextButton"}),
             (QStringList{"openButton", "runOnceButton", "nextButton"}));
    QVERIFY2(unnamedControls(&window).isEmpty(), qPrintable(unnamedControls(&window).join(QLatin1Char(' '))));
    walk.openFile->findChild<QWidget *>(QStringLiteral("nextButton"))->setFocus();
    press(Qt::Key_Return);

    // The icon the package brings is chosen already: Return goes on.
    QCOMPARE(walk.stack->currentWidget(), walk.openIcon);
    QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("nextButton"));
    QCOMPARE(tabStops(walk.openIcon, {"fileSourceButton", "previousButton", "openButton", "nextButton"}),
             (QStringList{"fileSourceButton", "previousButton", "openButton", "nextButton"}));
    QVERIFY2(unnamedControls(&window).isEmpty(), qPrintable(unnamedControls(&window).join(QLatin1Char(' '))));
    press(Qt::Key_Return);

    // The name is typed where the focus is; the category is chosen with the arrow keys.
    QCOMPARE(walk.stack->currentWidget(), walk.baseInfo);
    QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("nameEdit"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Keys Only"));
    // The command's name field is reached once its box is ticked.
    QCOMPARE(
        tabStops(walk.baseInfo, {"nameEdit", "categoryBox", "commandBox", "previousButton", "nextButton"}),
        (QStringList{"nameEdit", "categoryBox", "commandBox", "previousButton", "nextButton"}));
    QVERIFY2(unnamedControls(&window).isEmpty(), qPrintable(unnamedControls(&window).join(QLatin1Char(' '))));
    walk.baseInfo->findChild<QWidget *>(QStringLiteral("categoryBox"))->setFocus();
    press(Qt::Key_Home);
    press(Qt::Key_Down);
    press(Qt::Key_Return);

    QCOMPARE(walk.stack->currentWidget(), walk.fileTypes);
    QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("installButton"));
    QVERIFY2(unnamedControls(&window).isEmpty(), qPrintable(unnamedControls(&window).join(QLatin1Char(' '))));
    // The list is a stop of its own; Space there unticks its row, and again ticks it.
    QCOMPARE(tabStops(walk.fileTypes, {"installButton", "fileTypeView", "previousButton"}),
             (QStringList{"installButton", "fileTypeView", "previousButton"}));
    auto *types = walk.fileTypes->view();
    types->setFocus(Qt::TabFocusReason);
    const QStringList offered = types->checkedTypes();
    QCOMPARE(offered.size(), 1);
    press(Qt::Key_Space);
    QCOMPARE(types->checkedTypes(), QStringList());
    press(Qt::Key_Space);
    QCOMPARE(types->checkedTypes(), offered);
    press(Qt::Key_Space);
    QCOMPARE(types->checkedTypes(), QStringList());
    walk.fileTypes->defaultButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);

    QCOMPARE(walk.stack->currentWidget(), walk.install);
    QVERIFY(QTest::qWaitFor([] { return !AppImage::file->isInstalling(); }, 60000));
    QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("closeButton"));
    QVERIFY2(unnamedControls(&window).isEmpty(), qPrintable(unnamedControls(&window).join(QLatin1Char(' '))));
    QCOMPARE(tabStops(walk.install, {"openButton", "closeButton"}),
             (QStringList{"openButton", "closeButton"}));
    walk.install->findChild<QWidget *>(QStringLiteral("closeButton"))->setFocus();
    press(Qt::Key_Return);
    QCOMPARE(exits, QList<int>{0});

    const QString entry = box.dataHome() + QStringLiteral("/applications/Keys Only.desktop");
    QCOMPARE(Core::readDesktopEntryValue(entry, QStringLiteral("Name")), QStringLiteral("Keys Only"));
    QCOMPARE(Core::readDesktopEntryValue(entry, QStringLiteral("Categories")),
             QStringLiteral("Chat;Network;"));
    // The type unticked with Space is neither listed nor registered.
    QCOMPARE(Core::readDesktopEntryValue(entry, QStringLiteral("MimeType")), QString());
    QVERIFY(QDir(box.dataHome() + QStringLiteral("/mime/packages")).entryList(QDir::Files).isEmpty());
}

void TestKeyboard::openedWithAFileGoesOnWithReturn()
{
    Sandbox box;
    QVERIFY(Core::init());
    AppImage::file = new AppImage;
    MainWindow window;
    // As the file manager starts it ("orvexa FILE"): the package is opened as the window comes up,
    // before the window manager has made it active.
    window.show();
    window.openPackage(fixture(QStringLiteral("basic.AppImage")));
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    Walk walk(window);
    QTRY_COMPARE_WITH_TIMEOUT(nameOf(QApplication::focusWidget()), QStringLiteral("nextButton"), 30000);
    press(Qt::Key_Return);
    QCOMPARE(walk.stack->currentWidget(), walk.openIcon);
}

void TestKeyboard::failureLeadsBackWithKeys()
{
    Sandbox box;
    QVERIFY(Core::init());
    const QString package = box.root() + QStringLiteral("/Again.AppImage");
    QVERIFY(QFile::copy(fixture(QStringLiteral("basic.AppImage")), package));
    Core::setOpenFileHandler([package](const QString &, const QString &) { return package; });
    AppImage::file = new AppImage;
    MainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    Walk walk(window);

    press(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(nameOf(QApplication::focusWidget()), QStringLiteral("nextButton"), 30000);
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(".."));
    press(Qt::Key_Return);
    press(Qt::Key_Return);

    // The reason can be read and copied with the keyboard; Return tries again.
    QCOMPARE(walk.stack->currentWidget(), walk.install);
    QVERIFY(QTest::qWaitFor([] { return !AppImage::file->isInstalling(); }, 60000));
    QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("backButton"));
    QCOMPARE(tabStops(walk.install, {"reasonLabel", "backButton", "closeButton"}),
             (QStringList{"reasonLabel", "backButton", "closeButton"}));
    QVERIFY2(unnamedControls(&window).isEmpty(), qPrintable(unnamedControls(&window).join(QLatin1Char(' '))));
    walk.install->backButton()->setFocus();
    press(Qt::Key_Return);

    // Back at the name, which is selected: typing replaces it.
    QCOMPARE(walk.stack->currentWidget(), walk.baseInfo);
    auto *name = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(name);
    QCOMPARE(name->selectedText(), QStringLiteral(".."));
    QTest::keyClicks(name, QStringLiteral("Again"));
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    QCOMPARE(walk.stack->currentWidget(), walk.install);
    QVERIFY(QTest::qWaitFor([] { return !AppImage::file->isInstalling(); }, 60000));
    QVERIFY(!walk.install->backButton()->isVisible());
    QVERIFY(QFileInfo::exists(box.dataHome() + QStringLiteral("/applications/Again.desktop")));
}

void TestKeyboard::previousStepWithKeys()
{
    Sandbox box;
    QVERIFY(Core::init());
    const QString package = box.root() + QStringLiteral("/Back.AppImage");
    QVERIFY(QFile::copy(fixture(QStringLiteral("basic.AppImage")), package));
    Core::setOpenFileHandler([package](const QString &, const QString &) { return package; });
    AppImage::file = new AppImage;
    MainWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    Walk walk(window);

    press(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(nameOf(QApplication::focusWidget()), QStringLiteral("nextButton"), 30000);
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Kept"));
    press(Qt::Key_Return);
    QCOMPARE(walk.stack->currentWidget(), walk.fileTypes);

    // Tab reaches "上一步", which a screen reader can name; Space on it goes back.
    QCOMPARE(tabStops(walk.fileTypes, {"previousButton", "installButton", "fileTypeView"}),
             (QStringList{"previousButton", "installButton", "fileTypeView"}));
    QVERIFY2(unnamedControls(&window).isEmpty(), qPrintable(unnamedControls(&window).join(QLatin1Char(' '))));
    walk.fileTypes->previousButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    QCOMPARE(walk.stack->currentWidget(), walk.baseInfo);
    auto *name = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(name);
    QCOMPARE(name->text(), QStringLiteral("Kept"));
    QCOMPARE(
        tabStops(walk.baseInfo, {"nameEdit", "categoryBox", "commandBox", "previousButton", "nextButton"}),
        (QStringList{"nameEdit", "categoryBox", "commandBox", "previousButton", "nextButton"}));

    // Alt+Left goes back a step from wherever the focus is on the page, and not past the first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(walk.stack->currentWidget(), walk.openIcon);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(walk.stack->currentWidget(), walk.openFile);
    QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("nextButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(walk.stack->currentWidget(), walk.openFile);
    QCOMPARE(window.findChild<StepList *>()->nowStep(), 1);

    // On again with Return alone: the name typed is there. (Left on a button moves the focus to the
    // one beside it, as Qt's buttons do.)
    walk.openFile->findChild<QWidget *>(QStringLiteral("nextButton"))->setFocus();
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    QCOMPARE(walk.stack->currentWidget(), walk.baseInfo);
    QCOMPARE(walk.baseInfo->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->text(),
             QStringLiteral("Kept"));
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
