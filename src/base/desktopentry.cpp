// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktopentry.h"

#include <QFile>

namespace DesktopEntry {

// exec must arrive already quoted, as launcherExec returns it. escapeValue then adds the file's
// own layer, so an argument quoted as "a\$b" is written as "a\\$b"; a reader undoes the two in
// reverse, unescapeValue before splitExec.
QString text(const QString &name, const QString &icon, const QString &exec, const QString &categories)
{
    QString text;
    // No Encoding key: UTF-8 is the only encoding entries have had for years, and validators warn.
    text += QLatin1String("[Desktop Entry]\n");
    text += QLatin1String("Type=Application\n");
    text += QLatin1String("Name=") + escapeValue(name) + QLatin1Char('\n');
    text += QLatin1String("Icon=") + escapeValue(icon) + QLatin1Char('\n');
    text += QLatin1String("Categories=") + escapeValue(categories) + QLatin1Char('\n');
    text += QLatin1String("Exec=") + escapeValue(exec) + QLatin1Char('\n');
    return text;
}

// unescapeValue gives the text back, except for control characters that have no escape here, which
// become blanks. Semicolons pass untouched, so Categories keeps its separators and joinList has to
// escape its own.
QString escapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out.append(QLatin1String("\\\\"));
            break;
        case '\n':
            out.append(QLatin1String("\\n"));
            break;
        case '\t':
            out.append(QLatin1String("\\t"));
            break;
        case '\r':
            out.append(QLatin1String("\\r"));
            break;
        default:
            // No other control character may stand in a value; readers and validators refuse them.
            out.append(c.category() == QChar::Other_Control ? QChar(QLatin1Char(' ')) : c);
        }
    }
    // Readers drop blanks right after the "="; only an escaped one survives.
    if (out.startsWith(QLatin1Char(' ')))
        out.replace(0, 1, QStringLiteral("\\s"));
    return out;
}

// A run of control characters and line or paragraph separators becomes one blank, so "a\r\nb"
// gives "a b". Ordinary blanks are not merged: "a \n b" keeps three between the letters.
QString plainText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        const bool control = c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
                             c.category() == QChar::Separator_Paragraph;
        if (control && !inRun)
            out.append(QLatin1Char(' '));
        else if (!control)
            out.append(c);
        inRun = control;
    }
    return out.trimmed();
}

QString unescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash that ends the value has nothing to escape and is kept as it stands.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        // The escaped character is consumed together with its backslash, so an escaped backslash
        // followed by n yields a backslash and an n, not a line break.
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out.append(QLatin1Char(' '));
            break;
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        case '\\':
            out.append(QLatin1Char('\\'));
            break;
        default:
            // An unknown escape keeps both characters. That is why splitList must turn "\;" into
            // ";" before it calls unescapeValue.
            out.append(c);
            out.append(next);
        }
    }
    return out;
}

// Works on the argument alone; the escaping of the value as a whole is left to escapeValue. For
// example, 50% $x becomes "50%% \$x", with the quotes as part of the result.
QString quoteExecArg(const QString &arg)
{
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
    // An empty argument is written as "", or splitExec would see only the blanks around it and
    // lose it.
    bool needsQuotes = arg.isEmpty();
    for (const QChar c : arg) {
        if (reserved.contains(c)) {
            needsQuotes = true;
            break;
        }
    }
    QString out;
    if (needsQuotes)
        out.append(QLatin1Char('"'));
    for (const QChar c : arg) {
        // A single percent sign starts a field code in Exec, so a literal one is doubled whether
        // or not the argument is quoted.
        if (c == QLatin1Char('%')) {
            out.append(QLatin1String("%%"));
            continue;
        }
        if (needsQuotes && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                            c == QLatin1Char('\\')))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    if (needsQuotes)
        out.append(QLatin1Char('"'));
    return out;
}

