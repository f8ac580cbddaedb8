// SPDX-License-Identifier: GPL-3.0-or-later
// Every text the user can see, on every page and in every start-up dialog, speaks the language the
// program was started in; so do Qt's own dialogs. Every dialog fits its texts in the light and the
// dark theme: nothing cut, nothing over another, no path of the program's own folders. Runs under
// zh_CN, en_US and zh_TW, with the catalogues loaded as main() loads them.
#include "appimage.h"
#include "core.h"
#include "editprogramdialog.h"
#include "elidedlabel.h"
#include "installedprograms.h"
#include "installedprogramsdialog.h"
#include "installpage.h"
#include "mainwindow.h"
#include "messagelanguage.h"
#include "openfilepage.h"
#include "openiconpage.h"
#include "programquestions.h"
#include "regfiletypepage.h"
#include "setbaseinfopage.h"
#include "startup.h"
#include "testsupport.h"
#include "updatesourcedialog.h"

#include <DAboutDialog>
#include <DGuiApplicationHelper>
#include <DListView>
#include <DStyledItemDelegate>
#include <DTitlebar>

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSplitterHandle>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTcpServer>
#include <QTextDocument>
#include <QTreeView>
#include <QtTest>

#include <memory>

// After QtTest: DApplication redefines qApp.
#include <DApplication>

DGUI_USE_NAMESPACE
DWIDGET_USE_NAMESPACE
using namespace TestSupport;

class TestLanguages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void everyPageSpeaksTheLanguage_data();
    void everyPageSpeaksTheLanguage();
    void descriptionsFitTheirLine();
    void productNameIsTheLaunchers();
    void firstPageKeepsManyNoticesBelowTheDropArea();
    void dialogsFitTheirTexts_data();
    void dialogsFitTheirTexts();
    void startupMessagesSpeakTheLanguage();
    void qtFileDialogSpeaksTheLanguage();

private:
    bool english() const { return m_language == QLatin1String("en"); }
    bool traditional() const
    {
        return m_locale == QLatin1String("zh_TW") || m_locale == QLatin1String("zh_HK");
    }
    // What in `texts` is not in the language of the run; package and user data do not count.
    QStringList untranslated(const QStringList &texts) const;
    // Installs programs whose check finds each answer: a newer version, none, no update
    // information, a server that cannot be reached. Their names are data.
    bool installProgramsToCheck();

    QString m_language;
    QString m_locale;
    QStringList m_data;
    QString m_package;
    Sandbox *m_sandbox = nullptr;
    std::unique_ptr<UpdateServer> m_server;
    bool m_programsToCheck = false; // installed, and as they were installed
};

namespace {

bool hasHan(const QString &text)
{
    for (const QChar c : text) {
        if (c.script() == QChar::Script_Han || (c.unicode() >= 0x3000 && c.unicode() <= 0x303f) ||
            (c.unicode() >= 0xff00 && c.unicode() <= 0xffef))
            return true;
    }
    return false;
}

bool hasLatinLetters(const QString &text)
{
    for (const QChar c : text) {
        if (c.script() == QChar::Script_Latin && c.isLetter())
            return true;
    }
    return false;
}

// Everything a user sees or hears of the widgets that are shown: texts, items, placeholders,
// tooltips, window titles, menus, and the names and descriptions a screen reader reads out.
QStringList shownTexts(QWidget *root)
{
    QStringList texts;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : qAsConst(widgets)) {
        if (!widget->isVisible())
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts << button->text();
        if (auto *box = qobject_cast<QComboBox *>(widget)) {
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
        }
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            texts << edit->placeholderText();
        texts << widget->toolTip();
        if (widget->isWindow())
            texts << widget->windowTitle();
        // What a screen reader reads out: controls and texts. Containers and lines are passed over.
        static const QList<QAccessible::Role> announced{
            QAccessible::Button,     QAccessible::RadioButton,  QAccessible::CheckBox,
            QAccessible::StaticText, QAccessible::EditableText, QAccessible::ComboBox,
            QAccessible::List,       QAccessible::Graphic,      QAccessible::Dialog,
            QAccessible::Window,     QAccessible::Animation};
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        if (accessible && announced.contains(accessible->role()))
            texts << accessible->text(QAccessible::Name) << accessible->text(QAccessible::Description);
    }
    texts.removeAll(QString());
    return texts;
}

void menuTexts(QMenu *menu, QStringList *texts)
{
    // The title bar adds its own entries when the menu is about to show.
    emit menu->aboutToShow();
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        *texts << action->text() << action->toolTip();
        if (action->menu())
            menuTexts(action->menu(), texts);
    }
}

// The texts as OpenCC writes them in Traditional characters, one for one.
QStringList simplifiedToTraditional(const QStringList &texts)
{
    if (texts.isEmpty())
        return texts;
    const QChar separator(0x1e);
    QProcess opencc;
    opencc.start(QStringLiteral("opencc"), {QStringLiteral("-c"), QStringLiteral("s2t.json")});
    if (!opencc.waitForStarted())
        return {};
    opencc.write(texts.join(separator).toUtf8());
    opencc.closeWriteChannel();
    if (!opencc.waitForFinished())
        return {};
    return QString::fromUtf8(opencc.readAllStandardOutput()).split(separator);
}

