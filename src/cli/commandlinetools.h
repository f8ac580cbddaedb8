// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

class DataHome;
class QDir;
class QCommandLineOption;
class QCommandLineParser;
class QCoreApplication;
struct InstalledProgram;

// What the commands of the command line share: exit statuses, how they speak, and the commands
// that live in files of their own.
namespace CommandLine {

enum Status { Success = 0, Failure = 1, Usage = 2 };

QString tr(const char *text);
// The program's catalogue and Qt's own for the user's language.
void loadTranslations(QCoreApplication &app);
// One line on `stream`, in the locale's encoding.
void say(FILE *stream, const QString &text);
QString usage();
// Says why, then how the command line is used; returns Usage.
int usageError(const QString &why);
// Says why on standard error; returns Failure.
int failure(const QString &why);
QString sizeText(qint64 bytes);
// The installed program called `name`; when there is none, says so and returns false.
bool findProgram(const DataHome &layout, const QString &name, InstalledProgram *program);
// Tells where the command `command` was put, and when the user's PATH does not reach it.
void tellAboutCommand(const QString &command);
// Success when `command` may go on PATH as asked; else says why and returns the status to end with:
// a reserved name never, one that hides a program already on PATH only with `overPath`
// (--command-over-path).
int checkCommand(const QString &command, bool overPath);
// Reads `arguments` (the program's name first) with `parser`, which takes `options`, and "-word"
// as the option "word". False, with *status the usage error's once it was said, when they do not
// read: an unknown option is named as typed, with the option meant when one is close.
bool parse(QCommandLineParser &parser, const QList<QCommandLineOption> &options, const QStringList &arguments,
           int *status);
// Says, in one line, that `typed` is no command or option of `known`, which one was meant when
// one is close, and where the usage is told; returns Usage.
int unknownWord(const QString &what, const QString &typed, const QStringList &known);
// Says, in one line, that `typed` names no category, and which ones there are; returns Usage.
int unknownCategory(const QString &typed);
// The word of `known` that `typed` most likely is a slip of, case aside; empty when none is close.
QString closestWord(const QString &typed, const QStringList &known);

// orvexa install FILE [options...], in commandline_install.cpp; relative paths are read against
// `startFolder`.
int install(const QStringList &arguments, const QDir &startFolder);
// orvexa update [--check] [NAME] [--json], in commandline_updates.cpp.
int update(const QStringList &arguments);
// orvexa rollback NAME, in commandline_updates.cpp.
int rollback(const QStringList &arguments);
// orvexa set NAME [settings...] and orvexa show NAME [--json], in commandline_settings.cpp.
int set(const QStringList &arguments);
int show(const QStringList &arguments);

} // namespace CommandLine
