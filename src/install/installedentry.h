// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mimeinfo.h"
#include "packageinfo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The desktop entry an install writes for a package: the lines every entry has, then what the
// package's own entry adds (translations, comment, file types, actions).
namespace InstalledEntry {

// The entry's file name for a program's name, without ".desktop"; empty when none can be made.
// The name may hold anything; the file name must stay inside the entry folder. The entry keeps
// the whole name in its Name line; only its file name is cut to what fits.
QString fileName(QString name);

// The types the entry names: those of every registrable description, then the ones the
// package's entry names; each once, and only what a type looks like.
QStringList mimeTypes(const QList<MimeInfo> &descriptions, const QList<MimeTypeInfo> &fileTypes,
                      const PackageInfo &info);

struct Content
{
    QString name;       // the name the user chose
    QString icon;       // a file or a theme name
    QString launcher;   // the launcher script's command line for the package
    QString categories; // the launcher category key the user chose
    QStringList mimeTypes;
    PackageInfo info;                 // what the package's own entry says
    bool preferNonDefaultGpu = false; // the user asked for the discrete GPU
};
QString text(const Content &content);

// The entry's text with `key` of its main group set to `value`, in its place or after the group's
// last line; a null `value` removes it. Every other line stays as it is.
QByteArray withMainKey(const QByteArray &entry, const QString &key, const QString &value);

// The entry's text with every Exec (the main one and the actions') that starts package `from` through
// `script` starting `to` instead, and a TryExec naming `from` naming `to`; the home and the arguments,
// and every other line, stay as they are.
QByteArray withPackage(const QByteArray &entry, const QString &script, const QString &from,
                       const QString &to);

} // namespace InstalledEntry
