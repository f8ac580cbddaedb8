// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QString>

#include <functional>

// Where installed programs live under the user's data home. Start-up, orphan removal,
// installation and the window's folder menu all take their paths from here.
class DataHome
{
public:
    explicit DataHome(const QString &root)
        : m_root(root), m_commands(QDir::homePath() + QStringLiteral("/.local/bin"))
    {}

    QString root() const { return m_root; }
    // Package copies, with the launcher script beside them.
    QString packages() const { return m_root + QStringLiteral("/appimages"); }
    QString icons() const { return packages() + QStringLiteral("/icons"); }
    QString homes() const { return packages() + QStringLiteral("/homes"); }
    QString entries() const { return m_root + QStringLiteral("/applications"); }
    QString mime() const { return m_root + QStringLiteral("/mime"); }
    // Where installs list the handler a known type had ahead of the program ([Added Associations]);
    // the user's own choices are in the config folder's list, which Orvexa never writes.
    QString associations() const { return entries() + QStringLiteral("/mimeapps.list"); }
    // The user's own hicolor icon theme, where file-type icons go.
    QString iconTheme() const { return m_root + QStringLiteral("/icons/hicolor"); }
    QString launcherScript() const { return packages() + QStringLiteral("/runapp.py"); }
    // What the launcher script runs, and where Python keeps it compiled.
    QString launcherBody() const { return packages() + QStringLiteral("/runapp_body.py"); }
    QString launcherCache() const { return packages() + QStringLiteral("/__pycache__"); }
    // Room kept for an uninstall's journal, so that a full disk can still be freed.
    QString journalSpace() const { return packages() + QStringLiteral("/.journal-space"); }

    // The copy of a package file and its private home folder, both named after the package file.
    QString packageCopy(const QString &fileName) const { return packages() + QLatin1Char('/') + fileName; }
    // Whether `name` may name a package copy: one file name in the packages folder that is none of
    // the layout's own there (the folders, launcher script, its body and cache and lock below; journals,
    // downloads and files written aside all begin with a dot), short enough for its home folder's name, and
    // not what a kept version's record beside it is named.
    static bool isPackageCopyName(const QString &name);
    // The name a package copy gets for a file named `wanted` by a server, a release, an address or
    // the user: `wanted` when it may name a copy and is not `takenByAnother` (another program's
    // copy), else `fallback` on the same terms (an update's installed copy), else `wanted` made
    // one: its path and leading dots dropped, ".AppImage" added to one of the layout's names, then
    // "-2", "-3", ... before the extension while another program has it. `takenByAnother` may be empty.
    static QString packageCopyName(const QString &wanted, const QString &fallback = QString(),
                                   const std::function<bool(const QString &)> &takenByAnother = {});
    QString homeFolder(const QString &fileName) const
    {
        return homes() + QLatin1Char('/') + fileName + QStringLiteral("_home");
    }
    // The version an update replaced, with its record beside it (<copy>.json), kept for a way back.
    QString keptVersions() const { return packages() + QStringLiteral("/previous"); }
    // What each installation made, one record per package copy.
    QString records() const { return packages() + QStringLiteral("/records"); }
    QString recordFile(const QString &packageFileName) const
    {
        return records() + QLatin1Char('/') + packageFileName + QStringLiteral(".json");
    }
    // What each program wrote on standard error in its last runs, kept by the launcher script as
    // <package file name>.log, .log.1 and .log.2.
    QString logs() const { return packages() + QStringLiteral("/logs"); }
    QString logFile(const QString &packageFileName) const
    {
        return logs() + QLatin1Char('/') + packageFileName + QStringLiteral(".log");
    }
    // The desktop entry file for an entry name (already fitted to a file name).
    QString entryFile(const QString &entryName) const
    {
        return entries() + QLatin1Char('/') + entryName + QStringLiteral(".desktop");
    }

    // Where commands put on PATH go: the user's own programs folder, outside the data home.
    QString commands() const { return m_commands; }
    QString commandFile(const QString &name) const { return m_commands + QLatin1Char('/') + name; }

private:
    QString m_root;
    QString m_commands;
};