template <typename T> T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

bool scrolls(const QWidget *widget)
{
    for (const QWidget *above = widget->parentWidget(); above; above = above->parentWidget()) {
        if (qobject_cast<const QScrollArea *>(above))
            return true;
    }
    return false;
}

// The shown labels of `window` whose text is cut: a line wider than the label, wrapped lines taller
// than it (unless it scrolls), or a label reaching out of the window.
QStringList cutLabels(QWidget *window)
{
    QStringList cut;
    const QList<QLabel *> labels = window->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        QString text = label->text();
        if (!label->isVisible() || text.isEmpty() || Qt::mightBeRichText(text))
            continue;
        // A buddy's mnemonic is drawn as an underline, not as "&".
        if (label->buddy())
            text.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
        const QRect room = label->contentsRect();
        const QRect inWindow(label->mapTo(window, room.topLeft()), room.size());
        bool fits = true;
        if (auto *elided = qobject_cast<ElidedLabel *>(label)) {
            // An elided line shows the rest in its tooltip.
            fits = label->fontMetrics().horizontalAdvance(elided->shownText()) <= room.width();
        } else if (label->wordWrap()) {
            fits = scrolls(label) || label->heightForWidth(label->width()) <= label->height();
        } else {
            for (const QString &line : text.split(QLatin1Char('\n')))
                fits = fits && label->fontMetrics().horizontalAdvance(line) <= room.width();
        }
        // Inside a scroll area only what is scrolled into view need be inside the window.
        if (fits && !window->rect().contains(inWindow) && !scrolls(label))
            fits = false;
        if (!fits)
            cut << QStringLiteral("%1 (%2x%3): %4")
                       .arg(label->objectName())
                       .arg(room.width())
                       .arg(room.height())
                       .arg(text);
    }
    return cut;
}

QString describe(const QWidget *widget)
{
    const QString name = widget->objectName();
    return name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : name;
}

// The shown buttons and boxes of `window` whose text is wider than the room the style gives it, or
// that are squeezed below the height they need.
QStringList cutControls(QWidget *window)
{
    QStringList cut;
    const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        QString text = button->text();
        text.remove(QLatin1Char('&'));
        if (!button->isVisible() || text.isEmpty())
            continue;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const bool box = qobject_cast<QCheckBox *>(button) || button->inherits("QRadioButton");
        const QRect room = button->style()->subElementRect(
            box ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, button);
        int needed = button->fontMetrics().horizontalAdvance(text);
        if (!box && !button->icon().isNull())
            needed += button->iconSize().width();
        if (needed > room.width())
            cut << QStringLiteral("%1 (%2 of %3 wide): %4")
                       .arg(describe(button))
                       .arg(room.width())
                       .arg(needed)
                       .arg(text);
    }
    QList<QWidget *> fields;
    for (QLineEdit *edit : window->findChildren<QLineEdit *>())
        fields << edit;
    for (QComboBox *combo : window->findChildren<QComboBox *>())
        fields << combo;
    for (QAbstractButton *button : buttons)
        fields << button;
    for (QWidget *field : qAsConst(fields)) {
        // A combo box's own line edit is sized by the box.
        if (!field->isVisible() || qobject_cast<QComboBox *>(field->parentWidget()) ||
            field->height() >= field->minimumSizeHint().height())
            continue;
        cut << QStringLiteral("%1 squeezed to %2 of %3 high")
                   .arg(describe(field))
                   .arg(field->height())
                   .arg(field->minimumSizeHint().height());
    }
    return cut;
}

// Shown widgets of `window` that lie over a sibling: a title on a field, a message on a row.
QStringList overlaps(QWidget *window)
{
    QStringList over;
    QList<QWidget *> parents = window->findChildren<QWidget *>();
    parents.prepend(window);
    for (QWidget *parent : qAsConst(parents)) {
        if (!parent->isVisible())
            continue;
        QList<QWidget *> shown;
        for (QWidget *child : parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // Windows of their own, what a scroll area or a list draws inside itself, and the lines
            // DTK draws between a title and a dialog's parts do not count.
            const auto *frame = qobject_cast<QFrame *>(child);
            const bool line =
                frame && (frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine);
            // A window's size grip and a splitter's handle lie over their neighbours by design.
            const bool handle = qobject_cast<QSizeGrip *>(child) || qobject_cast<QSplitterHandle *>(child);
            if (child->isVisible() && !child->isWindow() && !qobject_cast<QAbstractScrollArea *>(parent) &&
                !child->geometry().isEmpty() && !line && !handle)
                shown << child;
        }
        for (int i = 0; i < shown.size(); ++i) {
            for (int j = i + 1; j < shown.size(); ++j) {
                if (shown.at(i)->geometry().intersects(shown.at(j)->geometry()))
                    over << QStringLiteral("%1 over %2").arg(describe(shown.at(i)), describe(shown.at(j)));
            }
        }
    }
    return over;
}

