// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QProcess;

// Short external commands (fusermount, update-mime-database, ...): run without a shell and
// waited for at most kTimeoutMs, so that a hanging one cannot hang the program.
namespace ShortCommand {

constexpr int kTimeoutMs = 30000;

struct Result
{
    bool ok = false; // started, finished in time and exited with status 0
    QByteArray standardError;
};

Result run(const QString &program, const QStringList &arguments,
           const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// Stops a running child and waits for its end, bounded.
void stop(QProcess &process);

} // namespace ShortCommand
