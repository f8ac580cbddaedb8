// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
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

// One file type of a description, as the file-type page shows it.
struct MimeTypeInfo
{
    QString type;
    QString comment; // in the reader's language where the description has it
    QStringList patterns;
    QString icon; // named by the description, else the standard name for the type
    QString path;
};

// Every <mime-type> of a shared-mime-info XML file, with its comment for `locale` ("zh_CN"):
// xml:lang of the locale, then of its language, then the untranslated comment.
QList<MimeTypeInfo> readMimeTypes(const QString &path, const QString &locale);
