// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "datahome.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// What every start tidies in the data home: a transaction that a dead run left is finished or
// taken back, and package copies that no entry starts any more go, with the icon, file types and
// record their install made; their home folders stay. A program that renamed its own package is
// pointed at its new file first (RenamedPackages), and a file that may be one's new version, though
// not for certain, stays. Start-up never waits for another run: while
// one holds the data-home lock, this run's removal is skipped.
//
// What a complete check found is kept in the user's cache folder, so that a start does not grow
// slower with every program installed: while neither the entries' folder nor the packages' folder
// has changed since, there is nothing to do; otherwise only the entries and package files whose
// name, size or modification time changed are read again. An entry edited in place, which leaves
// its folder as it was, is thus read at the next change of either folder.
class OrphanRemoval
{
public:
    explicit OrphanRemoval(const DataHome &layout);

    // `removed`, when given, is called once the data home is free again, before the index of what
    // was found is written.
    void run(const std::function<void()> &removed = {});

    // A file as the last check saw it, and what it found in it.
    struct Seen
    {
        qint64 modified = 0; // nanoseconds
        qint64 size = -1;
        QStringList packages; // an entry: the files right in the packages folder its Exec names
        bool package = false; // a package file: whether it is an AppImage package
    };

private:
    // Removes what no entry starts; true when the index is to be kept, with the folders' times.
    bool removeOrphans(QPair<qint64, qint64> *keptFolders);
    // The entries and their references, reading only what changed; false when one cannot be read
    // (it may name any package, and then nothing is removed this time) or the folder is empty.
    bool readEntries(QHash<QString, Seen> *entries);
    // The files of the packages folder, sniffing only new or changed files that no record vouches
    // for; *busy is true when a transaction's files lie there.
    void readPackages(QHash<QString, Seen> *packages, bool *busy);
    bool recordsReadable(const QHash<QString, Seen> &packages) const;
    // Whether it removed what the copy's record lists, which the databases then have to learn.
    bool remove(const QString &file);
    // The modification times of the two folders, in nanoseconds; 0 for one that is not there.
    QPair<qint64, qint64> folderTimes() const;
    QString indexFile() const;
    // Whether the last complete check saw the folders as they are now.
    bool unchangedSinceLastCheck(const QPair<qint64, qint64> &folders) const;
    void loadIndex();
    void saveIndex(const QPair<qint64, qint64> &folders) const;

    const DataHome &m_layout;
    QHash<QString, Seen> m_entries;  // by file name
    QHash<QString, Seen> m_packages; // by file name
};
