// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QStringList>

// What the launcher script asks of Orvexa around a program's start, as the commands of
// orvexa-launch-doctor:
//   report --package P (--gone | --exec-error ERRNO | --exit STATUS) [--log FILE]
//       tells the user in a notification why the program did not start, and does what the user
//       chooses there: start it without the sandbox (remembered), remove it, open its log;
//   follow --package P
//       when the package copy P is gone because the program renamed it, points the program's
//       record, entry and command at the new file and prints its path; 1 when there is none;
//   learn-class --package P --pid PID
//       writes the class of the first window of process PID's tree into the program's entry.
namespace LaunchDoctor {

int run(const QStringList &arguments);

// Sets StartupWMClass in the main group of an entry's text, keeping every other line.
QByteArray withWindowClass(const QByteArray &entry, const QString &windowClass);

} // namespace LaunchDoctor
