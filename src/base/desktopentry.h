#pragma once

#include <QString>
#include <QStringList>

// The text of freedesktop desktop entries: escaping of values, quoting of Exec arguments, and
// reading one value back. Needs only QtCore, so that fuzzers and tools can use it alone.
namespace DesktopEntry {

// The entry the installer writes: its seven lines, values escaped.
QString text(const QString &name, const QString &icon, const QString &exec, const QString &categories);

// Escapes a value so that reading it back gives the same text.
QString escapeValue(const QString &value);
// Decodes the escapes \s \n \t \r \\; other backslashes stay as they are.
QString unescapeValue(const QString &value);

// One Exec argument, quoted where the format reserves a character, with % doubled.
QString quoteExecArg(const QString &arg);
// The arguments of an Exec value, as a launcher would split them.
QStringList splitExec(const QString &exec);

// The command line that starts an installed package through the launcher script.
QString launcherExec(const QString &script, const QString &package, const QString &home);

// Value of `key` in the [Desktop Entry] group, escapes decoded; empty when absent.
// *ok is false when the file could not be read.
QString readValue(const QString &path, const QString &key, bool *ok = nullptr);

} // namespace DesktopEntry
