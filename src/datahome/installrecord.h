// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

// How the launcher script starts one program; the user's choices, kept across replace and update.
struct LaunchSettings
{
    bool learnWindowClass = true;     // write the class of its first window into the entry
    bool realHome = false;            // the user's own home instead of the private one
    bool noSandbox = false;           // start an Electron program without its sandbox
    bool preferNonDefaultGpu = false; // the entry says PrefersNonDefaultGPU=true
    QStringList arguments;            // given before the files the program is asked to open
    QMap<QString, QString> environment;

    // What an environment variable's name may be: letters, digits and '_', not first a digit.
    static bool isVariableName(const QString &name);
    // Whether the variable makes the dynamic loader take libraries the program did not bring
    // (LD_PRELOAD, LD_LIBRARY_PATH, LD_AUDIT): taken when the user sets it, with a word first.
    static bool changesLoadedLibraries(const QString &name);
    // That word, for the user.
    static QString loaderWarning(const QString &name);

    bool operator==(const LaunchSettings &other) const
    {
        return learnWindowClass == other.learnWindowClass && realHome == other.realHome &&
               noSandbox == other.noSandbox && preferNonDefaultGpu == other.preferNonDefaultGpu &&
               arguments == other.arguments && environment == other.environment;
    }
};

// The installed package copy's digests, kept in its record so that checks and updates need not read
// the whole copy again. They stand for the copy only while its size and modification time are the
// ones noted with them; anything else, or a value of the wrong kind, counts as not known.
struct PackageDigest
{
    QByteArray sha1;   // raw, 20 bytes
    QByteArray sha256; // raw, 32 bytes
    qint64 size = -1;
    qint64 modifiedMs = -1; // the copy's modification time, ms since 1970 UTC

    bool isValid() const { return sha1.size() == 20 && sha256.size() == 32 && size >= 0 && modifiedMs >= 0; }
    // Whether it is valid and the file at `path` still has its size and modification time.
    bool describes(const QString &path) const;
    // Both digests of the file at `path`, in one read, with its size and time; invalid when it
    // cannot be read or changed while it was read.
    static PackageDigest of(const QString &path);
    // `digest`'s bytes, noted with the size and time `path` has now: for a copy of the file they
    // were computed from (or for bytes hashed as they were written). Invalid when `digest` has a size
    // and the copy another.
    static PackageDigest forCopy(const PackageDigest &digest, const QString &path);

    bool operator==(const PackageDigest &other) const
    {
        return sha1 == other.sha1 && sha256 == other.sha256 && size == other.size &&
               modifiedMs == other.modifiedMs;
    }
};

// What one installation made, kept beside the package copies so that uninstalling and orphan
// removal take back exactly that. Stored as JSON (docs/install-record.md):
//   <data home>/appimages/records/<package file name>.json
struct InstallRecord
{
    static constexpr int kFormat = 1;

    QString name;          // the program's name, as its entry's Name
    QString entry;         // the desktop entry
    QString package;       // the package copy
    QString icon;          // the icon copy this install made; empty when it made none
    QString home;          // the private home folder (never removed without being asked)
    QStringList files;     // further files it made: MIME descriptions, file-type icons
    QStringList mimeTypes; // the types its entry lists
    // Types the package offered that the user left unticked: a replace or an update leaves them out too.
    QStringList declinedMimeTypes;
    // For the types its entry lists that the system already opened: the program that did (its
    // desktop id), which the install listed ahead of this one in the data home's mimeapps.list.
    QMap<QString, QString> keptHandlers;
    QString version;           // the package's own version, when it says one
    QString homepage;          // the program's homepage, as its metainfo names it
    QString command;           // its launcher on PATH (~/.local/bin/<command>); empty when it has none
    QString originalFileName;  // the file the user installed from
    QString updateInformation; // where newer versions are, as the package says; empty when it names none
    bool updateInformationKnown = true; // false for a record written before it kept the above
    // Where the user said newer versions are (gh-releases:…, zsync:…, url:…; see UpdateInfo::fromSource),
    // used when the package names none, or always when updateSourcePreferred.
    QString updateSource;
    bool updateSourcePreferred = false;
    // The version the last update replaced (appimages/previous/<file>), kept for a way back until
    // this one has started well and a day has passed; empty when none is kept.
    QString previous;
    QString signingKey; // fingerprint of the key the package was signed with; empty when unsigned
    QDateTime installedAt;
    LaunchSettings settings;
    // The class of the program's first window, and the install (its installedAt) it was learned for:
    // an update or a replace learns again.
    QString windowClass;
    QString windowClassLearnedFor;
    PackageDigest packageDigest; // of `package`; invalid when not kept

    QByteArray toJson() const;
    // *ok is false for anything that is not a record of a known format.
    static InstallRecord fromJson(const QByteArray &json, bool *ok);
};

// The installed copy's digests: the record's while they still describe the copy, else read from it
// (blocking: for the pool); invalid when the copy cannot be read. *fromRecord tells which.
PackageDigest installedPackageDigest(const InstallRecord &record, bool *fromRecord = nullptr);
// Its SHA-1 and SHA-256 alone, raw; empty when the copy cannot be read.
QByteArray installedPackageSha1(const InstallRecord &record);
QByteArray installedPackageSha256(const InstallRecord &record);
