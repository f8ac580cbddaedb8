// SPDX-License-Identifier: GPL-3.0-or-later
#include "installedentry.h"

#include "core.h"
#include "desktopentry.h"
#include "fileops.h"
#include "launchercategories.h"
#include "mimeregistration.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

namespace InstalledEntry {

namespace {

// Locale suffixes as desktop entries write them; anything else could not be read back as one.
bool isLocaleKey(const QString &locale)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[a-z]{2,3}(_[A-Z]{2})?(\\.[A-Za-z0-9-]+)?(@[A-Za-z0-9]+)?$"));
    return pattern.match(locale).hasMatch();
}

// Names are one line (`plain`); a comment may hold escaped line breaks.
void appendTranslations(QString &text, const char *key, const QList<QPair<QString, QString>> &translations,
                        bool plain = false)
{
    for (const auto &pair : translations) {
        const QString value = plain ? DesktopEntry::plainText(pair.second) : pair.second;
        if (isLocaleKey(pair.first) && !value.isEmpty())
            text += QLatin1String(key) + QLatin1Char('[') + pair.first + QStringLiteral("]=") +
                    DesktopEntry::escapeValue(value) + QLatin1Char('\n');
    }
}

// The words after the launcher: plain arguments quoted, field codes left for the launcher to fill.
QString execArguments(const QStringList &arguments)
{
    static const QStringList fieldCodes{QStringLiteral("%f"), QStringLiteral("%F"), QStringLiteral("%u"),
                                        QStringLiteral("%U"), QStringLiteral("%i"), QStringLiteral("%c"),
                                        QStringLiteral("%k")};
    static const QStringList deprecated{QStringLiteral("%d"), QStringLiteral("%D"), QStringLiteral("%n"),
                                        QStringLiteral("%N"), QStringLiteral("%v"), QStringLiteral("%m")};
    static const QStringList fileCodes{QStringLiteral("%f"), QStringLiteral("%F"), QStringLiteral("%u"),
                                       QStringLiteral("%U")};
    QString text;
    // At most one code for the files opened: readers refuse an Exec with "%u %U" and the like.
    bool fileCodeTaken = false;
    for (const QString &argument : arguments) {
        if (deprecated.contains(argument))
            continue;
        if (fileCodes.contains(argument)) {
            if (fileCodeTaken)
                continue;
            fileCodeTaken = true;
        }
        text += QLatin1Char(' ') +
                (fieldCodes.contains(argument) ? argument : DesktopEntry::quoteExecArg(argument));
    }
    return text;
}

// What the package's own entry adds to the installed one, after the lines every entry has.
QString packageLines(const PackageInfo &info, bool keptName, const QStringList &mimeTypes,
                     const QString &launcher, bool preferNonDefaultGpu)
{
    QString text;
    const auto line = [&text](const char *key, const QString &value) {
        if (!value.isEmpty())
            text += QLatin1String(key) + QLatin1Char('=') + value + QLatin1Char('\n');
    };
    if (keptName)
        appendTranslations(text, "Name", info.names, true);
    line("Comment", DesktopEntry::escapeValue(info.comment));
    if (!info.comment.isEmpty())
        appendTranslations(text, "Comment", info.comments);
    line("GenericName", DesktopEntry::escapeValue(DesktopEntry::plainText(info.genericName)));
    if (!info.genericName.isEmpty())
        appendTranslations(text, "GenericName", info.genericNames, true);
    line("MimeType", DesktopEntry::joinList(mimeTypes));
    line("StartupWMClass", DesktopEntry::escapeValue(info.startupWMClass));
    line("Keywords", DesktopEntry::joinList(info.keywords));
    line("X-AppImage-Version", DesktopEntry::escapeValue(info.version));
    if (info.terminal)
        line("Terminal", QStringLiteral("true"));
    if (info.prefersNonDefaultGpu || preferNonDefaultGpu)
        line("PrefersNonDefaultGPU", QStringLiteral("true"));
    // SingleMainWindow (Desktop Entry 1.5) is left out: the validator of Debian 12 and Deepin 23
    // (desktop-file-utils 0.26) rejects the whole entry for it, and their launchers do not read it.

    // Action groups are named by their ids: only ids a reader accepts are carried over.
    static const QRegularExpression idPattern(QStringLiteral("^[A-Za-z0-9-]+$"));
    QStringList ids;
    QString groups;
    for (const PackageAction &action : info.actions) {
        if (!idPattern.match(action.id).hasMatch() || ids.contains(action.id))
            continue;
        ids << action.id;
        groups += QStringLiteral("\n[Desktop Action ") + action.id + QStringLiteral("]\n");
        groups += QStringLiteral("Name=") + DesktopEntry::escapeValue(DesktopEntry::plainText(action.name)) +
                  QLatin1Char('\n');
        appendTranslations(groups, "Name", action.names, true);
        // A theme's icon name only: a path would point into the package's payload, which is gone.
        if (!action.icon.isEmpty() && !action.icon.contains(QLatin1Char('/')))
            groups += QStringLiteral("Icon=") + DesktopEntry::escapeValue(action.icon) + QLatin1Char('\n');
        groups += QStringLiteral("Exec=") +
                  DesktopEntry::escapeValue(launcher + execArguments(action.arguments)) + QLatin1Char('\n');
    }
    line("Actions", DesktopEntry::joinList(ids));
    return text + groups;
}

} // namespace