// Cells of the shown trees in `window` narrower than their text ("22…iB"); the first column's names
// may be cut, as a file manager cuts them.
QStringList cutColumns(QWidget *window)
{
    QStringList cut;
    for (QTreeView *tree : window->findChildren<QTreeView *>()) {
        if (!tree->isVisible() || tree->isHeaderHidden() || !tree->model())
            continue;
        const int margin = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
        for (int row = 0; row < tree->model()->rowCount(tree->rootIndex()); ++row) {
            for (int column = 1; column < tree->header()->count(); ++column) {
                const QString text = tree->model()->index(row, column, tree->rootIndex()).data().toString();
                const int needed = tree->fontMetrics().horizontalAdvance(text) + margin;
                if (!tree->isColumnHidden(column) && needed > tree->columnWidth(column))
                    cut << QStringLiteral("%1 column %2 (%3 of %4 wide): %5")
                               .arg(describe(tree))
                               .arg(column)
                               .arg(tree->columnWidth(column))
                               .arg(needed)
                               .arg(text);
            }
        }
    }
    return cut;
}

// Texts and fields of a Deepin dialog that touch its title from below.
QStringList touchingTitle(QWidget *window)
{
    QStringList touching;
    const auto *title = window->findChild<QLabel *>(QStringLiteral("TitleLabel"));
    if (!title || !title->isVisible())
        return touching;
    const QRect below(title->mapTo(window, QPoint()), title->size());
    const int spacing = 6;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget == title || !widget->isVisible() ||
            !(qobject_cast<QLabel *>(widget) || qobject_cast<QLineEdit *>(widget) ||
              qobject_cast<QAbstractButton *>(widget) || qobject_cast<QComboBox *>(widget)))
            continue;
        const QRect rect(widget->mapTo(window, QPoint()), widget->size());
        if (rect.top() > below.top() && rect.left() < below.right() && rect.right() > below.left() &&
            rect.top() - below.bottom() < spacing)
            touching << QStringLiteral("%1 touches the title (%2 px below)")
                            .arg(describe(widget))
                            .arg(rect.top() - below.bottom() - 1);
    }
    return touching;
}

// Rows of the lists in `window` that are wider than the list: their buttons are out of view.
QStringList wideRows(QWidget *window)
{
    QStringList wide;
    // Deepin's lists, whose rows carry their buttons at the right edge.
    for (DListView *list : window->findChildren<DListView *>()) {
        if (!list->isVisible())
            continue;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            const int needed = list->sizeHintForIndex(index).width();
            if (needed > list->viewport()->width() ||
                list->visualRect(index).right() >= list->viewport()->width())
                wide << QStringLiteral("%1 row %2 (%3 of %4 wide): %5")
                            .arg(describe(list))
                            .arg(row)
                            .arg(needed)
                            .arg(list->viewport()->width())
                            .arg(index.data().toString());
        }
    }
    return wide;
}

// What the rows of the lists in `window` show and say in their tooltips.
QStringList rowTexts(QWidget *window)
{
    QStringList texts;
    for (QListView *list : window->findChildren<QListView *>()) {
        if (!list->isVisible())
            continue;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            texts << index.data(Qt::ToolTipRole).toString();
            for (int role : {int(Dtk::TextActionListRole), int(Dtk::RightActionListRole)}) {
                for (DViewItemAction *action : qvariant_cast<DViewItemActionList>(index.data(role)))
                    texts << action->text() << action->toolTip();
            }
        }
    }
    texts.removeAll(QString());
    return texts;
}

// A Chinese text that kept a placeholder of the English one, "<owner>" say.
QStringList mixedTexts(const QStringList &texts)
{
    static const QRegularExpression placeholder(QStringLiteral("<[A-Za-z][A-Za-z ]*>"));
    QStringList mixed;
    for (const QString &text : texts) {
        if (hasHan(text) && placeholder.match(text).hasMatch())
            mixed << text;
    }
    return mixed;
}
} // namespace

void TestLanguages::productNameIsTheLaunchers()
{
    // The launcher's name for the language, as the desktop reads it from our entry.
    const QString entry = QStringLiteral(ORVEXA_SOURCE_DIR "/data/orvexa.desktop");
    const QString key = english() ? QStringLiteral("Name") : QStringLiteral("Name[%1]").arg(m_locale);
    bool found = false;
    const QString launcherName = Core::readDesktopEntryValue(entry, key, &found);
    QVERIFY2(found, qPrintable(key));
    AppImage::file = new AppImage;
    const auto forget = qScopeGuard([] {
        delete AppImage::file;
        AppImage::file = nullptr;
    });
    MainWindow window;
    QCOMPARE(window.windowTitle(), launcherName);
    const std::unique_ptr<DAboutDialog> about(Startup::aboutDialog());
    QCOMPARE(about->productName(), launcherName);
    QVERIFY(about->windowTitle().contains(launcherName));
}

