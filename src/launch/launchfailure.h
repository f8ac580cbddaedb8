// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

// Why an installed program did not start, told from how it ended and what it wrote on its way
// out, and how to say so to the user.
class LaunchFailure
{
    Q_DECLARE_TR_FUNCTIONS(LaunchFailure)
public:
    enum class Reason {
        None,           // it simply quit, or was told to
        PackageGone,    // the package copy was moved or deleted by hand
        OtherProcessor, // a package built for another kind of processor
        Fuse,           // its runtime could not mount it
        Sandbox,        // Electron's sandbox, refused for lack of user namespaces
        Unexplained,    // something else: the log may say
        // Told from the package's bytes: its runtime lacks the payload's decompressor, or it has
        // no AppRun that can run.
        UnreadablePayload,
        ProgramMissing,
    };

    struct Facts
    {
        bool packageGone = false;
        int execError = 0; // errno of a start that did not happen
        // As the launcher script saw it: the exit code, or minus the signal that ended it.
        int status = 0;
        QByteArray log; // the end of what it wrote on standard error
        quint16 packageMachine = 0;
        quint16 hostMachine = 0;
        QString payloadCompression; // set when the runtime surely cannot read it
        bool programMissing = false;
    };

    static Reason diagnose(const Facts &facts);
    // Whether a package for `package` runs here: 32-bit programs of the same family do.
    static bool runsOn(quint16 package, quint16 host);

    static QString summary(const QString &program);
    static QString body(Reason reason, const Facts &facts);
    // The machine of the running program, the host's processor as the kernel runs it.
    static quint16 hostMachine();
    // The last `bytes` of a log file.
    static QByteArray logTail(const QString &path, qint64 bytes = 16 * 1024);
};
