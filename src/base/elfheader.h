// SPDX-License-Identifier: GPL-3.0-or-later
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

// The e_machine field (EM_386 3, EM_X86_64 62, EM_AARCH64 183, ...); 0 when it is no ELF header.
quint16 machine(const QByteArray &header);

// The processor architecture of a machine, named as QSysInfo::currentCpuArchitecture() names
// them; empty for one this program does not know.
QString architecture(quint16 machine);

} // namespace ElfHeader
