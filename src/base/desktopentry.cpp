#include "desktopentry.h"

#include <QFile>

namespace DesktopEntry {

QString text(const QString &name, const QString &icon, const QString &exec, const QString &categories)
{
    QString text;
    text += QLatin1String("[Desktop Entry]\n");
    text += QLatin1String("Encoding=UTF-8\n");
    text += QLatin1String("Type=Application\n");
    text += QLatin1String("Name=") + escapeValue(name) + QLatin1Char('\n');
    text += QLatin1String("Icon=") + escapeValue(icon) + QLatin1Char('\n');
    text += QLatin1String("Categories=") + escapeValue(categories) + QLatin1Char('\n');
    text += QLatin1String("Exec=") + escapeValue(exec) + QLatin1Char('\n');
    return text;
}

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
            out.append(c);
        }
    }
    // Readers drop blanks right after the "="; only an escaped one survives.
    if (out.startsWith(QLatin1Char(' ')))
        out.replace(0, 1, QStringLiteral("\\s"));
    return out;
}

QString unescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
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
            out.append(c);
            out.append(next);
        }
    }
    return out;
}

QString quoteExecArg(const QString &arg)
{
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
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

QStringList splitExec(const QString &exec)
{
    QStringList args;
    QString current;
    bool inArg = false;
    bool quoted = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (c == QLatin1Char('%') && i + 1 < exec.size() && exec.at(i + 1) == QLatin1Char('%')) {
            current.append(c);
            inArg = true;
            ++i;
        } else if (quoted) {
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

QString launcherExec(const QString &script, const QString &package, const QString &home)
{
    return QStringLiteral("python3 ") + quoteExecArg(script) + QLatin1Char(' ') + quoteExecArg(package) +
           QLatin1Char(' ') + quoteExecArg(home);
}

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
            inMainGroup = line.trimmed() == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const int equals = line.indexOf(QLatin1Char('='));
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
