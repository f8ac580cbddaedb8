#include "installedprogramsdialog.h"

#include "core.h"
#include "datahome.h"
#include "installedprograms.h"
#include "programquestions.h"
#include "programupdate.h"
#include "uninstallation.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace {

enum Column { NameColumn, VersionColumn, PackageColumn, HomeColumn, UpdateColumn, ActionsColumn };
enum HomeColumn { HomeNameColumn, HomeSizeColumn, HomeLastUsedColumn, HomeActionsColumn };

std::function<bool(const QString &, bool *)> &confirmation()
{
    static std::function<bool(const QString &, bool *)> confirm = ProgramQuestions::uninstall;
    return confirm;
}

std::function<bool(const QString &, qint64)> &homeConfirmation()
{
    static std::function<bool(const QString &, qint64)> confirm = ProgramQuestions::deleteHome;
    return confirm;
}

std::function<void(const QString &)> &folderOpener()
{
    static std::function<void(const QString &)> opener = [](const QString &folder) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
    return opener;
}

std::function<bool(const QString &, const QString &)> &downgradeConfirmation()
{
    static std::function<bool(const QString &, const QString &)> confirm = ProgramQuestions::installOlder;
    return confirm;
}

QString &updateProgram()
{
    static QString program;
    return program;
}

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
    resize(820, 420);
    m_table = new QTableWidget(0, 6, this);
    m_table->setObjectName(QStringLiteral("programTable"));
    m_table->setHorizontalHeaderLabels(
        {tr("名称"), tr("版本"), tr("软件包"), tr("主目录"), tr("更新"), QString()});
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
    m_checkButton = new QPushButton(tr("检查更新"));
    m_checkButton->setObjectName(QStringLiteral("checkUpdatesButton"));
    connect(m_checkButton, &QPushButton::clicked, this, &InstalledProgramsDialog::checkForUpdates);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_message, 1);
    bottom->addWidget(m_checkButton, 0, Qt::AlignTop);

    m_homesTitle = new QLabel(tr("已卸载程序留下的主目录"));
    m_homesTable = new QTableWidget(0, 4, this);
    m_homesTable->setObjectName(QStringLiteral("homesTable"));
    m_homesTable->setHorizontalHeaderLabels({tr("主目录"), tr("大小"), tr("最后使用"), QString()});
    m_homesTable->setAccessibleName(tr("已卸载程序留下的主目录"));
    m_homesTable->verticalHeader()->hide();
    m_homesTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_homesTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_homesTable->setMaximumHeight(150);
    m_homesTitle->setBuddy(m_homesTable);
    m_homesNone = new QLabel(tr("卸载程序时保留的私有主目录会列在这里。现在没有这样的主目录。"));
    m_homesNone->setObjectName(QStringLiteral("noHomesLabel"));
    m_homesNone->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_homesTitle);
    layout->addWidget(m_homesTable);
    layout->addWidget(m_homesNone);
    layout->addLayout(bottom);
    refresh();
}

InstalledProgramsDialog::~InstalledProgramsDialog()
{
    // Killed, an update would leave its download behind: it is asked to stop and given time to.
    if (m_update) {
        m_update->disconnect(this);
        m_update->terminate();
        if (!m_update->waitForFinished(30000))
            m_update->kill();
    }
}

