// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "datahome.h"
#include "installedprograms.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Programs with an updater of their own replace their package copy by a file of another name
// (Foo-1.AppImage gone, Foo-2.AppImage beside it). Such a program's record and entry still name the
// old file, and nothing names the new one, which orphan removal would take for left over.
//
// A package file that no entry starts and no record vouches for is taken for the new version of a
// program whose copy is gone when it carries the same update information as the program's record
// and, for a signed program, a good signature by the same key; a program with neither is followed
// to a file with neither whose own desktop entry has the program's name, and a signed program
// without update information to one that also has its name. Only a match that is
// the one either way is followed: the record moves to the new file's name, the entry and the command
// on PATH start the new file, the home folder stays. Anything less certain is left for the user, and
// the files that might be such a new version are spared by orphan removal.
//
// Use under DataHomeLock only.
class RenamedPackages
{
public:
    struct Followed
    {
        QString entry;
        QString from; // the package copy that is gone
        QString to;   // the file the program renamed it to
    };

    // Re-points every program whose new file is certain, each as one transaction.
    static QList<Followed> follow(const DataHome &layout);
    // The file names in the packages folder that may be a gone program's new version. `referenced`
    // holds the file names there that entries start.
    static QSet<QString> candidates(const DataHome &layout, const QSet<QString> &referenced);

private:
    // A program whose package copy is gone, and the files that match it.
    struct Gone
    {
        InstalledProgram program;
        QStringList matches;
    };

    explicit RenamedPackages(const DataHome &layout);

    // Finds the gone programs and what matches each; false when the folders cannot be read.
    bool survey(const QSet<QString> *referenced);
    bool readReferences(QSet<QString> *referenced) const;
    bool matches(const InstalledProgram &program, const QString &file);
    // The names the package's own entry gives the program, read from its payload once.
    QStringList ownNames(const QString &file);
    // The key the package is signed with, checked once; empty when it carries no good signature.
    QString signingKey(const QString &file);
    bool repoint(const InstalledProgram &program, const QString &file);

    const DataHome &m_layout;
    QList<Gone> m_gone;
    QHash<QString, QByteArray> m_updateInfo; // by file name
    QHash<QString, QStringList> m_names;     // by file name
    QHash<QString, QString> m_keys;          // by file name
};
