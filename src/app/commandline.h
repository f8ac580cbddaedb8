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

} // namespace CommandLine
