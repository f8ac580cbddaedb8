// SPDX-License-Identifier: GPL-3.0-or-later
// Update information and the ELF section reader behind it: real fixture packages of both kinds,
// and small hand-made ELF files of every class and byte order, damaged in the ways that matter.
#include "elfsections.h"
#include "testsupport.h"
#include "updateinfo.h"

#include <QtEndian>
#include <QtTest>

using namespace TestSupport;

// Checks how update information is parsed, both from a package's own text and from a source that a
// user names, and how it is found inside ELF and ISO packages. The parse() and fromSource() tables
// work on strings alone, while the package tests build a file and follow it through
// UpdateInfo::read(). For the section tests makeElf() writes a minimal ELF file, with one defect
// if asked, and ElfSections::read() must return the sections that still lie inside the file and
// have a readable name. Tests that need a file make their own temporary folder, so they share no
// state.
Q_DECLARE_METATYPE(UpdateInfo::Transport)

namespace {

// One section for makeElf(). The content goes into the file as it is, with no NUL and no padding
// added, so its length is exactly the size given in the section header.
struct FakeSection
{
    QByteArray name;
    QByteArray content;
};

// A value other than Intact spoils one thing and leaves the rest well formed. SectionPastEnd and
// NameOutsideTable alter the first section given, so makeElf() needs at least one section with
// them; otherwise the name table's own row would be hit.
enum Damage {
    Intact,
    SectionPastEnd,   // a section's bytes reach past the end of the file
    NameOutsideTable, // a name offset beyond the name table
    NamesIndexTooBig, // e_shstrndx names no section
    TablePastEnd,     // the section header table reaches past the end of the file
    EntryTooSmall,    // e_shentsize smaller than a section header
    NameWithoutEnd,   // the name table's last name has no NUL
};

// Overwrites sizeof(T) bytes from offset `at`. Callers spell T out because the width of the field
// comes from it: an int where a quint16 belongs would run into the next field. The buffer must
// already be at least at + sizeof(T) bytes long, as it is not grown here.
template <typename T> void put(QByteArray &out, int at, T value, bool little)
{
    if (little)
        qToLittleEndian(value, out.data() + at);
    else
        qToBigEndian(value, out.data() + at);
}

// An ELF file of the given class (1: 32-bit, 2: 64-bit) and byte order (1: little, 2: big) that
// holds nothing but `sections`, a name table and the section header table at its end.
QByteArray makeElf(int elfClass, int order, const QList<FakeSection> &sections, Damage damage = Intact)
{
    const bool wide = elfClass == 2;
    const bool little = order == 1;
    // The ELF format fixes the size of the file header and of a section header for each class.
    const int headerSize = wide ? 64 : 52;
    const int entrySize = wide ? 64 : 40;
    // Fields not set below stay zero, among them the file type, the machine and the program header
    // table. The reader has to manage with the identification bytes and the section header fields.
    QByteArray file(headerSize, '\0');
    file[0] = '\x7f';
    file[1] = 'E';
    file[2] = 'L';
    file[3] = 'F';
    file[4] = static_cast<char>(elfClass);
    file[5] = static_cast<char>(order);
    file[6] = 1;
    // The length is given because the literal contains NULs. Byte 0 is the empty name of the null
    // section, ".shstrtab" starts at 1, and the first given section's name starts at 11.
    QByteArray names("\0.shstrtab\0", 11);
    QList<QPair<quint32, QPair<quint64, quint64>>> rows; // name, offset, size
    // ELF reserves index 0 for a null section, which makes the first given section rows[1].
    rows.append({0, {0, 0}});
    for (const FakeSection &section : sections) {
        // Name offset and file offset are taken before anything is appended, so they point to
        // where the name and the content are about to start. A 64-bit file whose first section is
        // a ".upd_info" of 22 bytes gets name 11, offset 64 and size 22.
        rows.append({static_cast<quint32>(names.size()),
                     {static_cast<quint64>(file.size()), static_cast<quint64>(section.content.size())}});
        names += section.name + '\0';
        file += section.content;
    }
    // This comes before the table's own row is recorded, so the recorded size shrinks as well. In
    // the file itself a zero still follows, the first byte of the null section's header, so a
    // reader that searches beyond the table would wrongly find an end to the name.
    if (damage == NameWithoutEnd)
        names.chop(1);
    // Offset 1 is the table's own name. This row must stay the last one, because namesIndex is
    // computed from the number of rows.
    rows.append({1, {static_cast<quint64>(file.size()), static_cast<quint64>(names.size())}});
    file += names;
    // The recorded size grows but the file does not. With one 22-byte section a 64-bit file has
    // 299 bytes, while the section now claims to end at 64 + 22 + 4096 = 4182.
    if (damage == SectionPastEnd)
        rows[1].second.second += 4096;
    if (damage == NameOutsideTable)
        rows[1].first = 5000;
    // No padding goes before the table. In the example above it starts at 64 + 22 + 21 = 107, so a
    // reader cannot count on aligned headers.
    const int tableOffset = file.size();
    const int namesIndex = rows.size() - 1;
    for (const auto &row : qAsConst(rows)) {
        QByteArray entry(entrySize, '\0');
        put<quint32>(entry, 0, row.first, little);
        // Type 0 is left to the null section. The name table gets 1 too, not the type of a string
        // table, so e_shstrndx is what identifies it.
        put<quint32>(entry, 4, row.first == 0 && row.second.first == 0 ? 0 : 1, little); // SHT_PROGBITS
        // Flags and address take eight bytes each in a 64-bit section header and four each in a
        // 32-bit one, which moves the offset and size fields behind them.
        if (wide) {
            put<quint64>(entry, 0x18, row.second.first, little);
            put<quint64>(entry, 0x20, row.second.second, little);
        } else {
            put<quint32>(entry, 0x10, static_cast<quint32>(row.second.first), little);
            put<quint32>(entry, 0x14, static_cast<quint32>(row.second.second), little);
        }
        file += entry;
    }
    // The count claims three headers more than were written. Since the table stands at the end of
    // the file, those three lie past it.
    const int entries = damage == TablePastEnd ? rows.size() + 3 : rows.size();
    if (wide) {
        put<quint64>(file, 0x28, static_cast<quint64>(tableOffset), little);
        // EntryTooSmall changes the stated size alone; the headers in the file keep their full
        // length. 40 would be right for a 32-bit file but cannot hold a 64-bit section header.
        put<quint16>(file, 0x3A, static_cast<quint16>(damage == EntryTooSmall ? 40 : entrySize), little);
        put<quint16>(file, 0x3C, static_cast<quint16>(entries), little);
        // Valid indexes run from 0 to entries - 1, so `entries` is the first that names nothing: 3
        // in a table of three headers.
        put<quint16>(file, 0x3E, static_cast<quint16>(damage == NamesIndexTooBig ? entries : namesIndex),
                     little);
    } else {
        // The same four fields at their 32-bit places. The table offset is four bytes wide here,
        // the other three stay at two.
        put<quint32>(file, 0x20, static_cast<quint32>(tableOffset), little);
        put<quint16>(file, 0x2E, static_cast<quint16>(damage == EntryTooSmall ? 32 : entrySize), little);
        put<quint16>(file, 0x30, static_cast<quint16>(entries), little);
        put<quint16>(file, 0x32, static_cast<quint16>(damage == NamesIndexTooBig ? entries : namesIndex),
                     little);
    }
    return file;
}

} // namespace

