// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "installedprograms.h"

#include <QString>
#include <QStringList>

#include <functional>

// How the wizard starts a package: once without installing it, or as the installed program. Both go
// through the launcher script the entries use, so that the FUSE choice and the launch doctor are the
// same; the tools are the system's own, never the user's PATH.
namespace ProgramStart {

struct Command
{
    QString program; // an absolute path; empty when a tool is missing
    QStringList arguments;
    QString missing; // the tool or script that is missing, when one is
};

// Runs `package` without an entry, copy or record: the launcher script's --once mode, which gives it
// a private home in the temporary folder and writes nothing in the data home.
Command runOnce(const QString &package);
// Starts the installed `program` as its entry does: gio launches the entry, else the entry's command
// runs through the launcher script.
Command open(const InstalledProgram &program);

// Starts `command` on its own, detached: the wizard stays open. Empty when it started, else why
// not, in the user's language.
QString start(const Command &command);
// Replaces how a command is started (QProcess::startDetached by default), for tests.
void setStarter(std::function<bool(const QString &program, const QStringList &arguments)> starter);

} // namespace ProgramStart
