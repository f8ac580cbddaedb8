// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// One release a package's metainfo lists.
struct AppStreamRelease
{
    QString version;
    QDate date;    // null when the release gives none
    QString notes; // plain text of its <description> in the reader's language
};

// What a package says about itself in its AppStream metainfo, in the reader's language.
struct AppStreamInfo
{
    QString id;
    QString name;
    QString summary;
    QString description; // plain text: paragraphs apart by a blank line, list items as "• item" lines
    QString developer;   // <developer><name>, else the older <developer_name>
    QString projectLicense;
    QString homepage;
    QList<AppStreamRelease> releases; // newest first, by version and then date

    // The newest release's version, or "".
    QString version() const;
    bool isEmpty() const;
};

namespace AppStream {

// Metainfo is a few KiB; a larger document is not read at all. A caller reading a file reads at most
// one byte more than this, so that an oversized file is still refused.
constexpr qint64 kMaxDocumentBytes = 8 << 20;

// Reads one metainfo document: a <component> or the older <application> root, or the first
// application of a <components> collection. `locale` ("zh_CN") picks xml:lang translations: the
// locale, then its language ("zh"), then the untranslated text. *ok is false for malformed or hostile
// input (document type declarations, entities, deep nesting, oversize), with *error saying why.
AppStreamInfo parse(const QByteArray &xml, const QString &locale, bool *ok, QString *error = nullptr);

// The metainfo files of an extracted package at `root`, in the order to try them:
// usr/share/metainfo/*.metainfo.xml, then *.appdata.xml there, then usr/share/appdata/*.appdata.xml,
// each group by name. Only regular files, and links only where they resolve within the root.
QStringList candidates(const QString &root);

} // namespace AppStream
