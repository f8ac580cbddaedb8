// SPDX-License-Identifier: GPL-3.0-or-later
// The list of installed programs: what it shows, uninstalling with and without the home folder,
// changing a program's name, icon and category, opening a program's home folder, deleting the home
// folders uninstalled programs left, and checking for and installing a newer version from a server
// on 127.0.0.1, through the real command line as the list runs it.
#include "appimage.h"
#include "commandlauncher.h"
#include "core.h"
#include "datahome.h"
#include "desktopentry.h"
#include "editprogramdialog.h"
#include "installedprograms.h"
#include "installedprogramsdialog.h"
#include "launchercategories.h"
#include "setbaseinfopage.h"
#include "testsupport.h"
#include "updateschedule.h"
#include "updatesourcedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTcpServer>
#include <QTextDocument>
#include <QtTest>

#include <DDialog>
#include <DStyledItemDelegate>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace TestSupport;

// Drives the dialog as a user would, through row actions, key presses and button clicks, then
// checks what it shows and what is left on disk. init() gives every test a fresh sandbox with Echo
// and Basic installed; cleanup() takes it away and resets handlers that stand in for questions to
// the user. Rows are in name order: Basic is row 0 and Echo row 1, until a test installs Demo,
// which takes row 1 and moves Echo to row 2. Work that ends later, such as measuring, checks,
// updates and the closing of dialogs, is waited for with the QTRY macros.
class TestInstalledProgramsDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listsPrograms();
    void sizesArriveAfterTheRows_data();
    void sizesArriveAfterTheRows();
    void emptyListSaysWhatItIsFor();
    void keyboardReachesTheRowsActions_data();
    void keyboardReachesTheRowsActions();
    void uninstall_data();
    void uninstall();
    void editStartsFromWhatTheProgramHas();
    void edit_data();
    void edit();
    void editHowItStarts();
    void editSaysWhatAChoiceWouldDo_data();
    void editSaysWhatAChoiceWouldDo();
    void editKeepsWhatChangedMeanwhile_data();
    void editKeepsWhatChangedMeanwhile();
    void opensHome();
    void leftHomes_data();
    void leftHomes();
    void updatesFromTheList_data();
    void updatesFromTheList();
    void anotherProgramIsAskedFor_data();
    void anotherProgramIsAskedFor();
    void trustIsAskedFor_data();
    void trustIsAskedFor();
    void updatesAll();
    void failedCheckSaysWhy_data();
    void failedCheckSaysWhy();
    void closedWhileChecking();
    void rowTooltipIsText();
    void updateSourceFromTheMenu_data();
    void updateSourceFromTheMenu();
    void autoCheckFollowsTheBox();

private:
    // Owned by the fixture through a bare pointer: init() makes it, cleanup() deletes it and sets
    // it back to null, so it is valid only while a test runs.
    Sandbox *m_box = nullptr;
};

namespace {

// Installs a fixture under the given name, the way the wizard does: load, set the name, icon and
// category, install. The download is called after the name as well, so "Echo" becomes the package
// file Echo.AppImage and its home Echo.AppImage_home, the paths that the tests below spell out.
bool install(const Sandbox &box, const QString &fixtureName, const QString &name)
{
    const QString source = box.root() + QStringLiteral("/downloads/") + name + QStringLiteral(".AppImage");
    QDir().mkpath(QFileInfo(source).path());
    // QFile::copy() does not overwrite, so a second call with the same name in one sandbox returns
    // false here.
    if (!QFile::copy(fixture(fixtureName), source))
        return false;
    AppImage package;
    if (!loadAndWait(package, source, LoadExpect::Readable))
        return false;
    package.setName(name);
    package.setIcon(AppIcon{QPixmap(), package.icon().source, AppIcon::File});
    // The category the wizard starts with for the package.
    package.setCategories(LauncherCategories::keyFor(package.packageInfo().categories));
    // The result is kept first, so that the temporary files are cleared after a failed
    // installation too.
    const bool installed = package.install();
    Core::clearTmp(true);
    return installed;
}

// The action `name` of a row, as its row shows it and its menu offers it; null when it has none.
QAction *action(const InstalledProgramsDialog &dialog, int row, const char *name, bool homes = false)
{
    // Actions are found by object name and not by their text, so the tests that use this helper do
    // not depend on the words shown. With `homes` set, the row is one of the section of
    // left-behind home folders instead of the programs.
    for (QAction *action : dialog.rowActions(row, homes)) {
        if (action->objectName() == QLatin1String(name))
            return action;
    }
    // Null is an expected answer too: several tests check with it that a row offers no update.
    return nullptr;
}

// Reads one role of a row through the model, which works while the list is hidden. A row that does
// not exist gives an invalid value, which reads as an empty string, so a wrong row number fails a
// comparison and does not crash.
QVariant data(const QListView *list, int row, int role)
{
    return list->model()->index(row, 0).data(role);
}

int rows(const QListView *list)
{
    return list->model()->rowCount();
}

// The edit dialog that the row's "编辑" opens; null when none opened.
EditProgramDialog *openEdit(InstalledProgramsDialog &dialog, int row)
{
    // The action opens the dialog without waiting for it to close, so the dialog can be looked up
    // straight after the trigger. The lookup returns the first edit dialog among the children: a
    // test that opens a second one must first wait until the earlier one is deleted, or it would
    // get that one back.
    QAction *edit = action(dialog, row, "editAction");
    if (!edit)
        return nullptr;
    edit->trigger();
    return dialog.findChild<EditProgramDialog *>();
}

QAbstractButton *dialogButton(EditProgramDialog *dialog, const QString &text)
{
    for (QAbstractButton *button : dialog->getButtons()) {
        // DTK spaces out a button's two Chinese characters (with a no-break space).
        QString shown = button->text();
        // With the space removed, a button shown as two spaced characters compares equal to the
        // plain word that the tests pass, such as "保存".
        shown.remove(QChar(QChar::Nbsp));
        if (shown == text)
            return button;
    }
    return nullptr;
}

// The folder names the section of left-behind homes shows, in order.
QStringList listedHomes(InstalledProgramsDialog &dialog)
{
    // Read from the model and not from the screen, so an empty result means that there are no
    // rows, whether or not the list is hidden.
    QStringList names;
    for (int row = 0; row < rows(dialog.homesList()); ++row)
        names << data(dialog.homesList(), row, Qt::DisplayRole).toString();
    return names;
}

// Serves version `served` of Demo with its control file from `folder`, and installs version 1 as
// "Demo", naming the control file at `path` on that server; false when any of it fails.
// `options` are those of the served version's fixture.
// The served version is `servedName` on the server, made with `options`; the installed version 1
// is made with `installedOptions`.
bool serveAndInstallDemo(const QString &root, const QString &folder, int served, const QString &path,
                         std::unique_ptr<UpdateServer> *server, const QStringList &options = {},
                         const QStringList &installedOptions = {},
                         const QString &servedName = QStringLiteral("Demo-2.AppImage"))
{
    // The order matters: the control file is made from the served package, the server is started
    // on the folder that holds both, and only then can version 1 be built, because the server's
    // address goes into its update information.
    const QString file = folder + QLatin1Char('/') + servedName;
    if (!makeDemoVersion(file, served, options) || !makeControlFile(file, servedName, file + ".zsync"))
        return false;
    *server = std::make_unique<UpdateServer>(folder);
    const QString source = root + QStringLiteral("/downloads/Demo-1.AppImage");
    // `path` goes between the server's root and the file name: "missing/" makes the installed
    // version ask for missing/Demo-2.AppImage.zsync, while an empty path asks for the control file
    // directly.
    const QString control = (*server)->url(path + servedName + QStringLiteral(".zsync")).toString();
    if (!(*server)->isRunning() ||
        !makeDemoVersion(source, 1,
                         QStringList{QStringLiteral("--update-info"), QStringLiteral("zsync|") + control} +
                             installedOptions))
        return false;
    // From here on it is an ordinary installation, like install() above but with the icon and
    // category left as loaded. The name puts Demo between Basic and Echo, which is why the update
    // tests look for it in row 1.
    AppImage package;
    if (!loadAndWait(package, source, LoadExpect::Readable))
        return false;
    package.setName(QStringLiteral("Demo"));
    const bool installed = package.install();
    Core::clearTmp(true);
    return installed;
}

// A tooltip's text as Qt shows it: markup when it looks like markup.
QString shownTip(const QString &tip)
{
    // Qt::mightBeRichText() is the test by which Qt itself decides how to draw a tooltip. A name
    // containing "<b>Demo</b>" that went in unescaped would come back from here as "Demo", so
    // comparing the result with the full name shows whether the markup was kept as text.
    QTextDocument document;
    if (Qt::mightBeRichText(tip))
        document.setHtml(tip);
    else
        document.setPlainText(tip);
    return document.toPlainText();
}

} // namespace

void TestInstalledProgramsDialog::init()
{
    // The sandbox comes first, since both installations put their downloads under its root. Echo
    // is installed before Basic, yet Basic is listed first: the order of the rows does not come
    // from the order of installation.
    m_box = new Sandbox;
    QVERIFY(Core::init());
    QVERIFY(install(*m_box, QStringLiteral("rich.AppImage"), QStringLiteral("Echo")));
    QVERIFY(install(*m_box, QStringLiteral("basic.AppImage"), QStringLiteral("Basic")));
}

void TestInstalledProgramsDialog::cleanup()
{
    // These handlers are static and outlive the test that set them, and many of them capture that
    // test's local variables by reference. Left in place, one would be called in a later test with
    // references to variables that are gone. Qt Test runs cleanup() after a failed test as well.
    // The handlers for downgrades, other programs, replaced releases and new keys are put back by
    // scope guards in the tests that set them.
    InstalledProgramsDialog::setConfirmation(nullptr);
    InstalledProgramsDialog::setFolderOpener(nullptr);
    InstalledProgramsDialog::setHomeConfirmation(nullptr);
    Core::setOpenFileHandler(nullptr);
    delete m_box;
    m_box = nullptr;
}

