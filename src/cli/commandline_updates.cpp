// SPDX-License-Identifier: GPL-3.0-or-later
// orvexa update: checking for newer versions and installing them, with progress and a cancel on
// SIGINT, SIGTERM and SIGHUP.
#include "commandlinetools.h"

#include "core.h"
#include "installedprograms.h"
#include "keptversions.h"
#include "programrollback.h"
#include "programupdate.h"
#include "requestlimiter.h"
#include "stopsignals.h"
#include "updatechecker.h"
#include "updateschedule.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMap>
#include <QMetaEnum>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimer>
#include <QVector>

#include <functional>
#include <memory>

namespace CommandLine {

namespace {

// Checks for, installs and takes back newer versions of programs. update() sorts its options into
// one task: record a source, switch the scheduled check, check, update one program or update all;
// rollback() stands by itself. The work is asynchronous: a function connects its workers to
// lambdas that write into its local variables, runs a local event loop, and leaves it when the
// last worker has reported. The results then become words or JSON and an exit status. A stop
// signal during an update asks the workers to cancel, and the loop still waits for them to report.
void sayJson(const QJsonObject &object)
{
    fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

// A package without update information has nothing unsupported about it: it says nothing.
QString withoutUpdateInformationKey(const QString &updateInformation)
{
    // Shared by stateKey() and resultKey(), so that a check and an update use the same word for
    // the same case.
    return updateInformation.isEmpty() ? QStringLiteral("no-update-information")
                                       : QStringLiteral("unsupported");
}

// `text` is what the check gave with the state: for Unsupported, the package's update information.
QString stateKey(UpdateChecker::State state, const QString &text)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators points here
    // when a state is added. Failed leaves the switch and shares the last return with values
    // outside the enumeration.
    switch (state) {
    case UpdateChecker::State::UpToDate:
        return QStringLiteral("up-to-date");
    case UpdateChecker::State::UpdateAvailable:
        return QStringLiteral("update-available");
    case UpdateChecker::State::Unsupported:
        return withoutUpdateInformationKey(text);
    case UpdateChecker::State::Failed:
        break;
    }
    return QStringLiteral("failed");
}

// One line per program: what a check found, in words.
QString checkLine(const QString &name, UpdateChecker::State state, const QString &text)
{
    // The columns are separated by tabs, with the name first. Name and text are filled in by one
    // arg() call, so a "%2" inside a program's name is not mistaken for a placeholder.
    switch (state) {
    case UpdateChecker::State::UpToDate:
        return tr("%1\t已是最新版本").arg(name);
    case UpdateChecker::State::UpdateAvailable:
        return tr("%1\t有更新\t%2").arg(name, text);
    case UpdateChecker::State::Unsupported:
        return text.isEmpty() ? tr("%1\t没有更新信息").arg(name)
                              : tr("%1\t不支持的更新信息\t%2").arg(name, text);
    case UpdateChecker::State::Failed:
        break;
    }
    return tr("%1\t检查失败\t%2").arg(name, text);
}

// A check that had to read the installed copy leaves its digests in the record for the next one,
// under the lock, and only while they still describe the copy there.
void keepDigest(const DataHome &layout, const InstalledProgram &program, const PackageDigest &digest)
{
    // Without a record there is nowhere to keep the digest, and an invalid one would be of no use
    // to the next check.
    if (!program.hasRecord || !digest.isValid())
        return;
    QString error;
    InstalledPrograms::changeRecord(
        layout, program.package,
        [&digest](InstallRecord &record) {
            // The record is looked at again here because it may have changed since the check
            // began. Returning false leaves it alone, both when the same digest is already there
            // and when the copy is no longer the one that was read.
            if (record.packageDigest == digest || !digest.describes(record.package))
                return false;
            record.packageDigest = digest;
            return true;
        },
        &error);
}

// Gives Failure as soon as one check failed, so that a script notices. A program without usable
// update information does not count as failed, and neither does one that has an update waiting.
int checkUpdates(const DataHome &layout, const QList<InstalledProgram> &programs, bool json,
                 bool allowLessSafe, bool notify)
{
    struct Found
    {
        // Set together with the result. tell() stops at the first entry that is not done, so this
        // flag is what keeps the output in order.
        bool done = false;
        UpdateChecker::State state = UpdateChecker::State::Failed;
        QString text;
        bool replaced = false; // an update all the same, but one that is not taken unasked
    };
    // Has its full size from the start, one slot for each program, so the handlers can fill the
    // slots by index in whatever order the checks end.
    QVector<Found> found(programs.size());
    QMap<int, PackageDigest> readDigests;
    // All the checks at once, their requests through one manager within the bounds; each program's
    // line waits for those above it, so that they come in the order of the list.
    RequestLimiter limiter;
    QEventLoop loop;
    int told = 0;
    int left = programs.size();
    QJsonArray array;
    QStringList available;
    // Runs after each result and prints as far as the finished entries reach without a gap. With
    // three programs, if the third ends first, nothing is printed; the first then prints alone,
    // and the second brings the third along. "told" is kept between calls, so no line comes twice.
    const auto tell = [&] {
        for (; told < found.size() && found.at(told).done; ++told) {
            const InstalledProgram &program = programs.at(told);
            const Found &result = found.at(told);
            // A replaced release has the state UpdateAvailable too, so it is among the names for
            // the desktop notice, although its line and its JSON state say something else.
            if (result.state == UpdateChecker::State::UpdateAvailable)
                available << program.name;
            if (json) {
                QJsonObject object;
                object.insert(QStringLiteral("name"), program.name);
                object.insert(QStringLiteral("entry"), program.entry);
                object.insert(QStringLiteral("state"), result.replaced ? QStringLiteral("replaced-release")
                                                                       : stateKey(result.state, result.text));
                object.insert(QStringLiteral("text"), result.text);
                array.append(object);
            } else if (result.replaced) {
                say(stdout, tr("%1\t发布者替换了已发布的文件\t%2").arg(program.name, result.text));
            } else {
                say(stdout, checkLine(program.name, result.state, result.text));
            }
        }
    };
    for (int i = 0; i < programs.size(); ++i) {
        const InstalledProgram &program = programs.at(i);
        auto *checker = new UpdateChecker(&loop);
        checker->setRequestLimiter(&limiter);
        checker->setAllowLessSafe(allowLessSafe);
        // An older version or another program that an update refused is not announced again.
        checker->setSkipRefused(true);
        checker->setInstalledDigest(program.hasRecord ? program.record.packageDigest : PackageDigest());
        checker->setInstalledRelease(ProgramUpdate::installedRelease(program));
        QObject::connect(checker, &UpdateChecker::result, &loop,
                         [&, checker, i](UpdateChecker::State state, const QString &text) {
                             // The whole slot is written before tell() is called, as tell() reads
                             // it. isReplacedRelease() and the digest are asked for here because
                             // the checker is about to be deleted.
                             found[i] = {true, state, text,
                                         state == UpdateChecker::State::UpdateAvailable &&
                                             checker->isReplacedRelease()};
                             if (checker->digestRead())
                                 readDigests.insert(i, checker->installedDigest());
                             checker->deleteLater();
                             tell();
                             // Counts results and not printed lines. Since each checker reports
                             // into its own slot, all the lines are out when the count reaches
                             // zero.
                             if (--left == 0)
                                 loop.quit();
                         });
        // The result may come at once, before the loop would run.
        QMetaObject::invokeMethod(
            checker,
            [checker, program] { checker->check(ProgramUpdate::updateInfo(program), program.package); },
            Qt::QueuedConnection);
    }
    // With no programs no result would ever arrive to end the loop, so it is not entered; the JSON
    // form then prints an empty array.
    if (left > 0)
        loop.exec();
    bool allChecked = true;
    for (const Found &result : qAsConst(found))
        allChecked = allChecked && result.state != UpdateChecker::State::Failed;
    if (json)
        QTextStream(stdout) << QJsonDocument(array).toJson(QJsonDocument::Indented);
    // After all is told: each waits for the data home while another run changes it.
    for (auto it = readDigests.cbegin(); it != readDigests.cend(); ++it)
        keepDigest(layout, programs.at(it.key()), it.value());
    // Told on the desktop, and waited for: a timer's service ends with this process.
    if (notify && !available.isEmpty()) {
        QStringList arguments{QStringLiteral("notify-updates")};
        for (const QString &name : qAsConst(available))
            arguments << QStringLiteral("--name") << name;
        QProcess::execute(QCoreApplication::applicationDirPath() + QStringLiteral("/orvexa-launch-doctor"),
                          arguments);
    }
    return allChecked ? Success : Failure;
}

// `why` is what the update said with the result: for Unsupported, the package's update information.
QString resultKey(ProgramUpdate::Result result, const QString &why)
{
    // These words are the "result" member of the finished event, which programs read, so changing
    // one changes the output format. Each refusal has a word of its own, which lets a caller offer
    // the matching option.
    switch (result) {
    case ProgramUpdate::Result::Updated:
        return QStringLiteral("updated");
    case ProgramUpdate::Result::UpToDate:
        return QStringLiteral("up-to-date");
    case ProgramUpdate::Result::Unsupported:
        return withoutUpdateInformationKey(why);
    case ProgramUpdate::Result::Cancelled:
        return QStringLiteral("cancelled");
    case ProgramUpdate::Result::Downgrade:
        return QStringLiteral("downgrade");
    case ProgramUpdate::Result::OtherProgram:
        return QStringLiteral("other-program");
    case ProgramUpdate::Result::ReplacedRelease:
        return QStringLiteral("replaced-release");
    case ProgramUpdate::Result::NewSigningKey:
        return QStringLiteral("new-signing-key");
    case ProgramUpdate::Result::Failed:
        break;
    }
    return QStringLiteral("failed");
}

// Filled by position in update(), as {json, allowDowngrade, allowLessSafe, allowOtherProgram,
// acceptReplacedRelease, acceptedNewKey}. Five of the fields are bools, so reordering them or
// adding one in the middle would compile and quietly swap permissions; new fields belong at the
// end.
struct UpdateChoices
{
    bool json = false;
    bool allowDowngrade = false;
    // Set by --allow-http. Unlike the other permissions here, an update of all programs passes
    // this one on.
    bool allowLessSafe = false;
    bool allowOtherProgram = false;
    bool acceptReplacedRelease = false;
    // The fingerprint as the user typed it after --accept-new-key; empty when no new key is
    // accepted.
    QString acceptedNewKey;
};

// How one program's update ended, for the summary of an update of all of them.
struct UpdateOutcome
{
    // Starts as Failed, so an update that never reported would be counted as a failure and not as
    // a success.
    ProgramUpdate::Result result = ProgramUpdate::Result::Failed;
    QString why;
};

// What an update tells as it goes: its progress once a percent, and its stages. In an update of all
// the programs, `index` (from 1; 0 for one alone) says in each event which one, and words name it.
void watchUpdate(ProgramUpdate *update, QObject *context, bool json, int index, const QString &name)
{
    // Shared, because the handler below outlives this function and a const lambda could not change
    // a plain copy. It starts at -1 so that 0 percent is told as well. Each call of watchUpdate()
    // makes its own, so updates running side by side do not silence each other.
    auto lastPercent = std::make_shared<int>(-1);
    const QString who = index > 0 ? name + QStringLiteral("：") : QString();
    // Takes the event by value and returns it, so the number can be added to an object written in
    // place. The number is left out for a single update.
    const auto withIndex = [index](QJsonObject event) {
        if (index > 0)
            event.insert(QStringLiteral("index"), index);
        return event;
    };
    QObject::connect(update, &ProgramUpdate::progress, context, [=](qint64 done, qint64 total, int percent) {
        // Once a percent: a terminal or a reading program needs no more.
        if (percent == *lastPercent)
            return;
        *lastPercent = percent;
        if (json) {
            sayJson(withIndex({{QStringLiteral("event"), QStringLiteral("progress")},
                               {QStringLiteral("downloaded"), done},
                               {QStringLiteral("total"), total},
                               {QStringLiteral("percent"), percent}}));
        } else {
            say(stderr, who + tr("已下载 %1 / %2（%3%）").arg(sizeText(done), sizeText(total)).arg(percent));
        }
    });
    QObject::connect(update, &ProgramUpdate::stageChanged, context, [=](ProgramUpdate::Stage stage) {
        if (json) {
            // The name comes from the enumerator itself, in lower case: Installing is told as
            // "installing". Renaming an enumerator of Stage therefore changes what reading
            // programs receive.
            const QString stageName = QString::fromLatin1(
                QMetaEnum::fromType<ProgramUpdate::Stage>().valueToKey(static_cast<int>(stage)));
            sayJson(withIndex({{QStringLiteral("event"), QStringLiteral("stage")},
                               {QStringLiteral("stage"), stageName.toLower()}}));
        } else if (stage == ProgramUpdate::Stage::Installing) {
            say(stderr, who + tr("正在安装新版本……"));
        }
    });
}

// Tells how an update of `program` ended, in words or as an event; whether it went well.
bool tellFinished(const InstalledProgram &program, const ProgramUpdate &update, ProgramUpdate::Result result,
                  const QString &message, bool json, int index, UpdateOutcome *outcome)
{
    QString text;
    switch (result) {
    case ProgramUpdate::Result::Updated:
        // A version may be unknown even after a successful update; the sentence then leaves the
        // number out.
        text = update.newVersion().isEmpty()
                   ? tr("已更新“%1”。").arg(program.name)
                   : tr("已将“%1”更新到 %2。").arg(program.name, update.newVersion());
        // Two sizes are given because they can differ: what was actually fetched, and the size of
        // the whole new file.
        text += QLatin1Char(' ') + tr("下载了 %1，新版本共 %2。")
                                       .arg(sizeText(update.bytesDownloaded()), sizeText(update.fileSize()));
        if (update.isUnsigned())
            text += QLatin1Char(' ') + tr("新版本没有签名，已安装的版本也没有。");
        break;
    case ProgramUpdate::Result::UpToDate:
        text = tr("“%1”已是最新版本。").arg(program.name);
        break;
    case ProgramUpdate::Result::Unsupported:
        text = message.isEmpty() ? tr("“%1”没有更新信息，无法更新。").arg(program.name)
                                 : tr("“%1”的更新信息不受支持：%2").arg(program.name, message);
        break;
    case ProgramUpdate::Result::Cancelled:
        text = tr("已取消更新，“%1”保持原样。").arg(program.name);
        break;
    case ProgramUpdate::Result::Failed:
        text = tr("无法更新“%1”，已安装的版本保持原样。%2").arg(program.name, message);
        break;
    case ProgramUpdate::Result::Downgrade:
        text = tr("没有更新“%1”，已安装的版本保持原样。%2要装回旧版本，请加 --allow-downgrade。")
                   .arg(program.name, message);
        break;
    case ProgramUpdate::Result::OtherProgram:
        text = tr("没有更新“%1”，已安装的版本保持原样。%2确要换成这个程序，请加 --allow-other-program。")
                   .arg(program.name, message);
        break;
    case ProgramUpdate::Result::ReplacedRelease:
        text =
            tr("没有更新“%1”，已安装的版本保持原样。%2确知这个文件可信时，请加 --accept-replaced-release。")
                .arg(program.name, message);
        break;
    case ProgramUpdate::Result::NewSigningKey:
        // The message carries the new key as the argument of the option, so that the user can
        // compare it with what the publisher states and then copy the command.
        text = tr("没有更新“%1”，已安装的版本保持原样。%2确知新密钥属于发布者时，请加 --accept-new-key %3。")
                   .arg(program.name, message, update.newSigningKey());
        break;
    }
    // Being up to date counts as success, for a script asks for the newest version and has it.
    // Everything else, a cancelled update included, does not.
    const bool ok = result == ProgramUpdate::Result::Updated || result == ProgramUpdate::Result::UpToDate;
    // The summary prefers the short reason, since it puts the name in front itself. When the
    // update gave no reason, the full sentence is kept, so that a failure is never listed without
    // a text.
    if (outcome)
        *outcome = {result, message.isEmpty() ? text : message};
    if (json) {
        // "message" is for people and translated, "why" is the bare reason, and "result" is the
        // fixed word. All members are present in each result, so a reader need not test for them.
        QJsonObject event{{QStringLiteral("event"), QStringLiteral("finished")},
                          {QStringLiteral("result"), resultKey(result, message)},
                          {QStringLiteral("message"), text},
                          {QStringLiteral("why"), message},
                          {QStringLiteral("version"), update.newVersion()},
                          {QStringLiteral("releaseNotes"), update.releaseNotes()},
                          {QStringLiteral("newSigningKey"), update.newSigningKey()},
                          {QStringLiteral("unsigned"), update.isUnsigned()},
                          {QStringLiteral("downloaded"), update.bytesDownloaded()},
                          {QStringLiteral("size"), update.fileSize()}};
        if (index > 0)
            event.insert(QStringLiteral("index"), index);
        sayJson(event);
    } else {
        say(ok ? stdout : stderr, ok ? text : QStringLiteral("orvexa: ") + text);
        // What is new, as the new version tells it.
        if (result == ProgramUpdate::Result::Updated && !update.releaseNotes().isEmpty())
            say(stdout, QStringLiteral("\n") + update.releaseNotes());
    }
    return ok;
}

// Init, update, removal of the working area and the report follow in this order. There is no way
// out between init and removal, so the area goes whatever the result was.
int updateProgram(const DataHome &layout, const InstalledProgram &program, const UpdateChoices &choices)
{
    if (!Core::init())
        return failure(tr("无法准备临时工作文件夹。") + QLatin1Char(' ') + Core::initError());
    ProgramUpdate update(layout);
    update.setAllowDowngrade(choices.allowDowngrade);
    update.setAllowLessSafe(choices.allowLessSafe);
    update.setAllowOtherProgram(choices.allowOtherProgram);
    update.setAcceptReplacedRelease(choices.acceptReplacedRelease);
    update.setAcceptedNewKey(choices.acceptedNewKey);
    QEventLoop loop;
    ProgramUpdate::Result result = ProgramUpdate::Result::Failed;
    QString message;
    watchUpdate(&update, &loop, choices.json, 0, program.name);
    QObject::connect(&update, &ProgramUpdate::finished, &loop,
                     [&](ProgramUpdate::Result found, const QString &why) {
                         result = found;
                         message = why;
                         loop.quit();
                     });
    // The signal does not quit the loop itself. It asks the update to cancel, and the finished
    // signal then ends the loop, so the update can put things back before the working area is
    // removed.
    StopSignals::watch(&loop, [&update](int) { update.cancel(); });
    update.start(program);
    loop.exec();
    Core::removeWorkArea();
    const bool ok = tellFinished(program, update, result, message, choices.json, 0, nullptr);
    // The status of the signal is given only if the update was really cancelled. A signal that
    // comes too late to stop the install leaves Updated as the result, and the status is then
    // Success.
    if (result == ProgramUpdate::Result::Cancelled && StopSignals::received() != 0)
        return StopSignals::exitStatus(StopSignals::received());
    return ok ? Success : Failure;
}

// The check in the background, turned on or off for this user.
int scheduleChecks(bool on)
{
    // The path of this program is handed over because the scheduled job has to start it later. The
    // outcome says which of the two ways was taken, a systemd timer or an autostart entry, and the
    // message names the file in use.
    const UpdateSchedule::Outcome outcome =
        on ? UpdateSchedule::enable(QCoreApplication::applicationFilePath()) : UpdateSchedule::disable();
    if (!outcome.ok)
        return failure(tr("无法更改自动检查更新：%1").arg(outcome.error));
    if (!on)
        say(stdout, tr("已关闭自动检查更新。"));
    else if (outcome.timer)
        say(stdout, tr("已打开自动检查更新：每天一次，以及登录后（systemd 用户定时器 %1）。")
                        .arg(UpdateSchedule::timerFile()));
    else
        say(stdout,
            tr("已打开自动检查更新：每次登录后检查一次（没有 systemd 用户管理器，改用自动启动项 %1）。")
                .arg(UpdateSchedule::autostartFile()));
    return Success;
}

// Every installed program at once: checks and downloads side by side within the bounds on requests,
// installs one at a time as the downloads are done, each a transaction of its own. One that fails
// stops none of the others; a stop signal ends those under way and installs nothing more.
int updateAll(const DataHome &layout, const UpdateChoices &choices)
{
    const QList<InstalledProgram> programs = InstalledPrograms::list(layout, QLocale().name());
    // With no programs there is nothing to prepare, and the removal after the loop has the same
    // condition; the two must stay in step.
    if (!programs.isEmpty() && !Core::init())
        return failure(tr("无法准备临时工作文件夹。") + QLatin1Char(' ') + Core::initError());
    // Sized once and not changed afterwards, because the handlers pass the addresses of its
    // elements to tellFinished().
    QVector<UpdateOutcome> outcomes(programs.size());
    RequestLimiter limiter;
    QEventLoop loop;
    QList<ProgramUpdate *> updates;
    // Updates whose download is done and that wait for their turn, first come, first served.
    QList<ProgramUpdate *> readyToInstall;
    // The one update that is installing now, or null. It acts as the lock that keeps two installs
    // from running together.
    ProgramUpdate *installing = nullptr;
    int left = programs.size();
    // Called whenever something may have changed: an update became ready, or one ended. If A is
    // ready first, it starts at once; B then only joins the queue, and starts when A's finished
    // handler has cleared "installing" and calls this again.
    const auto installNext = [&] {
        if (installing || readyToInstall.isEmpty())
            return;
        installing = readyToInstall.takeFirst();
        installing->install();
    };
    for (int i = 0; i < programs.size(); ++i) {
        const InstalledProgram &program = programs.at(i);
        if (choices.json)
            sayJson({{QStringLiteral("event"), QStringLiteral("program")},
                     {QStringLiteral("name"), program.name},
                     {QStringLiteral("entry"), program.entry},
                     {QStringLiteral("index"), i + 1},
                     {QStringLiteral("count"), programs.size()}});
        else
            say(stderr, tr("（%1/%2）%3").arg(i + 1).arg(programs.size()).arg(program.name));
        auto *update = new ProgramUpdate(layout, &loop);
        update->setRequestLimiter(&limiter);
        // Splits each update in two: it stops after the download and emits readyToInstall, and
        // install() carries it on. Without this the installs would not go through the queue.
        update->setWaitBeforeInstalling(true);
        update->setAllowLessSafe(choices.allowLessSafe);
        watchUpdate(update, &loop, choices.json, i + 1, program.name);
        QObject::connect(update, &ProgramUpdate::readyToInstall, &loop, [&, update] {
            readyToInstall << update;
            installNext();
        });
        QObject::connect(update, &ProgramUpdate::finished, &loop,
                         [&, update, i](ProgramUpdate::Result result, const QString &why) {
                             tellFinished(programs.at(i), *update, result, why, choices.json, i + 1,
                                          &outcomes[i]);
                             // An update can end while it still waits in the queue, for instance
                             // when it is cancelled. It has to leave the queue and give up the
                             // install slot before installNext() runs, or a finished update would
                             // be started, or the queue would stand still behind it.
                             readyToInstall.removeAll(update);
                             if (installing == update)
                                 installing = nullptr;
                             installNext();
                             if (--left == 0)
                                 loop.quit();
                         });
        updates << update;
    }
    // Watches before the first start, and the list is complete by then, so a signal reaches each
    // update, whether it is downloading, waiting or installing.
    StopSignals::watch(&loop, [&updates](int) {
        for (ProgramUpdate *update : qAsConst(updates))
            update->cancel();
    });
    // A loop of its own, after all updates are connected and listed. An update that ends at once
    // inside start() is thus counted properly, and if all of them do, "left" is zero and the event
    // loop is not entered.
    for (int i = 0; i < programs.size(); ++i)
        updates.at(i)->start(programs.at(i));
    if (left > 0)
        loop.exec();
    if (!programs.isEmpty())
        Core::removeWorkArea();

    // The outcomes are sorted only now, in the order of the list, so the summary does not depend
    // on which download ended first.
    QStringList updated;
    QStringList upToDate;
    QStringList unsupported;
    QJsonArray failed;
    QStringList failedLines;
    bool cancelled = StopSignals::received() != 0;
    for (int i = 0; i < programs.size(); ++i) {
        const QString &name = programs.at(i).name;
        switch (outcomes.at(i).result) {
        case ProgramUpdate::Result::Updated:
            updated << name;
            break;
        case ProgramUpdate::Result::UpToDate:
            upToDate << name;
            break;
        case ProgramUpdate::Result::Unsupported:
            unsupported << name;
            break;
        case ProgramUpdate::Result::Cancelled:
            cancelled = true;
            break;
        // The refusals are counted with the failures: nothing was installed, and the user has to
        // decide. The options that would accept them apply to a single program, so each has to be
        // updated by name.
        case ProgramUpdate::Result::Failed:
        case ProgramUpdate::Result::Downgrade:
        case ProgramUpdate::Result::OtherProgram:
        case ProgramUpdate::Result::ReplacedRelease:
        case ProgramUpdate::Result::NewSigningKey:
            failed.append(
                QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("why"), outcomes.at(i).why}});
            failedLines << tr("“%1”：%2").arg(name, outcomes.at(i).why);
            break;
        }
    }
    // Cancelled programs are in none of the four counts; the sentence put in front tells of them.
    // With five programs, two updated and three cancelled, the line says 2, 0, 0 and 0 after that
    // sentence.
    QString text = tr("%1 个程序已更新，%2 个已是最新版本，%3 个没有可用的更新信息，%4 个无法更新。")
                       .arg(updated.size())
                       .arg(upToDate.size())
                       .arg(unsupported.size())
                       .arg(failed.size());
    if (cancelled)
        text = tr("已取消，其余的程序没有更新。") + QLatin1Char(' ') + text;
    if (choices.json) {
        sayJson({{QStringLiteral("event"), QStringLiteral("summary")},
                 {QStringLiteral("message"), text},
                 {QStringLiteral("updated"), QJsonArray::fromStringList(updated)},
                 {QStringLiteral("upToDate"), QJsonArray::fromStringList(upToDate)},
                 {QStringLiteral("unsupported"), QJsonArray::fromStringList(unsupported)},
                 {QStringLiteral("failed"), failed},
                 {QStringLiteral("cancelled"), cancelled}});
    } else {
        say(failed.isEmpty() ? stdout : stderr, text);
        for (const QString &line : qAsConst(failedLines))
            say(stderr, line);
    }
    if (cancelled && StopSignals::received() != 0)
        return StopSignals::exitStatus(StopSignals::received());
    // Programs without usable update information do not spoil the status, since there was nothing
    // to update. One failure or a cancel does.
    return failed.isEmpty() && !cancelled ? Success : Failure;
}

