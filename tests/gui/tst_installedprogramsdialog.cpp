// The list of installed programs: what it shows, uninstalling with and without the home folder,
// opening a program's home folder, deleting the home folders uninstalled programs left, and
// checking for and installing a newer version from a server on 127.0.0.1, through the real command
// line as the list runs it.
#include "appimage.h"
#include "core.h"
#include "datahome.h"
#include "desktopentry.h"
#include "installedprogramsdialog.h"
#include "testsupport.h"

#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QtTest>

using namespace TestSupport;

class TestInstalledProgramsDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listsPrograms();
    void uninstall_data();
    void uninstall();
    void opensHome();
    void leftHomes_data();
    void leftHomes();
    void updatesFromTheList_data();
    void updatesFromTheList();

private:
    Sandbox *m_box = nullptr;
};

namespace {

bool install(const Sandbox &box, const QString &fixtureName, const QString &name)
{
    const QString source = box.root() + QStringLiteral("/downloads/") + name + QStringLiteral(".AppImage");
    QDir().mkpath(QFileInfo(source).path());
    if (!QFile::copy(fixture(fixtureName), source))
        return false;
    AppImage package;
    if (!loadAndWait(package, source, LoadExpect::Readable))
        return false;
    package.setName(name);
    package.setIcon(AppIcon{QPixmap(), package.icon().source, AppIcon::File});
    const bool installed = package.install();
    Core::clearTmp(true);
    return installed;
}

QPushButton *button(QTableWidget *table, int row, const char *name)
{
    QWidget *cell = table->cellWidget(row, 5);
    return cell ? cell->findChild<QPushButton *>(QLatin1String(name)) : nullptr;
}

// The folder names the section of left-behind homes shows, in order.
QStringList listedHomes(InstalledProgramsDialog &dialog)
{
    QStringList names;
    for (int row = 0; row < dialog.homesTable()->rowCount(); ++row)
        names << dialog.homesTable()->item(row, 0)->text();
    return names;
}

} // namespace

void TestInstalledProgramsDialog::init()
{
    m_box = new Sandbox;
    QVERIFY(Core::init());
    QVERIFY(install(*m_box, QStringLiteral("rich.AppImage"), QStringLiteral("Echo")));
    QVERIFY(install(*m_box, QStringLiteral("basic.AppImage"), QStringLiteral("Basic")));
}

void TestInstalledProgramsDialog::cleanup()
{
    InstalledProgramsDialog::setConfirmation(nullptr);
    InstalledProgramsDialog::setFolderOpener(nullptr);
    InstalledProgramsDialog::setHomeConfirmation(nullptr);
    delete m_box;
    m_box = nullptr;
}

void TestInstalledProgramsDialog::listsPrograms()
{
    InstalledProgramsDialog dialog;
    QTableWidget *table = dialog.table();
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Basic"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("Echo"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("2.1.0"));
    QVERIFY(table->item(1, 2)->text().contains(QStringLiteral("KiB")));
    QVERIFY(!table->item(1, 0)->icon().isNull());
    QVERIFY(button(table, 0, "uninstallButton") && button(table, 0, "openHomeButton"));
}

void TestInstalledProgramsDialog::uninstall_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("purgeHome");
    QTest::newRow("confirmed, home kept") << true << false;
    QTest::newRow("confirmed, home deleted") << true << true;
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
    QVERIFY(writeFile(home + QStringLiteral("/settings"), "mine"));

    InstalledProgramsDialog dialog;
    QSignalSpy uninstalled(&dialog, &InstalledProgramsDialog::uninstalled);
    button(dialog.table(), 1, "uninstallButton")->click();
    QCOMPARE(asked, QStringList{QStringLiteral("Echo")});
    QCOMPARE(uninstalled.count(), confirmed ? 1 : 0);
    QCOMPARE(dialog.table()->rowCount(), confirmed ? 1 : 2);
    QCOMPARE(QFileInfo::exists(data + QStringLiteral("/applications/Echo.desktop")), !confirmed);
    QCOMPARE(QFileInfo::exists(data + QStringLiteral("/appimages/Echo.AppImage")), !confirmed);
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

void TestInstalledProgramsDialog::opensHome()
{
    QStringList opened;
    InstalledProgramsDialog::setFolderOpener([&](const QString &folder) { opened << folder; });
    InstalledProgramsDialog dialog;
    button(dialog.table(), 0, "openHomeButton")->click();
    QCOMPARE(opened, QStringList{m_box->dataHome() + QStringLiteral("/appimages/homes/Basic.AppImage_home")});
}