void TestLanguages::initTestCase()
{
    m_locale = QLocale::system().name();
    m_language = m_locale.left(2);
    QVERIFY2(m_language == QLatin1String("zh") || m_language == QLatin1String("en"), qPrintable(m_locale));
    m_sandbox = new Sandbox;
    Core::setCommunityEditionQuery([] { return true; });
    QVERIFY(Core::init());
    m_package = m_sandbox->root() + QStringLiteral("/Demo.AppImage");
    QVERIFY(makePackage(m_package, QStringLiteral("elf"),
                        {"--png", "icon.png", "--mime", "usr/share/mime/packages/demo.xml",
                         "application/x-orvexa-demo", "*.orvexademo", "text-x-generic"}));
    // Data of the package and of the user, shown as they are in any language.
    m_data = QStringList{QStringLiteral("orvexa"), QStringLiteral("Demo"), m_package,
                         QStringLiteral("application/x-orvexa-demo document (*.orvexademo)")};
}

void TestLanguages::cleanup()
{
    Core::setOpenFileHandler(nullptr);
    InstallPage::setExitHandler(nullptr);
    delete AppImage::file;
    AppImage::file = nullptr;
}

void TestLanguages::cleanupTestCase()
{
    m_server.reset();
    Core::removeWorkArea();
    delete m_sandbox;
}

QStringList TestLanguages::untranslated(const QStringList &texts) const
{
    QStringList wrong;
    QStringList chinese;
    for (const QString &text : texts) {
        bool data = false;
        for (const QString &item : m_data)
            data = data || text == item || text.endsWith(item);
        if (data)
            continue;
        if (english() ? hasHan(text) : hasLatinLetters(text) && !hasHan(text))
            wrong << text;
        else if (traditional() && hasHan(text))
            chinese << text;
    }
    // Simplified Chinese under a Traditional locale: OpenCC's character conversion changes it.
    const QStringList converted = simplifiedToTraditional(chinese);
    for (int i = 0; i < chinese.size(); ++i) {
        if (converted.value(i) != chinese.at(i))
            wrong << chinese.at(i);
    }
    wrong.removeDuplicates();
    return wrong;
}

void TestLanguages::everyPageSpeaksTheLanguage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("installs");
    QTest::newRow("installation that succeeds") << "Demo" << true;
    // ".." cannot be an entry's file name: the install page shows a failure.
    QTest::newRow("installation that fails") << ".." << false;
}

void TestLanguages::everyPageSpeaksTheLanguage()
{
    QFETCH(QString, name);
    QFETCH(bool, installs);

    // Nothing installed before: no question whether to replace it comes in between.
    QVERIFY(QDir(m_sandbox->dataHome()).removeRecursively());
    QVERIFY(QDir().mkpath(m_sandbox->dataHome()));
    const QString refused = m_sandbox->root() + QStringLiteral("/notes.txt");
    QVERIFY(writeFile(refused, "not a package"));
    QString chosen = refused;
    Core::setOpenFileHandler([&chosen](const QString &, const QString &) { return chosen; });
    InstallPage::setExitHandler([](int) {});
    AppImage::file = new AppImage;
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *stack = child<QStackedWidget>(&window, "pageStack");
    QStringList texts = shownTexts(&window);
    menuTexts(window.findChild<DTitlebar *>()->menu(), &texts);
    QStringList cut = cutLabels(&window);

    // A refused file first, then the package.
    auto *openFile = window.findChild<OpenFilePage *>();
    QTest::mouseClick(child<QAbstractButton>(openFile, "openButton"), Qt::LeftButton);
    QVERIFY(!child<QLabel>(openFile, "messageLabel")->text().isEmpty());
    texts << shownTexts(&window);
    cut << cutLabels(&window);
    chosen = m_package;
    QTest::mouseClick(child<QAbstractButton>(openFile, "openButton"), Qt::LeftButton);
    texts << shownTexts(&window);
    auto *next = child<QAbstractButton>(openFile, "nextButton");
    QTRY_VERIFY_WITH_TIMEOUT(next->isEnabled(), 60000);
    texts << shownTexts(&window);
    cut << cutLabels(&window);
    QTest::mouseClick(next, Qt::LeftButton);

    auto *openIcon = window.findChild<OpenIconPage *>();
    QCOMPARE(stack->currentWidget(), openIcon);
    texts << shownTexts(&window);
    cut << cutLabels(&window);
    QTest::mouseClick(child<QAbstractButton>(openIcon, "themeSourceButton"), Qt::LeftButton);
    texts << shownTexts(&window);
    QTest::mouseClick(child<QAbstractButton>(openIcon, "fileSourceButton"), Qt::LeftButton);
    QTest::mouseClick(child<QAbstractButton>(openIcon, "nextButton"), Qt::LeftButton);

    auto *baseInfo = window.findChild<SetBaseInfoPage *>();
    QCOMPARE(stack->currentWidget(), baseInfo);
    texts << shownTexts(&window);
    cut << cutLabels(&window);
    QTest::keyClicks(child<QLineEdit>(baseInfo, "nameEdit"), name);
    QTest::mouseClick(child<QAbstractButton>(baseInfo, "nextButton"), Qt::LeftButton);

    auto *fileTypes = window.findChild<RegFileTypePage *>();
    QCOMPARE(stack->currentWidget(), fileTypes);
    texts << shownTexts(&window);
    cut << cutLabels(&window);
    QTest::mouseClick(child<QAbstractButton>(fileTypes, "installButton"), Qt::LeftButton);

    auto *install = window.findChild<InstallPage *>();
    QCOMPARE(stack->currentWidget(), install);
    QVERIFY(QTest::qWaitFor([] { return !AppImage::file->isInstalling(); }, 60000));
    QCOMPARE(install->backButton()->isVisible(), !installs);
    texts << shownTexts(&window);
    cut << cutLabels(&window);

    const QStringList wrong = untranslated(texts);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("\n"))));
    cut.removeDuplicates();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
    // The check can tell: the source texts are Chinese, so under English a missing catalogue shows.
    QVERIFY(english() ? !texts.contains(QStringLiteral("下一步")) : texts.contains(QStringLiteral("下一步")));
    Core::clearTmp(true);
}

