// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>

// File operations of the installer that never leave a half-written or replaced file behind.
namespace FileOps {

// Copies a plain file without ever replacing one: the target must not exist. A target left
// half-written, for instance on a full disk, is removed again; errno tells why on failure.
bool copyNew(const QString &source, const QString &target);
// The same, but the copy gets `mode` (less the umask) instead of the source's permissions.
bool copyNew(const QString &source, const QString &target, int mode);

// What a long copy tells and takes from whoever waits for it.
struct CopyControl
{
    const std::atomic_bool *stop = nullptr; // set: the copy ends, removed, with errno ECANCELED
    std::atomic<qint64> *copied = nullptr;  // bytes so far
};
// The same as copyNew(source, target, mode), in steps small enough to report and stop between.
bool copyNew(const QString &source, const QString &target, int mode, const CopyControl &control);

// Writes a new file with mode 0644, never replacing one.
bool writeNew(const QString &path, const QByteArray &content);

// Writes aside and renames over `path`, so that a failed write never leaves a damaged file. The
// file aside is named kWritingPrefix, this process's number, '-' and a few letters.
bool writeReplacing(const QString &path, const QByteArray &content);
constexpr char kWritingPrefix[] = ".orvexa-tmp-";

// Makes `path` and the folders above it that are missing; errno tells why on failure.
bool makeFolders(const QString &path);

// Adds execute permission wherever the file may be read, as `chmod +x` would.
bool makeExecutable(const QString &path);

// `name` cut at a character boundary so that name + suffix fits in one file name (NAME_MAX bytes).
QString fitFileName(QString name, const QString &suffix);

// Whether `path`, links resolved, lies below the folder whose canonical path is `canonicalRoot`.
bool isInside(const QString &canonicalRoot, const QString &path);

// Why a file operation failed, in the user's language: the causes a user can act on have texts of
// their own, the rest come from the system.
QString errorText(int error);

// Removes the folder `name` in `parent` and everything below it, of any depth, following no link.
// Goes on past failures; false, with *error the first, when anything is left.
bool removeTreeAt(int parent, const char *name, int *error);
// The same for a path; a link or a file there goes itself. errno tells why when it returns false.
bool removeTree(const QString &path);

// The names in `folder` that start with `prefix`, of files of every kind, sorted; read from the
// folder alone, without looking at each file, so that a folder of many stays cheap to search.
QStringList namesStartingWith(const QString &folder, const QString &prefix);

} // namespace FileOps
