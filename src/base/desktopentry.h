// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The text of freedesktop desktop entries: escaping of values, quoting of Exec arguments, and
// reading one value back. Needs only QtCore, so that fuzzers and tools can use it alone.
namespace DesktopEntry {

// The entry the installer writes: its seven lines, values escaped.
QString text(const QString &name, const QString &icon, const QString &exec, const QString &categories);

// A name or title as one line: each run of control characters (newlines, tabs, escapes, line
// separators) becomes one space, and blanks at either end go. A name must not break an entry's
// lines nor a file name.
QString plainText(const QString &text);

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

// The items of a list value (";"-separated, "\\;" inside an item), as written in the file.
QStringList splitList(const QString &raw);
// A list value as the file holds it: items escaped, each ended by ";".
QString joinList(const QStringList &items);

// The locale suffixes a translated key is looked up with for `locale` ("zh_CN", "de_DE@euro"),
// best first: lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang.
QStringList localeCandidates(const QString &locale);

// A whole desktop entry file: its groups, with each key's raw value (escapes not yet decoded).
class File
{
public:
    static File parse(const QByteArray &text);
    // *ok is false when the file could not be read.
    static File read(const QString &path, bool *ok = nullptr);

    bool hasGroup(const QString &group) const { return m_groups.contains(group); }
    bool contains(const QString &group, const QString &key) const;
    // The value with its escapes decoded; empty when absent.
    QString value(const QString &group, const QString &key) const;
    // The value for `locale` ("zh_CN", "de_DE@euro", ...), falling back from lang_COUNTRY@MODIFIER
    // through lang_COUNTRY, lang@MODIFIER and lang to the untranslated value.
    QString localized(const QString &group, const QString &key, const QString &locale) const;
    // Every translation of the key, by locale, escapes decoded.
    QList<QPair<QString, QString>> translations(const QString &group, const QString &key) const;
    QStringList list(const QString &group, const QString &key) const;
    bool boolean(const QString &group, const QString &key, bool fallback) const;

private:
    QString raw(const QString &group, const QString &key) const;
    // Groups by name, each a list of key/raw-value pairs in file order.
    QHash<QString, QList<QPair<QString, QString>>> m_groups;
};

// Value of `key` in the [Desktop Entry] group, escapes decoded; empty when absent.
// *ok is false when the file could not be read.
QString readValue(const QString &path, const QString &key, bool *ok = nullptr);

} // namespace DesktopEntry
