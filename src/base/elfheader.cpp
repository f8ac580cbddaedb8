// SPDX-License-Identifier: GPL-3.0-or-later
#include "elfheader.h"

#include <QFile>
#include <QtEndian>

#include <limits>

namespace ElfHeader {

// Reads single fields of an ELF header in the file's own byte order. squashfsOffset passes the
// first 64 bytes of a package to payloadOffset, which works out where the section header table
// ends, and accepts that offset only when the squashfs magic stands there. The number machine
// returns is what architecture turns into a name. Nothing is shared between calls, and failure
// comes back as -1, 0 or an empty string.
qint64 payloadOffset(const QByteArray &header)
{
    if (header.size() < 16 || !header.startsWith("\x7f"
                                                 "ELF"))
        return -1;
    const auto *bytes = reinterpret_cast<const uchar *>(header.constData());
    const uchar elfClass = bytes[4];
    const uchar byteOrder = bytes[5];
    if (byteOrder != 1 && byteOrder != 2)
        return -1;
    const bool little = byteOrder == 1;
    // The readers widen to 64 bits, so the product and sum below are not computed in int.
    const auto u16 = [&](int at) -> quint64 {
        return little ? qFromLittleEndian<quint16>(bytes + at) : qFromBigEndian<quint16>(bytes + at);
    };
    const auto u32 = [&](int at) -> quint64 {
        return little ? qFromLittleEndian<quint32>(bytes + at) : qFromBigEndian<quint32>(bytes + at);
    };
    const auto u64 = [&](int at) -> quint64 {
        return little ? qFromLittleEndian<quint64>(bytes + at) : qFromBigEndian<quint64>(bytes + at);
    };
    quint64 tableOffset = 0, entrySize = 0, entries = 0;
    // The size checks keep the furthest field read, two bytes at 0x3C, inside the header.
    if (elfClass == 1 && header.size() >= 52) {
        tableOffset = u32(0x20);
        entrySize = u16(0x2E);
        entries = u16(0x30);
    } else if (elfClass == 2 && header.size() >= 64) {
        tableOffset = u64(0x28);
        entrySize = u16(0x3A);
        entries = u16(0x3C);
    } else {
        return -1;
    }
    const quint64 tableSize = entrySize * entries; // at most 2^32, cannot overflow
    const quint64 limit = static_cast<quint64>(std::numeric_limits<qint64>::max());
    // Subtracting first avoids a sum that wraps. A table at 4096 with 30 entries of 64 bytes ends
    // at 4096 + 1920 = 6016.
    if (tableOffset > limit - tableSize)
        return -1;
    return static_cast<qint64>(tableOffset + tableSize);
}

qint64 squashfsOffset(const QString &path)
{
    QFile package(path);
    if (!package.open(QIODevice::ReadOnly))
        return -1;
    const qint64 offset = payloadOffset(package.read(64));
    // Near the end of the file the read returns fewer than four bytes, which also fails the
    // comparison.
    if (offset < 0 || !package.seek(offset) || package.read(4) != "hsqs")
        return -1;
    return offset;
}

quint16 machine(const QByteArray &header)
{
    // The field fills bytes 18 and 19 in both ELF classes, so the class byte is not consulted.
    if (header.size() < 20 || !header.startsWith("\x7f"
                                                 "ELF"))
        return 0;
    const auto *bytes = reinterpret_cast<const uchar *>(header.constData());
    if (bytes[5] == 1)
        return qFromLittleEndian<quint16>(bytes + 18);
    if (bytes[5] == 2)
        return qFromBigEndian<quint16>(bytes + 18);
    return 0;
}

QString architecture(quint16 machine)
{
    switch (machine) {
    case 3:
        return QStringLiteral("i386");
    case 62:
        return QStringLiteral("x86_64");
    case 40:
        return QStringLiteral("arm");
    case 183:
        return QStringLiteral("arm64");
    case 8:
        return QStringLiteral("mips");
    case 243:
        return QStringLiteral("riscv64");
    case 258:
        return QStringLiteral("loongarch64");
    default:
        return QString();
    }
}

} // namespace ElfHeader
