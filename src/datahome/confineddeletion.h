// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "datahome.h"

#include <QFlags>
#include <QString>

// Deleting a path that an entry or a record names. Other tools and packages that integrate themselves
// write such files too, so a path is deleted only when it lies in one of the data home's folders that
// Orvexa owns, judged after every link in its parent folders is resolved. The last component is never
// followed: a link goes, never what it points at.
namespace ConfinedDeletion {

enum class Place {
    PackageCopy = 0x01, // a file directly in appimages/, never the launcher script
    Record = 0x02,      // a *.json file directly in appimages/records/
    IconCopy = 0x04,    // a file directly in appimages/icons/
    Entry = 0x08,       // a *.desktop file directly in applications/
    TypeFile = 0x10,    // a file directly in mime/<class>/ (packages/ too) or icons/hicolor/<size>/mimetypes/
    Home = 0x20,        // a folder <x>_home directly in appimages/homes/, with everything below it
    Command = 0x40,     // a command launcher of ours directly in ~/.local/bin, judged by what it says
    KeptCopy = 0x80,    // a file directly in appimages/previous/: a replaced version or its record
    Associations = 0x100, // applications/mimeapps.list, made by an install that is taken back
};
Q_DECLARE_FLAGS(Places, Place)

enum class Outcome {
    Removed, // gone now, or was already
    Refused, // not in any of the places asked for: left alone
    Failed,  // in its place, but could not be removed
};

// Removes `path` when it lies in one of `places`. For Refused and Failed, *report is the line to show
// the user: the refusal, or the path with the reason. Refusals are logged.
Outcome remove(const DataHome &layout, const QString &path, Places places, QString *report);

} // namespace ConfinedDeletion

Q_DECLARE_OPERATORS_FOR_FLAGS(ConfinedDeletion::Places)