void TestLanguages::descriptionsFitTheirLine()
{
    AppImage::file = new AppImage;
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *stack = child<QStackedWidget>(&window, "pageStack");
    for (int i = 0; i < stack->count(); ++i) {
        stack->setCurrentIndex(i);
        QWidget *page = stack->widget(i);
        auto *label = qobject_cast<ElidedLabel *>(child<QLabel>(page, "descriptionLabel"));
        QVERIFY(label);
        const QString where = page->metaObject()->className();
        // Inside the page, and the part shown fits the label: nothing is cut off at the window's edge.
        QVERIFY2(label->mapTo(page, QPoint(label->width(), 0)).x() <= page->width(), qPrintable(where));
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->shownText()) <= label->contentsRect().width(),
                 qPrintable(where));
        QCOMPARE(label->toolTip(), label->shownText() == label->text() ? QString() : label->text());
    }
    // The file-type page's description says what the ticks do: cut, it would not.
    auto *fileTypes = window.findChild<RegFileTypePage *>();
    auto *description = qobject_cast<ElidedLabel *>(child<QLabel>(fileTypes, "descriptionLabel"));
    stack->setCurrentWidget(fileTypes);
    QCOMPARE(description->shownText(), description->text());
    QVERIFY(untranslated({description->text()}).isEmpty());
}

void TestLanguages::firstPageKeepsManyNoticesBelowTheDropArea()
{
    // All the first page can say at once: a long path, a signature it cannot check, and notices
    // (an entry of its own that is broken, another processor).
    const QString folder =
        m_sandbox->root() + QStringLiteral("/下载的软件包/a-folder-with-a-rather-long-name");
    const QString package = folder + QStringLiteral("/Demo-1.0.0-i386.AppImage");
    QVERIFY(QDir().mkpath(folder));
    const QString junk = m_sandbox->root() + QStringLiteral("/junk.asc");
    QVERIFY(writeFile(junk,
                      "-----BEGIN PGP SIGNATURE-----\nbm90IGEgc2lnbmF0dXJl\n-----END PGP SIGNATURE-----\n"));
    QVERIFY(makePackage(package, QStringLiteral("elf"),
                        {"--png", "icon.png", "--machine", "3", "--signature", junk, "--entry-line",
                         "NoDisplay=true", "--misspell-entry"}));
    AppImage::file = new AppImage;
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *page = window.findChild<OpenFilePage *>();
    page->open(package);
    auto *next = child<QAbstractButton>(page, "nextButton");
    QTRY_VERIFY_WITH_TIMEOUT(next->isEnabled(), 60000);
    auto *message = child<QLabel>(page, "messageLabel");
    QVERIFY2(message->text().count(QLatin1Char('\n')) >= 1, qPrintable(message->text()));
    QVERIFY(message->text().contains(QStringLiteral("x86_64")));
    QVERIFY(!child<QLabel>(page, "signatureLabel")->text().isEmpty());

    const QWidget *dropArea = child<QWidget>(page, "dropArea");
    const QRect drop(dropArea->mapTo(page, QPoint()), dropArea->size());
    const QRect buttons(next->mapTo(page, QPoint(0, 0)), next->size());
    const auto *area = child<QAbstractScrollArea>(page, "packageFactsArea");
    QVERIFY(area);
    const QRect facts(area->mapTo(page, QPoint()), area->size());
    // The facts sit between the drop area and the buttons, overlapping neither.
    QVERIFY2(facts.top() >= drop.bottom() && facts.bottom() < buttons.top(),
             qPrintable(QStringLiteral("%1 %2 %3").arg(drop.bottom()).arg(facts.top()).arg(buttons.top())));
    // What does not fit scrolls, line by line whole: the last line can be scrolled into view.
    for (const char *name : {"pathLabel", "signatureLabel", "messageLabel"}) {
        QLabel *label = child<QLabel>(page, name);
        QTRY_VERIFY2(label->heightForWidth(label->width()) <= label->height(),
                     qPrintable(QStringLiteral("%1: %2 wide, %3 high, needs %4")
                                    .arg(QLatin1String(name))
                                    .arg(label->width())
                                    .arg(label->height())
                                    .arg(label->heightForWidth(label->width()))));
    }
    const QStringList cut = cutLabels(&window);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));

    // What matters most is first, and whole without scrolling at the window's size: the processor.
    const QString first = message->text().section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(first.contains(QStringLiteral("i386")) && first.contains(QStringLiteral("x86_64")),
             qPrintable(first));
    auto *scroll = qobject_cast<QScrollArea *>(const_cast<QAbstractScrollArea *>(area));
    QVERIFY(scroll);
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    const int top = message->mapTo(scroll->viewport(), QPoint()).y();
    const int firstHeight =
        message->fontMetrics()
            .boundingRect(QRect(0, 0, message->contentsRect().width(), 10000), Qt::TextWordWrap, first)
            .height();
    QVERIFY2(top >= 0 && top + firstHeight <= scroll->viewport()->height(),
             qPrintable(QStringLiteral("from %1, %2 high, in %3")
                            .arg(top)
                            .arg(firstHeight)
                            .arg(scroll->viewport()->height())));
    // A bar that is needed stays, beside the text rather than over it.
    const QScrollBar *bar = scroll->verticalScrollBar();
    QVERIFY(!bar->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar));
    if (bar->isVisible()) {
        const int barLeft = bar->mapTo(scroll, QPoint()).x();
        QVERIFY2(
            scroll->viewport()->geometry().right() < barLeft,
            qPrintable(QStringLiteral("%1 %2").arg(scroll->viewport()->geometry().right()).arg(barLeft)));
    }
    Core::clearTmp(true);
}