// Covers the rows of a freshly opened dialog: order, version, details, icon and the actions
// offered. Echo states version 2.1.0; Basic states none, which exercises the fallback to the file
// name.
void TestInstalledProgramsDialog::listsPrograms()
{
    InstalledProgramsDialog dialog;
    const QListView *list = dialog.list();
    QCOMPARE(rows(list), 2);
    QCOMPARE(data(list, 0, Qt::DisplayRole).toString(), QStringLiteral("Basic"));
    QCOMPARE(data(list, 1, Qt::DisplayRole).toString(), QStringLiteral("Echo"));
    QCOMPARE(data(list, 1, InstalledProgramsDialog::VersionRole).toString(), QStringLiteral("2.1.0"));
    // A package that states no version is known by the file it came as.
    QCOMPARE(data(list, 0, InstalledProgramsDialog::VersionRole).toString(),
             QStringLiteral("Basic.AppImage"));
    // The sizes follow the rows, from the pool.
    QTRY_VERIFY2(
        data(list, 1, InstalledProgramsDialog::DetailsRole)
                .toString()
                .startsWith(QStringLiteral("2.1.0 · 软件包 ")) &&
            data(list, 1, InstalledProgramsDialog::DetailsRole).toString().contains(QStringLiteral("KiB")),
        qPrintable(data(list, 1, InstalledProgramsDialog::DetailsRole).toString()));
    QVERIFY(!data(list, 1, Qt::DecorationRole).value<QIcon>().isNull());
    // A range and not one number: the size may change within these limits without breaking the
    // test.
    QVERIFY(list->iconSize().width() >= 32 && list->iconSize().width() <= 48);
    QVERIFY(action(dialog, 0, "uninstallAction") && action(dialog, 0, "openHomeAction"));
    // Nothing to update before a check has found something.
    QVERIFY(!action(dialog, 0, "updateAction"));
    // isHidden() and not isVisible(): this dialog is never shown, so isVisible() would be false
    // for every child. isHidden() tells whether the label itself was hidden, which is what the
    // dialog decides.
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("noProgramsLabel"))->isHidden());
}

void TestInstalledProgramsDialog::sizesArriveAfterTheRows_data()
{
    // Names what is put into Basic's home before the dialog opens; the empty value leaves the home
    // as the installation made it. Each case is measured against duBytes(), so the rows only
    // describe what makes the counting hard.
    QTest::addColumn<QString>("home");
    QTest::newRow("an empty home") << "";
    QTest::newRow("a home of many files") << "many";
    QTest::newRow("a sparse file counts as large as it says") << "sparse";
    QTest::newRow("a file linked twice counts once") << "linked";
    QTest::newRow("a link to a large file counts as the link") << "link";
    QTest::newRow("a pipe in the home is never opened") << "pipe";
    QTest::newRow("a link in place of a folder is not followed") << "folder link";
}

void TestInstalledProgramsDialog::sizesArriveAfterTheRows()
{
    QFETCH(QString, home);
    const DataHome layout(m_box->dataHome());
    const QString folder = layout.homeFolder(QStringLiteral("Basic.AppImage"));
    if (home == QLatin1String("many")) {
        // The files are spread over seven folders, d0 to d6, and grow by 13 bytes each: number 10
        // is d3/f10 with 130 bytes, and the last one, number 299, has 3887. File 0 is empty, so
        // that case is covered too.
        for (int i = 0; i < 300; ++i)
            QVERIFY(
                writeFile(folder + QStringLiteral("/d%1/f%2").arg(i % 7).arg(i), QByteArray(i * 13, 'x')));
    } else if (home == QLatin1String("sparse")) {
        QFile sparse(folder + QStringLiteral("/sparse"));
        // Sets the length to 2147483648 bytes, one more than a signed 32-bit number can hold,
        // without writing the data. The cast is needed for the shift itself, which would overflow
        // a plain int.
        QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(1) << 31));
    } else if (home == QLatin1String("linked")) {
        // Both names lead to the same inode, so the 100000 bytes exist once. Adding up the
        // directory entries would give 200000 for the two.
        QVERIFY(writeFile(folder + QStringLiteral("/one"), QByteArray(100000, 'x')));
        QCOMPARE(::link(QFile::encodeName(folder + QStringLiteral("/one")).constData(),
                        QFile::encodeName(folder + QStringLiteral("/two")).constData()),
                 0);
    } else if (home == QLatin1String("pipe")) {
        // Opening a pipe for reading blocks until somebody opens it for writing, and nobody does
        // here: a measurement that opened files would hang and the wait below would run out.
        QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe")).constData(), 0600), 0);
    } else if (home == QLatin1String("folder link")) {
        // Points at /usr: a walk that followed it would count a whole tree that is not part of the
        // home, and the total would no longer match.
        QVERIFY(QFile::link(QDir::rootPath() + QStringLiteral("usr"), folder + QStringLiteral("/usr")));
    } else if (home == QLatin1String("link")) {
        // The target is Echo's installed package, which is far larger than a link; following it
        // would charge Basic's home with another program's file.
        QVERIFY(QFile::link(layout.packageCopy(QStringLiteral("Echo.AppImage")),
                            folder + QStringLiteral("/echo")));
    }

    InstalledProgramsDialog dialog;
    const QListView *list = dialog.list();
    QCOMPARE(rows(list), 2);
    QCOMPARE(data(list, 0, Qt::DisplayRole).toString(), QStringLiteral("Basic"));
    // The rows are there with their names before anything is measured: the answer comes through
    // the event loop, which has not run yet.
    QVERIFY(!data(list, 0, InstalledProgramsDialog::HomeSizeRole).isValid());
    QCOMPARE(data(list, 0, InstalledProgramsDialog::DetailsRole).toString(),
             QStringLiteral("Basic.AppImage"));
    // The wait runs the event loop, and this is what lets the measured sizes reach the model. From
    // here on both sizes can be compared directly.
    QTRY_VERIFY(data(list, 0, InstalledProgramsDialog::HomeSizeRole).isValid());
    // Compared in bytes first, because the formatted text below is rounded and would hide a small
    // difference.
    QCOMPARE(data(list, 0, InstalledProgramsDialog::HomeSizeRole).toLongLong(), duBytes(folder));
    QCOMPARE(data(list, 0, InstalledProgramsDialog::PackageSizeRole).toLongLong(),
             duBytes(layout.packageCopy(QStringLiteral("Basic.AppImage"))));
    QCOMPARE(
        data(list, 0, InstalledProgramsDialog::DetailsRole).toString(),
        QStringLiteral("Basic.AppImage · 软件包 %1 · 主目录 %2")
            .arg(QLocale().formattedDataSize(duBytes(layout.packageCopy(QStringLiteral("Basic.AppImage")))),
                 QLocale().formattedDataSize(duBytes(folder))));
    // The line the row shows says it too.
    const auto *item = dynamic_cast<Dtk::Widget::DStandardItem *>(
        qobject_cast<QStandardItemModel *>(const_cast<QListView *>(list)->model())->item(0));
    // The cast gives null when the row is not a DTK item, so this is checked before the action
    // list is read. The first action is the line drawn under the name, and it has to carry the
    // same text as the details role.
    QVERIFY(item && !item->textActionList().isEmpty());
    QCOMPARE(item->textActionList().first()->data().toString(),
             data(list, 0, InstalledProgramsDialog::DetailsRole).toString());
    // A refresh measures again: what the home holds now.
    QVERIFY(writeFile(folder + QStringLiteral("/later"), QByteArray(70000, 'y')));
    // Refreshing drops the old sizes at once, as the next check shows, and the new ones arrive
    // later. The 70000 bytes written before make sure that a size left over from the first
    // measurement cannot pass for the new one.
    dialog.refresh();
    QVERIFY(!data(list, 0, InstalledProgramsDialog::HomeSizeRole).isValid());
    QTRY_COMPARE(data(list, 0, InstalledProgramsDialog::HomeSizeRole).toLongLong(), duBytes(folder));
}

void TestInstalledProgramsDialog::emptyListSaysWhatItIsFor()
{
    // Answers yes to every question and has the home folder deleted too, so that uninstalling
    // needs no dialog.
    InstalledProgramsDialog::setConfirmation([](const QString &, bool *purge) {
        *purge = true;
        return true;
    });
    InstalledProgramsDialog dialog;
    // Row 1 goes first so that Basic stays in row 0. With one program still listed the label must
    // remain hidden; only the second removal may bring it up.
    action(dialog, 1, "uninstallAction")->trigger();
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("noProgramsLabel"))->isHidden());
    action(dialog, 0, "uninstallAction")->trigger();
    QCOMPARE(rows(dialog.list()), 0);
    QVERIFY(dialog.list()->isHidden());
    auto *empty = dialog.findChild<QLabel *>(QStringLiteral("noProgramsLabel"));
    QVERIFY(!empty->isHidden());
    QVERIFY(empty->text().contains(QStringLiteral("AppImage")));
    // With no program listed there is nothing to check, so the button is disabled as well.
    QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("checkUpdatesButton"))->isEnabled());
}

void TestInstalledProgramsDialog::keyboardReachesTheRowsActions_data()
{
    // "Delete", "F2", the menu "key" as the display server sends it, "Shift+F10"
    QTest::addColumn<QString>("how");
    // The text of the menu entry to pick, and empty for the keys that act without a menu. The
    // columns after it say what must follow: the names asked about, the folders opened and the
    // name in the edit dialog. For each row two of the three stay empty, which also catches a key
    // that does more than it should.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("edited"); // the name the edit dialog opened with
    QTest::newRow("Delete uninstalls") << "Delete"
                                       << "" << QStringList{"Echo"} << QStringList() << "";
    QTest::newRow("F2 edits") << "F2"
                              << "" << QStringList() << QStringList() << "Echo";
    QTest::newRow("menu key: open the home")
        << "key"
        << "打开主目录" << QStringList() << QStringList{"/appimages/homes/Echo.AppImage_home"} << "";
    QTest::newRow("menu key: edit") << "key"
                                    << "编辑" << QStringList() << QStringList() << "Echo";
    QTest::newRow("Shift+F10: uninstall") << "Shift+F10"
                                          << "卸载" << QStringList{"Echo"} << QStringList() << "";
}