// Waits up to `seconds`, chosen at random; false when a stop signal ended the wait.
bool waitAtRandom(int seconds)
{
    QEventLoop loop;
    // The delay is drawn in milliseconds and lies below the limit. The largest value update() lets
    // through, 86400 seconds, gives 86400000, which fits an int; a larger limit would have to keep
    // that in mind. Callers pass a number above zero.
    QTimer::singleShot(int(QRandomGenerator::global()->bounded(seconds * 1000)), &loop, &QEventLoop::quit);
    StopSignals::watch(&loop, [&loop](int) { loop.quit(); });
    loop.exec();
    return StopSignals::received() == 0;
}

// Where the user says the program's newer versions are; an empty source takes it back.
int setSource(const DataHome &layout, const QString &name, const QString &source, bool preferred)
{
    InstalledProgram program;
    if (!findProgram(layout, name, &program))
        return Failure;
    QString why;
    // The source is tried before the record is opened, so text that cannot be understood never
    // gets into it. An empty source skips the test because it means removal.
    if (!source.isEmpty() && UpdateInfo::fromSource(source, &why).transport == UpdateInfo::Transport::None)
        return usageError(tr("无法识别更新来源“%1”，应为 %2。").arg(source, why));
    QString error;
    const bool changed = InstalledPrograms::changeRecord(
        layout, program.package,
        [&](InstallRecord &record) {
            record.updateSource = source.trimmed();
            // The preference is dropped along with the source, so that a source set later does not
            // inherit it unasked.
            record.updateSourcePreferred = preferred && !source.isEmpty();
            return true;
        },
        &error);
    if (!changed)
        return failure(error);
    if (source.isEmpty()) {
        say(stdout, tr("已取消“%1”的更新来源。").arg(program.name));
        return Success;
    }
    // Read after the change, only for the message: if the package carries usable information of
    // its own and the source is not preferred, the user is told that the source just recorded will
    // not be used yet.
    const UpdateInfo own = ProgramUpdate::packageUpdateInfo(program);
    const bool ownUsable = own.isUsable();
    if (ownUsable && !preferred)
        say(stdout, tr("已记下“%1”的更新来源；软件包自带的更新信息（%2）仍然优先，要改用这个来源，请加上 "
                       "--prefer-source。")
                        .arg(program.name, own.text));
    else
        say(stdout, tr("“%1”今后从 %2 更新。").arg(program.name, source.trimmed()));
    return Success;
}

} // namespace