bool TestLanguages::installProgramsToCheck()
{
    if (m_programsToCheck)
        return true;
    if (!QDir(m_sandbox->dataHome()).removeRecursively() || !QDir().mkpath(m_sandbox->dataHome()))
        return false;
    const QString served = m_sandbox->root() + QStringLiteral("/served");
    const QString downloads = m_sandbox->root() + QStringLiteral("/downloads");
    QDir(served).removeRecursively();
    QDir(downloads).removeRecursively();
    if (!QDir().mkpath(served) || !QDir().mkpath(downloads))
        return false;
    m_server = std::make_unique<UpdateServer>(served);
    // The newest version names its own control file, so that a copy of it is up to date.
    const QString information =
        QStringLiteral("zsync|") + m_server->url(QStringLiteral("Demo-2.AppImage.zsync")).toString();
    const QString newest = served + QStringLiteral("/Demo-2.AppImage");
    if (!m_server->isRunning() ||
        !makeDemoVersion(newest, 2, {QStringLiteral("--update-info"), information}) ||
        !makeControlFile(newest, QStringLiteral("Demo-2.AppImage"), newest + QStringLiteral(".zsync")))
        return false;
    // A port that nobody listens on.
    QTcpServer closed;
    if (!closed.listen(QHostAddress::LocalHost))
        return false;
    const QString unreachable =
        QStringLiteral("zsync|http://127.0.0.1:%1/Demo-2.AppImage.zsync").arg(closed.serverPort());
    closed.close();
    const QList<QPair<QString, QString>> programs{{QStringLiteral("Demo"), information},
                                                  {QStringLiteral("Current"), QString()},
                                                  {QStringLiteral("Offline"), unreachable},
                                                  {QStringLiteral("Plain"), QString()}};
    for (const auto &program : programs) {
        const QString path = downloads + QLatin1Char('/') + program.first + QStringLiteral(".AppImage");
        if (program.first == QLatin1String("Current")) {
            if (!QFile::copy(newest, path))
                return false;
        } else if (program.first == QLatin1String("Plain")) {
            if (!QFile::copy(m_package, path))
                return false;
        } else if (!makeDemoVersion(path, 1, {QStringLiteral("--update-info"), program.second})) {
            return false;
        }
        AppImage package;
        if (!loadAndWait(package, path, LoadExpect::Readable))
            return false;
        package.setName(program.first);
        const bool installed = package.install();
        Core::clearTmp(true);
        if (!installed)
            return false;
        m_data << program.first;
    }
    m_programsToCheck = true;
    return true;
}

void TestLanguages::dialogsFitTheirTexts_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("dark");
    // Each dialog as it opens, and as it is when it has the most to say.
    const QStringList dialogs{QStringLiteral("update source, as it opens"),
                              QStringLiteral("update source, a source of no known kind"),
                              QStringLiteral("update source, a release without a file pattern"),
                              QStringLiteral("edit, as it opens"),
                              QStringLiteral("edit, an icon the theme does not have"),
                              QStringLiteral("list, before a check"),
                              QStringLiteral("list, after a check with every answer"),
                              QStringLiteral("update-all summary"),
                              QStringLiteral("question, uninstall"),
                              QStringLiteral("question, delete a home folder"),
                              QStringLiteral("question, an older version"),
                              QStringLiteral("question, another program"),
                              QStringLiteral("about"),
                              QStringLiteral("file dialog, a folder with a large package")};
    for (const QString &dialog : dialogs) {
        QTest::newRow(qPrintable(dialog + QStringLiteral(", light"))) << dialog << false;
        QTest::newRow(qPrintable(dialog + QStringLiteral(", dark"))) << dialog << true;
    }
}