// Qt Test calls the private slots in the order of their declaration, and a slot with a matching
// _data() once for each row. A failed check ends that row, and the next one still runs.
class TestUpdateInfo : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void userSource_data();
    void userSource();
    void readsPackages_data();
    void readsPackages();
    void unreadablePackage();
    void sections_data();
    void sections();
    void damagedSections_data();
    void damagedSections();
    void textStaysInsideItsSection();
};

void TestUpdateInfo::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    // A column's type must be known to QMetaType, which is what Q_DECLARE_METATYPE above provides
    // for Transport.
    QTest::addColumn<UpdateInfo::Transport>("transport");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("release"); // owner, repository, release, pattern

    using T = UpdateInfo::Transport;
    QTest::newRow("zsync") << QByteArray("zsync|https://example.org/app/App-latest-x86_64.AppImage.zsync")
                           << T::Zsync << "https://example.org/app/App-latest-x86_64.AppImage.zsync"
                           << QStringList();
    // A QByteArray made from a plain literal would end at the first NUL, so the length is spelled
    // out: 22 bytes, the NUL and 19 more make 42.
    QTest::newRow("NUL ends the text") << QByteArray("zsync|http://h/a.zsync\0zsync|http://evil/b", 42)
                                       << T::Zsync << "http://h/a.zsync" << QStringList();
    QTest::newRow("releases")
        << QByteArray("gh-releases-zsync|probono|AppImages|latest|Subsurface-*x86_64.AppImage.zsync")
        << T::GitHubReleases << QString()
        << QStringList{"probono", "AppImages", "latest", "Subsurface-*x86_64.AppImage.zsync"};
    QTest::newRow("releases, a tag") << QByteArray("gh-releases-zsync|o|r|v1.2|a.zsync") << T::GitHubReleases
                                     << QString() << QStringList{"o", "r", "v1.2", "a.zsync"};
    QTest::newRow("empty") << QByteArray() << T::None << QString() << QStringList();
    // The first byte already ends the text. An area that was never filled in therefore means no
    // information, not unsupported information.
    QTest::newRow("only zeros") << QByteArray(512, '\0') << T::None << QString() << QStringList();
    QTest::newRow("only blanks") << QByteArray("  \n ") << T::None << QString() << QStringList();
    // None means that there is no text; Unsupported means that there is one which cannot be used.
    // Such a text must stay available, and parse() compares it.
    QTest::newRow("another transport is kept, not guessed")
        << QByteArray(
               "bintray-zsync|probono|AppImages|Subsurface|Subsurface-_latestVersion-x86_64.AppImage.zsync")
        << T::Unsupported << QString() << QStringList();
    // The rows from here to the repository one name a known transport with fields that do not fit.
    // The answer is Unsupported for the whole text, not a transport with gaps.
    QTest::newRow("zsync without URL")
        << QByteArray("zsync|") << T::Unsupported << QString() << QStringList();
    QTest::newRow("zsync over ftp") << QByteArray("zsync|ftp://h/a.zsync") << T::Unsupported << QString()
                                    << QStringList();
    QTest::newRow("zsync relative URL")
        << QByteArray("zsync|a.zsync") << T::Unsupported << QString() << QStringList();
    QTest::newRow("zsync, a field too many")
        << QByteArray("zsync|http://h/a.zsync|x") << T::Unsupported << QString() << QStringList();
    // Four fields must follow this transport's name: owner, repository, release and pattern. Here
    // the pattern is missing, in the next row it is present but empty, and both are refused.
    QTest::newRow("releases, a field missing")
        << QByteArray("gh-releases-zsync|o|r|latest") << T::Unsupported << QString() << QStringList();
    QTest::newRow("releases, empty pattern")
        << QByteArray("gh-releases-zsync|o|r|latest|") << T::Unsupported << QString() << QStringList();
    // An owner of ".." or a repository with slashes would change where an address built from these
    // parts leads.
    QTest::newRow("owner cannot climb out of the path") << QByteArray("gh-releases-zsync|..|r|latest|a.zsync")
                                                        << T::Unsupported << QString() << QStringList();
    QTest::newRow("repository cannot add a path")
        << QByteArray("gh-releases-zsync|o|r/../../x|latest|a.zsync") << T::Unsupported << QString()
        << QStringList();
    // The word is a text like any other and names no known transport; it does not stand for absent
    // information.
    QTest::newRow("the text None") << QByteArray("None") << T::Unsupported << QString() << QStringList();
}