void InstalledProgramsDialog::refresh()
{
    const DataHome layout(Core::dataHome().path());
    const QList<InstalledProgram> programs = InstalledPrograms::list(layout, QLocale().name());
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
        open->setEnabled(QFileInfo(program.home).isDir());
        auto *updateButton = new QPushButton(tr("更新"));
        updateButton->setObjectName(QStringLiteral("updateButton"));
        updateButton->setAccessibleName(tr("更新%1").arg(program.name));
        updateButton->setEnabled(false);
        for (QPushButton *button : {updateButton, remove, open}) {
            // The theme's buttons hint at a width that cuts longer texts short.
            button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 24);
            buttonRow->addWidget(button);
        }
        m_table->setCellWidget(row, ActionsColumn, buttons);
        const QString entry = program.entry;
        connect(remove, &QPushButton::clicked, this, [this, entry] {
            for (int at = 0; at < m_table->rowCount(); ++at) {
                if (m_table->item(at, NameColumn)->data(Qt::UserRole).toString() == entry)
                    uninstall(at);
            }
        });
        const QString home = program.home;
        connect(open, &QPushButton::clicked, this, [home] { folderOpener()(home); });
        // The entry's file name finds the program whatever its name is in this language.
        const QString entryName = QFileInfo(program.entry).completeBaseName();
        const QString programName = program.name;
        connect(updateButton, &QPushButton::clicked, this,
                [this, entry, entryName, programName] { update(entry, entryName, programName); });
        m_table->setItem(row, UpdateColumn, new QTableWidgetItem);
        showCheck(row);
    }
    m_table->resizeColumnsToContents();
    // The buttons are cell widgets, which the contents' width leaves out.
    int buttonsWidth = 0;
    for (int row = 0; row < m_table->rowCount(); ++row)
        buttonsWidth = qMax(buttonsWidth, m_table->cellWidget(row, ActionsColumn)->sizeHint().width());
    if (buttonsWidth > 0)
        m_table->setColumnWidth(ActionsColumn, buttonsWidth);
    m_table->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    refreshHomes();
}

void InstalledProgramsDialog::refreshHomes()
{
    const QList<OrphanedHome> homes = InstalledPrograms::orphanedHomes(DataHome(Core::dataHome().path()));
    m_homesTable->setRowCount(0);
    m_homesTable->setRowCount(homes.size());
    for (int row = 0; row < homes.size(); ++row) {
        const OrphanedHome &home = homes.at(row);
        auto *name = new QTableWidgetItem(home.name);
        name->setData(Qt::UserRole, home.path);
        name->setToolTip(home.path);
        m_homesTable->setItem(row, HomeNameColumn, name);
        m_homesTable->setItem(row, HomeSizeColumn,
                              new QTableWidgetItem(QLocale().formattedDataSize(home.size)));
        m_homesTable->setItem(row, HomeLastUsedColumn,
                              new QTableWidgetItem(QLocale().toString(home.lastUsed.toLocalTime().date(),
                                                                      QLocale::ShortFormat)));
        auto *remove = new QPushButton(tr("删除"));
        remove->setObjectName(QStringLiteral("purgeHomeButton"));
        remove->setAccessibleName(tr("删除主目录%1").arg(home.name));
        remove->setMinimumWidth(remove->fontMetrics().horizontalAdvance(remove->text()) + 24);
        m_homesTable->setCellWidget(row, HomeActionsColumn, remove);
        connect(remove, &QPushButton::clicked, this,
                [this, path = home.path, folder = home.name, size = home.size] {
                    purgeHome(path, folder, size);
                });
    }
    m_homesTable->resizeColumnsToContents();
    m_homesTable->horizontalHeader()->setSectionResizeMode(HomeNameColumn, QHeaderView::Stretch);
    m_homesTable->setVisible(!homes.isEmpty());
    m_homesNone->setVisible(homes.isEmpty());
}

void InstalledProgramsDialog::purgeHome(const QString &path, const QString &name, qint64 size)
{
    if (!homeConfirmation()(name, size))
        return;
    const QString why = Uninstallation::purgeHome(DataHome(Core::dataHome().path()), path);
    m_message->setText(why.isEmpty() ? tr("已删除主目录“%1”。").arg(name)
                                     : tr("无法删除主目录“%1”：%2").arg(name, why));
    refreshHomes();
}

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
        const QStringList failed = Uninstallation(layout, program, purgeHome).run(&removed);
        if (!removed)
            m_message->setText(tr("无法卸载“%1”：%2").arg(program.name, failed.join(QLatin1Char('\n'))));
        else if (!failed.isEmpty())
            m_message->setText(
                tr("“%1”已卸载，但以下文件无法删除：%2").arg(program.name, failed.join(QLatin1Char('\n'))));
        else
            m_message->setText(tr("已卸载“%1”。").arg(program.name));
        refresh();
        if (removed)
            emit uninstalled(program.name);
        return;
    }
}

int InstalledProgramsDialog::rowOf(const QString &entry) const
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (m_table->item(row, NameColumn)->data(Qt::UserRole).toString() == entry)
            return row;
    }
    return -1;
}

