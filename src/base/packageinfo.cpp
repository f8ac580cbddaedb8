#include "packageinfo.h"

#include <QFileInfo>

namespace {

const QString kMain = QStringLiteral("Desktop Entry");

QStringList programArguments(const QString &exec)
{
    QStringList words = DesktopEntry::splitExec(exec);
    if (!words.isEmpty())
        words.removeFirst();
    return words;
}

} // namespace

PackageInfo PackageInfo::fromEntry(const DesktopEntry::File &entry, const QString &path)
{
    PackageInfo info;
    if (!entry.hasGroup(kMain))
        return info;
    info.entryPath = path;
    info.name = entry.value(kMain, QStringLiteral("Name"));
    info.names = entry.translations(kMain, QStringLiteral("Name"));
    info.comment = entry.value(kMain, QStringLiteral("Comment"));
    info.comments = entry.translations(kMain, QStringLiteral("Comment"));
    info.icon = entry.value(kMain, QStringLiteral("Icon"));
    info.categories = entry.list(kMain, QStringLiteral("Categories"));
    info.mimeTypes = entry.list(kMain, QStringLiteral("MimeType"));
    info.startupWMClass = entry.value(kMain, QStringLiteral("StartupWMClass"));
    info.terminal = entry.boolean(kMain, QStringLiteral("Terminal"), false);
    info.keywords = entry.list(kMain, QStringLiteral("Keywords"));
    info.version = entry.value(kMain, QStringLiteral("X-AppImage-Version"));
    info.integrate = entry.boolean(kMain, QStringLiteral("X-AppImage-Integrate"), true);
    info.noDisplay = entry.boolean(kMain, QStringLiteral("NoDisplay"), false);
    for (const QString &argument : programArguments(entry.value(kMain, QStringLiteral("Exec")))) {
        if (argument == QLatin1String("%F") || argument == QLatin1String("%f") ||
            argument == QLatin1String("%U") || argument == QLatin1String("%u")) {
            info.fieldCode = argument;
            break;
        }
    }
    for (const QString &id : entry.list(kMain, QStringLiteral("Actions"))) {
        const QString group = QStringLiteral("Desktop Action ") + id;
        if (!entry.hasGroup(group))
            continue;
        PackageAction action;
        action.id = id;
        action.name = entry.value(group, QStringLiteral("Name"));
        action.names = entry.translations(group, QStringLiteral("Name"));
        action.icon = entry.value(group, QStringLiteral("Icon"));
        action.arguments = programArguments(entry.value(group, QStringLiteral("Exec")));
        if (!action.name.isEmpty())
            info.actions.append(action);
    }
    return info;
}

PackageInfo PackageInfo::fromEntryFile(const QString &path)
{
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
    info = fromEntry(entry, path);
    if (entry.value(kMain, QStringLiteral("Exec")).trimmed().isEmpty())
        info.entryProblem = EntryProblem::NoExec;
    else if (info.name.trimmed().isEmpty())
        info.entryProblem = EntryProblem::NoName;
    return info;
}

QString PackageInfo::localizedName(const QString &locale) const
{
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
    if (rootEntries.size() == 1)
        return rootEntries.first();
    for (const QString &entry : rootEntries) {
        if (sharedEntryNames.contains(QFileInfo(entry).fileName()))
            return entry;
    }
    return QString();
}