void TestInstalledProgramsDialog::keyboardReachesTheRowsActions()
{
    QFETCH(QString, how);
    QFETCH(QString, chosen);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, opened);
    QFETCH(QString, edited);
    QStringList confirmations;
    // Declines every time: the test only needs to know that the question was asked and about which
    // program, and Echo stays installed.
    InstalledProgramsDialog::setConfirmation([&](const QString &name, bool *) {
        confirmations << name;
        return false;
    });
    QStringList folders;
    // Cuts the data home off the front, since its path differs in each sandbox; what remains, such
    // as /appimages/homes/Echo.AppImage_home, can be written in the table above.
    InstalledProgramsDialog::setFolderOpener(
        [&](const QString &folder) { folders << folder.mid(m_box->dataHome().size()); });
    InstalledProgramsDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QListView *list = dialog.list();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down); // from Basic, the first, to Echo
    QCOMPARE(list->currentIndex().row(), 1);
    QStringList offered;
    if (how == QLatin1String("Delete") || how == QLatin1String("F2")) {
        QTest::keyClick(list, how == QLatin1String("F2") ? Qt::Key_F2 : Qt::Key_Delete);
    } else {
        // Queued before the menu is opened, because opening it does not return until it closes:
        // the entries are compared right after the event is sent, with no waiting. The timer fires
        // inside the menu's own event loop, notes what it offers and picks the entry. Set up any
        // later, nothing would ever close the menu.
        QTimer::singleShot(0, [&] {
            auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // Without a popup nothing is noted, and the comparison of the offered entries fails
            // instead of a null pointer being used.
            if (!popup)
                return;
            for (QAction *each : popup->actions())
                offered << each->text();
            for (QAction *each : popup->actions()) {
                if (each->text() == chosen) {
                    // Chosen with Return on the active entry and not by triggering the action, so
                    // the menu is worked by the keyboard to the end.
                    popup->setActiveAction(each);
                    QTest::keyClick(popup, Qt::Key_Return);
                    return;
                }
            }
            // Reached when no entry has the wanted text: closing the menu ends its loop, so the
            // test goes on to fail at a comparison and does not hang.
            popup->close();
        });
        if (how == QLatin1String("key")) {
            // Where the pointer happens to be does not choose the row.
            QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(1, 1));
            QApplication::sendEvent(list, &key);
        } else {
            QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        }
        // The row's buttons, then what only the menu offers.
        QCOMPARE(offered,
                 (QStringList{QStringLiteral("编辑"), QStringLiteral("打开主目录"), QStringLiteral("卸载"),
                              QStringLiteral("更新来源…"), QStringLiteral("回退到上一版本")}));
    }
    QCOMPARE(confirmations, asked);
    QCOMPARE(folders, opened);
    // Null when the key led elsewhere; the comparison then expects the empty string from the
    // table. The dialog is still open here and goes with its parent at the end of the test.
    const auto *editing = dialog.findChild<EditProgramDialog *>();
    QCOMPARE(editing ? editing->findChild<QLineEdit *>(QStringLiteral("nameEdit"))->text() : QString(),
             edited);
}

void TestInstalledProgramsDialog::uninstall_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("purgeHome");
    QTest::newRow("confirmed, home kept") << true << false;
    QTest::newRow("confirmed, home deleted") << true << true;
    // The home is ticked for deletion here as well, so the row shows that a tick has no effect
    // once the question is declined.
    QTest::newRow("declined") << false << true;
}

void TestInstalledProgramsDialog::uninstall()
{
    QFETCH(bool, confirmed);
    QFETCH(bool, purgeHome);
    QStringList asked;
    InstalledProgramsDialog::setConfirmation([&](const QString &name, bool *purge) {
        asked << name;
        *purge = purgeHome;
        return confirmed;
    });
    const QString data = m_box->dataHome();
    const QString home = data + QStringLiteral("/appimages/homes/Echo.AppImage_home");
    // A file of the user's own in the home: whether it survives tells a home that was kept from
    // one that was deleted.
    QVERIFY(writeFile(home + QStringLiteral("/settings"), "mine"));

    InstalledProgramsDialog dialog;
    QSignalSpy uninstalled(&dialog, &InstalledProgramsDialog::uninstalled);
    // The question is answered by the handler inside this call, so the results can be checked
    // right after it without waiting.
    action(dialog, 1, "uninstallAction")->trigger();
    QCOMPARE(asked, QStringList{QStringLiteral("Echo")});
    QCOMPARE(uninstalled.count(), confirmed ? 1 : 0);
    QCOMPARE(rows(dialog.list()), confirmed ? 1 : 2);
    QCOMPARE(QFileInfo::exists(data + QStringLiteral("/applications/Echo.desktop")), !confirmed);
    QCOMPARE(QFileInfo::exists(data + QStringLiteral("/appimages/Echo.AppImage")), !confirmed);
    // Gone only when both answers are yes: confirmed with the home kept leaves the file, confirmed
    // with the home deleted removes it, and declined leaves it although the home was ticked.
    QCOMPARE(QFileInfo::exists(home + QStringLiteral("/settings")), !(confirmed && purgeHome));
    // The other program is untouched.
    QVERIFY(QFileInfo(data + QStringLiteral("/applications/Basic.desktop")).isFile());
    // A home kept is offered for deleting later.
    QCOMPARE(listedHomes(dialog),
             confirmed && !purgeHome ? QStringList{QStringLiteral("Echo.AppImage_home")} : QStringList());
    if (confirmed)
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("messageLabel"))->text(),
                 QStringLiteral("已卸载“Echo”。"));
}

void TestInstalledProgramsDialog::editStartsFromWhatTheProgramHas()
{
    InstalledProgramsDialog dialog;
    EditProgramDialog *edit = openEdit(dialog, 1);
    QVERIFY(edit);
    QVERIFY(edit->isVisible());
    auto *name = edit->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
    auto *iconName = edit->findChild<QLineEdit *>(QStringLiteral("iconNameEdit"));
    auto *category = edit->findChild<QComboBox *>(QStringLiteral("categoryBox"));
    auto *iconFile = edit->findChild<QPushButton *>(QStringLiteral("iconFileButton"));
    QVERIFY(name && iconName && category && iconFile);
    // The fields must start with what is installed, since saving an untouched field would
    // otherwise change the program.
    QCOMPARE(name->text(), QStringLiteral("Echo"));
    // Its icon is a file: no theme name to show, the picture itself.
    QCOMPARE(iconName->text(), QString());
    const auto *preview = edit->findChild<QLabel *>(QStringLiteral("iconPreview"));
    QCOMPARE(preview->pixmap(Qt::ReturnByValue).size(), QSize(64, 64));
    // The box keeps the category's key as data beside the translated text. install() above derived
    // the key from the package's own categories, and the same key has to be selected here.
    QCOMPARE(category->currentData().toString(), QStringLiteral("Audio"));

    // The categories as the wizard offers them, in its order and words.
    SetBaseInfoPage page;
    // The reference is the wizard's page itself and not a list written out here, so a category
    // added there must appear in the edit dialog too. Each entry is compared as text and key
    // joined by "=", so the order, the words and the keys all have to match.
    const auto *wizardBox = page.findChild<QComboBox *>(QStringLiteral("categoryBox"));
    QStringList offered;
    QStringList wizards;
    for (int i = 0; i < category->count(); ++i)
        offered << category->itemText(i) + QLatin1Char('=') + category->itemData(i).toString();
    for (int i = 0; i < wizardBox->count(); ++i)
        wizards << wizardBox->itemText(i) + QLatin1Char('=') + wizardBox->itemData(i).toString();
    QCOMPARE(offered, wizards);

    // Every field is named for screen readers by its label.
    for (QWidget *field : std::initializer_list<QWidget *>{name, iconFile, iconName, category}) {
        // A label's buddy is what gives a field its name for assistive technology; each field must
        // be the buddy of some label in the dialog.
        const QList<QLabel *> labels = edit->findChildren<QLabel *>();
        QVERIFY2(std::any_of(labels.cbegin(), labels.cend(),
                             [field](const QLabel *label) { return label->buddy() == field; }),
                 qPrintable(field->objectName()));
    }
    // The keyboard starts in the name, and Tab goes on to the icon and the category.
    QVERIFY(QTest::qWaitForWindowActive(edit));
    // Focus arrives by events after the window becomes active, hence the wait; from then on every
    // Tab is handled within the call and can be checked at once.
    QTRY_COMPARE(QApplication::focusWidget(), name);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), iconFile);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), iconName);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), category);
}

void TestInstalledProgramsDialog::edit_data()
{
    QTest::addColumn<QString>("name");      // typed over the name; null: left as it is
    QTest::addColumn<bool>("pickIcon");     // a PNG file is chosen
    QTest::addColumn<QString>("category");  // chosen in the box; empty: left as it is
    QTest::addColumn<QString>("how");       // "保存" or "取消" clicked, or Return in the name
    QTest::addColumn<QString>("said");      // in the dialog, which stays open; empty: it closed
    QTest::addColumn<QString>("listed");    // the row's name afterwards
    QTest::addColumn<QStringList>("lines"); // the entry's lines afterwards
    // Null and empty mean different things in the name column: null leaves the field alone, while
    // "" clears it, which is the case of the emptied name.
    const QString null;
    QTest::newRow("renamed: the row and the entry's name follow")
        << "Echo Two" << false << ""
        << "保存"
        << ""
        << "Echo Two" << QStringList{"Name=Echo Two", "Categories=Audio;AudioVideo;Player;"};
    QTest::newRow("Return saves") << "Echo Two" << false << ""
                                  << "Return"
                                  << ""
                                  << "Echo Two" << QStringList{"Name=Echo Two"};
    QTest::newRow("category chosen") << null << false << "办公学习"
                                     << "保存"
                                     << ""
                                     << "Echo" << QStringList{"Name=Echo", "Categories=Office;"};
    QTest::newRow("icon file chosen") << null << true << ""
                                      << "保存"
                                      << ""
                                      << "Echo" << QStringList{"Icon=%icons%/Echo.png"};
    QTest::newRow("emptied name: stays open and says why")
        << "" << false << "办公学习"
        << "保存"
        << "软件名称不能为空"
        << "Echo" << QStringList{"Name=Echo", "Categories=Audio;AudioVideo;Player;"};
    QTest::newRow("cancelled: nothing changes")
        << "Echo Two" << true << "办公学习"
        << "取消"
        << ""
        << "Echo" << QStringList{"Name=Echo", "Categories=Audio;AudioVideo;Player;"};
}

