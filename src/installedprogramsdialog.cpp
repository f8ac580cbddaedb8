/*
 * Fills a table with the installed programs and lets the user uninstall one or open its home
 * folder. Each row carries its program's entry path as hidden data. A click on uninstall finds the
 * row by that path and reads the program afresh from the data home before acting, so it relies on
 * no row number or copy from the time the table was filled. The question to the user and the
 * opening of folders go through two replaceable functions that all dialogs of the process share.
 * After a confirmed uninstall the table is rebuilt, whatever the outcome.
 */
#include "installedprogramsdialog.h"

#include "core.h"
#include "datahome.h"
#include "installedprograms.h"

#include <DDialog>

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

DWIDGET_USE_NAMESPACE

namespace {

// The order must match the header labels set in the constructor, where the table is made with a
// literal 5 columns. A new column needs all three changed together.
enum Column { NameColumn, VersionColumn, PackageColumn, HomeColumn, ActionsColumn };

bool askUser(const QString &name, bool *purgeHome)
{
    DDialog dialog;
    dialog.setTitle(InstalledProgramsDialog::tr("卸载“%1”？").arg(name));
    dialog.setMessage(InstalledProgramsDialog::tr("将删除它的快捷方式、软件包、图标和文件类型。"));
    auto *purge = new QCheckBox(InstalledProgramsDialog::tr("同时删除私有主目录"));
    purge->setObjectName(QStringLiteral("purgeHome"));
    dialog.addContent(purge);
    dialog.addButton(InstalledProgramsDialog::tr("取消"));
    dialog.addButton(InstalledProgramsDialog::tr("卸载"), true, DDialog::ButtonWarning);
    // exec() gives the index of the button in the order of adding: 0 for cancel, 1 for uninstall.
    // Closing the dialog gives neither, so it counts as no. The check box is read in either case,
    // and the caller ignores it after a no.
    const bool confirmed = dialog.exec() == 1;
    *purgeHome = purge->isChecked();
    return confirmed;
}

// Returns a reference, so that assigning to the result replaces the function for later calls.
std::function<bool(const QString &, bool *)> &confirmation()
{
    static std::function<bool(const QString &, bool *)> confirm = askUser;
    return confirm;
}

std::function<void(const QString &)> &folderOpener()
{
    static std::function<void(const QString &)> opener = [](const QString &folder) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
    return opener;
}

// Only a theme name has a fallback: an empty or unknown one yields a null icon and so the generic
// executable one. An absolute path is loaded as it is.
QIcon programIcon(const QString &icon)
{
    if (icon.startsWith(QLatin1Char('/')))
        return QIcon(icon);
    const QIcon themed = QIcon::fromTheme(icon);
    return themed.isNull() ? QIcon::fromTheme(QStringLiteral("application-x-executable")) : themed;
}

} // namespace

InstalledProgramsDialog::InstalledProgramsDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("已安装的程序"));
    resize(720, 420);
    m_table = new QTableWidget(0, 5, this);
    m_table->setObjectName(QStringLiteral("programTable"));
    m_table->setHorizontalHeaderLabels({tr("名称"), tr("版本"), tr("软件包"), tr("主目录"), QString()});
    m_table->setAccessibleName(tr("已安装的程序"));
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_table->setIconSize(QSize(32, 32));
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("messageLabel"));
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(m_message);
    refresh();
}

