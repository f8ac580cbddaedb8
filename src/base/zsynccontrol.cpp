// SPDX-License-Identifier: GPL-3.0-or-later
#include "zsynccontrol.h"

#include <QtEndian>

namespace {

// Reads a zsync control file into a ZsyncControl and computes the rolling checksum used to compare
// blocks with it. parse() checks the header line by line, derives the size the checksum table must
// have from Blocksize, Length and Hash-Lengths, and then unpacks the table into rsums and
// checksums, both in block order. checksum() and rsumMask() rely on the byte counts parse()
// stored. A refusal goes through fail(), which sets the message if one is wanted and returns
// false, so a check can be written as a single return.
bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

bool readNumber(const QByteArray &text, qint64 *value)
{
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok && *value >= 0 && !text.startsWith('+');
}

} // namespace

QByteArray ZsyncControl::checksum(int block) const
{
    // Checksums lie back to back without separators: with checksumBytes 5, block 3 is bytes 15 to
    // 19.
    return checksums.mid(block * checksumBytes, checksumBytes);
}

quint32 ZsyncControl::rsumMask() const
{
    // Four bytes are a case of their own because shifting a 32-bit value by 32 is undefined. For 2
    // the mask is 0xffff, which keeps b and drops a.
    return rsumBytes >= 4 ? 0xffffffffu : (quint32(1) << (8 * rsumBytes)) - 1;
}

quint32 ZsyncControl::rsum(const uchar *data, qint64 size)
{
    quint16 a = 0;
    quint16 b = 0;
    // Bytes 1, 2, 3 take a through 1, 3, 6 and b through 1, 4, 10, giving 0x0006000a. A zero byte
    // at the end still adds a to b, so a short last block must be passed with its padding.
    for (qint64 i = 0; i < size; ++i) {
        a = static_cast<quint16>(a + data[i]);
        b = static_cast<quint16>(b + a); // adds byte i once for each of the size - i prefixes holding it
    }
    return quint32(a) << 16 | b;
}

bool ZsyncControl::parse(const QByteArray &data, ZsyncControl *control, QString *error)
{
    // The first blank line ends the header; the binary table after it may hold the same two bytes
    // by chance.
    const int headerEnd = data.indexOf("\n\n");
    if (headerEnd < 0 || headerEnd > kMaxHeader)
        return fail(error, QStringLiteral("no header ends within %1 bytes").arg(kMaxHeader));
    // Filled in place of *control, which is assigned after the last check, so a refused file
    // leaves the caller's object as it was.
    ZsyncControl parsed;
    bool haveBlockSize = false, haveLength = false;
    const QList<QByteArray> lines = data.left(headerEnd).split('\n');
    for (const QByteArray &line : lines) {
        const int colon = line.indexOf(": ");
        if (colon <= 0)
            return fail(error, QStringLiteral("not a header line: %1").arg(QString::fromUtf8(line.left(80))));
        const QByteArray key = line.left(colon);
        const QByteArray value = line.mid(colon + 2).trimmed();
        if (key == "zsync") {
            parsed.version = value;
        } else if (key == "Filename") {
            parsed.fileName = QString::fromUtf8(value);
        } else if (key == "MTime") {
            parsed.mtime = QString::fromUtf8(value);
        } else if (key == "Blocksize") {
            qint64 size = 0;
            // A power of two shares no bit with the number below it: 2048 & 2047 is 0, while 3000
            // & 2999 is 2992.
            if (!readNumber(value, &size) || size < kMinBlockSize || size > kMaxBlockSize ||
                (size & (size - 1)))
                return fail(error, QStringLiteral("bad block size %1").arg(QString::fromUtf8(value)));
            parsed.blockSize = size;
            haveBlockSize = true;
        } else if (key == "Length") {
            if (!readNumber(value, &parsed.length) || parsed.length > kMaxLength)
                return fail(error, QStringLiteral("bad length %1").arg(QString::fromUtf8(value)));
            haveLength = true;
        } else if (key == "Hash-Lengths") {
            const QList<QByteArray> parts = value.split(',');
            qint64 numbers[3] = {0, 0, 0};
            // The short-circuit order matters: the parts are indexed once there are known to be
            // three. Without this header the defaults 1, 4 and 16 stay.
            if (parts.size() != 3 || !readNumber(parts[0], &numbers[0]) ||
                !readNumber(parts[1], &numbers[1]) || !readNumber(parts[2], &numbers[2]) || numbers[0] < 1 ||
                numbers[0] > 2 || numbers[1] < 1 || numbers[1] > 4 || numbers[2] < 3 || numbers[2] > 16)
                return fail(error, QStringLiteral("bad hash lengths %1").arg(QString::fromUtf8(value)));
            parsed.sequenceMatches = static_cast<int>(numbers[0]);
            parsed.rsumBytes = static_cast<int>(numbers[1]);
            parsed.checksumBytes = static_cast<int>(numbers[2]);
        } else if (key == "URL") {
            parsed.urls << QString::fromUtf8(value);
        } else if (key == "SHA-1") {
            const QByteArray digest = QByteArray::fromHex(value);
            // fromHex() skips characters that are not hex digits, so 39 digits and one stray
            // character still decode to 20 bytes. Turning the digest back into hex and comparing
            // catches that.
            if (value.size() != 40 || digest.size() != 20 || digest.toHex() != value.toLower())
                return fail(error, QStringLiteral("bad SHA-1 %1").arg(QString::fromUtf8(value.left(80))));
            parsed.sha1 = digest;
        } else if (key == "Z-URL" || key == "Z-Map2" || key == "Recompress") {
            // These describe a target delivered compressed, which this reader does not assemble.
            return fail(error, QStringLiteral("compressed targets are not supported"));
        }
        // Other keys are informational (Z-Filename, Safe, ...) and need no action.
    }
    if (parsed.version.isEmpty())
        return fail(error, QStringLiteral("not a zsync control file"));
    if (!haveBlockSize || !haveLength || parsed.sha1.isEmpty())
        return fail(error, QStringLiteral("Blocksize, Length or SHA-1 is missing"));

    // Rounds up, so a partial last block counts: 5000 bytes in blocks of 2048 make 3, 4096 bytes
    // make 2, and an empty target makes none.
    const qint64 blocks = (parsed.length + parsed.blockSize - 1) / parsed.blockSize;
    const qint64 record = parsed.rsumBytes + parsed.checksumBytes;
    const qint64 tableStart = headerEnd + 2;
    // blocks < 2^40 and record <= 20, so the product cannot overflow.
    if (data.size() - tableStart != blocks * record)
        return fail(error, QStringLiteral("the checksum table holds %1 bytes, not %2 for %3 blocks")
                               .arg(data.size() - tableStart)
                               .arg(blocks * record)
                               .arg(blocks));
    // The size check above bounds this: a record takes at least 4 bytes, so there are at most a
    // quarter as many blocks as bytes in the data.
    parsed.rsums.reserve(static_cast<int>(blocks));
    parsed.checksums.reserve(static_cast<int>(blocks * parsed.checksumBytes));
    const auto *table = reinterpret_cast<const uchar *>(data.constData()) + tableStart;
    for (qint64 block = 0; block < blocks; ++block) {
        const uchar *at = table + block * record;
        quint32 value = 0;
        for (int i = 0; i < parsed.rsumBytes; ++i)
            value = value << 8 | at[i];
        parsed.rsums.append(value);
        parsed.checksums.append(reinterpret_cast<const char *>(at + parsed.rsumBytes), parsed.checksumBytes);
    }
    *control = parsed;
    return true;
}