void TestInstalledProgramsDialog::edit()
{
    QFETCH(QString, name);
    QFETCH(bool, pickIcon);
    QFETCH(QString, category);
    QFETCH(QString, how);
    QFETCH(QString, said);
    QFETCH(QString, listed);
    QFETCH(QStringList, lines);
    const DataHome layout(m_box->dataHome());
    const QString entry = layout.entryFile(QStringLiteral("Echo"));
    // Noted before the change and compared afterwards: a renamed program has to keep its entry
    // file, so the set of file names may not differ.
    const QStringList entries = QDir(layout.entries()).entryList({QStringLiteral("*.desktop")});
    const QByteArray before = readFile(entry);
    const QString picked = m_box->root() + QStringLiteral("/picked/new.png");
    QVERIFY(writePng(picked, Qt::darkGreen, QSize(48, 48)));
    QStringList asked;
    // Stands in for the file chooser: it returns the prepared picture without opening anything and
    // records the filter, so the test can also tell how often a file was asked for.
    Core::setOpenFileHandler([&](const QString &, const QString &filter) {
        asked << filter;
        return picked;
    });

    InstalledProgramsDialog dialog;
    // Becomes null when the dialog is deleted, which is how the test sees that it closed. A plain
    // pointer would dangle at that moment.
    QPointer<EditProgramDialog> edit = openEdit(dialog, 1);
    QVERIFY(edit);
    auto *nameEdit = edit->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
    if (!name.isNull()) {
        // Emptied and typed key by key, so the field reports edits as it does for a user. With an
        // empty name the typing adds nothing and the field stays blank.
        nameEdit->selectAll();
        QTest::keyClick(nameEdit, Qt::Key_Backspace);
        QTest::keyClicks(nameEdit, name);
    }
    if (pickIcon)
        edit->findChild<QPushButton *>(QStringLiteral("iconFileButton"))->click();
    // One request with exactly this filter when an icon is picked, and none otherwise.
    QCOMPARE(asked, pickIcon ? QStringList{QStringLiteral("图标文件(*.png *.svg)")} : QStringList());
    if (!category.isEmpty()) {
        auto *box = edit->findChild<QComboBox *>(QStringLiteral("categoryBox"));
        box->setCurrentIndex(box->findText(category));
    }
    if (how == QLatin1String("Return")) {
        QTest::keyClick(nameEdit, Qt::Key_Return);
    } else {
        QAbstractButton *button = dialogButton(edit, how);
        QVERIFY(button);
        button->click();
    }

    if (said.isEmpty()) {
        // The dialog is deleted through the event loop some time after the click, so this waits
        // for the pointer to turn null.
        QTRY_VERIFY(!edit);
    } else {
        QVERIFY(edit && edit->isVisible());
        const auto *error = edit->findChild<QLabel *>(QStringLiteral("errorLabel"));
        QVERIFY(!error->isHidden());
        QVERIFY2(error->text().contains(said), qPrintable(error->text()));
    }
    // Still row 1 after the renaming, since "Echo Two" also sorts after "Basic".
    QCOMPARE(data(dialog.list(), 1, Qt::DisplayRole).toString(), listed);
    // The entry keeps its file, so that pins stay.
    QCOMPARE(QDir(layout.entries()).entryList({QStringLiteral("*.desktop")}), entries);
    const QString text = QString::fromUtf8(readFile(entry));
    for (QString line : qAsConst(lines)) {
        // The icon folder lies in the sandbox and is known only at run time, so the table has a
        // placeholder for it. The loop variable is a copy, which is why it can be changed here.
        line.replace(QStringLiteral("%icons%"), layout.icons());
        // The newlines on both sides make it a match of the whole line: "Name=Echo" alone would
        // also be found in "Name=Echo Two".
        QVERIFY2(text.contains(QLatin1Char('\n') + line + QLatin1Char('\n')), qPrintable(line));
    }
    // Only a dialog that closed without a complaint and was not cancelled counts as saved. In the
    // other cases the entry has to be the same byte for byte, which the next line checks in both
    // directions.
    const bool saved = said.isEmpty() && how != QStringLiteral("取消");
    QCOMPARE(readFile(entry) == before, !saved);
    if (pickIcon && saved)
        QCOMPARE(readFile(layout.icons() + QStringLiteral("/Echo.png")), readFile(picked));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("messageLabel"))->text(),
             saved ? QStringLiteral("已保存“%1”的更改。").arg(listed) : QString());
}

// The dialog's settings are the record's, shown as they can be typed again; saving writes them with
// the entry's GPU key and the command on PATH, and an unreadable value keeps the dialog open.
void TestInstalledProgramsDialog::editHowItStarts()
{
    const DataHome layout(m_box->dataHome());
    const QString entry = layout.entryFile(QStringLiteral("Echo"));
    const QString command = layout.commandFile(QStringLiteral("echo-cli"));
    // Reads the record again at each call, so every check sees what is stored at that moment and
    // not a copy from the start of the test.
    const auto record = [&layout] {
        bool found = false;
        return InstalledPrograms::find(layout, QStringLiteral("Echo"), QString(), &found).record;
    };
    InstalledProgramsDialog dialog;
    // Opens the dialog, sets all four settings and presses save. It returns the guarded pointer
    // without waiting: the caller decides whether the dialog has to close or stay. A null result
    // also means that no dialog could be opened.
    const auto fill = [&](const QString &arguments, const QString &environment, bool gpu,
                          const QString &name) {
        QPointer<EditProgramDialog> edit = openEdit(dialog, 1);
        if (!edit)
            return edit;
        edit->findChild<QLineEdit *>(QStringLiteral("argumentsEdit"))->setText(arguments);
        edit->findChild<QLineEdit *>(QStringLiteral("environmentEdit"))->setText(environment);
        edit->findChild<QCheckBox *>(QStringLiteral("gpuBox"))->setChecked(gpu);
        edit->findChild<QLineEdit *>(QStringLiteral("commandEdit"))->setText(name);
        dialogButton(edit, QStringLiteral("保存"))->click();
        return edit;
    };

    QPointer<EditProgramDialog> edit =
        fill(QStringLiteral("--scale 1.5 'two words'"), QStringLiteral("QT_SCALE_FACTOR=1.5 GREETING='a b'"),
             true, QStringLiteral("echo-cli"));
    QTRY_VERIFY(!edit);
    LaunchSettings saved = record().settings;
    // The quotes group words and are not kept: `--scale 1.5 'two words'` is three arguments, the
    // last one with a space in it. The environment is split by the same kind of rule, giving two
    // variables.
    QCOMPARE(saved.arguments, (QStringList{"--scale", "1.5", "two words"}));
    QCOMPARE(saved.environment, (QMap<QString, QString>{{"QT_SCALE_FACTOR", "1.5"}, {"GREETING", "a b"}}));
    QVERIFY(saved.preferNonDefaultGpu);
    QVERIFY(readFile(entry).contains("\nPrefersNonDefaultGPU=true\n"));
    // The command file is read back to the package it starts, which has to be the installed copy
    // and not the download.
    QCOMPARE(CommandLauncher::packageOf(command), layout.packageCopy(QStringLiteral("Echo.AppImage")));

    // Shown again as saved; a variable that is no name is refused and changes nothing.
    edit = openEdit(dialog, 1);
    QVERIFY(edit);
    // The argument with the space comes back in quotes. Without them, opening the dialog and
    // saving it unchanged would turn three arguments into four.
    QCOMPARE(edit->findChild<QLineEdit *>(QStringLiteral("argumentsEdit"))->text(),
             QStringLiteral("--scale 1.5 'two words'"));
    QCOMPARE(edit->findChild<QLineEdit *>(QStringLiteral("commandEdit"))->text(), QStringLiteral("echo-cli"));
    // "1X" begins with a digit and is therefore not accepted as a variable's name.
    edit->findChild<QLineEdit *>(QStringLiteral("environmentEdit"))->setText(QStringLiteral("1X=2"));
    dialogButton(edit, QStringLiteral("保存"))->click();
    QVERIFY(edit && edit->isVisible());
    QVERIFY(edit->findChild<QLabel *>(QStringLiteral("errorLabel"))->text().contains(QStringLiteral("1X=2")));
    // The settings are compared as a whole, so the refusal may not have saved the other fields
    // either.
    QCOMPARE(record().settings, saved);
    // Closed and waited for before the next call to fill(), which looks the dialog up again and
    // would otherwise find this one.
    dialogButton(edit, QStringLiteral("取消"))->click();
    QTRY_VERIFY(!edit);

    // Everything taken back.
    edit = fill(QString(), QString(), false, QString());
    QTRY_VERIFY(!edit);
    // Back to a default-constructed value: the emptied fields must leave nothing behind. The
    // entry's key and the command file have to go as well, not only the record's fields.
    QCOMPARE(record().settings, LaunchSettings());
    QVERIFY(!readFile(entry).contains("PrefersNonDefaultGPU"));
    QVERIFY(!QFileInfo::exists(command));
    QVERIFY(record().command.isEmpty());
}

void TestInstalledProgramsDialog::editSaysWhatAChoiceWouldDo_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("environment");
    // Tells the two kinds of message apart: with false the choice is refused on saving and the
    // dialog stays, with true the text is a notice and saving goes ahead.
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("message"); // shown in the dialog; "@hidden" stands for the program on PATH

    QTest::newRow("sudo would be asked for the password")
        << "sudo"
        << "" << false << "“sudo”不能用作命令名称：系统或 Orvexa 要用到这个命令";
    QTest::newRow("case makes no other command")
        << "Gpgv"
        << "" << false << "“Gpgv”不能用作命令名称：系统或 Orvexa 要用到这个命令";
    QTest::newRow("a program on PATH is named, then hidden as asked")
        << "tally"
        << "" << true << "命令“tally”会遮住 PATH 中已有的 @hidden";
    QTest::newRow("a preload is taken with a word")
        << ""
        << "LD_PRELOAD=/opt/lib/libfix.so" << true << "注意：LD_PRELOAD 让程序启动时载入它指定的库";
}

// The edit dialog refuses what the command line refuses, and says before saving what it takes.
void TestInstalledProgramsDialog::editSaysWhatAChoiceWouldDo()
{
    QFETCH(QString, command);
    QFETCH(QString, environment);
    QFETCH(bool, saved);
    QFETCH(QString, message);

    const DataHome layout(m_box->dataHome());
    const QString system = m_box->root() + QStringLiteral("/system-bin");
    const QString hidden = system + QStringLiteral("/tally");
    QVERIFY(writeFile(hidden, "#!/bin/sh\n"));
    // The file needs the execute permission to count as a program when PATH is searched.
    QVERIFY(QFile::setPermissions(hidden, QFile::ReadOwner | QFile::ExeOwner));
    message.replace(QStringLiteral("@hidden"), hidden);
    const QByteArray savedPath = qgetenv("PATH");
    // The folder for commands comes first, the folder with the existing "tally" second, and the
    // real PATH last. A command written into the first one therefore hides the one in the second,
    // which is what the notice has to name.
    qputenv("PATH", QFile::encodeName(layout.commands() + QLatin1Char(':') + system) + ':' + savedPath);
    // A failing QVERIFY returns from the function in the middle; the guard puts PATH back in that
    // case too, so that later tests do not run with this one.
    const auto restorePath = qScopeGuard([&savedPath] { qputenv("PATH", savedPath); });

    InstalledProgramsDialog dialog;
    QPointer<EditProgramDialog> edit = openEdit(dialog, 1);
    QVERIFY(edit);
    auto *label = edit->findChild<QLabel *>(QStringLiteral("errorLabel"));
    edit->findChild<QLineEdit *>(QStringLiteral("commandEdit"))->setText(command);
    // Setting the text is enough to make a notice appear; the save button is pressed only after it
    // has been checked.
    edit->findChild<QLineEdit *>(QStringLiteral("environmentEdit"))->setText(environment);
    // What would be taken anyway is said while typing; what is refused, when saving.
    if (saved)
        QVERIFY2(!label->isHidden() && label->text().contains(message), qPrintable(label->text()));
    dialogButton(edit, QStringLiteral("保存"))->click();
    bool found = false;
    // Read after the click, so it shows what saving did: the new values when accepted, the
    // untouched record when refused.
    const InstallRecord record =
        InstalledPrograms::find(layout, QStringLiteral("Echo"), QString(), &found).record;
    if (saved) {
        QTRY_VERIFY(!edit);
        if (!command.isEmpty())
            QCOMPARE(CommandLauncher::packageOf(layout.commandFile(command)), record.package);
        // For the preload row the part after the first "=" is the library's path. For "tally" the
        // environment is empty and the variable is missing from the record, so both sides are
        // empty strings.
        QCOMPARE(record.settings.environment.value(QStringLiteral("LD_PRELOAD")),
                 environment.section(QLatin1Char('='), 1));
        return;
    }
    QVERIFY(edit && edit->isVisible());
    QVERIFY2(label->text().contains(message), qPrintable(label->text()));
    // Refused before anything was written: neither a command file nor a name in the record may
    // exist.
    QVERIFY(!QFileInfo::exists(layout.commandFile(command)));
    QVERIFY(record.command.isEmpty());
    dialogButton(edit, QStringLiteral("取消"))->click();
    QTRY_VERIFY(!edit);
}

