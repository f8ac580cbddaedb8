// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "datahome.h"
#include "installedprograms.h"
#include "installrecord.h"
#include "mimeinfo.h"
#include "packageinfo.h"
#include "packagesignature.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>

class Transaction;

// The theme icon a program gets when its package brings no picture that can be shown.
inline QString fallbackIconName()
{
    return QStringLiteral("application-x-executable");
}

// What an install works from: the loaded package and what the user chose for it, copied when it
// starts, so that it can run on the pool while the window lives on.
class PackageCopyAhead;

struct InstallRequest
{
    QString path; // the package file
    QString name;
    QString categories;
    bool iconIsFile = false; // a picture to copy, or else the name of a theme icon
    QString iconSource;
    QByteArray iconPicture; // the picture shown for it as PNG, kept should the file be gone by now
    PackageInfo info;
    QList<MimeInfo> mimeList;
    QList<MimeTypeInfo> fileTypes;
    // The types of offeredTypes() the user chose to register; without a choice every one is, save
    // those the replaced version's user had left out.
    bool fileTypesChosen = false;
    QStringList chosenTypes;
    QString extractionRoot; // where the package's file-type icons are read from
    PackageSignature signature;
    bool replace = false; // an installed program of the same name or package file may be replaced
    bool hasReplaceTarget = false;
    InstalledProgram replaceTarget; // the program an update replaces, whatever the name
    // The command to put on PATH (~/.local/bin/<command>); empty for none, in which case a replace
    // keeps the replaced version's.
    QString command;
    bool adoptPackage = false; // the package file is ours alone: linked into place, not copied
    // The replaced version's copy and record are kept in appimages/previous/ for a way back, in place
    // of the one kept before; otherwise that one goes with the replaced version.
    bool keepReplaced = false;
    // The package file's digests when they are known already (an update hashed them as it built
    // it); otherwise the install reads them while it copies.
    PackageDigest packageDigest;
    // The package copy's file name when not the package file's own (a kept version has its own name).
    QString copyFileName;

    // A package file named as one of the data home's own names is copied under another.
    QString copyName() const
    {
        return DataHome::packageCopyName(copyFileName.isEmpty() ? QFileInfo(path).fileName() : copyFileName);
    }
    PackageCopyAhead *copyAhead = nullptr; // a copy made while the package loaded, to link into place
};

// One install into the data home, as one transaction under the data-home lock: the package copy,
// its icon, home folder, file types and record are made first, and writing the entry makes them
// visible. A failure, a cancel or a crash takes back what was made; a replaced version stays.
class Installation
{
    Q_DECLARE_TR_FUNCTIONS(Installation)
public:
    Installation(const InstallRequest &request, const std::atomic_bool &stop, std::atomic<qint64> &copied);

    bool run();
    // Why run() returned false, for the user.
    QString error() const { return m_error; }
    // Whether run() returned false because the program it was to update already has this version or
    // a newer one, installed by another run while this one downloaded.
    bool foundUpToDate() const { return m_foundUpToDate; }

    // The installed program the request would replace; *found is false when there is none.
    static InstalledProgram installedTwin(const InstallRequest &request, bool *found);
    // The types the program's entry would list with nothing left out, in order: each one the user
    // can choose to register or not.
    static QStringList offeredTypes(const InstallRequest &request);
    // What of `offered` is left out: what is not chosen, and with no choice made, what the replaced
    // version's user had left out (`replaced`, or none). Types left out before that this version does
    // not offer stay left out, should a later one bring them back.
    static QStringList declinedTypes(const InstallRequest &request, const QStringList &offered,
                                     const InstallRecord *replaced);

private:
    // The steps of run(); each one that fails says why in m_error. What they are about to make
    // they write down in the transaction first.
    bool chooseEntryName(QString *entryName);
    bool checkPackage(const QString &home);
    // The program an update or a way back replaces, read again under the lock: what the user changed
    // since (its settings, command, name, icon, category) is carried over; another version installed
    // meanwhile stops this install.
    bool readTargetAfresh(const DataHome &layout, InstalledProgram *target);
    // Whether the package is the installed copy of `program` again, or by its version no newer.
    bool isNoNewerThan(const InstalledProgram &program) const;
    // A home of its own for a new program: `home` unless another program's entry or record names it,
    // else the first free numbered one.
    bool chooseOwnHome(const DataHome &layout, QString *home);
    // The package copy in three parts: written down, copied (on a thread of its own; an errno, -1
    // when it could not be made executable, 0 when it went well) and its outcome told.
    bool intendPackageCopy(const QString &installed, Transaction &transaction);
    int copyPackageBytes(const QString &installed);
    bool finishPackageCopy(const QString &installed, int error);
    bool copyPackageAside(const DataHome &layout, Transaction &transaction, QString *aside);
    bool swapInPackage(const DataHome &layout, const QString &aside, const QString &installed,
                       Transaction &transaction);
    bool installIcon(const DataHome &layout, const QString &entryPath, Transaction &transaction,
                     QString *iconValue, QStringList *made);
    bool makeHome(const QString &home, Transaction &transaction);
    bool writeRecord(const DataHome &layout, const InstallRecord &record, Transaction &transaction);
    // Links the replaced version's bytes (`from`) into appimages/previous/ with its record beside
    // them; *kept is the copy's path.
    bool keepReplaced(const DataHome &layout, const InstalledProgram &twin, const QString &from,
                      Transaction &transaction, QString *kept);
    // The command the program is put on PATH as: the one asked for, else the replaced version's.
    QString commandPath(const DataHome &layout, const InstalledProgram &twin, bool twinFound) const;
    bool writeEntry(const QString &entryPath, const QString &text);
    // In installation_types.cpp: the package's file types, registered beside the user's own.
    // Each description under a name of this program's own (its entry's), so that no two programs
    // share one; the types they add are noted in m_newTypes.
    bool placeTypeDescriptions(const DataHome &layout, const QString &entryPath, Transaction &transaction,
                               QStringList *used);
    bool installTypeIcons(const DataHome &layout, Transaction &transaction, QStringList *used);
    void updateMimeDatabase(const DataHome &layout);
    // For each type the entry lists that is not one of the package's own new ones, the program that
    // opens it now: named its default in the data home's list, it stays so. Types whose handler
    // cannot be named so are taken out of `mimeTypes`.
    QMap<QString, QString> handlersToKeep(const DataHome &layout, const QString &entryPath,
                                          const QString &installed, const InstallRecord *replaced,
                                          QStringList *mimeTypes);
    // Names the record's kept handlers and takes out those of the replaced version no other needs.
    bool keepHandlersFirst(const DataHome &layout, const InstallRecord &record, const InstallRecord *replaced,
                           Transaction &transaction);

    bool fail(const QString &reason);
    bool cancelled();

    InstallRequest m_request; // a copy: what is read again under the lock changes it
    const std::atomic_bool &m_stop;
    std::atomic<qint64> &m_copied;
    QSet<QString> m_createdTypeFiles; // type files this install made, rather than found there
    QSet<QString> m_newTypes;         // the types the package's descriptions add to the system's
    QSet<QString> m_declinedTypes;    // the types the user left unticked
    QString m_error;
    bool m_foundUpToDate = false;
};

// The folders from below `root` down to `folder` that are not there yet, outermost first: made by
// an install, they are taken back with it.
QStringList missingFolders(const QString &folder, const QString &root);
