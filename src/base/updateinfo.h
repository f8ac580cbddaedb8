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
    };

    Transport transport = Transport::None;
    QString text; // as the package carries it
    QUrl controlUrl;
    QString owner;
    QString repository;
    QString release; // a tag, or "latest"
    QString pattern; // the control file's name; `*` stands for any run of characters

    static UpdateInfo parse(const QByteArray &text);
    // Reads and parses the update information of the package at `path`. A file that cannot be read
    // gives Transport::None and `*error` says why.
    static UpdateInfo read(const QString &path, QString *error = nullptr);
    // The raw text, up to its first NUL.
    static QByteArray readText(const QString &path, QString *error = nullptr);
};