void TestInstalledProgramsDialog::leftHomes_data()
{
    QTest::addColumn<bool>("confirmed");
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
        QVERIFY(dialog.homesTable()->isHidden());
        QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("noHomesLabel"))->isHidden());
    }
    // What an uninstall that kept the home leaves.
    const QString home = layout.homeFolder(QStringLiteral("Left.AppImage"));
    QVERIFY(writeFile(home + QStringLiteral("/settings"), QByteArray(5000, 'x')));
    QStringList asked;
    InstalledProgramsDialog::setHomeConfirmation([&](const QString &name, qint64 size) {
        asked << QStringLiteral("%1 %2").arg(name).arg(size);
        return confirmed;
    });

    InstalledProgramsDialog dialog;
    QCOMPARE(listedHomes(dialog), QStringList{QStringLiteral("Left.AppImage_home")});
    QVERIFY(!dialog.homesTable()->isHidden());
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("noHomesLabel"))->isHidden());
    QCOMPARE(dialog.homesTable()->item(0, 1)->text(), QLocale().formattedDataSize(5000));
    if (usedSinceListed) {
        QVERIFY(writeFile(layout.entryFile(QStringLiteral("Left")),
                          "[Desktop Entry]\nType=Application\nName=Left\nExec=" +
                              DesktopEntry::launcherExec(layout.launcherScript(),
                                                         layout.packageCopy(QStringLiteral("Left.AppImage")),
                                                         home)
                                  .toUtf8() +
                              "\n"));
    }
    auto *remove = qobject_cast<QPushButton *>(dialog.homesTable()->cellWidget(0, 3));
    QVERIFY(remove);
    remove->click();
    QCOMPARE(asked, QStringList{QStringLiteral("Left.AppImage_home 5000")});
    const bool deleted = confirmed && !usedSinceListed;
    QCOMPARE(QFileInfo::exists(home + QStringLiteral("/settings")), !deleted);
    const QString said = dialog.findChild<QLabel *>(QStringLiteral("messageLabel"))->text();
    QVERIFY2(message.isEmpty() ? said.isEmpty() : said.contains(message), qPrintable(said));
    QCOMPARE(listedHomes(dialog),
             deleted || usedSinceListed ? QStringList() : QStringList{QStringLiteral("Left.AppImage_home")});
    QCOMPARE(dialog.homesTable()->isHidden(), deleted || usedSinceListed);
    // The installed programs' homes are never offered.
    QVERIFY(QFileInfo(layout.homeFolder(QStringLiteral("Echo.AppImage"))).isDir());
    QVERIFY(QFileInfo(layout.homeFolder(QStringLiteral("Basic.AppImage"))).isDir());
}

void TestInstalledProgramsDialog::updatesFromTheList_data()
{
    QTest::addColumn<QString>("path"); // the version 2 that the server serves
    QTest::addColumn<int>("served");   // its version
    QTest::addColumn<bool>("cancel");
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
    InstalledProgramsDialog::setDowngradeConfirmation(
        [&asked, downgrade](const QString &name, const QString &why) {
            asked << name + QLatin1Char(':') + why;
            return downgrade == 1;
        });
    const auto restore = qScopeGuard([] { InstalledProgramsDialog::setDowngradeConfirmation(nullptr); });
    const QString folder = m_box->root() + QStringLiteral("/served");
    QVERIFY(makeDemoVersion(folder + QStringLiteral("/Demo-2.AppImage"), served, {}));
    QVERIFY(makeControlFile(folder + QStringLiteral("/Demo-2.AppImage"), QStringLiteral("Demo-2.AppImage"),
                            folder + QStringLiteral("/Demo-2.AppImage.zsync")));
    UpdateServer server(folder);
    QVERIFY(server.isRunning());
    const QString source = m_box->root() + QStringLiteral("/downloads/Demo-1.AppImage");
    const QString control = server.url(path + QStringLiteral("Demo-2.AppImage.zsync")).toString();
    QVERIFY(
        makeDemoVersion(source, 1, {QStringLiteral("--update-info"), QStringLiteral("zsync|") + control}));
    AppImage package;
    QVERIFY(loadAndWait(package, source, LoadExpect::Readable));
    package.setName(QStringLiteral("Demo"));
    QVERIFY(package.install());
    Core::clearTmp(true);

    InstalledProgramsDialog::setUpdateProgram(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"));
    InstalledProgramsDialog dialog;
    QTableWidget *table = dialog.table();
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("Demo"));
    QVERIFY(!button(table, 1, "updateButton")->isEnabled());
    dialog.findChild<QPushButton *>(QStringLiteral("checkUpdatesButton"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(table->item(1, 4)->text(), QStringLiteral("有更新"), 30000);
    QTRY_VERIFY(!table->item(0, 4)->text().isEmpty());
    QCOMPARE(table->item(0, 4)->text(), QStringLiteral("没有更新信息"));
    QVERIFY(button(table, 1, "updateButton")->isEnabled());
    QVERIFY(!button(table, 0, "updateButton")->isEnabled());

    button(table, 1, "updateButton")->click();
    auto *progress = dialog.findChild<QProgressDialog *>(QStringLiteral("updateProgress"));
    QVERIFY(progress);
    if (cancel) {
        QTRY_VERIFY_WITH_TIMEOUT(progress->labelText().startsWith(QStringLiteral("已下载")), 30000);
        progress->findChild<QPushButton *>()->click();
    }
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("messageLabel"));
    QTRY_VERIFY_WITH_TIMEOUT(label->text().startsWith(message), 60000);
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(1, 1)->text(), version);
    QCOMPARE(asked, downgrade < 0 ? QStringList()
                                  : QStringList{QStringLiteral("Demo:新版本 0 比已安装的版本 1 旧。")});
    QCOMPARE(QFileInfo::exists(m_box->dataHome() + QStringLiteral("/appimages/Demo-1.AppImage")),
             version == "1");
    QCOMPARE(QDir(m_box->dataHome() + QStringLiteral("/appimages"))
                 .entryList({QStringLiteral(".orvexa-update-*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());
}

QTEST_MAIN(TestInstalledProgramsDialog)
#include "tst_installedprogramsdialog.moc"