// Needs exactly one name and takes no options.
int rollback(const QStringList &arguments)
{
    QCommandLineParser parser;
    int status = Success;
    if (!parse(parser, {}, arguments, &status))
        return status;
    if (parser.positionalArguments().size() != 1)
        return usageError(tr("rollback 需要一个程序名称。"));
    const DataHome layout(Core::dataHome().path());
    InstalledProgram program;
    if (!findProgram(layout, parser.positionalArguments().first(), &program))
        return Failure;
    // Remembered before the rollback so that the message can say from which version to which. If
    // either version is unknown, the shorter sentence is used.
    const QString before = program.record.version;
    // The kept version loads into the working folder, as an update's new one does.
    if (!Core::init())
        return failure(tr("无法准备临时工作文件夹。") + QLatin1Char(' ') + Core::initError());
    ProgramRollback rollback(layout);
    QEventLoop loop;
    bool ok = false;
    QString message;
    QObject::connect(&rollback, &ProgramRollback::finished, &loop, [&](bool done, const QString &why) {
        ok = done;
        message = why;
        loop.quit();
    });
    rollback.start(program);
    loop.exec();
    if (!ok)
        return failure(message);
    say(stdout, rollback.version().isEmpty() || before.isEmpty()
                    ? tr("已将“%1”回退到上一版本。").arg(program.name)
                    : tr("已将“%1”从 %2 回退到 %3。").arg(program.name, before, rollback.version()));
    return Success;
}