// Undoes quoteExecArg for a whole command line and expects text that unescapeValue has already
// decoded. Quotes do not end an argument: a"b c"d is the one argument ab cd. A quote left open
// runs to the end of the text.
QStringList splitExec(const QString &exec)
{
    QStringList args;
    QString current;
    // Tells an empty quoted argument from no argument: "" sets it while current stays empty,
    // whereas repeated blanks leave it false and add nothing.
    bool inArg = false;
    bool quoted = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        // Tested before the quoting state, so "%%" becomes "%" inside quotes and outside. A field
        // code such as %f is left in the argument for the caller to deal with.
        if (c == QLatin1Char('%') && i + 1 < exec.size() && exec.at(i + 1) == QLatin1Char('%')) {
            current.append(c);
            inArg = true;
            ++i;
        } else if (quoted) {
            // Inside quotes a backslash makes the next character literal, so \" does not close the
            // quotes; outside them a backslash is an ordinary character.
            if (c == QLatin1Char('\\') && i + 1 < exec.size())
                current.append(exec.at(++i));
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                current.append(c);
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inArg)
                args.append(current);
            current.clear();
            inArg = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inArg = true;
        } else {
            current.append(c);
            inArg = true;
        }
    }
    if (inArg)
        args.append(current);
    return args;
}

// Each argument is quoted separately, so splitExec returns exactly four parts whatever blanks the
// paths hold, and an empty home still keeps its place as the last one.
QString launcherExec(const QString &script, const QString &package, const QString &home)
{
    return QStringLiteral("python3 ") + quoteExecArg(script) + QLatin1Char(' ') + quoteExecArg(package) +
           QLatin1Char(' ') + quoteExecArg(home);
}

// Cuts at unescaped semicolons first and decodes each item afterwards: a\;b;c; gives "a;b" and
// "c".
QStringList splitList(const QString &raw)
{
    QStringList items;
    QString current;
    for (int i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == QLatin1Char('\\') && i + 1 < raw.size()) {
            // The pair is copied undecoded and skipped as one, so in a\\;b the second backslash is
            // already used up and the semicolon still separates.
            current.append(c);
            current.append(raw.at(++i));
        } else if (c == QLatin1Char(';')) {
            items.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    items.append(current);
    QStringList decoded;
    for (QString item : qAsConst(items)) {
        item.replace(QLatin1String("\\;"), QLatin1String(";"));
        item = unescapeValue(item);
        // Drops the empty piece after a closing semicolon, and makes a missing key, whose raw text
        // is empty, an empty list.
        if (!item.isEmpty())
            decoded.append(item);
    }
    return decoded;
}

// Every item ends in a semicolon, the last one too. splitList reads the result back, except that
// empty items are lost.
QString joinList(const QStringList &items)
{
    QString out;
    for (const QString &item : items) {
        QString escaped = escapeValue(item);
        // Must follow escapeValue, which would otherwise double the backslash added here.
        escaped.replace(QLatin1Char(';'), QLatin1String("\\;"));
        out += escaped + QLatin1Char(';');
    }
    return out;
}

// Most specific first: sr_RS.UTF-8@latin gives sr_RS@latin, sr_RS, sr@latin, sr, and zh_CN gives
// zh_CN, zh.
QStringList localeCandidates(const QString &locale)
{
    QString lang = locale;
    QString modifier;
    const int at = lang.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        modifier = lang.mid(at);
        lang.truncate(at);
    }
    lang = lang.section(QLatin1Char('.'), 0, 0); // the encoding plays no part
    const QString language = lang.section(QLatin1Char('_'), 0, 0);
    QStringList candidates;
    // No candidates here means that File::localized goes straight to the untranslated key.
    if (language.isEmpty() || language == QLatin1String("C") || language == QLatin1String("POSIX"))
        return candidates;
    if (!modifier.isEmpty() && lang != language)
        candidates << lang + modifier;
    if (lang != language)
        candidates << lang;
    if (!modifier.isEmpty())
        candidates << language + modifier;
    candidates << language;
    return candidates;
}

// Accepts any text and reports no errors: comments, lines without "=" and lines before the first
// group are passed over. Keys keep their [locale] suffix, and pairs stay in file order, duplicates
// included.
File File::parse(const QByteArray &text)
{
    File file;
    QList<QPair<QString, QString>> *group = nullptr;
    for (QString line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // group is set anew at each header, so the pointer is not used after a later insertion
        // into m_groups. While it is null, the lines of a repeated group are skipped.
        if (line.startsWith(QLatin1Char('['))) {
            const QString name = line.trimmed().mid(1).chopped(1);
            // A group named twice is kept as first given, as readers do.
            group = file.m_groups.contains(name) ? nullptr : &file.m_groups[name];
            continue;
        }
        if (!group || line.startsWith(QLatin1Char('#')))
            continue;
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        QString value = line.mid(equals + 1);
        while (value.startsWith(QLatin1Char(' ')) || value.startsWith(QLatin1Char('\t')))
            value.remove(0, 1);
        // Stored still escaped, because splitList has to see "\;" and ";" as different; value and
        // translations decode when asked.
        group->append({line.left(equals).trimmed(), value});
    }
    return file;
}