void TestUpdateInfo::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(UpdateInfo::Transport, transport);
    QFETCH(QString, url);
    QFETCH(QStringList, release);

    const UpdateInfo info = UpdateInfo::parse(text);
    QCOMPARE(info.transport, transport);
    QCOMPARE(info.controlUrl, url.isEmpty() ? QUrl() : QUrl(url));
    // Rows without release fields leave these four members unchecked. The extra parentheses keep
    // the commas inside the braces from splitting the macro's arguments.
    if (!release.isEmpty())
        QCOMPARE((QStringList{info.owner, info.repository, info.release, info.pattern}), release);
    if (transport == UpdateInfo::Transport::Unsupported)
        QCOMPARE(info.text, QString::fromUtf8(text).trimmed());
}

void TestUpdateInfo::userSource_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<UpdateInfo::Transport>("transport");
    QTest::addColumn<QString>("url");         // the control file's, or the package's for Direct
    QTest::addColumn<QStringList>("release"); // owner, repository, release, pattern
    QTest::addColumn<bool>("whole");

    using T = UpdateInfo::Transport;
    // Three parts are owner, repository and pattern, and the release then becomes "latest". With
    // four parts, as in the next row, the release stands before the pattern.
    QTest::newRow("release files, latest")
        << "gh-releases:orvexa/demo/Demo-*.AppImage" << T::GitHubReleases << QString()
        << QStringList{"orvexa", "demo", "latest", "Demo-*.AppImage"} << true;
    // The pattern ends in .zsync, so it matches control files and not packages: this is no whole
    // download.
    QTest::newRow("release control files of a tag")
        << "gh-releases:orvexa/demo/v2.0/Demo-*.AppImage.zsync" << T::GitHubReleases << QString()
        << QStringList{"orvexa", "demo", "v2.0", "Demo-*.AppImage.zsync"} << false;
    QTest::newRow("control file") << "zsync:https://example.org/Demo.AppImage.zsync" << T::Zsync
                                  << "https://example.org/Demo.AppImage.zsync" << QStringList() << false;
    QTest::newRow("fixed address") << "url:http://example.org/Demo-latest.AppImage" << T::Direct
                                   << "http://example.org/Demo-latest.AppImage" << QStringList() << true;
    // Two parts are one too few. This row and those below it are refused with None and a message,
    // where parse() would answer Unsupported to a text it cannot use.
    QTest::newRow("owner only") << "gh-releases:orvexa/Demo-*.AppImage" << T::None << QString()
                                << QStringList() << false;
    QTest::newRow("a path too many") << "gh-releases:o/r/t/x/p" << T::None << QString() << QStringList()
                                     << false;
    QTest::newRow("owner climbing out")
        << "gh-releases:../r/p" << T::None << QString() << QStringList() << false;
    QTest::newRow("empty pattern") << "gh-releases:o/r/" << T::None << QString() << QStringList() << false;
    QTest::newRow("a local file") << "url:file:///etc/passwd" << T::None << QString() << QStringList()
                                  << false;
    // Scheme and path are fine here, but three slashes in a row leave the host empty.
    QTest::newRow("no host") << "zsync:https:///a.zsync" << T::None << QString() << QStringList() << false;
    // Packages separate their fields with a bar, while a source has a colon after its kind. One
    // spelling is not accepted in place of the other.
    QTest::newRow("the package's own spelling")
        << "zsync|https://example.org/a.zsync" << T::None << QString() << QStringList() << false;
    QTest::newRow("nothing") << "" << T::None << QString() << QStringList() << false;
}