// The tasks are told apart from the most particular to the most general: source, schedule, then
// the checks and updates. Each task that returns early has already refused options that do not
// belong to it, so the code further down need not consider them.
int update(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption check(QStringLiteral("check"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption allowDowngrade(QStringLiteral("allow-downgrade"));
    const QCommandLineOption allowHttp(QStringLiteral("allow-http"));
    const QCommandLineOption allowOtherProgram(QStringLiteral("allow-other-program"));
    const QCommandLineOption acceptReplacedRelease(QStringLiteral("accept-replaced-release"));
    const QCommandLineOption acceptNewKey(QStringLiteral("accept-new-key"), QString(),
                                          QStringLiteral("fingerprint"));
    const QCommandLineOption all(QStringLiteral("all"));
    const QCommandLineOption notify(QStringLiteral("notify"));
    const QCommandLineOption automatic(QStringLiteral("auto"), QString(), QStringLiteral("on|off"));
    const QCommandLineOption randomDelay(QStringLiteral("random-delay"), QString(),
                                         QStringLiteral("seconds"));
    const QCommandLineOption source(QStringLiteral("source"));
    const QCommandLineOption preferSource(QStringLiteral("prefer-source"));
    int status = Success;
    if (!parse(parser,
               {check, json, allowDowngrade, allowHttp, allowOtherProgram, acceptReplacedRelease,
                acceptNewKey, all, notify, automatic, source, preferSource, randomDelay},
               arguments, &status))
        return status;
    const QStringList names = parser.positionalArguments();
    if (parser.isSet(source) || parser.isSet(preferSource)) {
        // The count includes the word "update" itself: update --source NAME SOURCE makes 4, and
        // --prefer-source makes 5. Any further option raises it and is refused. The source is a
        // positional argument, so an empty one can be given to take the old one back.
        const bool alone = arguments.size() == 4 + (parser.isSet(preferSource) ? 1 : 0);
        if (!parser.isSet(source) || names.size() != 2 || !alone)
            return usageError(tr("--source 需要程序名称和来源，只能再加 --prefer-source。"));
        return setSource(DataHome(Core::dataHome().path()), names.at(0), names.at(1),
                         parser.isSet(preferSource));
    }
    if (parser.isSet(automatic)) {
        const QString value = parser.value(automatic);
        // Three words are expected: update, --auto and its value. A fourth means another option or
        // a name, neither of which has a meaning here.
        if ((value != QLatin1String("on") && value != QLatin1String("off")) || arguments.size() != 3)
            return usageError(tr("--auto 只能是 on 或 off，且不能与其他选项一起使用。"));
        return scheduleChecks(value == QLatin1String("on"));
    }
    if (parser.isSet(notify) && !parser.isSet(check))
        return usageError(tr("--notify 只能与 --check 一起使用。"));
    bool seconds = false;
    // Without --random-delay the conversion fails and delay is 0; the test below looks at the
    // result only if the option was given. A delay of 0 is valid and means no wait.
    const int delay = parser.value(randomDelay).toInt(&seconds);
    if (parser.isSet(randomDelay) && (!parser.isSet(check) || !seconds || delay < 0 || delay > 24 * 3600))
        return usageError(tr("--random-delay 只能与 --check 一起使用，且是 0 到 86400 之间的秒数。"));
    // Checks started at every login would otherwise all come at the same moment.
    if (parser.isSet(randomDelay) && delay > 0 && !waitAtRandom(delay))
        return StopSignals::exitStatus(StopSignals::received());
    if (parser.isSet(all) && (!names.isEmpty() || parser.isSet(check) || parser.isSet(allowDowngrade) ||
                              parser.isSet(allowOtherProgram)))
        return usageError(tr(
            "--all 更新每个程序：不能再写程序名称、--check、--allow-downgrade 或 --allow-other-program。"));
    // What one program's publisher did is accepted for that program alone.
    if ((parser.isSet(acceptReplacedRelease) || parser.isSet(acceptNewKey)) &&
        (parser.isSet(all) || parser.isSet(check) || names.size() != 1))
        return usageError(tr("--accept-replaced-release 和 --accept-new-key 只能用于更新一个程序。"));
    // No name is allowed only for a check, where it means every installed program. An update of
    // everything has to be asked for with --all, so leaving out the name by mistake installs
    // nothing.
    if (!parser.isSet(all) && (names.size() > 1 || (names.isEmpty() && !parser.isSet(check))))
        return usageError(tr("update 需要一个程序名称；只检查时可以不写名称。"));

    const DataHome layout(Core::dataHome().path());
    // Downgrades, other programs, replaced releases and new keys are all refused here; only the
    // output form and --allow-http are passed on.
    if (parser.isSet(all))
        return updateAll(layout,
                         {parser.isSet(json), false, parser.isSet(allowHttp), false, false, QString()});
    QList<InstalledProgram> programs;
    if (names.isEmpty()) {
        programs = InstalledPrograms::list(layout, QLocale().name());
    } else {
        InstalledProgram program;
        if (!findProgram(layout, names.first(), &program))
            return Failure;
        programs << program;
    }
    if (parser.isSet(check))
        return checkUpdates(layout, programs, parser.isSet(json), parser.isSet(allowHttp),
                            parser.isSet(notify));
    // The list holds exactly one program at this point: --all and --check have returned already,
    // and without them a single name is required.
    return updateProgram(layout, programs.first(),
                         {parser.isSet(json), parser.isSet(allowDowngrade), parser.isSet(allowHttp),
                          parser.isSet(allowOtherProgram), parser.isSet(acceptReplacedRelease),
                          parser.value(acceptNewKey)});
}

} // namespace CommandLine