QString fileName(QString name)
{
    name = DesktopEntry::plainText(name);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return FileOps::fitFileName(name, QStringLiteral(".desktop"));
}

QStringList mimeTypes(const QList<MimeInfo> &descriptions, const QList<MimeTypeInfo> &fileTypes,
                      const PackageInfo &info)
{
    static const QRegularExpression typePattern(QStringLiteral("^[A-Za-z0-9][\\w.+-]*/[\\w.+-]+$"));
    // By description and through a set: a package may bring hundreds of descriptions.
    QHash<QString, QStringList> typesOf;
    for (const MimeTypeInfo &row : fileTypes)
        typesOf[row.path] << row.type;
    QStringList types;
    QSet<QString> taken;
    const auto take = [&types, &taken](const QString &type) {
        if (!taken.contains(type) && typePattern.match(type).hasMatch()) {
            taken.insert(type);
            types << type;
        }
    };
    // The entry may name types the system knows as well as the package's own: opening them is
    // what "Open with" offers; which of them are registered is decided apart from this.
    const SystemMimeTypes &system = SystemMimeTypes::instance();
    for (const MimeInfo &description : descriptions) {
        for (const QString &type : typesOf.value(description.path)) {
            if (MimeRegistration::isValidTypeName(type) || system.types.contains(type))
                take(type);
        }
    }
    for (const QString &type : info.mimeTypes)
        take(type);
    return types;
}

QString text(const Content &content)
{
    const PackageInfo &info = content.info;
    // Files opened with the program reach it as arguments through the launcher script.
    QString fieldCode = info.fieldCode;
    if (fieldCode.isEmpty() && !content.mimeTypes.isEmpty())
        fieldCode = QStringLiteral("%F");
    const QString exec =
        fieldCode.isEmpty() ? content.launcher : content.launcher + QLatin1Char(' ') + fieldCode;
    const bool keptName = !info.name.isEmpty() &&
                          (content.name == info.name || content.name == info.localizedName(QLocale().name()));
    return Core::mkDesktop(DesktopEntry::plainText(content.name), content.icon, exec,
                           LauncherCategories::entryValue(content.categories, info.categories)) +
           packageLines(info, keptName, content.mimeTypes, content.launcher, content.preferNonDefaultGpu);
}

QByteArray withMainKey(const QByteArray &entry, const QString &key, const QString &value)
{
    const QByteArray line = key.toUtf8() + '=' + DesktopEntry::escapeValue(value).toUtf8();
    QList<QByteArray> lines = entry.split('\n');
    const bool endsWithNewline = entry.endsWith('\n');
    if (endsWithNewline)
        lines.removeLast();
    int groupStart = -1;
    int groupEnd = lines.size();
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray trimmed = lines.at(i).trimmed();
        if (trimmed.startsWith('[')) {
            if (groupStart >= 0) {
                groupEnd = i;
                break;
            }
            if (trimmed == "[Desktop Entry]")
                groupStart = i;
        }
    }
    if (groupStart < 0)
        return entry;
    int last = groupStart;
    for (int i = groupStart + 1; i < groupEnd; ++i) {
        const QByteArray trimmed = lines.at(i).trimmed();
        const int equals = trimmed.indexOf('=');
        if (equals > 0 && trimmed.left(equals).trimmed() == key.toUtf8()) {
            if (value.isNull())
                lines.removeAt(i);
            else
                lines[i] = line;
            return lines.join('\n') + (endsWithNewline ? "\n" : "");
        }
        if (!trimmed.isEmpty())
            last = i;
    }
    if (value.isNull())
        return entry;
    lines.insert(last + 1, line);
    return lines.join('\n') + (endsWithNewline ? "\n" : "");
}

QByteArray withPackage(const QByteArray &entry, const QString &script, const QString &from, const QString &to)
{
    QList<QByteArray> lines = entry.split('\n');
    for (QByteArray &line : lines) {
        const int equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QString value = DesktopEntry::unescapeValue(QString::fromUtf8(line.mid(equals + 1).trimmed()));
        QString changed;
        if (key == "TryExec" && value == from) {
            changed = to;
        } else if (key == "Exec") {
            const QStringList words = DesktopEntry::splitExec(value);
            if (words.size() < 4 || words.at(1) != script || words.at(2) != from)
                continue;
            // The words after the home as they were written: field codes must not be quoted.
            const QString before = DesktopEntry::launcherExec(script, from, words.at(3));
            const QString after = DesktopEntry::launcherExec(script, to, words.at(3));
            if (value.startsWith(before)) {
                changed = after + value.mid(before.size());
            } else {
                changed = after;
                for (const QString &word : words.mid(4)) {
                    const bool fieldCode = word.size() == 2 && word.at(0) == QLatin1Char('%');
                    changed += QLatin1Char(' ') + (fieldCode ? word : DesktopEntry::quoteExecArg(word));
                }
            }
        }
        if (!changed.isNull())
            line = key + '=' + DesktopEntry::escapeValue(changed).toUtf8();
    }
    return lines.join('\n');
}

} // namespace InstalledEntry
