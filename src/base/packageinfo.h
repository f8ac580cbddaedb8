// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "appstreaminfo.h"
#include "desktopentry.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One action of a package's desktop entry ("New window", ...).
struct PackageAction
{
    QString id;
    QString name;
    QList<QPair<QString, QString>> names; // translations by locale
    QString icon;
    QStringList arguments; // what the action passes to the program, field codes included
};

// What a package says about itself in its own desktop entry and its AppStream metainfo, and the
// machine its runtime is for.
struct PackageInfo
{
    // What is wrong with the package's own entry; installing works all the same, with our own.
    enum class EntryProblem {
        None,
        Missing,    // no entry at the root, or several and none of them the package's
        Unreadable, // a link to nothing, or a file that cannot be read
        NoGroup,    // no [Desktop Entry] group
        NoExec,
        NoName,
    };

    QString entryPath; // the entry it was read from; empty when the package has none
    EntryProblem entryProblem = EntryProblem::None;
    QString name;
    QList<QPair<QString, QString>> names;
    QString comment;
    QList<QPair<QString, QString>> comments;
    QString genericName; // "Web Browser" for a browser named "Firefox"
    QList<QPair<QString, QString>> genericNames;
    QString icon;
    QStringList categories;
    QStringList mimeTypes;
    QString startupWMClass;
    bool terminal = false;
    bool prefersNonDefaultGpu = false; // PrefersNonDefaultGPU: start it on the discrete GPU
    QStringList keywords;
    QList<PackageAction> actions;
    QString version;
    bool integrate = true; // X-AppImage-Integrate
    bool noDisplay = false;
    QString program;        // what its Exec runs, as written there
    QString fieldCode;      // %F, %f, %U or %u as its Exec passes files; empty when it passes none
    quint16 machine = 0;    // ELF e_machine of the runtime, 0 when unknown
    AppStreamInfo metainfo; // what its AppStream metainfo says, when it brings one

    // Reads the [Desktop Entry] group and the actions it names.
    static PackageInfo fromEntry(const DesktopEntry::File &entry, const QString &path);
    // The same from the entry file at `path`, saying what is wrong with it.
    static PackageInfo fromEntryFile(const QString &path);
    // The name for `locale`, falling back as desktop entries do.
    QString localizedName(const QString &locale) const;
};

// The package's own entry among the *.desktop files at its root: the only one, or the one whose
// name an entry under usr/share/applications shares; empty when there is none to choose.
QString choosePackageEntry(const QStringList &rootEntries, const QStringList &sharedEntryNames);
