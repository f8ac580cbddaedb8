// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

// A zsync control file: a header of "Key: value" lines, a blank line, then one record per block of
// the target file: the low `rsumBytes` bytes of its rolling checksum (big-endian) and the first
// `checksumBytes` bytes of its MD4 digest. The last block is zero-padded to `blockSize` for both.
// Parsing refuses anything out of bounds before allocating for it, so a hostile control file costs
// no more memory than its own size.
struct ZsyncControl
{
    QByteArray version; // the "zsync" header
    QString fileName;
    QString mtime;
    qint64 blockSize = 0;    // a power of two
    qint64 length = 0;       // of the target file
    int sequenceMatches = 1; // consecutive blocks that must match together (1 or 2)
    int rsumBytes = 4;       // 1..4
    int checksumBytes = 16;  // 3..16
    QStringList urls;        // of the target file, possibly relative to the control file's own URL
    QByteArray sha1;         // of the target file, 20 bytes
    QVector<quint32> rsums;  // per block
    QByteArray checksums;    // per block, checksumBytes each

    static constexpr qint64 kMinBlockSize = 64;
    static constexpr qint64 kMaxBlockSize = 16 * 1024 * 1024;
    static constexpr qint64 kMaxLength = qint64(1) << 46;
    static constexpr int kMaxHeader = 64 * 1024;

    int blockCount() const { return rsums.size(); }
    QByteArray checksum(int block) const;
    // The bits of a full rolling checksum that the control file keeps.
    quint32 rsumMask() const;

    // False, with `*error` saying why, for anything but a well-formed, uncompressed control file.
    static bool parse(const QByteArray &data, ZsyncControl *control, QString *error = nullptr);

    // The rolling checksum of a block as zsync defines it: a = the sum of its bytes,
    // b = the sum of (size - i) * byte[i], both modulo 2^16; returned as a << 16 | b.
    static quint32 rsum(const uchar *data, qint64 size);
};
