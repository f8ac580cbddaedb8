// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "datahome.h"
#include "installrecord.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class Transaction;

// One program Orvexa installed, as its desktop entry and its install record tell.
struct InstalledProgram
{
    QString name;  // the entry's Name in the user's language
    QString entry; // the desktop entry file
    QString package;
    QString home;
    QString icon; // the entry's Icon: a file or a theme name
    bool hasRecord = false;
    InstallRecord record;
};

// A private home folder that no installed program uses any more: uninstalling keeps it unless asked.
struct OrphanedHome
{
    QString name; // the folder's name, "<package file name>_home"
    QString path;
    qint64 size = 0;
    QDateTime lastUsed; // the newest change below it, or the folder's own
};

// The programs Orvexa installed into one data home, and what taking them away shares.
namespace InstalledPrograms {

// The program the entry at `entryPath` starts; *ours is false when it is no entry of ours (or none).
InstalledProgram read(const DataHome &layout, const QString &entryPath, const QString &locale, bool *ours);
// Every entry that starts a package copy through the launcher script, sorted by name; programs
// installed before records existed are listed from their entries alone.
QList<InstalledProgram> list(const DataHome &layout, const QString &locale);

// The program whose entry file (without ".desktop") or name is `name`; *found is false when none is.
// The entry `name` gives, then those named in `likelyEntries` (without ".desktop"), are read first;
// the others only when none of these is the program.
InstalledProgram find(const DataHome &layout, const QString &name, const QString &locale, bool *found,
                      const QStringList &likelyEntries = QStringList());
// The programs that find() would find for `name` if case did not count, in the list's order.
QList<InstalledProgram> findIgnoringCase(const DataHome &layout, const QString &name, const QString &locale);

// Reads the record of a package copy; *ok is false when one exists but cannot be read.
InstallRecord readRecord(const DataHome &layout, const QString &package, bool *exists, bool *ok);
bool writeRecord(const DataHome &layout, const InstallRecord &record);
// Reads the record of a package copy, lets `change` change it and writes it back, all under the
// data-home lock (a `change` that returns false writes nothing); false with *error, in the user's language,
// when any of it fails.
bool changeRecord(const DataHome &layout, const QString &package,
                  const std::function<bool(InstallRecord &)> &change, QString *error);
// The same for the program `program`'s entry starts once the lock is held: an update may have
// given it another package copy since `program` was read.
bool changeRecord(const DataHome &layout, const InstalledProgram &program,
                  const std::function<bool(InstallRecord &)> &change, QString *error);

// What the records of the programs other than the one of `package` name and so must stay while any
// of them does: files (descriptions of the same name were shared before each program's were its own),
// and handlers kept ahead of a program, as "type=id".
struct Claims
{
    QSet<QString> files;
    QSet<QString> handlers;
};
Claims claimedByOthers(const DataHome &layout, const QString &package);
// Only what of `own`'s files and kept handlers the others claim: records that name none of them
// are not parsed.
Claims claimedByOthers(const DataHome &layout, const QString &package, const InstallRecord *own);
// Of the handlers `record` kept ahead, those no other record keeps.
QMap<QString, QString> handlersToRelease(const InstallRecord &record, const Claims &others);

// Names `add` as defaults in the data home's mimeapps.list where it names none, and takes `remove` out of it,
// written aside and renamed over; with a transaction, written down there first, so that a rollback puts the
// old list back. A list that would hold nothing goes. False with *error, in the user's language, when the
// list cannot be read or written, or is no plain file (a link or a pipe is left as it is). The data home's
// mimeapps.list; false with an errno in *error when it is there but no plain file (a link, a pipe), too
// large, or unreadable.
bool readAssociations(const DataHome &layout, QByteArray *text, bool *exists, int *error);
bool changeAssociations(const DataHome &layout, const QMap<QString, QString> &add,
                        const QMap<QString, QString> &remove, Transaction *transaction, QString *error);

// Removes the icon copy, the files a record lists and its command; returns those that could not be removed.
// An icon copy that an entry in the layout still names stays: installs before icon copies were each program's
// own shared them by file name. Files and handlers another record also names stay. Handlers kept ahead are
// released too.
QStringList removeMadeFiles(const DataHome &layout, const InstallRecord &record);
// The same with what the other records claim and whether another entry names the icon, as the
// caller found them already.
QStringList removeMadeFiles(const DataHome &layout, const InstallRecord &record, const Claims &others,
                            bool iconShared);

// Removes what the launcher script logged for a package copy; a link there goes itself.
void removeLogs(const DataHome &layout, const QString &packageFileName);

// Whether an entry of the layout other than `except` names `icon`.
bool iconNamedByAnEntry(const DataHome &layout, const QString &icon, const QString &except = QString());

// The folders in the homes folder that no installed program uses, sorted by name.
QList<OrphanedHome> orphanedHomes(const DataHome &layout);
// The same for `programs` as listed already; without `measure`, size and last use are left for
// measureHome, which may take long on a large folder.
QList<OrphanedHome> orphanedHomes(const DataHome &layout, const QList<InstalledProgram> &programs,
                                  bool measure);
void measureHome(OrphanedHome *home, const std::atomic_bool *stop = nullptr);

// The homes a set of programs use, each resolved once: a folder is in use when one of them names
// it, or when it is the folder one of them leads to through links.
class HomesInUse
{
public:
    explicit HomesInUse(const QList<InstalledProgram> &programs);
    bool contains(const QString &home) const;

private:
    QSet<QString> m_named;
    QSet<QPair<quint64, quint64>> m_resolved; // device and inode of each folder named
};

// The installed program whose home `home` is, by its entry or its record, links resolved; the
// program whose entry is `except` does not count. *found is false when none uses it.
InstalledProgram userOfHome(const DataHome &layout, const QString &home, bool *found,
                            const QString &except = QString());
// Whether any installed program's entry or record names `home` as its home.
bool homeInUse(const QList<InstalledProgram> &programs, const QString &home);

// Brings the user's MIME and desktop databases up to date, bounded.
void refreshDatabases(const DataHome &layout);
// After the entry `goneEntry` went: its lines leave the desktop database (the whole folder is read
// again only when they cannot), and the MIME database is rebuilt only when `typesChanged`.
void refreshDatabases(const DataHome &layout, const QString &goneEntry, bool typesChanged);

// Bytes in a file, or below a folder, as `du -sb` counts them (links not followed); with `stop`,
// what was counted until it was set.
qint64 diskUsage(const QString &path);
qint64 diskUsage(const QString &path, const std::atomic_bool &stop);

} // namespace InstalledPrograms
