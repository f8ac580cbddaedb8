// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// Orvexa without its window, for scripts and ssh sessions: the same engine and log lines as the
// wizard.
//   orvexa install FILE [--name NAME] [--category KEY] [--icon PATH|THEME-NAME] [--replace]
//   orvexa list [--json]
//   orvexa uninstall NAME [--purge-home]
//   orvexa homes [--json]
//   orvexa purge-home NAME|FOLDER
//   orvexa --help | --version
// Exit status 0 on success, 1 on failure (the reason on standard error), 2 for a usage error.
namespace CommandLine {

// Whether the arguments (without the program's name) ask for the command line, not the wizard.
bool wanted(const QStringList &arguments);

// Runs a command; needs no display. Creates the application object itself. Paths in the arguments
// are read against `startFolder`, the folder the user started in.
int run(int argc, char *argv[], const QString &startFolder);

// Says "orvexa: " and `text` (a CommandLine text still to translate, its %1 and %2 filled with
// `first` and `second`) on standard error in the user's language, for what goes wrong before the
// program has its application object. Returns 1.
int failBeforeStart(int argc, char *argv[], const char *text, const QString &first = QString(),
                    const QString &second = QString());

} // namespace CommandLine
