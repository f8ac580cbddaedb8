// SPDX-License-Identifier: GPL-3.0-or-later
#include "packageinfo.h"

#include <QFileInfo>

#include <glib.h>

namespace {

// Fills a PackageInfo from a parsed desktop entry and picks which entry speaks for a package.
// fromEntryFile() reads the file, hands it to fromEntry() for the fields and actions, and then
// records what is wrong with it. Both the main command and the action commands go through
// programArguments(), which separates the program from its arguments. The group name below is
// shared by all the lookups of the main entry.
const QString kMain = QStringLiteral("Desktop Entry");

// The words after the program, split as GIO splits them when it starts the entry (the shell's
// quoting rules, which accept more than the desktop entry's own); *ok is false where GIO could not
// split them either, such as an unclosed quote.
QStringList programArguments(const QString &exec, bool *ok = nullptr, QString *program = nullptr)
{
    // Set before the early return, so a blank command counts as split, with no words; GLib would
    // report an error for it.
    if (ok)
        *ok = true;
    QStringList words;
    if (exec.trimmed().isEmpty())
        return words;
    int count = 0;
    char **argv = nullptr;
    if (!g_shell_parse_argv(exec.toUtf8().constData(), &count, &argv, nullptr)) {
        if (ok)
            *ok = false;
        return words;
    }
    // The program is handed out separately and the loop below starts at 1: "app --new %U" gives
    // program "app" and words "--new" and "%U".
    if (program && count > 0)
        *program = QString::fromUtf8(argv[0]);
    for (int i = 1; i < count; ++i)
        words << QString::fromUtf8(argv[i]);
    // GLib hands over ownership of the vector, so it is freed once the words are copied.
    g_strfreev(argv);
    return words;
}

} // namespace

PackageInfo PackageInfo::fromEntry(const DesktopEntry::File &entry, const QString &path)
{
    // Without the main group the result keeps its defaults, including an empty entryPath.
    // entryProblem is not set here but by fromEntryFile().
    PackageInfo info;
    if (!entry.hasGroup(kMain))
        return info;
    info.entryPath = path;
    info.name = entry.value(kMain, QStringLiteral("Name"));
    info.names = entry.translations(kMain, QStringLiteral("Name"));
    info.comment = entry.value(kMain, QStringLiteral("Comment"));
    info.comments = entry.translations(kMain, QStringLiteral("Comment"));
    info.genericName = entry.value(kMain, QStringLiteral("GenericName"));
    info.genericNames = entry.translations(kMain, QStringLiteral("GenericName"));
    info.icon = entry.value(kMain, QStringLiteral("Icon"));
    info.categories = entry.list(kMain, QStringLiteral("Categories"));
    info.mimeTypes = entry.list(kMain, QStringLiteral("MimeType"));
    info.startupWMClass = entry.value(kMain, QStringLiteral("StartupWMClass"));
    info.terminal = entry.boolean(kMain, QStringLiteral("Terminal"), false);
    info.prefersNonDefaultGpu = entry.boolean(kMain, QStringLiteral("PrefersNonDefaultGPU"), false);
    info.keywords = entry.list(kMain, QStringLiteral("Keywords"));
    info.version = entry.value(kMain, QStringLiteral("X-AppImage-Version"));
    // The fallback is true here, unlike the other flags: a package is integrated unless its entry
    // says otherwise.
    info.integrate = entry.boolean(kMain, QStringLiteral("X-AppImage-Integrate"), true);
    info.noDisplay = entry.boolean(kMain, QStringLiteral("NoDisplay"), false);
    for (const QString &argument :
         programArguments(entry.value(kMain, QStringLiteral("Exec")), nullptr, &info.program)) {
        // Only a word that is exactly a field code counts, so "--file=%f" is passed over, and the
        // first match wins.
        if (argument == QLatin1String("%F") || argument == QLatin1String("%f") ||
            argument == QLatin1String("%U") || argument == QLatin1String("%u")) {
            info.fieldCode = argument;
            break;
        }
    }
    for (const QString &id : entry.list(kMain, QStringLiteral("Actions"))) {
        // An id listed in Actions without a group of its own is skipped, and the others keep the
        // order of the list.
        const QString group = QStringLiteral("Desktop Action ") + id;
        if (!entry.hasGroup(group))
            continue;
        PackageAction action;
        action.id = id;
        action.name = entry.value(group, QStringLiteral("Name"));
        action.names = entry.translations(group, QStringLiteral("Name"));
        action.icon = entry.value(group, QStringLiteral("Icon"));
        bool split = false;
        action.arguments = programArguments(entry.value(group, QStringLiteral("Exec")), &split);
        // An action whose command the desktop could not split would not start: it is left out.
        if (!action.name.isEmpty() && split)
            info.actions.append(action);
    }
    return info;
}

PackageInfo PackageInfo::fromEntryFile(const QString &path)
{
    // ok starts false, so a folder or a dangling link, which is never read, ends as Unreadable as
    // well.
    bool ok = false;
    const DesktopEntry::File entry =
        QFileInfo(path).isFile() ? DesktopEntry::File::read(path, &ok) : DesktopEntry::File();
    PackageInfo info;
    if (!ok) {
        info.entryProblem = EntryProblem::Unreadable;
        return info;
    }
    if (!entry.hasGroup(kMain)) {
        info.entryProblem = EntryProblem::NoGroup;
        return info;
    }
    // This replaces the whole of info, so the problem has to be set afterwards. The fields stay
    // filled in when one is found, and an entry lacking both Exec and Name reports NoExec.
    info = fromEntry(entry, path);
    if (entry.value(kMain, QStringLiteral("Exec")).trimmed().isEmpty())
        info.entryProblem = EntryProblem::NoExec;
    else if (info.name.trimmed().isEmpty())
        info.entryProblem = EntryProblem::NoName;
    return info;
}

QString PackageInfo::localizedName(const QString &locale) const
{
    // The candidates form the outer loop so that their order decides, not the order of
    // translations in the file: with candidates de_AT and de, a de_AT name wins even when listed
    // after de.
    for (const QString &candidate : DesktopEntry::localeCandidates(locale)) {
        for (const auto &pair : names) {
            if (pair.first == candidate)
                return pair.second;
        }
    }
    return name;
}

QString choosePackageEntry(const QStringList &rootEntries, const QStringList &sharedEntryNames)
{
    // A sole entry is taken whether or not its name is shared. With a.desktop and b.desktop at the
    // root and only b.desktop shared, the second is chosen; if several match, the first in
    // rootEntries wins.
    if (rootEntries.size() == 1)
        return rootEntries.first();
    for (const QString &entry : rootEntries) {
        if (sharedEntryNames.contains(QFileInfo(entry).fileName()))
            return entry;
    }
    return QString();
}
