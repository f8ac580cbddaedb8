// The list's updates: checking every program, an update or all of them, the way back and the
// source of updates, each run as the command line runs it, in a process of its own.
#include "installedprogramsdialog.h"

#include "core.h"
#include "datahome.h"
#include "installedprograms.h"
#include "programquestions.h"
#include "programupdate.h"
#include "requestlimiter.h"
#include "updaterun.h"
#include "updateschedule.h"
#include "updatesourcedialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace {

std::function<bool(const QString &, const QString &)> &downgradeConfirmation()
{
    static std::function<bool(const QString &, const QString &)> confirm = ProgramQuestions::installOlder;
    return confirm;
}

std::function<bool(const QString &, const QString &)> &otherProgramConfirmation()
{
    static std::function<bool(const QString &, const QString &)> confirm = ProgramQuestions::installOther;
    return confirm;
}

QString &updateProgram()
{
    static QString program;
    return program;
}

// What runs an update or the way back: the program set for it, else this one.
QString commandProgram()
{
    return updateProgram().isEmpty() ? QCoreApplication::applicationFilePath() : updateProgram();
}

} // namespace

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
    if (!m_checkRequests)
        m_checkRequests = new RequestLimiter(this);
    for (const InstalledProgram &program : programs) {
        auto *checker = new UpdateChecker(this);
        checker->setRequestLimiter(m_checkRequests);
        checker->setInstalledDigest(program.hasRecord ? program.record.packageDigest : PackageDigest());
        // What an update refused unasked (an older version, another program) is no update.
        checker->setSkipRefused(true);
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
        showActions(row);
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
                                     bool allowDowngrade, bool allowOtherProgram)
{
    if (m_update)
        return;
    m_update = new UpdateRun(commandProgram(), entryName, name, allowDowngrade, allowOtherProgram, this);
    connect(m_update, &UpdateRun::finished, this,
            [this, entry, entryName, name, allowDowngrade, allowOtherProgram](
                bool ok, const QString &message, const QString &downgrade, const QString &otherProgram) {
                const bool all = m_update->isAll();
                m_update->deleteLater();
                m_update = nullptr;
                m_message->setText(message);
                if (ok && all)
                    m_checks.clear();
                else if (ok)
                    m_checks.remove(entry);
                refresh();
                // Each question once: what was allowed stays allowed when the next one follows.
                if (!downgrade.isEmpty() && downgradeConfirmation()(name, downgrade))
                    update(entry, entryName, name, true, allowOtherProgram);
                else if (!otherProgram.isEmpty() && otherProgramConfirmation()(name, otherProgram))
                    update(entry, entryName, name, allowDowngrade, true);
            });
    m_update->start();
    m_updateAllButton->setEnabled(false);
    for (int row = 0; row < m_programs->rowCount(); ++row)
        showActions(row);
}

void InstalledProgramsDialog::chooseSource(const QString &entry)
{
    InstalledProgram program;
    if (!current(entry, &program))
        return;
    if (!program.hasRecord) {
        m_message->setText(
            tr("“%1”没有安装记录（它是由旧版本安装的），重新安装后才能指定更新来源。").arg(program.name));
        return;
    }
    auto *dialog = new UpdateSourceDialog(program, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, entry, name = program.name] {
        m_message->setText(tr("已保存“%1”的更新来源。").arg(name));
        m_checks.remove(entry);
        refresh();
    });
    dialog->open();
}

void InstalledProgramsDialog::rollback(const QString &entry, const QString &entryName, const QString &name)
{
    if (m_update || m_rollback)
        return;
    m_rollback = new QProcess(this);
    connect(m_rollback, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, entry, name](int code, QProcess::ExitStatus status) {
                const QString said = QString::fromLocal8Bit(code == 0 ? m_rollback->readAllStandardOutput()
                                                                      : m_rollback->readAllStandardError())
                                         .trimmed();
                m_rollback->deleteLater();
                m_rollback = nullptr;
                if (status == QProcess::NormalExit && code == 0)
                    m_message->setText(said);
                else
                    m_message->setText(
                        tr("无法回退“%1”：%2")
                            .arg(name, said.startsWith(QLatin1String("orvexa: ")) ? said.mid(8) : said));
                m_checks.remove(entry);
                refresh();
            });
    connect(m_rollback, &QProcess::errorOccurred, this, [this, name](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        m_message->setText(tr("无法回退“%1”：%2").arg(name, m_rollback->errorString()));
        m_rollback->deleteLater();
        m_rollback = nullptr;
        refresh();
    });
    m_message->setText(tr("正在回退“%1”……").arg(name));
    m_rollback->start(commandProgram(), {QStringLiteral("rollback"), QStringLiteral("--"), entryName});
    for (int row = 0; row < m_programs->rowCount(); ++row)
        showActions(row);
}

void InstalledProgramsDialog::setDowngradeConfirmation(
    std::function<bool(const QString &, const QString &)> confirm)
{
    downgradeConfirmation() = confirm ? std::move(confirm) : ProgramQuestions::installOlder;
}

void InstalledProgramsDialog::setOtherProgramConfirmation(
    std::function<bool(const QString &, const QString &)> confirm)
{
    otherProgramConfirmation() = confirm ? std::move(confirm) : ProgramQuestions::installOther;
}

void InstalledProgramsDialog::setUpdateProgram(const QString &program)
{
    updateProgram() = program;
}

void InstalledProgramsDialog::setAutoCheck(bool on)
{
    const QString orvexa = updateProgram().isEmpty()
                               ? QCoreApplication::applicationDirPath() + QStringLiteral("/orvexa")
                               : updateProgram();
    const UpdateSchedule::Outcome outcome = on ? UpdateSchedule::enable(orvexa) : UpdateSchedule::disable();
    if (!outcome.ok) {
        const QSignalBlocker blocker(m_autoCheckBox);
        m_autoCheckBox->setChecked(!on);
        m_message->setText(tr("无法更改自动检查更新：%1").arg(outcome.error));
        return;
    }
    m_message->setText(!on ? tr("已关闭自动检查更新。")
                           : tr("已打开自动检查更新：有可用的更新时会发出通知。"));
}