void InstalledProgramsDialog::showCheck(int row)
{
    const QString entry = m_table->item(row, NameColumn)->data(Qt::UserRole).toString();
    QTableWidgetItem *item = m_table->item(row, UpdateColumn);
    const auto found = m_checks.constFind(entry);
    QString text;
    QString tip;
    bool available = false;
    if (found != m_checks.constEnd()) {
        switch (found->state) {
        case UpdateChecker::State::UpdateAvailable:
            text = tr("有更新");
            tip = found->text;
            available = true;
            break;
        case UpdateChecker::State::UpToDate:
            text = tr("已是最新");
            break;
        case UpdateChecker::State::Unsupported:
            text = found->text.isEmpty() ? tr("没有更新信息") : tr("不支持");
            tip = found->text.isEmpty() ? QString() : tr("不支持的更新信息：%1").arg(found->text);
            break;
        case UpdateChecker::State::Failed:
            text = tr("检查失败");
            tip = found->text;
            break;
        }
    }
    item->setText(text);
    item->setToolTip(tip);
    m_table->resizeColumnToContents(UpdateColumn);
    if (QWidget *cell = m_table->cellWidget(row, ActionsColumn)) {
        if (auto *button = cell->findChild<QPushButton *>(QStringLiteral("updateButton")))
            button->setEnabled(available && !m_update);
    }
}

void InstalledProgramsDialog::checkForUpdates()
{
    if (m_checking > 0)
        return;
    const DataHome layout(Core::dataHome().path());
    const QList<InstalledProgram> programs = InstalledPrograms::list(layout, QLocale().name());
    if (programs.isEmpty())
        return;
    m_checks.clear();
    m_checkButton->setEnabled(false);
    m_message->setText(tr("正在检查更新……"));
    m_checking = programs.size();
    for (const InstalledProgram &program : programs) {
        auto *checker = new UpdateChecker(this);
        const QString entry = program.entry;
        connect(checker, &UpdateChecker::result, this,
                [this, checker, entry](UpdateChecker::State state, const QString &text) {
                    checker->deleteLater();
                    checked(entry, state, text);
                });
        checker->check(ProgramUpdate::updateInfo(program), program.package);
    }
}

void InstalledProgramsDialog::checked(const QString &entry, UpdateChecker::State state, const QString &text)
{
    m_checks.insert(entry, Check{state, text});
    const int row = rowOf(entry);
    if (row >= 0)
        showCheck(row);
    if (--m_checking > 0)
        return;
    m_checkButton->setEnabled(true);
    int available = 0;
    for (const Check &check : qAsConst(m_checks))
        available += check.state == UpdateChecker::State::UpdateAvailable ? 1 : 0;
    m_message->setText(available == 0 ? tr("所有程序都已是最新版本，或无法更新。")
                                      : tr("%n 个程序有更新。", nullptr, available));
}