void TestInstalledProgramsDialog::editKeepsWhatChangedMeanwhile_data()
{
    QTest::addColumn<QString>("meanwhile"); // what changes while the dialog is open

    QTest::newRow("settings set on the command line") << "set";
    QTest::newRow("another copy installed over it") << "replaced";
}

// The dialog saves what the user changed in it, over the program as it is by then: what another
// command changed after the dialog opened stays, and a copy installed since is the one changed.
void TestInstalledProgramsDialog::editKeepsWhatChangedMeanwhile()
{
    QFETCH(QString, meanwhile);
    const DataHome layout(m_box->dataHome());
    InstalledProgramsDialog dialog;
    QPointer<EditProgramDialog> edit = openEdit(dialog, 1);
    QVERIFY(edit);

    // Not constant: it names the copy that the checks at the end look at, and that is another file
    // once the package has been replaced.
    QString package = layout.packageCopy(QStringLiteral("Echo.AppImage"));
    QString error;
    // Changes the record behind the open dialog's back, as a second process would. This happens in
    // both rows, so with the replaced copy the test also shows that these settings are carried
    // over to it.
    QVERIFY2(InstalledPrograms::changeRecord(
                 layout, package,
                 [](InstallRecord &record) {
                     record.settings.environment.insert(QStringLiteral("FOO"), QStringLiteral("x"));
                     record.settings.noSandbox = true;
                     return true;
                 },
                 &error),
             qPrintable(error));
    if (meanwhile == QLatin1String("replaced")) {
        // The same fixture under another file name: the new copy is Echo-2.AppImage, while the
        // program's name stays Echo and its entry file is the same.
        const QString source = m_box->root() + QStringLiteral("/downloads/Echo-2.AppImage");
        QVERIFY(QFile::copy(fixture(QStringLiteral("rich.AppImage")), source));
        AppImage again;
        QVERIFY(loadAndWait(again, source, LoadExpect::Readable));
        again.setName(QStringLiteral("Echo"));
        // The name is taken by the installed copy, so the installation has to be told to replace
        // it.
        again.setReplace(true);
        QVERIFY2(again.install(), qPrintable(again.lastError()));
        Core::clearTmp(true);
        package = layout.packageCopy(QStringLiteral("Echo-2.AppImage"));
        // Makes sure that the entry starts the new copy before the dialog saves; without that the
        // rest would test nothing about a replaced package.
        QVERIFY(readFile(layout.entryFile(QStringLiteral("Echo"))).contains(package.toUtf8()));
    }

    // Only these two fields are touched in the dialog. The environment field still shows what it
    // held when the dialog opened, without FOO, and saving must not write that state back.
    edit->findChild<QLineEdit *>(QStringLiteral("argumentsEdit"))->setText(QStringLiteral("--verbose"));
    edit->findChild<QLineEdit *>(QStringLiteral("commandEdit"))->setText(QStringLiteral("echo-cli"));
    dialogButton(edit, QStringLiteral("保存"))->click();
    QTRY_VERIFY2(!edit,
                 edit ? qPrintable(edit->findChild<QLabel *>(QStringLiteral("errorLabel"))->text()) : "");
    bool exists = false;
    bool readable = false;
    // Looked up by the package file, which has to be the current one: if the dialog had saved to
    // the copy it was opened for, the new record would lack the arguments.
    const InstallRecord record = InstalledPrograms::readRecord(layout, package, &exists, &readable);
    QVERIFY(exists && readable);
    // The argument comes from the dialog, the variable and the flag from the change made
    // meanwhile; all three together show that the two were merged.
    QCOMPARE(record.settings.arguments, QStringList{QStringLiteral("--verbose")});
    QCOMPARE(record.settings.environment.value(QStringLiteral("FOO")), QStringLiteral("x"));
    QVERIFY(record.settings.noSandbox);
    QCOMPARE(CommandLauncher::packageOf(layout.commandFile(QStringLiteral("echo-cli"))), package);
}

void TestInstalledProgramsDialog::opensHome()
{
    QStringList opened;
    InstalledProgramsDialog::setFolderOpener([&](const QString &folder) { opened << folder; });
    InstalledProgramsDialog dialog;
    // The handler only notes the folder, so no file manager is started. Row 0 is Basic, and the
    // path has to be its home and nothing above it.
    action(dialog, 0, "openHomeAction")->trigger();
    QCOMPARE(opened, QStringList{m_box->dataHome() + QStringLiteral("/appimages/homes/Basic.AppImage_home")});
}

void TestInstalledProgramsDialog::leftHomes_data()
{
    QTest::addColumn<bool>("confirmed");
    // The row that sets this answers yes to the question, so it is the second look at the folder
    // that must keep it, not the user.
    QTest::addColumn<bool>("usedSinceListed"); // a program took the home up again after the list was read
    QTest::addColumn<QString>("message");
    QTest::newRow("confirmed: deleted") << true << false << "已删除主目录“Left.AppImage_home”。";
    QTest::newRow("declined: kept") << false << false << "";
    QTest::newRow("used again since listed: kept") << true << true << "“Left”仍在使用这个主目录";
}

void TestInstalledProgramsDialog::leftHomes()
{
    QFETCH(bool, confirmed);
    QFETCH(bool, usedSinceListed);
    QFETCH(QString, message);
    const DataHome layout(m_box->dataHome());
    {
        // Both programs use their homes: the section says there are none.
        InstalledProgramsDialog dialog;
        QCOMPARE(listedHomes(dialog), QStringList());
        QVERIFY(dialog.homesList()->isHidden());
        QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("noHomesLabel"))->isHidden());
    }
    // What an uninstall that kept the home leaves.
    const QString home = layout.homeFolder(QStringLiteral("Left.AppImage"));
    // A home folder with no installed program that uses it. It has to exist before the next dialog
    // is made, since that one reads the list when it opens.
    QVERIFY(writeFile(home + QStringLiteral("/settings"), QByteArray(5000, 'x')));
    QStringList asked;
    InstalledProgramsDialog::setHomeConfirmation([&](const QString &name, qint64 size) {
        // Name and size go into one string, so a single comparison checks that the question was
        // asked once and with the right values.
        asked << QStringLiteral("%1 %2").arg(name).arg(size);
        return confirmed;
    });

    InstalledProgramsDialog dialog;
    QCOMPARE(listedHomes(dialog), QStringList{QStringLiteral("Left.AppImage_home")});
    QVERIFY(!dialog.homesList()->isHidden());
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("noHomesLabel"))->isHidden());
    // Counted as du counts it, the folder too.
    const qint64 size = duBytes(home);
    QVERIFY(size >= 5000);
    // Waited for before the deletion is asked for, since the question below is expected to state
    // the measured size.
    QTRY_VERIFY(data(dialog.homesList(), 0, InstalledProgramsDialog::DetailsRole)
                    .toString()
                    .startsWith(QLocale().formattedDataSize(size)));
    if (usedSinceListed) {
        // An entry whose Exec line names Left's home, written after the dialog has read its list.
        // The row on the screen is now out of date, so the deletion has to look again at who uses
        // the folder before it removes anything.
        QVERIFY(writeFile(layout.entryFile(QStringLiteral("Left")),
                          "[Desktop Entry]\nType=Application\nName=Left\nExec=" +
                              DesktopEntry::launcherExec(layout.launcherScript(),
                                                         layout.packageCopy(QStringLiteral("Left.AppImage")),
                                                         home)
                                  .toUtf8() +
                              "\n"));
    }
    QAction *remove = action(dialog, 0, "purgeHomeAction", true);
    QVERIFY(remove);
    remove->trigger();
    // Asked in all three cases, also when the folder turns out to be in use afterwards.
    QCOMPARE(asked, QStringList{QStringLiteral("Left.AppImage_home %1").arg(size)});
    const bool deleted = confirmed && !usedSinceListed;
    QCOMPARE(QFileInfo::exists(home + QStringLiteral("/settings")), !deleted);
    const QString said = dialog.findChild<QLabel *>(QStringLiteral("messageLabel"))->text();
    QVERIFY2(message.isEmpty() ? said.isEmpty() : said.contains(message), qPrintable(said));
    // Three outcomes: a deleted home leaves the list, a declined one stays in it, and one in use
    // again stays on disk but is no longer listed, since it now belongs to a program.
    QCOMPARE(listedHomes(dialog),
             deleted || usedSinceListed ? QStringList() : QStringList{QStringLiteral("Left.AppImage_home")});
    QCOMPARE(dialog.homesList()->isHidden(), deleted || usedSinceListed);
    // The installed programs' homes are never offered.
    QVERIFY(QFileInfo(layout.homeFolder(QStringLiteral("Echo.AppImage"))).isDir());
    QVERIFY(QFileInfo(layout.homeFolder(QStringLiteral("Basic.AppImage"))).isDir());
}

void TestInstalledProgramsDialog::updatesFromTheList_data()
{
    QTest::addColumn<QString>("path"); // the version 2 that the server serves
    QTest::addColumn<int>("served");   // its version
    QTest::addColumn<bool>("cancel");
    // Three values are needed, because "not asked" is different from a question answered with no:
    // with -1 the handler must not be called at all.
    QTest::addColumn<int>("downgrade");   // -1: not asked; else the answer to the question
    QTest::addColumn<QString>("version"); // installed afterwards
    QTest::addColumn<QString>("message");
    QTest::newRow("updated") << "" << 2 << false << -1 << "2"
                             << "已将“Demo”更新到 2。";
    QTest::newRow("cancelled while downloading") << "ignore-range/slow/20/" << 2 << true << -1 << "1"
                                                 << "已取消更新，“Demo”保持原样。";
    QTest::newRow("an older version, kept out") << "" << 0 << false << 0 << "1"
                                                << "没有更新“Demo”";
    QTest::newRow("an older version, taken") << "" << 0 << false << 1 << "0"
                                             << "已将“Demo”更新到 0。";
}

