// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

// What the system's own MIME database knows, read from the mime folders of XDG_DATA_DIRS (never the
// user's data home, where packages register their types): which types and aliases it defines,
// which glob patterns it assigns and which XML root elements it recognises.
struct SystemMimeTypes
{
    QSet<QString> types;    // type names and their aliases
    QSet<QString> globs;    // patterns, lower-cased
    QSet<QString> xmlRoots; // "namespace localName"

    // Read once per process.
    static const SystemMimeTypes &instance();
    static SystemMimeTypes read(const QStringList &dataDirs);
};

// What of a package's file-type description may be registered for the user: types of its own,
// never a change to how the system recognises a type it does not own.
namespace MimeRegistration {

// "media/subtype" with only the characters RFC 6838 allows in each, and a top-level media type
// from the IANA registry.
bool isValidTypeName(const QString &type);

// Whether the package would add `type` as a type of its own: valid and unknown to the system.
bool isNewType(const QString &type, const SystemMimeTypes &system = SystemMimeTypes::instance());

// The description with only its new types, and of those only what cannot take a file of another
// type: globs the system assigns already, globs of wildcards alone, aliases of known types,
// XML roots the system recognises, and the *-deleteall elements are dropped, and content rules
// rank below the system's own. The types in `leftOut` (the user's choice) go as well. Empty when no
// type is left; *kept lists the types that are.
QByteArray filtered(const QByteArray &description, QStringList *kept,
                    const SystemMimeTypes &system = SystemMimeTypes::instance(),
                    const QSet<QString> &leftOut = QSet<QString>());

} // namespace MimeRegistration
