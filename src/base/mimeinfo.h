#pragma once

#include <QString>
#include <QStringList>

// One file-type description condensed from a shared-mime-info XML file.
struct MimeInfo
{
    QString comment;
    QString pattern;
    QStringList type;
    QString icon;
    QString path;
};

// Reads a shared-mime-info XML file into one record: the last type, pattern, icon and comment
// it names. Fields stay empty when the file cannot be read or is no MIME description.
MimeInfo readMimeInfo(const QString &path);

// Whether a description's type ("class/subtype", split at the slash) may be registered: the class
// names a folder of the MIME database, beside the files that update-mime-database writes there
// (globs2, mime.cache, ...), so only the real top-level types and x- extensions pass.
bool isRegistrableType(const QStringList &type);
