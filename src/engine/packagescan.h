// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mimeinfo.h"
#include "packageinfo.h"

#include <QList>
#include <QString>
#include <QStringList>

// What loading finds in an extracted or mounted package: its best icon, the complete file-type
// descriptions below usr/share (one record per file, and one row per type for the page), and
// what its own desktop entry says.
struct PackageScan
{
    QString iconSource; // a PNG or SVG file
    QList<MimeInfo> mimeList;
    QList<MimeTypeInfo> fileTypes;
    PackageInfo info;
};

// Looks through the tree below `root`; only files that really lie inside it are taken. Comments
// of file types are read for `locale`. Runs off the GUI thread; what the icon looks like is for the
// window to find out.
PackageScan scanPackage(const QString &root, const QString &locale = QString());
// What the package's own desktop entry below `root` says, read alone: the rest of a scan is not needed
// to tell which program a package is.
PackageInfo scanOwnEntry(const QString &root);
// The names the own desktop entry of the package file at `package` gives the program, with their
// translations, as plain text; empty when it cannot be read (the ISO kind would have to be mounted).
QStringList packageOwnNames(const QString &package);
