// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Kinds of files by content, and the directory walk that lists them in the order of `ls`.
namespace Listing {

enum Kind {
    Other = 0,
    AppImage = 1,
    IsoAppImage = 2,
    Svg = 3,
    Png = 4,
    Xml = 5,
    Directory = -1,
};

// The kind of a file by its content, as the shared MIME database decides it.
Kind kindOf(const QString &path);

// Whether the file is laid out as an AppImage of the ISO kind: an ELF header at the start of an
// ISO 9660 image, whatever its magic bytes say.
bool isElfInIso(const QString &path);

// The names below `dir` in the order and selection of `ls`, as paths, each folder's entries right
// after the folder when `recursive`. With a filter other than Other only entries of that kind are
// returned. Links are followed only while their target stays inside `dir`, and no folder is
// listed twice. Every listed name is logged as `dir "<dir>" filename "<name>"`.
QStringList list(const QString &dir, Kind filter, bool recursive);

// Whether the path can be opened for reading; a fifo does not block the caller.
bool canOpen(const QString &path);

} // namespace Listing