void TestInstalledProgramsDialog::updatesFromTheList()
{
    QFETCH(QString, path);
    QFETCH(int, served);
    QFETCH(bool, cancel);
    QFETCH(int, downgrade);
    QFETCH(QString, version);
    QFETCH(QString, message);

    QStringList asked;
    // The handler notes the name with the reason and returns the answer from the table. It answers
    // yes only for 1, so an unexpected question in a row with -1 would be declined and then show
    // up in `asked`.
    InstalledProgramsDialog::setDowngradeConfirmation(
        [&asked, downgrade](const QString &name, const QString &why) {
            asked << name + QLatin1Char(':') + why;
            return downgrade == 1;
        });
    // cleanup() does not reset this handler, and it refers to a local variable, so it is taken
    // away when the test ends, however it ends.
    const auto restore = qScopeGuard([] { InstalledProgramsDialog::setDowngradeConfirmation(nullptr); });
    std::unique_ptr<UpdateServer> server;
    QVERIFY(
        serveAndInstallDemo(m_box->root(), m_box->root() + QStringLiteral("/served"), served, path, &server));

    // The built command line is run as a process of its own, so the test covers the events it
    // writes and the way UpdateRun reads them.
    InstalledProgramsDialog::setUpdateProgram(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"));
    InstalledProgramsDialog dialog;
    const QListView *list = dialog.list();
    QCOMPARE(data(list, 1, Qt::DisplayRole).toString(), QStringLiteral("Demo"));
    // An action for updating may appear only after a check, which is compared again below.
    QVERIFY(!action(dialog, 1, "updateAction"));
    dialog.findChild<QPushButton *>(QStringLiteral("checkUpdatesButton"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(data(list, 1, InstalledProgramsDialog::UpdateRole).toString(),
                              QStringLiteral("有更新"), 30000);
    // The answers come one by one, in no fixed order, so the row of Basic is waited for
    // separately. Its package carries no update information and needs no server.
    QTRY_VERIFY(!data(list, 0, InstalledProgramsDialog::UpdateRole).toString().isEmpty());
    QCOMPARE(data(list, 0, InstalledProgramsDialog::UpdateRole).toString(), QStringLiteral("没有更新信息"));
    // A check leaves every row's name and details in place.
    QCOMPARE(data(list, 0, Qt::DisplayRole).toString(), QStringLiteral("Basic"));
    QVERIFY(!data(list, 0, InstalledProgramsDialog::DetailsRole).toString().isEmpty());
    QVERIFY(action(dialog, 1, "updateAction"));
    QVERIFY(!action(dialog, 0, "updateAction"));

    action(dialog, 1, "updateAction")->trigger();
    // Found right after the trigger: UpdateRun makes its dialog in the constructor, before the
    // process has said anything.
    auto *progress = dialog.findChild<QProgressDialog *>(QStringLiteral("updateProgress"));
    QVERIFY(progress);
    if (cancel) {
        // The label starts with this text only once bytes have arrived, so the click falls in the
        // middle of the download and not before it or after the installation.
        QTRY_VERIFY_WITH_TIMEOUT(progress->labelText().startsWith(QStringLiteral("已下载")), 30000);
        progress->findChild<QPushButton *>()->click();
    }
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("messageLabel"));
    // Only the start is compared, because the release notes or the reason for a refusal can follow
    // in the same text.
    QTRY_VERIFY_WITH_TIMEOUT(label->text().startsWith(message), 60000);
    // What is new comes with a version that was installed, from its own metainfo (version 0 lists
    // no release).
    QCOMPARE(label->text().contains(QStringLiteral("新版本的变化：Version %1: faster.").arg(served)),
             version == QString::number(served) && served > 0);
    QCOMPARE(rows(list), 3);
    QCOMPARE(data(list, 1, InstalledProgramsDialog::VersionRole).toString(), version);
    QCOMPARE(asked, downgrade < 0 ? QStringList()
                                  : QStringList{QStringLiteral("Demo:新版本 0 比已安装的版本 1 旧。")});
    // The new version comes under a file name of its own, so the old package file stays in place
    // only when nothing was updated.
    QCOMPARE(QFileInfo::exists(m_box->dataHome() + QStringLiteral("/appimages/Demo-1.AppImage")),
             version == "1");
    // The names looked for begin with a dot, and entryList() leaves such files out unless
    // QDir::Hidden is given. The result must be empty after a cancelled download as well as after
    // a finished one.
    QCOMPARE(QDir(m_box->dataHome() + QStringLiteral("/appimages"))
                 .entryList({QStringLiteral(".orvexa-update-*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());

    // An installed update keeps version 1, told with its size, and the menu goes back to it.
    const bool updated = version != QLatin1String("1");
    QCOMPARE(data(list, 1, InstalledProgramsDialog::DetailsRole)
                 .toString()
                 .contains(QStringLiteral("上一版本 1 占")),
             updated);
    // The action is there in either case and only its state differs, unlike the update action,
    // which is missing when it does not apply.
    QCOMPARE(action(dialog, 1, "rollbackAction")->isEnabled(), updated);
    if (!updated)
        return;
    // Going back is tried from 2 and from 0, so the message has to name the version that was left
    // and not assume that it was the newer one.
    action(dialog, 1, "rollbackAction")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("已将“Demo”从 %1 回退到 1。").arg(version),
                              60000);
    QCOMPARE(data(list, 1, InstalledProgramsDialog::VersionRole).toString(), QStringLiteral("1"));
    // After going back there is no earlier version kept, so the action is disabled again.
    QVERIFY(!action(dialog, 1, "rollbackAction")->isEnabled());
    QVERIFY(QFileInfo::exists(m_box->dataHome() + QStringLiteral("/appimages/Demo-1.AppImage")));
}

// "更新来源…" in the row menu: a source that cannot be read keeps the dialog open with the reason; a
// good one is kept in the record and shown in the row; an empty one takes it back.
void TestInstalledProgramsDialog::updateSourceFromTheMenu_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("prefer");
    QTest::addColumn<QString>("shown"); // in the row afterwards; empty when the dialog stays open

    QTest::newRow("a release's files") << "gh-releases:orvexa/demo/Demo-*.AppImage" << false
                                       << "更新来源：gh-releases:orvexa/demo/Demo-*.AppImage";
    QTest::newRow("preferred, though the package names none")
        << "url:https://example.org/Demo.AppImage" << true
        << "更新来源：url:https://example.org/Demo.AppImage";
    // One unbroken run of 160 letters, with no place to wrap: the row's width is what this case is
    // about.
    const QString longAddress = "url:https://downloads.example.org/" + QString(160, 'a') + "/Demo.AppImage";
    QTest::newRow("a long address") << longAddress << false << "更新来源：" + longAddress;
    QTest::newRow("no source") << "ftp://example.org/Demo.AppImage" << false << "";
}

void TestInstalledProgramsDialog::updateSourceFromTheMenu()
{
    QFETCH(QString, source);
    QFETCH(bool, prefer);
    QFETCH(QString, shown);

    InstalledProgramsDialog dialog;
    const QListView *list = dialog.list();
    QCOMPARE(data(list, 0, Qt::DisplayRole).toString(), QStringLiteral("Basic"));
    action(dialog, 0, "updateSourceAction")->trigger();
    auto *sourceDialog = dialog.findChild<UpdateSourceDialog *>(QStringLiteral("updateSourceDialog"));
    QVERIFY(sourceDialog);
    // The package names no source of its own: there is nothing to prefer the user's to.
    auto *preferBox = sourceDialog->findChild<QCheckBox *>(QStringLiteral("preferBox"));
    QVERIFY(!preferBox->isEnabled());
    preferBox->setChecked(prefer);
    sourceDialog->findChild<QLineEdit *>(QStringLiteral("sourceEdit"))->setText(source);
    // Button 1 is save and button 0 is cancel, the order in which UpdateSourceDialog adds them.
    sourceDialog->getButton(1)->click();
    if (shown.isEmpty()) {
        QVERIFY(sourceDialog->isVisible());
        QVERIFY(
            sourceDialog->findChild<QLabel *>(QStringLiteral("errorLabel"))->text().contains("gh-releases:"));
        // The refused source is dropped by cancelling, and the row may then not show any source.
        sourceDialog->getButton(0)->click();
        QTRY_VERIFY(!dialog.findChild<UpdateSourceDialog *>());
        QVERIFY(data(list, 0, InstalledProgramsDialog::SourceRole).toString().isEmpty());
        return;
    }
    QTRY_VERIFY(!dialog.findChild<UpdateSourceDialog *>());
    QCOMPARE(data(list, 0, InstalledProgramsDialog::SourceRole).toString(), shown);
    // However long the line, the row stays as wide as the list: its buttons stay in view.
    dialog.resize(760, 520);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The size hint is what the view uses to lay out a row. If it were wider than the viewport,
    // the buttons at the row's end would lie outside it. The dialog is shown first so that the
    // viewport has its real width.
    for (int row = 0; row < rows(list); ++row)
        QVERIFY2(list->sizeHintForIndex(list->model()->index(row, 0)).width() <= list->viewport()->width(),
                 qPrintable(QString::number(list->sizeHintForIndex(list->model()->index(row, 0)).width())));
    dialog.hide();
    const DataHome layout(Core::dataHome().path());
    bool found = false;
    // Read from the data home again, so the check does not depend on what the dialog keeps in
    // memory.
    InstalledProgram program =
        InstalledPrograms::find(layout, QStringLiteral("Basic"), QLocale().name(), &found);
    QVERIFY(found);
    QCOMPARE(program.record.updateSource, source);
    // False in every row that gets here, including the one that ticked the box.
    QVERIFY(!program.record.updateSourcePreferred);

    // Taken back with an empty field.
    action(dialog, 0, "updateSourceAction")->trigger();
    // Looked up again: the first dialog was deleted, which the wait above made sure of, and the
    // old pointer must not be used. The field has to start with the source that was saved.
    sourceDialog = dialog.findChild<UpdateSourceDialog *>(QStringLiteral("updateSourceDialog"));
    QCOMPARE(sourceDialog->findChild<QLineEdit *>(QStringLiteral("sourceEdit"))->text(), source);
    sourceDialog->findChild<QLineEdit *>(QStringLiteral("sourceEdit"))->clear();
    sourceDialog->getButton(1)->click();
    QTRY_VERIFY(!dialog.findChild<UpdateSourceDialog *>());
    QVERIFY(data(list, 0, InstalledProgramsDialog::SourceRole).toString().isEmpty());
    program = InstalledPrograms::find(layout, QStringLiteral("Basic"), QLocale().name(), &found);
    QVERIFY(program.record.updateSource.isEmpty());
}

// "全部更新" runs every program's update in turn and ends with what became of each.
// An update that brings another program is put in the installed one's place only when the user
// says so.
void TestInstalledProgramsDialog::anotherProgramIsAskedFor_data()
{
    // The two rows use the same server and the same question, so whatever differs at the end comes
    // from the answer alone.
    QTest::addColumn<bool>("replace"); // the answer to the question
    QTest::newRow("kept out") << false;
    QTest::newRow("taken when the user says so") << true;
}

void TestInstalledProgramsDialog::anotherProgramIsAskedFor()
{
    QFETCH(bool, replace);

    QStringList asked;
    // Records the question in the form "name:reason", so that one string tells which program it
    // was about and why it was asked.
    InstalledProgramsDialog::setOtherProgramConfirmation(
        [&asked, replace](const QString &name, const QString &why) {
            asked << name + QLatin1Char(':') + why;
            return replace;
        });
    const auto restore = qScopeGuard([] { InstalledProgramsDialog::setOtherProgramConfirmation(nullptr); });
    // Version 2 is another program, naming no update information of its own.
    std::unique_ptr<UpdateServer> server;
    // The extra options replace the served package's desktop entry with one that has the name
    // Other. File name and address stay those of Demo, so the check finds an ordinary update and
    // the difference appears only in the package itself.
    QVERIFY(serveAndInstallDemo(m_box->root(), m_box->root() + QStringLiteral("/served"), 2, QString(),
                                &server,
                                {QStringLiteral("--file"), QStringLiteral("demo.desktop"),
                                 QStringLiteral("[Desktop Entry]\nType=Application\nName=Other\nExec=demo\n"
                                                "Icon=demo\nCategories=Network;\nX-AppImage-Version=2\n")}));

    InstalledProgramsDialog::setUpdateProgram(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"));
    InstalledProgramsDialog dialog;
    const QListView *list = dialog.list();
    dialog.findChild<QPushButton *>(QStringLiteral("checkUpdatesButton"))->click();
    // The check cannot tell yet that the package is another program, so the row offers the update
    // as usual and the question comes during the update.
    QTRY_COMPARE_WITH_TIMEOUT(data(list, 1, InstalledProgramsDialog::UpdateRole).toString(),
                              QStringLiteral("有更新"), 30000);
    action(dialog, 1, "updateAction")->trigger();
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("messageLabel"));
    const QString message =
        replace ? QStringLiteral("已将“Demo”更新到 2。") : QStringLiteral("没有更新“Demo”");
    QTRY_VERIFY_WITH_TIMEOUT(label->text().startsWith(message), 60000);
    // Exactly one question: a run repeated with the permission must not ask the same thing again.
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().startsWith(QStringLiteral("Demo:新版本是另一个程序“Other”")),
             qPrintable(asked.first()));
    QCOMPARE(data(list, 1, InstalledProgramsDialog::VersionRole).toString(),
             replace ? QStringLiteral("2") : QStringLiteral("1"));
    // The old package file is gone only when the other program was accepted.
    QCOMPARE(QFileInfo::exists(m_box->dataHome() + QStringLiteral("/appimages/Demo-1.AppImage")), !replace);
}

// A file its publisher replaced, and a new key the old one did not sign with, are put in place
// only when the user says so, after a question that says what changed.
void TestInstalledProgramsDialog::trustIsAskedFor_data()
{
    QTest::addColumn<bool>("newKey"); // else a replaced release
    QTest::addColumn<bool>("accept"); // the answer to the question
    QTest::newRow("a replaced release, kept out") << false << false;
    QTest::newRow("a replaced release, taken when the user says so") << false << true;
    QTest::newRow("a new signing key, kept out") << true << false;
    QTest::newRow("a new signing key, taken when the user says so") << true << true;
}

void TestInstalledProgramsDialog::trustIsAskedFor()
{
    QFETCH(bool, newKey);
    QFETCH(bool, accept);

    // Static, so that both rows with a new key share one pair of keys: the first of them makes the
    // pair, and the second finds the map filled. The rows for a replaced release never need it.
    static QTemporaryDir keys;
    static QMap<QString, QString> fingerprints;
    if (newKey && fingerprints.isEmpty()) {
        for (const QString &name : {QStringLiteral("alice"), QStringLiteral("mallory")})
            fingerprints[name] = makeSigningKey(keys.filePath(QStringLiteral("gnupg")), name);
    }
    QStringList asked;
    InstalledProgramsDialog::setReplacedReleaseConfirmation(
        [&asked, accept](const QString &name, const QString &why) {
            asked << name + QLatin1Char(':') + why;
            return accept;
        });
    InstalledProgramsDialog::setNewKeyConfirmation(
        [&asked, accept](const QString &name, const QString &why, const QString &fingerprint) {
            // The fingerprint is put last, after a colon, so the checks below can tell it from a
            // fingerprint that merely occurs in the reason.
            asked << name + QLatin1Char(':') + why + QLatin1Char(':') + fingerprint;
            return accept;
        });
    const auto restore = qScopeGuard([] {
        InstalledProgramsDialog::setReplacedReleaseConfirmation(nullptr);
        InstalledProgramsDialog::setNewKeyConfirmation(nullptr);
    });
    // Version 2 signed by mallory over version 1 by alice; or version 1 again, other bytes under
    // the installed copy's name.
    std::unique_ptr<UpdateServer> server;
    const QString folder = m_box->root() + QStringLiteral("/served");
    // Two different set-ups lead to the same kind of question. With a new key both packages are
    // signed, each by its own key. For the replaced release the server offers version 1 under the
    // installed file's own name, with one more file inside, so only the bytes differ.
    if (newKey)
        QVERIFY(serveAndInstallDemo(m_box->root(), folder, 2, QString(), &server,
                                    {QStringLiteral("--sign"), QStringLiteral("mallory@orvexa.test")},
                                    {QStringLiteral("--sign"), QStringLiteral("alice@orvexa.test")}));
    else
        QVERIFY(serveAndInstallDemo(
            m_box->root(), folder, 1, QString(), &server,
            {QStringLiteral("--file"), QStringLiteral("usr/share/demo/rebuilt"), QStringLiteral("yes\n")}, {},
            QStringLiteral("Demo-1.AppImage")));
    const QString copy = m_box->dataHome() + QStringLiteral("/appimages/Demo-1.AppImage");
    // Kept from before the update: in the case of the replaced release the version is 1 on both
    // sides, and only the content shows which file is installed.
    const QByteArray installed = readFile(copy);

    InstalledProgramsDialog::setUpdateProgram(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"));
    InstalledProgramsDialog dialog;
    const QListView *list = dialog.list();
    dialog.findChild<QPushButton *>(QStringLiteral("checkUpdatesButton"))->click();
    // The replaced release is already recognised by the check and has a text of its own in the
    // row; a new key is only noticed once the package is there, so that row looks like any other
    // update.
    QTRY_COMPARE_WITH_TIMEOUT(data(list, 1, InstalledProgramsDialog::UpdateRole).toString(),
                              newKey ? QStringLiteral("有更新") : QStringLiteral("发布者替换了已发布的文件"),
                              30000);
    action(dialog, 1, "updateAction")->trigger();
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("messageLabel"));
    const QString message = !accept  ? QStringLiteral("没有更新“Demo”")
                            : newKey ? QStringLiteral("已将“Demo”更新到 2。")
                                     : QStringLiteral("已将“Demo”更新到 1。");
    QTRY_VERIFY2_WITH_TIMEOUT(label->text().startsWith(message), qPrintable(label->text()), 60000);
    QCOMPARE(asked.size(), 1);
    if (newKey) {
        // The reason has to name the new key first and the installed version's key somewhere after
        // it, so that the user can compare the two. The last check is about the separate argument,
        // which must be the new key and not the old one.
        QVERIFY2(asked.first().startsWith(QStringLiteral("Demo:新版本的签名密钥 ") + fingerprints["mallory"]),
                 qPrintable(asked.first()));
        QVERIFY2(asked.first().contains(fingerprints["alice"]), qPrintable(asked.first()));
        QVERIFY2(asked.first().endsWith(QLatin1Char(':') + fingerprints["mallory"]),
                 qPrintable(asked.first()));
    } else {
        QVERIFY2(asked.first().startsWith(QStringLiteral("Demo:发布者替换了已发布的文件")),
                 qPrintable(asked.first()));
    }
    // The number changes only when the new key was accepted; an accepted replacement is still
    // version 1.
    QCOMPARE(data(list, 1, InstalledProgramsDialog::VersionRole).toString(),
             accept && newKey ? QStringLiteral("2") : QStringLiteral("1"));
    // Declined, the installed file is the same byte for byte; with an accepted replacement it
    // equals the file on the server. For an accepted new key the version above is proof enough.
    if (!accept)
        QVERIFY(readFile(copy) == installed);
    else if (!newKey)
        QVERIFY(readFile(copy) == readFile(folder + QStringLiteral("/Demo-1.AppImage")));
}

void TestInstalledProgramsDialog::updatesAll()
{
    std::unique_ptr<UpdateServer> server;
    // Three programs are installed now, and only Demo has a source for updates. One success and
    // the others counted as not updatable is therefore the expected summary.
    QVERIFY(serveAndInstallDemo(m_box->root(), m_box->root() + QStringLiteral("/served-all"), 2, QString(),
                                &server));

    InstalledProgramsDialog::setUpdateProgram(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"));
    InstalledProgramsDialog dialog;
    auto *button = dialog.findChild<QPushButton *>(QStringLiteral("updateAllButton"));
    QVERIFY(button && button->isEnabled());
    button->click();
    // Checked directly after the click: the button is disabled while the run is going, so a second
    // run cannot be started beside it.
    QVERIFY(!button->isEnabled());
    auto *progress = dialog.findChild<QProgressDialog *>(QStringLiteral("updateProgress"));
    QVERIFY(progress);
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("messageLabel"));
    // This part of the text occurs only in the final summary, so waiting for it means waiting for
    // the end of the run.
    QTRY_VERIFY2_WITH_TIMEOUT(label->text().contains(QStringLiteral("个无法更新")), qPrintable(label->text()),
                              60000);
    QVERIFY2(label->text().startsWith(QStringLiteral("1 个程序已更新")), qPrintable(label->text()));
    // The same, whole, in a dialog of its own: the line at the list's foot is narrow for it.
    auto *summary = dialog.findChild<Dtk::Widget::DDialog *>(QStringLiteral("updateSummaryDialog"));
    QVERIFY(summary);
    // Both places must show the same text; the dialog repeats the summary and does not word it
    // anew.
    QCOMPARE(summary->findChild<QLabel *>(QStringLiteral("summaryLabel"))->text(), label->text());
    summary->getButton(0)->click();
    // Looked up by its name until it is gone, as the dialog is deleted some time after the click.
    QTRY_VERIFY(!dialog.findChild<Dtk::Widget::DDialog *>(QStringLiteral("updateSummaryDialog")));
    QCOMPARE(data(dialog.list(), 1, Qt::DisplayRole).toString(), QStringLiteral("Demo"));
    QCOMPARE(data(dialog.list(), 1, InstalledProgramsDialog::VersionRole).toString(), QStringLiteral("2"));
    QTRY_VERIFY(button->isEnabled());
}

// A check that fails says why in its row in a few words, in the row's tooltip in full, and counts in
// the footer as a check that failed, not as a program that is up to date. No tooltip shows the data
// home's folders.
void TestInstalledProgramsDialog::failedCheckSaysWhy_data()
{
    // Put into the path of the control file's address. The empty value selects another set-up
    // altogether, in which no server is listening.
    QTest::addColumn<QString>("served");  // what the server holds at the control file's address
    QTest::addColumn<QString>("because"); // what the row's line says after the server's name
    QTest::newRow("nobody listens at the address") << ""
                                                   << "127.0.0.1: ";
    QTest::newRow("the server has no such file") << "missing/"
                                                 << "127.0.0.1：服务器回答 HTTP 404。";
}

// The list closed while its checks wait for a server that never answers: the checks go with it,
// and what they share with each other, which goes first, is not used after it is gone.
void TestInstalledProgramsDialog::closedWhileChecking()
{
    // Listens but never reads or answers. The system still accepts the connection for it, so a
    // check gets as far as waiting for a reply and stays there.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QString source = m_box->root() + QStringLiteral("/downloads/Demo-1.AppImage");
    const QString control =
        QStringLiteral("http://127.0.0.1:%1/Demo-2.AppImage.zsync").arg(silent.serverPort());
    QVERIFY(
        makeDemoVersion(source, 1, {QStringLiteral("--update-info"), QStringLiteral("zsync|") + control}));
    {
        AppImage package;
        QVERIFY(loadAndWait(package, source, LoadExpect::Readable));
        package.setName(QStringLiteral("Demo"));
        QVERIFY(package.install());
        Core::clearTmp(true);
    }
    // Held by a pointer and not on the stack, so the test can destroy the dialog at a chosen
    // moment, in the middle of a check.
    auto dialog = std::make_unique<InstalledProgramsDialog>();
    dialog->findChild<QPushButton *>(QStringLiteral("checkUpdatesButton"))->click();
    // A connection waiting at the server proves that the check is under way; destroying the dialog
    // earlier would not test the case.
    QTRY_VERIFY(silent.hasPendingConnections());
    // The guarded pointer turns null when the checker is deleted. It is found among the dialog's
    // children, so it has to be gone as soon as the dialog is.
    const QPointer<UpdateChecker> checker = dialog->findChild<UpdateChecker *>();
    QVERIFY(checker);
    dialog.reset();
    QVERIFY(checker.isNull());
}

void TestInstalledProgramsDialog::failedCheckSaysWhy()
{
    QFETCH(QString, served);
    QFETCH(QString, because);

    std::unique_ptr<UpdateServer> server;
    QString control;
    if (served.isEmpty()) {
        // Listens for a moment only to be given a free port. Once closed, connections to that port
        // are refused, which gives a failure at once and without a fixed port number.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // Read before closing, because a server that no longer listens reports port 0.
        control = QStringLiteral("http://127.0.0.1:%1/Demo-2.AppImage.zsync").arg(closed.serverPort());
        closed.close();
        const QString source = m_box->root() + QStringLiteral("/downloads/Demo-1.AppImage");
        QVERIFY(makeDemoVersion(source, 1,
                                {QStringLiteral("--update-info"), QStringLiteral("zsync|") + control}));
        AppImage package;
        QVERIFY(loadAndWait(package, source, LoadExpect::Readable));
        package.setName(QStringLiteral("Demo"));
        QVERIFY(package.install());
        Core::clearTmp(true);
    } else {
        // The server holds the control file at its root, but the installed version asks for it
        // under missing/, so the answer is a 404 from a server that works.
        QVERIFY(serveAndInstallDemo(m_box->root(), m_box->root() + QStringLiteral("/served"), 2, served,
                                    &server));
        control = server->url(served + QStringLiteral("Demo-2.AppImage.zsync")).toString();
    }

    InstalledProgramsDialog dialog;
    const QListView *list = dialog.list();
    QCOMPARE(data(list, 1, Qt::DisplayRole).toString(), QStringLiteral("Demo"));
    auto *check = dialog.findChild<QPushButton *>(QStringLiteral("checkUpdatesButton"));
    check->click();
    // The button is disabled during the check and comes back when every program has its answer, so
    // all rows and the footer can be read after this.
    QTRY_VERIFY_WITH_TIMEOUT(check->isEnabled(), 30000);
    QCOMPARE(data(list, 1, InstalledProgramsDialog::UpdateRole).toString(), QStringLiteral("检查失败"));
    const auto lines = qvariant_cast<Dtk::Widget::DViewItemActionList>(
        list->model()->index(1, 0).data(Dtk::TextActionListRole));
    // The last action of the row is the line about updates; the details come before it.
    QVERIFY(!lines.isEmpty());
    const QString line = lines.last()->data().toString();
    QVERIFY2(line.startsWith(QStringLiteral("检查失败：") + because), qPrintable(line));
    // The line gives the server's name and a reason, never a whole address: "://" would betray
    // one. The full address belongs in the tooltip, which is checked next.
    QVERIFY2(!line.contains(QStringLiteral("://")), qPrintable(line));
    const QString tip = shownTip(data(list, 1, Qt::ToolTipRole).toString());
    QVERIFY2(tip.contains(control), qPrintable(tip));
    // Goes through all rows and not only the failed one, since the others have tooltips as well.
    for (int row = 0; row < rows(list); ++row) {
        QVERIFY2(!data(list, row, Qt::ToolTipRole).toString().contains(m_box->dataHome()),
                 qPrintable(data(list, row, Qt::ToolTipRole).toString()));
    }
    // The three add up: Demo could not be checked, and Basic and Echo have no update information.
    // Neither group may be counted as up to date.
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("messageLabel"))->text(),
             QStringLiteral("检查了 3 个程序：1 个无法检查，2 个没有可用的更新信息。"));
}

// The new version's name comes from the server's control file: a row's tooltip shows it as it is,
// markup and all, and does not draw it.
void TestInstalledProgramsDialog::rowTooltipIsText()
{
    const QString served = m_box->root() + QStringLiteral("/served");
    // Contains both a formatting tag and an image tag, so drawing it as markup would change the
    // text and leave a part of it out.
    const QString name = QStringLiteral("<b>Demo</b> <img src=\"x\">2.AppImage");
    std::unique_ptr<UpdateServer> server;
    QVERIFY(serveAndInstallDemo(m_box->root(), served, 2, QString(), &server));
    // Writes the control file again over the first one, now with this name inside. The address
    // stays the same, so the installed version finds the new content without being built again.
    QVERIFY(makeControlFile(served + QStringLiteral("/Demo-2.AppImage"), QStringLiteral("Demo-2.AppImage"),
                            served + QStringLiteral("/Demo-2.AppImage.zsync"), {QStringLiteral("-f"), name}));
    InstalledProgramsDialog dialog;
    const QListView *list = dialog.list();
    auto *check = dialog.findChild<QPushButton *>(QStringLiteral("checkUpdatesButton"));
    check->click();
    QTRY_VERIFY_WITH_TIMEOUT(check->isEnabled(), 30000);
    QCOMPARE(data(list, 1, InstalledProgramsDialog::UpdateRole).toString(), QStringLiteral("有更新"));
    // Passed through the same decision that Qt makes for a tooltip. The full name comes out only
    // when the dialog escaped it or gave plain text that Qt does not take for markup.
    const QString tip = shownTip(data(list, 1, Qt::ToolTipRole).toString());
    QVERIFY2(tip.contains(QStringLiteral("有更新：") + name), qPrintable(tip));
    // The line that says it has a tooltip of its own.
    const auto lines = qvariant_cast<Dtk::Widget::DViewItemActionList>(
        list->model()->index(1, 0).data(Dtk::TextActionListRole));
    QVERIFY(!lines.isEmpty());
    // Compared whole here, because this tooltip holds nothing but the one message.
    QCOMPARE(shownTip(lines.last()->toolTip()), QStringLiteral("有更新：") + name);
}

// "自动检查更新" is what `orvexa update --auto` sets, read back when the list opens again.
void TestInstalledProgramsDialog::autoCheckFollowsTheBox()
{
    // The setting is kept below the user's configuration folder, so the variable is pointed into
    // the sandbox before any dialog reads or writes it. The old value is saved first, and it can
    // be null.
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_box->home() + QStringLiteral("/.config")));
    const auto restore = qScopeGuard([configHome] {
        // Null means that the variable was not set, which is different from being set to an empty
        // value; it is removed in that case.
        if (configHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", configHome);
    });
    InstalledProgramsDialog::setUpdateProgram(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"));
    {
        // The first dialog lives only in this block. The second one, made after it is gone, can
        // know the setting only from what was stored, which is the point of the test.
        InstalledProgramsDialog dialog;
        auto *box = dialog.findChild<QCheckBox *>(QStringLiteral("autoCheckBox"));
        QVERIFY(box && !box->isChecked());
        box->click();
        QVERIFY(box->isChecked());
        // The box alone could be ticked without effect, so the schedule is asked as well; both
        // have to agree directly after the click.
        QVERIFY(UpdateSchedule::isEnabled());
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("messageLabel"))
                    ->text()
                    .startsWith(QStringLiteral("已打开")));
    }
    InstalledProgramsDialog dialog;
    auto *box = dialog.findChild<QCheckBox *>(QStringLiteral("autoCheckBox"));
    QVERIFY(box->isChecked());
    box->click();
    QVERIFY(!UpdateSchedule::isEnabled());
    // Switching off must remove both files that the schedule may use, not only make isEnabled()
    // answer no.
    QVERIFY(!QFileInfo::exists(UpdateSchedule::autostartFile()) &&
            !QFileInfo::exists(UpdateSchedule::timerFile()));
}

QTEST_MAIN(TestInstalledProgramsDialog)
#include "tst_installedprogramsdialog.moc"
