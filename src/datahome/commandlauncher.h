// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "datahome.h"

#include <QByteArray>
#include <QString>

class Transaction;
struct PackageInfo;

// A program put on PATH: ~/.local/bin/<command>, a small shell script that starts the package
// through the launcher script with the program's home and settings, as its entry does. The script
// says in its second line that it is ours, so that nothing else in that folder is ever removed.
namespace CommandLauncher {

// What a command may be called: letters, digits, '.', '_', '+' and '-', not first a '.' or '-'.
bool isValidName(const QString &name);
// Why `name` is not a command name, for the user.
QString nameRule(const QString &name);
// Whether `name`, in any case, is a command the system or Orvexa relies on (sudo, sh, python3, gpgv,
// orvexa-..., each tool Orvexa runs): a launcher of that name early on PATH would stand in for it.
bool isReserved(const QString &name);
// Why `name` is not a command name, for the user, when it is reserved.
QString reservedRule(const QString &name);
// The name a package suggests for its command: the program its entry runs, unless that is only
// "AppRun", else its name in lower case; empty when neither makes a command name, and when that
// name is reserved (then *reserved, when given, is set to it).
QString suggestedName(const PackageInfo &info, QString *reserved = nullptr);
// The program a command `name` would hide: the first executable file of that name in a folder of
// `pathVariable` other than the commands folder, whose files mayPlace() judges; empty when none.
QString hiddenProgram(const DataHome &layout, const QString &name, const QByteArray &pathVariable);
// That a command `name` would hide `program`, for the user.
QString hidingRule(const QString &name, const QString &program);

QByteArray text(const DataHome &layout, const QString &package, const QString &home);
// The package that launcher text starts; empty when the text is not one of ours.
QString packageIn(const QByteArray &text);
// The same for the file at `path`, a link never followed.
QString packageOf(const QString &path);
// Whether the folder is on the PATH the user's shell gives programs (`pathVariable`).
bool folderOnPath(const DataHome &layout, const QByteArray &pathVariable);

// Whether the launcher may go at `path`: nothing is there, or the launcher of `replaceable` (the
// program an install replaces, or the one an edit changes). *error says why not.
bool mayPlace(const QString &path, const QString &replaceable, QString *error);
// Puts the launcher of `package` at `path` as a step of `transaction`. A file already there must
// be the launcher of `replaceable` (the program an install replaces, or the one an edit changes);
// otherwise nothing is written and *error says why, in the user's language.
bool place(const DataHome &layout, Transaction &transaction, const QString &path, const QString &package,
           const QString &home, const QString &replaceable, QString *error);

} // namespace CommandLauncher