void TestLanguages::dialogsFitTheirTexts()
{
    QFETCH(QString, dialog);
    QFETCH(bool, dark);

    DGuiApplicationHelper::instance()->setPaletteType(dark ? DGuiApplicationHelper::DarkType
                                                           : DGuiApplicationHelper::LightType);
    const auto theme = qScopeGuard(
        [] { DGuiApplicationHelper::instance()->setPaletteType(DGuiApplicationHelper::UnknownType); });
    QVERIFY(installProgramsToCheck());
    bool found = false;
    const InstalledProgram demo =
        InstalledPrograms::find(DataHome(Core::dataHome().path()), QStringLiteral("Demo"), QString(), &found);
    QVERIFY(found);

    std::unique_ptr<QWidget> owner;
    QWidget *shown = nullptr; // the dialog whose texts are looked at
    const auto showOwner = [&owner, &shown](QWidget *window) {
        owner.reset(window);
        shown = window;
        window->show();
    };
    const QString kind = dialog.section(QStringLiteral(", "), 0, 0);
    const QString state = dialog.section(QStringLiteral(", "), 1);
    if (kind == QLatin1String("update source")) {
        auto *source = new UpdateSourceDialog(demo);
        showOwner(source);
        if (state != QLatin1String("as it opens")) {
            source->findChild<QLineEdit *>(QStringLiteral("sourceEdit"))
                ->setText(state.contains(QLatin1String("release"))
                              ? QStringLiteral("gh-releases:orvexa/demo")
                              : QStringLiteral("ftp://example.org/Demo"));
            source->getButton(1)->click();
            QVERIFY(source->isVisible());
            QVERIFY(!source->findChild<QLabel *>(QStringLiteral("errorLabel"))->isHidden());
        }
    } else if (kind == QLatin1String("edit")) {
        auto *edit = new EditProgramDialog(demo);
        showOwner(edit);
        if (state != QLatin1String("as it opens")) {
            edit->findChild<QLineEdit *>(QStringLiteral("iconNameEdit"))
                ->setText(QStringLiteral("orvexa-no-such-icon"));
            edit->getButton(1)->click();
            QVERIFY(edit->isVisible());
            QVERIFY(!edit->findChild<QLabel *>(QStringLiteral("errorLabel"))->isHidden());
        }
    } else if (kind == QLatin1String("list") || kind == QLatin1String("update-all summary")) {
        InstalledProgramsDialog::setUpdateProgram(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"));
        auto *list = new InstalledProgramsDialog;
        showOwner(list);
        const QAbstractItemModel *programs = list->list()->model();
        QCOMPARE(programs->rowCount(), 4);
        // The sizes come after the rows: the lines are judged as they stand once they are in.
        for (int row = 0; row < programs->rowCount(); ++row)
            QTRY_VERIFY(programs->index(row, 0).data(InstalledProgramsDialog::HomeSizeRole).isValid());
        if (state.startsWith(QLatin1String("after a check"))) {
            auto *check = list->findChild<QPushButton *>(QStringLiteral("checkUpdatesButton"));
            check->click();
            QTRY_VERIFY_WITH_TIMEOUT(check->isEnabled(), 60000);
            QStringList answers;
            for (int row = 0; row < programs->rowCount(); ++row)
                answers << programs->index(row, 0).data(InstalledProgramsDialog::UpdateRole).toString();
            answers.removeDuplicates();
            QVERIFY2(answers.size() == 4, qPrintable(answers.join(QLatin1Char('|'))));
        }
        if (kind == QLatin1String("update-all summary")) {
            list->findChild<QPushButton *>(QStringLiteral("updateAllButton"))->click();
            m_programsToCheck = false;
            QTRY_VERIFY_WITH_TIMEOUT(list->findChild<DDialog *>(QStringLiteral("updateSummaryDialog")),
                                     120000);
            shown = list->findChild<DDialog *>(QStringLiteral("updateSummaryDialog"));
            QTRY_VERIFY(shown->isVisible());
        }
    } else if (kind == QLatin1String("question")) {
        const QString older = QCoreApplication::translate("ProgramUpdate", "新版本 %1 比已安装的版本 %2 旧。")
                                  .arg(QStringLiteral("0.9"), QStringLiteral("1"));
        const QString other =
            QCoreApplication::translate(
                "ProgramUpdate", "新版本是另一个程序“%1”：名称、更新信息和签名密钥都与已安装的“%2”不同。")
                .arg(QStringLiteral("Other"), QStringLiteral("Demo"));
        m_data << QStringLiteral("Other");
        if (state == QLatin1String("uninstall"))
            showOwner(ProgramQuestions::uninstallDialog(demo.name));
        else if (state == QLatin1String("delete a home folder"))
            showOwner(ProgramQuestions::deleteHomeDialog(QStringLiteral("Demo.AppImage_home"), 123456789));
        else if (state == QLatin1String("an older version"))
            showOwner(ProgramQuestions::installOlderDialog(demo.name, older));
        else
            showOwner(ProgramQuestions::installOtherDialog(demo.name, other));
    } else if (kind == QLatin1String("file dialog")) {
        // Qt's own dialog, as the program shows it where the desktop offers none.
        const QString folder = m_sandbox->home() + QStringLiteral("/Downloads");
        QVERIFY(QDir().mkpath(folder));
        QFile large(folder + QStringLiteral("/Large.AppImage"));
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(qint64(22) * 1024 * 1024 + 512 * 1024));
        large.close();
        const QString filter = OpenFilePage::tr("软件包(*.appimage)");
        QFileDialog *files = Core::fileDialog(OpenFilePage::tr("打开软件包"), filter);
        showOwner(files);
        files->setDirectory(folder);
        auto *details = files->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(details);
        files->setViewMode(QFileDialog::Detail);
        QTRY_COMPARE(details->model()->rowCount(details->rootIndex()), 1);
        m_data << folder << m_sandbox->home() << QStringLiteral("Large.AppImage")
               << QStringLiteral("AppImage") << filter;
    } else {
        showOwner(Startup::aboutDialog());
        m_data << QStringLiteral("github.com/orvexa/orvexa");
    }
    QVERIFY(shown);
    QVERIFY(QTest::qWaitForWindowExposed(shown));

    QStringList texts;
    for (const QString &text : shownTexts(shown) + rowTexts(shown)) {
        // A link is read as its text.
        if (Qt::mightBeRichText(text)) {
            QTextDocument document;
            document.setHtml(text);
            texts << document.toPlainText();
        } else {
            texts << text;
        }
    }
    const auto faults = [this, shown, &texts, &kind] {
        QStringList found = cutLabels(shown) + cutControls(shown) + overlaps(shown) + touchingTitle(shown) +
                            wideRows(shown) + cutColumns(shown);
        // The file dialog shows the user's own folders, as it should.
        for (const QString &text : texts) {
            if ((text.contains(m_sandbox->root()) || text.contains(Core::dataHome().path())) &&
                kind != QLatin1String("file dialog"))
                found << QStringLiteral("a path of our own: ") + text;
        }
        found << mixedTexts(texts);
        found.removeDuplicates();
        return found.join(QStringLiteral("\n"));
    };
    // A dialog that grows for a new message is laid out again a turn of the event loop later.
    QTRY_VERIFY2(faults().isEmpty(), qPrintable(faults()));
    const QStringList wrong = untranslated(texts);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("\n"))));
    owner.reset();
    InstalledProgramsDialog::setUpdateProgram(QString());
}

