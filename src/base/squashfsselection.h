// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Which paths of a package's squashfs image loading extracts. Real packages carry 100-200 MB of
// programs and libraries, and often as much again of data, translations and help below usr/share,
// but the wizard reads only the pictures and desktop entries at the root, the targets of root
// links, and, below usr/share, file-type descriptions, desktop entries and icons.
namespace SquashfsSelection {

// Root files larger than this are programs or data, never the package's icon or entry.
constexpr qint64 kMaxRootFileSize = 4 * 1024 * 1024;

struct Entry
{
    char type = '?'; // the first letter of the mode: '-' file, 'd' folder, 'l' link, ...
    qint64 size = 0;
    QString linkTarget;
};

// Every entry of the image by its path relative to the root, from the output of
// `unsquashfs -lln -d <prefix> <image>`. Lines that cannot be read are left out.
QHash<QString, Entry> parseListing(const QByteArray &listing, const QString &prefix);

// The paths to extract, relative to the image's root: usr/share, the root entries that are no
// folders (but AppRun and large files), and what root links lead to elsewhere in the package,
// link after link.
QStringList neededPaths(const QHash<QString, Entry> &image);

// The same, from the root's entries (by name) alone: `find` fills in the entry at a path relative
// to the root and says whether there is one. Reading in-process looks up only what links lead to.
QStringList neededPaths(const QHash<QString, Entry> &root,
                        const std::function<bool(const QString &path, Entry *entry)> &find);

// Whether the entry at `path` (relative to the root) below usr/share is written: folders and links,
// XML files (descriptions, metainfo) and whatever lies below mime, entries below applications, and
// pictures below icons and pixmaps. Folders are made only on the way to something written.
bool inShareIsRead(const QString &path, const Entry &entry);

// Everything an extraction with unsquashfs names, from the image's full listing: the needed root
// paths, with usr/share given as the entries below it that inShareIsRead() takes.
QStringList extractedPaths(const QHash<QString, Entry> &image);

// The target of a link found at `linkPath` (relative to the root) as a path relative to the root,
// with . and .. resolved; empty when it is absolute or leads out of the package.
QString targetInside(const QString &linkPath, const QString &target);

} // namespace SquashfsSelection
