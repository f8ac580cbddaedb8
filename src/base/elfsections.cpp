// SPDX-License-Identifier: GPL-3.0-or-later
#include "elfsections.h"

#include <QFile>
#include <QtEndian>

namespace ElfSections {

namespace {

// Turns the section header table of an ELF file into a list of named sections and fetches the text
// of one. read validates the header, loads the whole table, then the name table that one of its
// rows describes, since no section can be named before that. text runs read, find and a final seek
// on one open file. Offsets and sizes taken from the file pass through fits before they are used
// to seek.
constexpr quint32 kNoBits = 8;             // SHT_NOBITS: occupies no file space
constexpr quint16 kExtendedIndex = 0xffff; // SHN_XINDEX: the real index lies elsewhere
// The table's size comes from the file, so this bounds the memory read for it.
constexpr qint64 kMaxNameTable = 1024 * 1024;

// Borrows its bytes and checks no bounds: the buffer must outlive it, and callers must first prove
// that the field lies inside.
struct Reader
{
    const uchar *bytes;
    bool little;
    quint64 u16(qint64 at) const
    {
        return little ? qFromLittleEndian<quint16>(bytes + at) : qFromBigEndian<quint16>(bytes + at);
    }
    quint64 u32(qint64 at) const
    {
        return little ? qFromLittleEndian<quint32>(bytes + at) : qFromBigEndian<quint32>(bytes + at);
    }
    quint64 u64(qint64 at) const
    {
        return little ? qFromLittleEndian<quint64>(bytes + at) : qFromBigEndian<quint64>(bytes + at);
    }
};

// The fields needed from a row, wide enough for both ELF classes.
struct Header
{
    quint32 name = 0;
    quint32 type = 0;
    quint64 offset = 0;
    quint64 size = 0;
};

// The first comparison keeps the subtraction from wrapping. In a file of 100 bytes, offset 90 with
// size 20 fails because only 10 remain; an empty range at offset 100 fits.
bool fits(quint64 offset, quint64 size, quint64 fileSize)
{
    return offset <= fileSize && size <= fileSize - offset;
}

} // namespace

QVector<Section> read(QIODevice &file)
{
    const qint64 fileSize = file.size();
    if (!file.seek(0))
        return {};
    // A 32-bit header takes 52 bytes, so a shorter read than 64 is acceptable until the class is
    // known.
    const QByteArray ident = file.read(64);
    if (ident.size() < 52 || !ident.startsWith("\x7f"
                                               "ELF"))
        return {};
    const auto *identBytes = reinterpret_cast<const uchar *>(ident.constData());
    const uchar elfClass = identBytes[4];
    if ((identBytes[5] != 1 && identBytes[5] != 2) || (elfClass != 1 && elfClass != 2))
        return {};
    const Reader head{identBytes, identBytes[5] == 1};
    const bool wide = elfClass == 2;
    if (wide && ident.size() < 64)
        return {};
    const quint64 tableOffset = wide ? head.u64(0x28) : head.u32(0x20);
    const quint64 entrySize = head.u16(wide ? 0x3A : 0x2E);
    const quint64 entries = head.u16(wide ? 0x3C : 0x30);
    const quint64 namesIndex = head.u16(wide ? 0x3E : 0x32);
    const quint64 minimumEntry = wide ? 64 : 40;
    // Rows may be larger than the minimum but not smaller, or the fixed field offsets below would
    // reach into the next row. An index below entries also makes the later headers.at valid.
    if (entries == 0 || entrySize < minimumEntry || namesIndex >= entries || namesIndex == kExtendedIndex)
        return {};
    // At most 65535 entries of 65535 bytes, and never more than the file holds.
    if (!fits(tableOffset, entrySize * entries, static_cast<quint64>(fileSize)))
        return {};
    if (!file.seek(static_cast<qint64>(tableOffset)))
        return {};
    const QByteArray table = file.read(static_cast<qint64>(entrySize * entries));
    // A short read must stop here, because the row loop trusts the buffer to hold every entry.
    if (static_cast<quint64>(table.size()) != entrySize * entries)
        return {};
    const Reader rows{reinterpret_cast<const uchar *>(table.constData()), head.little};
    QVector<Header> headers;
    headers.reserve(static_cast<int>(entries));
    for (quint64 i = 0; i < entries; ++i) {
        // The stride is the file's entry size, not the minimum. With 64-byte rows, row 3 starts at
        // 192, its offset field at 216 and its size at 224.
        const qint64 at = static_cast<qint64>(i * entrySize);
        Header header;
        header.name = static_cast<quint32>(rows.u32(at));
        header.type = static_cast<quint32>(rows.u32(at + 4));
        header.offset = wide ? rows.u64(at + 0x18) : rows.u32(at + 0x10);
        header.size = wide ? rows.u64(at + 0x20) : rows.u32(at + 0x14);
        headers.append(header);
    }

    const Header &namesHeader = headers.at(static_cast<int>(namesIndex));
    // Without the name table nothing can be named, so damage here empties the whole result, while
    // a bad row below costs only that row.
    if (namesHeader.type == kNoBits || namesHeader.size > kMaxNameTable ||
        !fits(namesHeader.offset, namesHeader.size, static_cast<quint64>(fileSize)) ||
        !file.seek(static_cast<qint64>(namesHeader.offset)))
        return {};
    const QByteArray names = file.read(static_cast<qint64>(namesHeader.size));
    if (static_cast<quint64>(names.size()) != namesHeader.size)
        return {};

    QVector<Section> sections;
    for (const Header &header : qAsConst(headers)) {
        if (header.type == kNoBits || header.name >= static_cast<quint64>(names.size()) ||
            !fits(header.offset, header.size, static_cast<quint64>(fileSize)))
            continue;
        // A name must end inside the name table.
        const int end = names.indexOf('\0', static_cast<int>(header.name));
        if (end < 0)
            continue;
        // With names holding NUL, ".text", NUL, a name offset of 1 finds its end at 6 and takes 5
        // bytes.
        sections.append({names.mid(static_cast<int>(header.name), end - static_cast<int>(header.name)),
                         static_cast<qint64>(header.offset), static_cast<qint64>(header.size)});
    }
    return sections;
}

QVector<Section> read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return read(file);
}

// The pointer refers into the caller's vector and lasts only while that vector lives unchanged.
// With duplicate names the first in table order wins.
const Section *find(const QVector<Section> &sections, const QByteArray &name)
{
    for (const Section &section : sections) {
        if (section.name == name)
            return &section;
    }
    return nullptr;
}

QByteArray text(const QString &path, const QByteArray &name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Kept in a variable because section points into it until the read below.
    const QVector<Section> sections = read(file);
    const Section *section = find(sections, name);
    if (!section || !file.seek(section->offset))
        return {};
    // The cap applies before the search for NUL, so longer text is cut at kMaxText.
    QByteArray bytes = file.read(qMin(section->size, kMaxText));
    const int end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    return bytes;
}

} // namespace ElfSections
