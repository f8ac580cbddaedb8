// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The desktop database of one applications folder (its mimeinfo.cache), from which "Open with"
// learns which programs open a file type. update-desktop-database rebuilds it from every entry in
// the folder, which grows with the number of programs; one entry's change is made in place here.
namespace DesktopDatabase {

// Lists the entry `entryFileName` under exactly `mimeTypes` in the cache in `folder`, every other
// line kept as it is. False, with nothing changed, when there is no cache or it holds more than the
// one group of plain lines: then only the rebuild can make it.
bool updateEntry(const QString &folder, const QString &entryFileName, const QStringList &mimeTypes);

} // namespace DesktopDatabase

// Besides the cache, "Open with" and the desktop's default for a type are made of the
// [Default Applications] of the mimeapps.list files (freedesktop's MIME applications associations):
// the user's in the config folder first, then the data home's, then the system's. Without a default
// the first program listed for the type wins, and entries of the data home come before the system's:
// a program whose entry lists a type the system already opens would take it. Installing names the
// type's handler as its default in the data home's list instead, which keeps the user's own choices
// ahead of it and offers the program all the same.
namespace DesktopDatabase {

// Whether `id` can stand in a mimeapps.list value as it is: a desktop file id, without the
// separators and line breaks that would add other ids or keys.
bool isPlainId(const QString &id);

// For each of `types`, the program that opens it now, as GIO decides (a default the user chose
// included), or, where that is `ownId`, the next one GIO recommends; types without one are left
// out. Asked of the system's gio, several types at once, each bounded; empty without gio.
QMap<QString, QString> handlersAhead(const QStringList &types, const QString &ownId);

// The [Default Applications] of a mimeapps.list: type -> ids, the first preferred.
QMap<QString, QStringList> defaultsIn(const QByteArray &list);

// The mimeapps.list text with, in its [Default Applications], each id of `add` for its type where the
// list names none for it, and each of `remove` taken out of its type's list; every other line stays as
// it is. Empty when nothing but empty groups would be left.
QByteArray withAssociations(const QByteArray &list, const QMap<QString, QString> &add,
                            const QMap<QString, QString> &remove);

} // namespace DesktopDatabase