void TestLanguages::startupMessagesSpeakTheLanguage()
{
    QStringList texts;
    Startup::setMessageHandler([&texts](const QString &title, const QString &message) {
        texts << title << message;
        const std::unique_ptr<DDialog> dialog(Startup::messageDialog(title, message));
        dialog->show();
        texts << shownTexts(dialog.get());
    });
    int status = 0;

    Sandbox box;
    // The developer-mode gate.
    Core::setCommunityEditionQuery([] { return false; });
    Core::setDevModeFlagPath(box.root() + QStringLiteral("/no-flag"));
    QVERIFY(!Startup::prepare(&status));
    Core::setCommunityEditionQuery([] { return true; });
    Core::setDevModeFlagPath(QStringLiteral("/var/lib/deepin/developer-mode/enabled"));

    // A data home that is a file, then a temporary folder that is one.
    QVERIFY(QDir(box.dataHome()).removeRecursively());
    QVERIFY(writeFile(box.dataHome(), "a file"));
    QVERIFY(Startup::prepare(&status));
    qputenv("TMPDIR", QFile::encodeName(box.root() + QStringLiteral("/missing")));
    QVERIFY(!Startup::prepare(&status));
    QCOMPARE(status, -1);
    Startup::setMessageHandler(nullptr);

    m_data << box.dataHome() << box.root() + QStringLiteral("/missing");
    QVERIFY(texts.size() > 6);
    const QStringList wrong = untranslated(texts);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("\n"))));
}

void TestLanguages::qtFileDialogSpeaksTheLanguage()
{
    // The widget dialog, as Qt shows it where the desktop offers none of its own.
    QFileDialog dialog(nullptr, QString(), m_sandbox->root(), QStringLiteral("*.AppImage"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    m_data << m_sandbox->root() << QStringLiteral("*.AppImage") << QFileInfo(m_package).fileName()
           << QStringLiteral("AppImage");
    QStringList texts;
    for (QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
        if (button->isVisible())
            texts << button->text() << button->toolTip();
    }
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        if (label->isVisible())
            texts << label->text();
    }
    texts.removeAll(QString());
    QVERIFY(!texts.isEmpty());
    const QStringList wrong = untranslated(texts);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("\n"))));
}

int main(int argc, char *argv[])
{
    DApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("orvexa"));
    // Loaded as main() loads them; the build tree keeps ours in translations/ beside the executable.
    QDir::setCurrent(QStringLiteral(ORVEXA_RUNTIME_DIR));
    const QLocale language = MessageLanguage::chosen();
    if (app.loadTranslator(QList<QLocale>{language}))
        MessageLanguage::setSpoken(language);
    Startup::loadQtTranslations(language);
    TestLanguages test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_languages.moc"