void InstalledProgramsDialog::update(const QString &entry, const QString &entryName, const QString &name,
                                     bool allowDowngrade)
{
    if (m_update)
        return;
    const QString program =
        updateProgram().isEmpty() ? QCoreApplication::applicationFilePath() : updateProgram();
    m_update = new QProcess(this);
    m_update->setProgram(program);
    QStringList arguments{QStringLiteral("update"), entryName, QStringLiteral("--json")};
    if (allowDowngrade)
        arguments << QStringLiteral("--allow-downgrade");
    m_update->setArguments(arguments);
    // Its messages are for this list; a line it cannot write would only be lost.
    m_update->setProcessChannelMode(QProcess::SeparateChannels);

    auto *progress = new QProgressDialog(this);
    progress->setObjectName(QStringLiteral("updateProgress"));
    progress->setWindowTitle(tr("更新“%1”").arg(name));
    progress->setLabelText(tr("正在检查新版本……"));
    progress->setCancelButtonText(tr("取消"));
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    progress->setWindowModality(Qt::WindowModal);
    // Cancelling asks the update to stop; it takes its download away and says so when it ends.
    connect(progress, &QProgressDialog::canceled, m_update, [this, progress] {
        progress->setLabelText(tr("正在取消……"));
        m_update->terminate();
    });

    auto finalMessage = std::make_shared<QString>();
    auto downgrade = std::make_shared<QString>(); // why, when the update brought an older version
    auto buffer = std::make_shared<QByteArray>();
    connect(m_update, &QProcess::readyReadStandardOutput, this,
            [this, progress, finalMessage, downgrade, buffer] {
                *buffer += m_update->readAllStandardOutput();
                int end;
                while ((end = buffer->indexOf('\n')) >= 0) {
                    const QJsonObject event = QJsonDocument::fromJson(buffer->left(end)).object();
                    buffer->remove(0, end + 1);
                    const QString kind = event.value(QStringLiteral("event")).toString();
                    if (kind == QLatin1String("progress")) {
                        const qint64 done =
                            event.value(QStringLiteral("downloaded")).toVariant().toLongLong();
                        const qint64 total = event.value(QStringLiteral("total")).toVariant().toLongLong();
                        progress->setValue(event.value(QStringLiteral("percent")).toInt());
                        progress->setLabelText(tr("已下载 %1 / %2")
                                                   .arg(QLocale().formattedDataSize(done, 1),
                                                        QLocale().formattedDataSize(total, 1)));
                    } else if (kind == QLatin1String("stage")) {
                        const QString stage = event.value(QStringLiteral("stage")).toString();
                        if (stage == QLatin1String("downloading"))
                            progress->setLabelText(tr("正在下载新版本……"));
                        else if (stage == QLatin1String("installing"))
                            progress->setLabelText(tr("正在安装新版本……"));
                    } else if (kind == QLatin1String("finished")) {
                        *finalMessage = event.value(QStringLiteral("message")).toString();
                        if (event.value(QStringLiteral("result")).toString() == QLatin1String("downgrade"))
                            *downgrade = event.value(QStringLiteral("why")).toString();
                    }
                }
            });
    const auto ended = [this, progress, finalMessage, downgrade, entry, entryName, name](bool ok) {
        QString message = *finalMessage;
        // The command line's own advice (an option to add) is no use here: the question follows.
        if (!downgrade->isEmpty())
            message = tr("没有更新“%1”，已安装的版本保持原样。%2").arg(name, *downgrade);
        if (message.isEmpty()) {
            const QString why = QString::fromLocal8Bit(m_update->readAllStandardError()).trimmed();
            message = tr("无法更新“%1”。%2").arg(name, why.isEmpty() ? m_update->errorString() : why);
        }
        m_message->setText(message);
        progress->deleteLater();
        m_update->deleteLater();
        m_update = nullptr;
        if (ok)
            m_checks.remove(entry);
        refresh();
        if (!downgrade->isEmpty() && downgradeConfirmation()(name, *downgrade))
            update(entry, entryName, name, true);
    };
    connect(m_update, &QProcess::errorOccurred, this, [ended](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended(false);
    });
    connect(m_update, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [ended](int code, QProcess::ExitStatus status) {
                ended(status == QProcess::NormalExit && code == 0);
            });
    m_update->start();
    progress->show();
    for (int row = 0; row < m_table->rowCount(); ++row)
        showCheck(row);
}

void InstalledProgramsDialog::setConfirmation(std::function<bool(const QString &, bool *)> confirm)
{
    confirmation() = confirm ? std::move(confirm) : ProgramQuestions::uninstall;
}

void InstalledProgramsDialog::setDowngradeConfirmation(
    std::function<bool(const QString &, const QString &)> confirm)
{
    downgradeConfirmation() = confirm ? std::move(confirm) : ProgramQuestions::installOlder;
}

void InstalledProgramsDialog::setHomeConfirmation(std::function<bool(const QString &, qint64)> confirm)
{
    homeConfirmation() = confirm ? std::move(confirm) : ProgramQuestions::deleteHome;
}

void InstalledProgramsDialog::setUpdateProgram(const QString &program)
{
    updateProgram() = program;
}

void InstalledProgramsDialog::setFolderOpener(std::function<void(const QString &)> opener)
{
    if (opener)
        folderOpener() = std::move(opener);
    else
        folderOpener() = [](const QString &folder) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        };
}
