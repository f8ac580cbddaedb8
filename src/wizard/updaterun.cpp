// SPDX-License-Identifier: GPL-3.0-or-later
#include "updaterun.h"

#include "messagelanguage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QProgressDialog>

// Starts the update command as a child process and turns its standard output, one JSON object per
// line, into the progress dialog's text and value. The constructor fixes the arguments and
// connects the signals; start() then runs the process, consume() handles the lines as they arrive,
// and end() does its work once, whether the process finished or could not start, to build the
// message and emit finished(). What consume() learns is collected in m_finalMessage, m_refusal and
// m_notes, which end() reads after a last consume(). A refusal carries its reason to the receiver,
// and a new run can then be made with the matching permission in Allowed.
UpdateRun::UpdateRun(const QString &program, const QString &entryName, const QString &name,
                     const Allowed &allowed, QWidget *window)
    : m_process(new QProcess(this)), m_progress(new QProgressDialog(window)), m_name(name),
      m_all(entryName.isEmpty())
{
    QStringList arguments =
        m_all ? QStringList{QStringLiteral("update"), QStringLiteral("--all"), QStringLiteral("--json")}
              : QStringList{QStringLiteral("update"), entryName, QStringLiteral("--json")};
    if (allowed.downgrade)
        arguments << QStringLiteral("--allow-downgrade");
    if (allowed.otherProgram)
        arguments << QStringLiteral("--allow-other-program");
    if (allowed.replacedRelease)
        arguments << QStringLiteral("--accept-replaced-release");
    if (!allowed.newKey.isEmpty())
        arguments << QStringLiteral("--accept-new-key") << allowed.newKey;
    m_process->setProgram(program);
    m_process->setArguments(arguments);
    // Its messages are shown in the list as the window's own, in the window's language.
    m_process->setProcessEnvironment(MessageLanguage::commandEnvironment());
    // Its messages are for this list; a line it cannot write would only be lost.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);

    m_progress->setObjectName(QStringLiteral("updateProgress"));
    m_progress->setWindowTitle(m_all ? tr("全部更新") : tr("更新“%1”").arg(name));
    m_progress->setLabelText(tr("正在检查新版本……"));
    m_progress->setCancelButtonText(tr("取消"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    // With either of these on, the dialog would reset or hide itself at 100, when a download is
    // complete but the installation may still be to come.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(0);
    m_progress->setWindowModality(Qt::WindowModal);
    // Cancelling asks the update to stop; it takes its download away and says so when it ends.
    connect(m_progress, &QProgressDialog::canceled, this, [this] {
        m_progress->setLabelText(tr("正在取消……"));
        m_process->terminate();
    });
    connect(m_process, &QProcess::readyReadStandardOutput, this, &UpdateRun::consume);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A program that cannot start never emits finished(), so it ends here; a crash emits both
        // signals and is left to the handler below.
        if (error == QProcess::FailedToStart)
            end(false);
    });
    connect(
        m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
        [this](int code, QProcess::ExitStatus status) { end(status == QProcess::NormalExit && code == 0); });
}

UpdateRun::~UpdateRun()
{
    // Cut first: the waiting below can deliver the process's signals, and they would call into an
    // object that is being destroyed.
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(30000))
            m_process->kill();
    }
    // Null when the window has already destroyed the dialog, and deleting null does nothing.
    delete m_progress;
}

void UpdateRun::start()
{
    m_process->start();
    m_progress->show();
}