void InstalledProgramsDialog::refresh()
{
    const DataHome layout(Core::dataHome().path());
    const QList<InstalledProgram> programs = InstalledPrograms::list(layout, QLocale().name());
    // Going through zero drops the old rows with their items and buttons, so that nothing of the
    // previous fill survives in a row that is reused.
    m_table->setRowCount(0);
    m_table->setRowCount(programs.size());
    for (int row = 0; row < programs.size(); ++row) {
        const InstalledProgram &program = programs.at(row);
        auto *name = new QTableWidgetItem(programIcon(program.icon), program.name);
        name->setData(Qt::UserRole, program.entry);
        m_table->setItem(row, NameColumn, name);
        m_table->setItem(row, VersionColumn, new QTableWidgetItem(program.record.version));
        m_table->setItem(
            row, PackageColumn,
            new QTableWidgetItem(QLocale().formattedDataSize(InstalledPrograms::diskUsage(program.package))));
        m_table->setItem(
            row, HomeColumn,
            new QTableWidgetItem(QLocale().formattedDataSize(InstalledPrograms::diskUsage(program.home))));

        auto *buttons = new QWidget;
        auto *buttonRow = new QHBoxLayout(buttons);
        buttonRow->setContentsMargins(4, 0, 4, 0);
        auto *remove = new QPushButton(tr("卸载"));
        remove->setObjectName(QStringLiteral("uninstallButton"));
        remove->setAccessibleName(tr("卸载%1").arg(program.name));
        auto *open = new QPushButton(tr("打开主目录"));
        open->setObjectName(QStringLiteral("openHomeButton"));
        open->setAccessibleName(tr("打开%1的主目录").arg(program.name));
        // The folder may not exist, and an empty path is no folder either. This is tested at
        // filling time only, so a folder made later needs a refresh() to enable the button.
        open->setEnabled(QFileInfo(program.home).isDir());
        buttonRow->addWidget(remove);
        buttonRow->addWidget(open);
        m_table->setCellWidget(row, ActionsColumn, buttons);
        // Copied for the lambda, because `program` refers into a list that ends with this call
        // while the button lives on.
        const QString entry = program.entry;
        // Rows may have moved since the button was made, hence the search by entry. The row count
        // is read again on each turn because uninstall() rebuilds the table inside this loop.
        connect(remove, &QPushButton::clicked, this, [this, entry] {
            for (int at = 0; at < m_table->rowCount(); ++at) {
                if (m_table->item(at, NameColumn)->data(Qt::UserRole).toString() == entry)
                    uninstall(at);
            }
        });
        const QString home = program.home;
        connect(open, &QPushButton::clicked, this, [home] { folderOpener()(home); });
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
}

// An entry that is no longer listed ends the loop without a question or a message. The list being
// looped over stays alive until the loop ends, so `program` is valid during the question, the
// uninstall and the refresh.
void InstalledProgramsDialog::uninstall(int row)
{
    const QString entry = m_table->item(row, NameColumn)->data(Qt::UserRole).toString();
    const DataHome layout(Core::dataHome().path());
    for (const InstalledProgram &program : InstalledPrograms::list(layout, QLocale().name())) {
        if (program.entry != entry)
            continue;
        bool purgeHome = false;
        if (!confirmation()(program.name, &purgeHome))
            return;
        bool removed = false;
        // Two results are told apart here: *removed says whether the program is gone, the lines
        // say what went wrong. With removed true and two lines, the user reads that it is
        // uninstalled, followed by those two lines.
        const QStringList failed = InstalledPrograms::uninstall(layout, program, purgeHome, &removed);
        if (!removed)
            m_message->setText(tr("无法卸载“%1”：%2").arg(program.name, failed.join(QLatin1Char('\n'))));
        else if (!failed.isEmpty())
            m_message->setText(
                tr("“%1”已卸载，但以下文件无法删除：%2").arg(program.name, failed.join(QLatin1Char('\n'))));
        else
            m_message->setText(tr("已卸载“%1”。").arg(program.name));
        // Done before the signal, so that a receiver looking at table() already finds the rebuilt
        // rows.
        refresh();
        if (removed)
            emit uninstalled(program.name);
        return;
    }
}

// An empty function brings the built-in question back. Dialogs already open follow the change too,
// as uninstall() asks for the function at each use.
void InstalledProgramsDialog::setConfirmation(std::function<bool(const QString &, bool *)> confirm)
{
    confirmation() = confirm ? std::move(confirm) : askUser;
}

// The default is an unnamed lambda inside folderOpener(), so it is repeated here for an empty
// opener. A change to one must be made in both.
void InstalledProgramsDialog::setFolderOpener(std::function<void(const QString &)> opener)
{
    if (opener)
        folderOpener() = std::move(opener);
    else
        folderOpener() = [](const QString &folder) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        };
}
