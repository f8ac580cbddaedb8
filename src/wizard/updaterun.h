// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

class QProcess;
class QWidget;

// One run of `orvexa update … --json` for the list of installed programs: its progress in a dialog
// with a cancel, and how it ended, read from the events the command writes. A child process, so
// that the window stays responsive and a crash of the update takes nothing else down.
class UpdateRun : public QObject
{
    Q_OBJECT
public:
    // What the user allowed after a question: an older version, another program, a replaced
    // published file, a new signing key by its fingerprint.
    struct Allowed
    {
        bool downgrade = false;
        bool otherProgram = false;
        bool replacedRelease = false;
        QString newKey;
    };
    // Why the update left a new version uninstalled until the user says otherwise, each empty
    // unless it did; `newKeyFingerprint` is the key `newKey` asks about.
    struct Refusal
    {
        QString downgrade;
        QString otherProgram;
        QString replacedRelease;
        QString newKey;
        QString newKeyFingerprint;
    };

    // `entryName` finds the program for the command line, empty for every program in turn; `name`
    // is what the user reads. The progress dialog is a child of `window`.
    UpdateRun(const QString &program, const QString &entryName, const QString &name, const Allowed &allowed,
              QWidget *window);
    // A run still going is asked to stop and given time to: killed, it would leave its download.
    ~UpdateRun() override;

    void start();
    bool isAll() const { return m_all; }

signals:
    // `message` says how it ended, for the user; `refusal` what the user may still allow.
    void finished(bool ok, const QString &message, const UpdateRun::Refusal &refusal);

private:
    void consume();
    void end(bool ok);

    QProcess *m_process;
    // The window owns it as well: whichever goes first, the other must know.
    QPointer<QProgressDialog> m_progress;
    QString m_name;
    bool m_all;
    bool m_ended = false;
    QByteArray m_buffer;
    QString m_finalMessage;
    Refusal m_refusal;
    QString m_notes;   // what is new, as the new version tells it
    QString m_current; // which program of all, before each line
    // Each program of all by the index its events carry: they download side by side.
    QHash<int, QString> m_labels;
};
