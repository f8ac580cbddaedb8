// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Where a package says its newer versions are, read from the package without running it:
// an ELF package (type 2) keeps it in its `.upd_info` section, an ISO 9660 one (type 1) in the
// 512-byte application-use area of its primary volume descriptor, at byte 33651.
struct UpdateInfo
{
    enum class Transport {
        None,           // the package names no source of updates
        Zsync,          // zsync|<URL of the control file>
        GitHubReleases, // gh-releases-zsync|<owner>|<repository>|<tag or latest>|<file pattern>
        Unsupported,    // anything else: kept in `text`, never guessed at
        Direct,         // a fixed address of the newest package, downloaded whole (a source the user gives)
    };

    Transport transport = Transport::None;
    QString text; // as the package carries it
    QUrl controlUrl;
    QString owner;
    QString repository;
    QString release;       // a tag, or "latest"
    QString pattern;       // the control file's name; `*` stands for any run of characters
    QUrl downloadUrl;      // Direct: the package itself
    bool fromUser = false; // given by the user, not carried by the package

    // Whether newer versions can be looked for here: a transport this program speaks.
    bool isUsable() const { return transport != Transport::None && transport != Transport::Unsupported; }

    // Whether the newer version is fetched whole rather than built from a control file: a Direct
    // address, or a release file the user named that is not a control file.
    bool isWholeDownload() const
    {
        return transport == Transport::Direct || (fromUser && transport == Transport::GitHubReleases &&
                                                  !pattern.endsWith(QLatin1String(".zsync")));
    }

    static UpdateInfo parse(const QByteArray &text);
    // A source the user gives: "gh-releases:<owner>/<repository>[/<tag>]/<file pattern>",
    // "zsync:<control file URL>" or "url:<package URL>". Anything else is Transport::None with
    // *error saying why.
    static UpdateInfo fromSource(const QString &source, QString *error = nullptr);
    // Reads and parses the update information of the package at `path`. A file that cannot be read
    // gives Transport::None and `*error` says why.
    static UpdateInfo read(const QString &path, QString *error = nullptr);
    // The raw text, up to its first NUL.
    static QByteArray readText(const QString &path, QString *error = nullptr);
};
