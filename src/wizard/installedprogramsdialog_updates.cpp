// SPDX-License-Identifier: GPL-3.0-or-later
// The list's updates: checking every program, an update or all of them, the way back and the
// source of updates, each run as the command line runs it, in a process of its own.
#include "installedprogramsdialog.h"

#include "core.h"
#include "datahome.h"
#include "dialogfit.h"
#include "installedprograms.h"
#include "messagelanguage.h"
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
#include <QVBoxLayout>

#include <DDialog>
#include <DStyle>

// Runs the list's update checks, updates, rollbacks and source changes, and turns the background
// check on or off. A check gives each installed program its own checker; the answers gather in
// m_checks by entry, and the last one to arrive writes the summary. Updates and rollbacks run as
// separate processes, and their handlers clear m_update or m_rollback before they refresh the
// list. An update that is refused for a reason the user may accept leads to a question, and a yes
// starts the run again with that permission added. The questions and the program to run are kept
// in function statics, shared by every dialog of the process.
DWIDGET_USE_NAMESPACE

namespace {

// Returns a reference to the function's static, so that setDowngradeConfirmation() replaces the
// question by assigning through it. The static is made on first use and starts with the real
// question.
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

std::function<bool(const QString &, const QString &)> &replacedReleaseConfirmation()
{
    static std::function<bool(const QString &, const QString &)> confirm = ProgramQuestions::installReplaced;
    return confirm;
}

std::function<bool(const QString &, const QString &, const QString &)> &newKeyConfirmation()
{
    static std::function<bool(const QString &, const QString &, const QString &)> confirm =
        ProgramQuestions::trustNewKey;
    return confirm;
}

// Empty means that no program was set; commandProgram() and setAutoCheck() each have their own
// fallback for that.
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

// Starts one asynchronous check per program and returns before the answers are in; checked() takes
// each of them. A second call while answers are outstanding does nothing, so m_checking counts a
// single round.
void InstalledProgramsDialog::checkForUpdates()
{
    if (m_checking > 0)
        return;
    const DataHome layout(Core::dataHome().path());
    // Read afresh instead of from the rows, so an entry here may have no row; checked() allows for
    // that.
    const QList<InstalledProgram> programs = InstalledPrograms::list(layout, QLocale().name());
    // Must come before the button is disabled: with no programs no answer would arrive, and
    // checked() is what enables it again.
    if (programs.isEmpty())
        return;
    m_checks.clear();
    m_checkButton->setEnabled(false);
    m_message->setText(tr("正在检查更新……"));
    // The whole count is set before the first check starts. Counted up inside the loop, an answer
    // that came at once would bring it to zero and end the round early.
    m_checking = programs.size();
    // Made once and then shared by all checkers of this and later rounds, so that its bounds hold
    // for them together and not for each alone.
    if (!m_checkRequests)
        m_checkRequests = new RequestLimiter(this);
    for (const InstalledProgram &program : programs) {
        auto *checker = new UpdateChecker(this);
        checker->setRequestLimiter(m_checkRequests);
        // The record is read only if there is one; a program without it gets a default-made
        // digest.
        checker->setInstalledDigest(program.hasRecord ? program.record.packageDigest : PackageDigest());
        // What an update refused unasked (an older version, another program) is no update.
        checker->setSkipRefused(true);
        checker->setInstalledRelease(ProgramUpdate::installedRelease(program));
        const QString entry = program.entry;
        connect(checker, &UpdateChecker::result, this,
                [this, checker, entry](UpdateChecker::State state, const QString &text) {
                    // deleteLater() only queues the deletion until control is back in the event
                    // loop, so the checker can still be asked in the next line.
                    checker->deleteLater();
                    checked(entry, state, text, checker->isReplacedRelease());
                });
        checker->check(ProgramUpdate::updateInfo(program), program.package);
    }
}

// Keeps one program's answer and closes the round with the last one: with three programs
// m_checking goes 3, 2, 1, 0, and only at 0 are the button enabled and the summary shown. The
// answer is stored before showActions() so that the row can be rebuilt from it.
void InstalledProgramsDialog::checked(const QString &entry, UpdateChecker::State state, const QString &text,
                                      bool replacedRelease)
{
    m_checks.insert(entry, Check{state, text, replacedRelease});
    // The program may have left the list since the round began; its answer still counts in the
    // summary.
    const int row = rowOf(entry);
    if (row >= 0)
        showActions(row);
    if (--m_checking > 0)
        return;
    m_checkButton->setEnabled(true);
    m_message->setText(checkSummary());
}

// Counts the stored answers by state and names only the states that occur. With five answers,
// three up to date and two failed, the text gives the total of 5, then 3 and 2, and leaves out the
// other two states.
QString InstalledProgramsDialog::checkSummary() const
{
    int available = 0;
    int upToDate = 0;
    int failed = 0;
    int unknown = 0;
    for (const Check &check : qAsConst(m_checks)) {
        switch (check.state) {
        case UpdateChecker::State::UpdateAvailable:
            ++available;
            break;
        case UpdateChecker::State::UpToDate:
            ++upToDate;
            break;
        case UpdateChecker::State::Failed:
            ++failed;
            break;
        case UpdateChecker::State::Unsupported:
            ++unknown;
            break;
        }
    }
    // Each answer that some program got, counted: none is hidden behind another.
    QStringList parts;
    if (available > 0)
        parts << tr("%n 个有更新", nullptr, available);
    if (upToDate > 0)
        parts << tr("%n 个已是最新版本", nullptr, upToDate);
    if (failed > 0)
        parts << tr("%n 个无法检查", nullptr, failed);
    if (unknown > 0)
        parts << tr("%n 个没有可用的更新信息", nullptr, unknown);
    return tr("检查了 %n 个程序：%1。", nullptr, m_checks.size()).arg(parts.join(tr("，")));
}

// Starts one run and handles its end in the lambda, which may call this method again with more
// allowed. Only one run exists at a time; a call during it is dropped, not queued.
void InstalledProgramsDialog::update(const QString &entry, const QString &entryName, const QString &name,
                                     const UpdateRun::Allowed &allowed)
{
    if (m_update)
        return;
    m_update = new UpdateRun(commandProgram(), entryName, name, allowed, this);
    connect(m_update, &UpdateRun::finished, this,
            [this, entry, entryName, name, allowed](bool ok, const QString &message,
                                                    const UpdateRun::Refusal &refusal) {
                // Asked before the run is let go, since m_update is null two lines on. It has to
                // be null by then: refresh() should find no run under way, and the repeated
                // update() below would return at its first check.
                const bool all = m_update->isAll();
                m_update->deleteLater();
                m_update = nullptr;
                m_message->setText(message);
                // What became of each program is told where it can be read whole.
                if (all)
                    showSummary(message);
                // A successful run makes the earlier answers stale: all of them after a run over
                // all programs, else just this entry's. A failed run leaves them in place.
                if (ok && all)
                    m_checks.clear();
                else if (ok)
                    m_checks.remove(entry);
                refresh();
                // Each question once: what was allowed stays allowed when the next one follows.
                UpdateRun::Allowed next = allowed;
                // At most one question per run. If an older version is refused and the user
                // agrees, the second run carries that permission; if that one is refused over a
                // new key, the third run carries both.
                if (!refusal.downgrade.isEmpty())
                    next.downgrade = downgradeConfirmation()(name, refusal.downgrade);
                else if (!refusal.otherProgram.isEmpty())
                    next.otherProgram = otherProgramConfirmation()(name, refusal.otherProgram);
                else if (!refusal.replacedRelease.isEmpty())
                    next.replacedRelease = replacedReleaseConfirmation()(name, refusal.replacedRelease);
                else if (!refusal.newKey.isEmpty() && !refusal.newKeyFingerprint.isEmpty() &&
                         newKeyConfirmation()(name, refusal.newKey, refusal.newKeyFingerprint))
                    next.newKey = refusal.newKeyFingerprint;
                // Runs again only if the answer added something. A no leaves both sets equal and
                // ends here, and so does a yes to something already allowed, which keeps a
                // repeated refusal from looping.
                if (next.downgrade != allowed.downgrade || next.otherProgram != allowed.otherProgram ||
                    next.replacedRelease != allowed.replacedRelease || next.newKey != allowed.newKey)
                    update(entry, entryName, name, next);
            });
    m_update->start();
    m_updateAllButton->setEnabled(false);
    for (int row = 0; row < m_programs->rowCount(); ++row)
        showActions(row);
}

void InstalledProgramsDialog::showSummary(const QString &message)
{
    // Only one summary stays open; deleting the null pointer found when there is none does
    // nothing.
    delete findChild<DDialog *>(QStringLiteral("updateSummaryDialog"));
    auto *dialog = new DDialog(this);
    dialog->setObjectName(QStringLiteral("updateSummaryDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(tr("全部更新"));
    auto *text = new QLabel(message);
    text->setObjectName(QStringLiteral("summaryLabel"));
    // The message holds program names, which must appear as written and not be read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    DialogFit::spaceBelowTitle(layout, dialog);
    layout->addWidget(text);
    dialog->addContent(content);
    dialog->addButton(tr("知道了"), true, DDialog::ButtonRecommend);
    const QList<QLabel *> dtkLabels = dialog->findChildren<QLabel *>();
    for (QLabel *label : dtkLabels) {
        if (label != text)
            label->setAccessibleName(QString());
    }
    // As wide as its longest line needs, up to most of the list's width; then as tall as it wraps.
    int widest = 0;
    for (const QString &line : message.split(QLatin1Char('\n')))
        widest = qMax(widest, text->fontMetrics().horizontalAdvance(line));
    const int margins = 2 * DStyleHelper(dialog->style()).pixelMetric(DStyle::PM_ContentsSpacing) + 20;
    // The inner qMax keeps the upper bound from falling below 380. In a window 800 wide the limit
    // is 720, so a need of 900 gives 720 and the text wraps, while a need of 200 gives 380. In a
    // window 400 wide nine tenths are 360, so the limit becomes 380.
    dialog->setMinimumWidth(qBound(380, widest + margins, qMax(380, width() * 9 / 10)));
    dialog->open();
    // Shown, DTK has given it its own size: the wrapped text's height is known at the width it has.
    DialogFit::toContents(dialog);
}

// Opens the source dialog without blocking; the outcome is handled in the accepted handler, so
// cancelling changes nothing here. A program without an install record is turned away with a
// message.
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
    // The name is copied into the lambda because `program` is gone by the time the dialog is
    // accepted. The stored answer is dropped as it came from the earlier source.
    connect(dialog, &QDialog::accepted, this, [this, entry, name = program.name] {
        m_message->setText(tr("已保存“%1”的更新来源。").arg(name));
        m_checks.remove(entry);
        refresh();
    });
    dialog->open();
}

// Runs the rollback command and reports what it printed. Does nothing while an update or another
// rollback is under way.
void InstalledProgramsDialog::rollback(const QString &entry, const QString &entryName, const QString &name)
{
    if (m_update || m_rollback)
        return;
    m_rollback = new QProcess(this);
    // What it says is shown as the window's own words.
    m_rollback->setProcessEnvironment(MessageLanguage::commandEnvironment());
    connect(m_rollback, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, entry, name](int code, QProcess::ExitStatus status) {
                // The output must be read before the process is let go: standard output on exit
                // code 0, standard error otherwise.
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
    // QProcess does not emit finished() when the program could not be started, so that case is
    // cleaned up here. A crash emits both signals and is left to the handler above, or the process
    // would be let go twice.
    connect(m_rollback, &QProcess::errorOccurred, this, [this, name](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        m_message->setText(tr("无法回退“%1”：%2").arg(name, m_rollback->errorString()));
        m_rollback->deleteLater();
        m_rollback = nullptr;
        refresh();
    });
    // Set before start(), so that an error reported from within it is not overwritten by this
    // text.
    m_message->setText(tr("正在回退“%1”……").arg(name));
    // By convention "--" ends the options, so an entry name that begins with a dash is still taken
    // as a name.
    m_rollback->start(commandProgram(), {QStringLiteral("rollback"), QStringLiteral("--"), entryName});
    for (int row = 0; row < m_programs->rowCount(); ++row)
        showActions(row);
}

// An empty function brings back the real question. The choice holds for all dialogs until it is
// set again.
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

void InstalledProgramsDialog::setReplacedReleaseConfirmation(
    std::function<bool(const QString &, const QString &)> confirm)
{
    replacedReleaseConfirmation() = confirm ? std::move(confirm) : ProgramQuestions::installReplaced;
}

void InstalledProgramsDialog::setNewKeyConfirmation(
    std::function<bool(const QString &, const QString &, const QString &)> confirm)
{
    newKeyConfirmation() = confirm ? std::move(confirm) : ProgramQuestions::trustNewKey;
}

void InstalledProgramsDialog::setUpdateProgram(const QString &program)
{
    updateProgram() = program;
}

// Turns the schedule on or off and reports the result; if that fails, the box goes back to its
// former state.
void InstalledProgramsDialog::setAutoCheck(bool on)
{
    // Unlike commandProgram(), the fallback is the file "orvexa" beside the running program, not
    // the running program itself.
    const QString orvexa = updateProgram().isEmpty()
                               ? QCoreApplication::applicationDirPath() + QStringLiteral("/orvexa")
                               : updateProgram();
    const UpdateSchedule::Outcome outcome = on ? UpdateSchedule::enable(orvexa) : UpdateSchedule::disable();
    if (!outcome.ok) {
        // Setting the box back would otherwise send its change signals as if the user had clicked
        // it.
        const QSignalBlocker blocker(m_autoCheckBox);
        m_autoCheckBox->setChecked(!on);
        m_message->setText(tr("无法更改自动检查更新：%1").arg(outcome.error));
        return;
    }
    m_message->setText(!on ? tr("已关闭自动检查更新。")
                           : tr("已打开自动检查更新：有可用的更新时会发出通知。"));
}