// *ok tells only whether the file could be opened: an empty file gives an empty File with *ok
// true.
File File::read(const QString &path, bool *ok)
{
    QFile input(path);
    const bool opened = input.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    // Entries are a few kilobytes; a bound keeps a hostile one from filling the memory.
    return opened ? parse(input.read(1 << 20)) : File();
}

// Returns a null string for a missing group or key; contains is what tells a missing key from an
// empty value.
QString File::raw(const QString &group, const QString &key) const
{
    const auto found = m_groups.constFind(group);
    if (found == m_groups.constEnd())
        return QString();
    // The first one counts, as with the reader of single values.
    for (const auto &pair : *found) {
        if (pair.first == key)
            return pair.second;
    }
    return QString();
}

bool File::contains(const QString &group, const QString &key) const
{
    const auto found = m_groups.constFind(group);
    if (found == m_groups.constEnd())
        return false;
    for (const auto &pair : *found) {
        if (pair.first == key)
            return true;
    }
    return false;
}

QString File::value(const QString &group, const QString &key) const
{
    return unescapeValue(raw(group, key));
}

QString File::localized(const QString &group, const QString &key, const QString &locale) const
{
    for (const QString &candidate : localeCandidates(locale)) {
        const QString localizedKey = key + QLatin1Char('[') + candidate + QLatin1Char(']');
        // Presence decides, not content, so a translation given as empty still wins over the
        // untranslated text.
        if (contains(group, localizedKey))
            return value(group, localizedKey);
    }
    return value(group, key);
}

QList<QPair<QString, QString>> File::translations(const QString &group, const QString &key) const
{
    QList<QPair<QString, QString>> found;
    const QString start = key + QLatin1Char('[');
    for (const auto &pair : m_groups.value(group)) {
        // The size test leaves out a key with empty brackets: for "Name[]" the size is 6, which is
        // not above 5 + 1.
        if (pair.first.startsWith(start) && pair.first.endsWith(QLatin1Char(']')) &&
            pair.first.size() > start.size() + 1) {
            const QString locale = pair.first.mid(start.size()).chopped(1);
            bool seen = false;
            for (const auto &earlier : qAsConst(found))
                seen = seen || earlier.first == locale;
            // The first entry for a locale wins, in agreement with raw.
            if (!seen)
                found.append({locale, unescapeValue(pair.second)});
        }
    }
    return found;
}

QStringList File::list(const QString &group, const QString &key) const
{
    // Takes the raw text, not value: decoding first would turn a\\;b into a\;b, and the separator
    // would then read as escaped.
    return splitList(raw(group, key));
}

// Only the exact lower-case words count; "True", "1" and a missing key all give the fallback.
bool File::boolean(const QString &group, const QString &key, bool fallback) const
{
    const QString text = value(group, key).trimmed();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return fallback;
}

// Finds one key without building a File. An empty result with *ok true means that the key is
// missing or its value is empty.
QString readValue(const QString &path, const QString &key, bool *ok)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    if (!opened)
        return QString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    bool inMainGroup = false;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('['))) {
            // Worked out again at every header, so a Name in a [Desktop Action ...] group is not
            // taken for the program's own.
            inMainGroup = line.trimmed() == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const int equals = line.indexOf(QLatin1Char('='));
        // The whole key is compared, so "Name[zh]" does not answer a request for "Name"; a caller
        // wanting a translation passes the suffix too.
        if (equals < 0 || line.left(equals).trimmed() != key)
            continue;
        QString value = line.mid(equals + 1);
        while (value.startsWith(QLatin1Char(' ')) || value.startsWith(QLatin1Char('\t')))
            value.remove(0, 1);
        return unescapeValue(value);
    }
    return QString();
}

} // namespace DesktopEntry
