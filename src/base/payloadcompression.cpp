// SPDX-License-Identifier: GPL-3.0-or-later
#include "payloadcompression.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace PayloadCompression {

namespace {

// A runtime larger than this is no squashfuse runtime we know: nothing is said about it.
constexpr qint64 kMaxRuntime = 32 * 1024 * 1024;

struct Mark
{
    Method method;
    const char *bytes;
    int size;
};

template <int N> constexpr Mark mark(Method method, const char (&bytes)[N])
{
    return {method, bytes, N - 1};
}

// zstd's literal-length base table, as its decoder keeps it (16 18 20 22 24 28 32 40 48 64 128 256
// as little-endian 32-bit words); every build of the decoder has it, whatever else is stripped.
const char kZstdLiteralBases[] = "\x10\0\0\0\x12\0\0\0\x14\0\0\0\x16\0\0\0\x18\0\0\0\x1c\0\0\0"
                                 "\x20\0\0\0\x28\0\0\0\x30\0\0\0\x40\0\0\0\x80\0\0\0\0\x01\0\0";
// lz4's offset increments of its decoder (0 1 2 1 0 4 4 4 as 32-bit words).
const char kLz4Increments[] = "\0\0\0\0\x01\0\0\0\x02\0\0\0\x01\0\0\0\0\0\0\0\x04\0\0\0\x04\0\0\0\x04\0\0\0";

// What each decompressor leaves in a program linked with it: zlib's inflate messages and
// copyright, zstd's tables and error texts, the .xz stream magic liblzma (and XZ Embedded) checks,
// lz4's tables; and the library's name where it is linked dynamically. Checked against the static
// libraries of Debian 12, linked with --gc-sections and stripped.
const Mark kMarks[] = {
    mark(Method::Gzip, "invalid distance too far back"),
    mark(Method::Gzip, "invalid stored block lengths"),
    mark(Method::Gzip, " inflate 1."),
    mark(Method::Gzip, "libz.so.1"),
    mark(Method::Zstd, kZstdLiteralBases),
    mark(Method::Zstd, "Unknown frame descriptor"),
    mark(Method::Zstd, "libzstd.so.1"),
    mark(Method::Xz, "\xfd"
                     "7zXZ"),
    mark(Method::Xz, "liblzma.so.5"),
    mark(Method::Lz4, kLz4Increments),
    mark(Method::Lz4, "liblz4.so.1"),
};

quint32 bit(Method method)
{
    return 1u << static_cast<int>(method);
}

// The methods whose marks above are sure enough that their absence means the decompressor is
// absent. liblzma's legacy lzma decoder and lzo leave nothing reliable.
const quint32 kToldMethods = bit(Method::Gzip) | bit(Method::Xz) | bit(Method::Lz4) | bit(Method::Zstd);

} // namespace

Method ofSuperblock(const QByteArray &superblock)
{
    // The magic, then the version 4.0 at byte 28: older layouts keep the id elsewhere.
    if (superblock.size() < 32 || !superblock.startsWith("hsqs"))
        return Method::Unknown;
    const auto *bytes = reinterpret_cast<const uchar *>(superblock.constData());
    if (qFromLittleEndian<quint16>(bytes + 28) != 4)
        return Method::Unknown;
    const quint16 id = qFromLittleEndian<quint16>(bytes + 20);
    return id >= 1 && id <= 6 ? static_cast<Method>(id) : Method::Unknown;
}

quint32 carriedBy(const QByteArray &runtime)
{
    quint32 carried = 0;
    for (const Mark &mark : kMarks) {
        if (!(carried & bit(mark.method)) && runtime.contains(QByteArray::fromRawData(mark.bytes, mark.size)))
            carried |= bit(mark.method);
    }
    return carried;
}

bool surelyUnreadable(Method payload, quint32 carried)
{
    if (payload == Method::Unknown || !(kToldMethods & bit(payload)))
        return false;
    // A runtime without any mark may decompress in ways unknown here: nothing is sure about it.
    if (carried == 0)
        return false;
    return !(carried & bit(payload));
}

bool surelyUnreadable(const QString &path, qint64 payloadOffset, Method *payload)
{
    if (payload)
        *payload = Method::Unknown;
    if (payloadOffset <= 0 || payloadOffset > kMaxRuntime)
        return false;
    QFile package(path);
    if (!package.open(QIODevice::ReadOnly))
        return false;
    const QByteArray runtime = package.read(payloadOffset);
    if (runtime.size() != payloadOffset || !package.seek(payloadOffset))
        return false;
    const Method method = ofSuperblock(package.read(96));
    if (payload)
        *payload = method;
    return surelyUnreadable(method, carriedBy(runtime));
}

QString name(Method method)
{
    switch (method) {
    case Method::Unknown:
        break;
    case Method::Gzip:
        return QStringLiteral("gzip");
    case Method::Lzma:
        return QStringLiteral("lzma");
    case Method::Lzo:
        return QStringLiteral("lzo");
    case Method::Xz:
        return QStringLiteral("xz");
    case Method::Lz4:
        return QStringLiteral("lz4");
    case Method::Zstd:
        return QStringLiteral("zstd");
    }
    return QString();
}

} // namespace PayloadCompression
