// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

class QIODevice;

// The named sections of an ELF file, read from its section header table without running it:
// 32- and 64-bit, either byte order. Every offset and size is checked against the file's size, so a
// damaged or hostile header yields fewer sections, never a read outside the file.
namespace ElfSections {

struct Section
{
    QByteArray name;
    qint64 offset = 0; // where its bytes lie in the file
    qint64 size = 0;
};

// The sections with bytes in the file (SHT_NOBITS ones and those reaching past the end are left
// out); empty when `file` holds no ELF file or its section table or name table is damaged.
QVector<Section> read(QIODevice &file);
QVector<Section> read(const QString &path);

// The section named `name`, or nullptr.
const Section *find(const QVector<Section> &sections, const QByteArray &name);

// The text a section holds: its bytes up to the first NUL (all of them when there is none), at most
// kMaxText bytes. Empty when the file has no such section.
constexpr qint64 kMaxText = 64 * 1024;
QByteArray text(const QString &path, const QByteArray &name);

} // namespace ElfSections
