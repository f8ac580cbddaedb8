#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What the installer reads from the ELF runtime of a package, never running it.
namespace ElfHeader {

// Offset of the data appended to an ELF file: the end of its section header table.
// `header` holds at least the first 64 bytes; -1 when it is no ELF header.
qint64 payloadOffset(const QByteArray &header);

// Start of the squashfs payload of the ELF file at `path`, or -1 when there is none.
qint64 squashfsOffset(const QString &path);

} // namespace ElfHeader