void TestUpdateInfo::userSource()
{
    QFETCH(QString, source);
    QFETCH(UpdateInfo::Transport, transport);
    QFETCH(QString, url);
    QFETCH(QStringList, release);
    QFETCH(bool, whole);

    QString error;
    const UpdateInfo info = UpdateInfo::fromSource(source, &error);
    QCOMPARE(info.transport, transport);
    // A refused source must come with a message and an accepted one without.
    QCOMPARE(error.isEmpty(), transport != UpdateInfo::Transport::None);
    // Compared before the early return, so that a refused source has to answer false as well.
    QCOMPARE(info.isWholeDownload(), whole);
    if (transport == UpdateInfo::Transport::None)
        return;
    QCOMPARE(info.text, source);
    // Direct carries the address of the package itself, the other transports that of a control
    // file. For releases the column is empty, and controlUrl must then be empty too.
    QCOMPARE(transport == UpdateInfo::Transport::Direct ? info.downloadUrl : info.controlUrl,
             url.isEmpty() ? QUrl() : QUrl(url));
    if (!release.isEmpty())
        QCOMPARE((QStringList{info.owner, info.repository, info.release, info.pattern}), release);
}

void TestUpdateInfo::readsPackages_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<UpdateInfo::Transport>("transport");
    QTest::addColumn<QString>("text");

    const QString zsync = QStringLiteral("zsync|https://example.org/Demo-latest-x86_64.AppImage.zsync");
    const QString releases =
        QStringLiteral("gh-releases-zsync|orvexa|demo|latest|Demo-*-x86_64.AppImage.zsync");
    // The longest text an ISO package holds: 512 bytes, with no NUL after it.
    const QString longest = QStringLiteral("zsync|https://example.org/") +
                            QString(512 - 32, QLatin1Char('a')) + QStringLiteral(".zsync");
    using T = UpdateInfo::Transport;
    QTest::newRow("elf, zsync") << "elf" << QStringList{"--update-info", zsync} << T::Zsync << zsync;
    QTest::newRow("elf, releases") << "elf" << QStringList{"--update-info", releases} << T::GitHubReleases
                                   << releases;
    QTest::newRow("elf, none") << "elf" << QStringList() << T::None << QString();
    // The file given as signature is an arbitrary one. Whatever it adds to the package must not be
    // taken for update information.
    QTest::newRow("elf, signed, no update information")
        << "elf" << QStringList{"--signature", ORVEXA_SOURCE_DIR "/tests/lsan.supp"} << T::None << QString();
    QTest::newRow("iso, zsync") << "iso" << QStringList{"--update-info", zsync} << T::Zsync << zsync;
    // The fixed parts of this text have 26 and 6 characters, and the 480 letters between them
    // bring it to exactly 512. Reading must stop at the end of the area without a NUL to mark it.
    QTest::newRow("iso, the whole area")
        << "iso" << QStringList{"--update-info", longest} << T::Zsync << longest;
    // xorriso fills the area with blanks.
    QTest::newRow("iso, none") << "iso" << QStringList() << T::None << QString();
    QTest::newRow("iso, unsupported") << "iso" << QStringList{"--update-info", "pling-v1-zsync|12345|x"}
                                      << T::Unsupported << "pling-v1-zsync|12345|x";
}

