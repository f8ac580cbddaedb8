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

    QByteArray toJson() const;
    // *ok is false for anything that is not a record of a known format.
    static InstallRecord fromJson(const QByteArray &json, bool *ok);
};
