// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Whether the runtime of an ELF AppImage can read its own payload: the squashfs superblock names
// the compressor, and the runtime, linked statically as a rule, carries the decompressors it was
// built with. Nothing is run; only bytes are read.
namespace PayloadCompression {

// The squashfs compression ids, as the superblock stores them.
enum class Method { Unknown = 0, Gzip = 1, Lzma = 2, Lzo = 3, Xz = 4, Lz4 = 5, Zstd = 6 };

// The compressor named by a squashfs 4 superblock; Unknown when `superblock` is none or too short.
Method ofSuperblock(const QByteArray &superblock);

// The methods of which `runtime` (the bytes before the payload) carries the decompressor, as
// bits (1 << Method); only those this reader can tell are ever set.
quint32 carriedBy(const QByteArray &runtime);

// Whether a runtime carrying `carried` surely cannot read a `payload`: only when it carries
// decompressors this reader knows, and not that one. Unknown runtimes and methods give false.
bool surelyUnreadable(Method payload, quint32 carried);

// The same for the package file at `path` with its payload at `payloadOffset`; the method found
// is stored in `*payload` when given. False whenever anything cannot be read.
bool surelyUnreadable(const QString &path, qint64 payloadOffset, Method *payload = nullptr);

// The compressor's usual name ("zstd", "xz", ...); empty for Unknown.
QString name(Method method);

} // namespace PayloadCompression