void UpdateRun::consume()
{
    // Output comes in pieces of any size, so an unfinished line stays in the buffer until a later
    // read brings its newline.
    m_buffer += m_process->readAllStandardOutput();
    int end;
    // A modal progress dialog handles events while it shows a value, this very call among them:
    // each line leaves the buffer before it is acted on.
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        // A line that is not a JSON object gives an empty one, whose kind matches no branch below,
        // so it is passed over.
        const QJsonObject event = QJsonDocument::fromJson(m_buffer.left(end)).object();
        m_buffer.remove(0, end + 1);
        const QString kind = event.value(QStringLiteral("event")).toString();
        const int index = event.value(QStringLiteral("index")).toInt();
        // With programs 1 and 2 downloading at once, an event with index 2 brings back the label
        // stored for 2 before its text is shown.
        if (kind != QLatin1String("program") && m_labels.contains(index))
            m_current = m_labels.value(index);
        if (kind == QLatin1String("program")) {
            m_current = tr("（%1/%2）%3：")
                            .arg(index)
                            .arg(event.value(QStringLiteral("count")).toInt())
                            .arg(event.value(QStringLiteral("name")).toString());
            m_labels.insert(index, m_current);
            m_progress->setValue(0);
            m_progress->setLabelText(m_current + tr("正在检查新版本……"));
        } else if (kind == QLatin1String("summary")) {
            // In a run of all programs the message comes from here, since the finished events of
            // the single programs are passed over below.
            m_finalMessage = event.value(QStringLiteral("message")).toString();
            for (const QJsonValue &failed : event.value(QStringLiteral("failed")).toArray())
                m_finalMessage +=
                    QLatin1Char('\n') + tr("“%1”：%2")
                                            .arg(failed.toObject().value(QStringLiteral("name")).toString(),
                                                 failed.toObject().value(QStringLiteral("why")).toString());
        } else if (kind == QLatin1String("progress")) {
            // Sizes are read as 64-bit numbers, because toInt() gives 0 for anything above
            // 2147483647.
            const qint64 done = event.value(QStringLiteral("downloaded")).toVariant().toLongLong();
            const qint64 total = event.value(QStringLiteral("total")).toVariant().toLongLong();
            m_progress->setValue(event.value(QStringLiteral("percent")).toInt());
            m_progress->setLabelText(m_current + tr("已下载 %1 / %2")
                                                     .arg(QLocale().formattedDataSize(done, 1),
                                                          QLocale().formattedDataSize(total, 1)));
        } else if (kind == QLatin1String("stage")) {
            const QString stage = event.value(QStringLiteral("stage")).toString();
            if (stage == QLatin1String("downloading"))
                m_progress->setLabelText(m_current + tr("正在下载新版本……"));
            else if (stage == QLatin1String("installing"))
                m_progress->setLabelText(m_current + tr("正在安装新版本……"));
        } else if (kind == QLatin1String("finished") && !m_all) {
            m_finalMessage = event.value(QStringLiteral("message")).toString();
            const QString result = event.value(QStringLiteral("result")).toString();
            const QString why = event.value(QStringLiteral("why")).toString();
            if (result == QLatin1String("downgrade")) {
                m_refusal.downgrade = why;
            } else if (result == QLatin1String("other-program")) {
                m_refusal.otherProgram = why;
            } else if (result == QLatin1String("replaced-release")) {
                m_refusal.replacedRelease = why;
            } else if (result == QLatin1String("new-signing-key")) {
                m_refusal.newKey = why;
                m_refusal.newKeyFingerprint = event.value(QStringLiteral("newSigningKey")).toString();
            } else if (result == QLatin1String("updated")) {
                m_notes = event.value(QStringLiteral("releaseNotes")).toString().trimmed();
            }
        }
    }
}

void UpdateRun::end(bool ok)
{
    if (m_ended)
        return;
    // Set before consume(), whose event handling can lead back here.
    m_ended = true;
    // The end may be handled before all the command said was read.
    consume();
    QString message = m_finalMessage;
    // A few lines of what is new; the rest would push the list away.
    constexpr int kNotesShown = 600;
    // Notes of 750 characters become the first 600 and an ellipsis.
    if (ok && !m_notes.isEmpty())
        message +=
            QLatin1Char('\n') +
            tr("新版本的变化：%1")
                .arg(m_notes.size() > kNotesShown ? m_notes.left(kNotesShown) + QChar(0x2026) : m_notes);
    // The command line's own advice (an option to add) is no use here: the question follows.
    QString refused = m_refusal.downgrade;
    // The first reason that is not empty wins, in the order downgrade, other program, replaced
    // release, new key.
    for (const QString &why : {m_refusal.otherProgram, m_refusal.replacedRelease, m_refusal.newKey})
        refused = refused.isEmpty() ? why : refused;
    if (!refused.isEmpty())
        message = tr("没有更新“%1”，已安装的版本保持原样。%2").arg(m_name, refused);
    // No event gave a message, as when the program could not start or crashed early: its standard
    // error is used, else Qt's description of the process error.
    if (message.isEmpty()) {
        const QString why = QString::fromLocal8Bit(m_process->readAllStandardError()).trimmed();
        const QString detail = why.isEmpty() ? m_process->errorString() : why;
        message = m_all ? tr("无法更新全部程序。%1").arg(detail) : tr("无法更新“%1”。%2").arg(m_name, detail);
    }
    m_progress->hide();
    emit finished(ok, message, m_refusal);
}
