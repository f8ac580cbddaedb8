// The list of installed programs: what it shows, uninstalling with and without the home folder,
// and opening a program's home folder.
#include "appimage.h"
#include "core.h"
#include "installedprogramsdialog.h"
#include "testsupport.h"

#include <QLabel>
#include <QPushButton>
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
    QWidget *cell = table->cellWidget(row, 4);
    return cell ? cell->findChild<QPushButton *>(QLatin1String(name)) : nullptr;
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

QTEST_MAIN(TestInstalledProgramsDialog)
#include "tst_installedprogramsdialog.moc"