void TestUpdateInfo::readsPackages()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, options);
    QFETCH(UpdateInfo::Transport, transport);
    QFETCH(QString, text);

    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("Demo.AppImage"));
    QString error;
    // The options follow an AppRun that is put into every package made here.
    QVERIFY2(makePackage(package, kind, QStringList{"--file", "AppRun", "#!/bin/sh\n"} << options, &error),
             qPrintable(error));
    // True for the longest text alone. Counting before parsing shows a lost last byte as what it
    // is, and not as a wrong URL.
    if (text.size() == 512)
        QCOMPARE(UpdateInfo::readText(package).size(), 512);
    const UpdateInfo info = UpdateInfo::read(package, &error);
    // Rows without update information pass through here too: finding none in a readable package is
    // no error.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(info.transport, transport);
    QCOMPARE(info.text, text);
}

// The transport is None, as for a package without update information, so the message is what tells
// the two cases apart.
void TestUpdateInfo::unreadablePackage()
{
    QString error;
    const UpdateInfo info = UpdateInfo::read(QStringLiteral("/nonexistent/Demo.AppImage"), &error);
    QCOMPARE(info.transport, UpdateInfo::Transport::None);
    QVERIFY(!error.isEmpty());
}

// Both byte orders are tested, so on any host one of them differs from the machine's own and shows
// a field that was read without conversion.
void TestUpdateInfo::sections_data()
{
    QTest::addColumn<int>("elfClass");
    QTest::addColumn<int>("order");
    QTest::newRow("32-bit little-endian") << 1 << 1;
    QTest::newRow("32-bit big-endian") << 1 << 2;
    QTest::newRow("64-bit little-endian") << 2 << 1;
    QTest::newRow("64-bit big-endian") << 2 << 2;
}

void TestUpdateInfo::sections()
{
    QFETCH(int, elfClass);
    QFETCH(int, order);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    QByteArray info("zsync|http://h/a.zsync");
    // The section now has 22 + 40 = 62 bytes. Its size must be reported as 62, while text() has to
    // end at the first NUL, after 22.
    info += QByteArray(40, '\0');
    QVERIFY(writeFile(
        path, makeElf(elfClass, order,
                      {{".text", "code"}, {".upd_info", info}, {".sha256_sig", QByteArray(16, '\0')}})));
    const QVector<ElfSections::Section> sections = ElfSections::read(path);
    QStringList names;
    for (const ElfSections::Section &section : sections)
        names << QString::fromLatin1(section.name);
    // The sections come in the order of the table. The null section is included with an empty
    // name, because its name offset 0 points at the table's leading NUL.
    QCOMPARE(names, (QStringList{"", ".text", ".upd_info", ".sha256_sig", ".shstrtab"}));
    const ElfSections::Section *found = ElfSections::find(sections, ".upd_info");
    QVERIFY(found);
    QCOMPARE(found->size, qint64(info.size()));
    QCOMPARE(readFile(path).mid(static_cast<int>(found->offset), static_cast<int>(found->size)), info);
    QCOMPARE(ElfSections::text(path, ".upd_info"), QByteArray("zsync|http://h/a.zsync"));
    // A section that exists but holds nothing except zeros gives an empty text.
    QCOMPARE(ElfSections::text(path, ".sha256_sig"), QByteArray());
    // A bare ELF file is enough for read(); it needs no file system image behind the sections.
    QCOMPARE(UpdateInfo::read(path).controlUrl, QUrl("http://h/a.zsync"));
}

