// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// What one load may write below the extraction root. A package of a few kilobytes may claim
// terabytes, a million files or a tree deeper than any path: the load ends with the reason instead
// of filling the temporary folder. The defaults leave a wide margin over real packages, whose
// pictures, entries and descriptions come to a few tens of megabytes in a few thousand files;
// the settings load/maxMiB, load/maxFiles, load/maxDepth and load/keepFreeMiB change them.
class LoadBudget
{
public:
    enum class Limit { None, Bytes, Files, Depth, FileSize, FreeSpace };

    // No icon, entry or file-type description comes near this.
    static constexpr qint64 kMaxReadFileSize = qint64(64) << 20;

    static LoadBudget fromSettings();

    // One more entry at `path` (relative to the root): counts it, and its depth.
    bool takeEntry(const QString &path);
    // Whether a folder at `path` may be entered at all.
    bool fitsDepth(const QString &path);
    // A regular file's `size` bytes, written at `path`.
    bool takeBytes(const QString &path, qint64 size);
    // Whether `size` more bytes leave the file system of `folderFd` (or of `folder`) enough room.
    bool fitsFreeSpace(int folderFd, qint64 size);
    bool fitsFreeSpace(const QString &folder, qint64 size);

    Limit overrun() const { return m_overrun; }
    // The path that ran over, and the limit it ran over (bytes, files or levels; for free space,
    // what was left).
    QString overrunPath() const { return m_overrunPath; }
    qint64 overrunLimit() const { return m_overrunLimit; }
    // For the log: what ran over, in English.
    QString describe() const;

    qint64 maxBytes = qint64(1) << 30;
    qint64 maxFiles = 200000;
    int maxDepth = 64;
    qint64 keepFree = qint64(64) << 20;

private:
    bool over(Limit limit, const QString &path, qint64 value);
    bool checkFree(bool statOk, qint64 available, qint64 size, const QString &where);

    qint64 m_bytes = 0;
    qint64 m_files = 0;
    Limit m_overrun = Limit::None;
    QString m_overrunPath;
    qint64 m_overrunLimit = 0;
};