void TestUpdateInfo::damagedSections_data()
{
    QTest::addColumn<int>("elfClass");
    QTest::addColumn<int>("damage");
    QTest::addColumn<QStringList>("names"); // the sections still found

    const QStringList intact{"", ".upd_info", ".shstrtab"};
    for (int elfClass : {1, 2}) {
        const QByteArray bits = elfClass == 1 ? "32-bit: " : "64-bit: ";
        // The enum travels as int, because Damage is not declared as a metatype. This damage and
        // the next two concern a single section or name, so the others must still be found.
        QTest::newRow(bits + "a section past the end is left out")
            << elfClass << int(SectionPastEnd) << QStringList{"", ".shstrtab"};
        QTest::newRow(bits + "a name outside the name table is left out")
            << elfClass << int(NameOutsideTable) << QStringList{"", ".shstrtab"};
        QTest::newRow(bits + "a name without its NUL is left out")
            << elfClass << int(NameWithoutEnd) << QStringList{"", ".shstrtab"};
        // The remaining damages hit the table or its description. No header can then be relied on,
        // so nothing is returned, not even the null section.
        QTest::newRow(bits + "no name table, no sections")
            << elfClass << int(NamesIndexTooBig) << QStringList();
        QTest::newRow(bits + "a table past the end, no sections")
            << elfClass << int(TablePastEnd) << QStringList();
        QTest::newRow(bits + "entries too small, no sections")
            << elfClass << int(EntryTooSmall) << QStringList();
        QTest::newRow(bits + "intact") << elfClass << int(Intact) << intact;
    }
}

void TestUpdateInfo::damagedSections()
{
    QFETCH(int, elfClass);
    QFETCH(int, damage);
    QFETCH(QStringList, names);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    // .upd_info is the last name, so that a missing NUL reaches the end of the table.
    QVERIFY(writeFile(path, makeElf(elfClass, 1, {{".upd_info", "zsync|http://h/a.zsync"}}, Damage(damage))));
    QStringList found;
    const QVector<ElfSections::Section> sections = ElfSections::read(path);
    for (const ElfSections::Section &section : sections) {
        found << QString::fromLatin1(section.name);
        // The rule for whatever read() returns: a caller can fetch offset and size from the file
        // without running past its end.
        QVERIFY(section.offset + section.size <= QFileInfo(path).size());
    }
    if (damage == NameWithoutEnd)
        found.removeAll(QStringLiteral(".shstrtab")); // its own name comes first and stays readable
    // For NameWithoutEnd the null section must be all that is left once .shstrtab is set aside.
    // The row's own list then matters just for the transport check below.
    QCOMPARE(found, damage == NameWithoutEnd ? QStringList{""} : names);
    // Once .upd_info is lost, the file counts as one without update information; no transport is
    // made up from its remains.
    QCOMPARE(UpdateInfo::read(path).transport,
             names.contains(".upd_info") ? UpdateInfo::Transport::Zsync : UpdateInfo::Transport::None);
}

void TestUpdateInfo::textStaysInsideItsSection()
{
    // A section full to its last byte: the text ends there, not at the next NUL of the file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    QVERIFY(
        writeFile(path, makeElf(2, 1, {{".upd_info", "zsync|http://h/a.zsync"}, {".other", "X|trailing"}})));
    QCOMPARE(ElfSections::text(path, ".upd_info"), QByteArray("zsync|http://h/a.zsync"));
    QCOMPARE(UpdateInfo::read(path).transport, UpdateInfo::Transport::Zsync);
}

// A QCoreApplication is enough for these tests, so they run without a display.
QTEST_GUILESS_MAIN(TestUpdateInfo)
#include "tst_updateinfo.moc"
