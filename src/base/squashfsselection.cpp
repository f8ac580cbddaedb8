// SPDX-License-Identifier: GPL-3.0-or-later
#include "squashfsselection.h"

#include <QFile>
#include <QSet>
#include <QtAlgorithms>

#include <cstring>

namespace SquashfsSelection {

// Turns an unsquashfs listing into the list of paths worth extracting. parseListing() builds a
// hash from path to Entry; neededPaths() picks the root entries from it and chases their links,
// resolving each hop with targetInside(); extractedPaths() then replaces usr/share with the
// entries below it that inShareIsRead() accepts. Paths are relative to the image's root and carry
// no leading slash, and the prefix tests depend on that. Nothing is kept between calls, and
// results are sorted where they come out of a hash.
QHash<QString, Entry> parseListing(const QByteArray &listing, const QString &prefix)
{
    // "<mode> <uid>/<gid> <size> <yyyy-mm-dd hh:mm> <prefix>/<path>[ -> <target>]"; devices show
    // "major, minor" in place of the size. Read byte by byte: a package may list 100,000 entries.
    const QByteArray start = QFile::encodeName(prefix) + '/';
    QHash<QString, Entry> entries;
    int lineStart = 0;
    while (lineStart < listing.size()) {
        int lineEnd = listing.indexOf('\n', lineStart);
        if (lineEnd < 0)
            lineEnd = listing.size();
        const char *line = listing.constData() + lineStart;
        const int length = lineEnd - lineStart;
        lineStart = lineEnd + 1;
        // The mode takes ten characters, so a space must stand at index 10. strchr() also finds
        // the terminating NUL of its string, so a NUL byte needs its own test.
        if (length < 11 || !std::strchr("-dlcbps", line[0]) || line[0] == '\0' || line[10] != ' ')
            continue;
        int at = 11;
        while (at < length && line[at] != ' ') // uid/gid
            ++at;
        while (at < length && line[at] == ' ')
            ++at;
        qint64 size = 0;
        bool device = false;
        const int sizeStart = at;
        while (at < length && line[at] >= '0' && line[at] <= '9')
            size = size * 10 + (line[at++] - '0');
        if (at < length && line[at] == ',') { // a device: "major, minor"
            device = true;
            ++at;
            while (at < length && line[at] == ' ')
                ++at;
            while (at < length && line[at] >= '0' && line[at] <= '9')
                ++at;
        }
        // " yyyy-mm-dd hh:mm " before the path
        if (at == sizeStart || at + 18 > length || line[at] != ' ' || line[at + 5] != '-' ||
            line[at + 11] != ' ' || line[at + 14] != ':' || line[at + 17] != ' ')
            continue;
        // The date block is 18 characters: a space, ten for the date, a space, five for the time
        // and a space.
        at += 18;
        // Borrows the listing's bytes without copying, so rawPath must not outlive this pass of
        // the loop; decodeName() below makes the string that is kept.
        const QByteArray rawPath = QByteArray::fromRawData(line + at, length - at);
        if (!rawPath.startsWith(start))
            continue; // the root itself
        QString path = QFile::decodeName(rawPath.mid(start.size()));
        Entry entry;
        entry.type = line[0];
        entry.size = device ? 0 : size;
        if (entry.type == 'l') {
            // A name holding " -> " itself is cut short here: then nothing by that name is found.
            const int arrow = path.indexOf(QLatin1String(" -> "));
            if (arrow < 0)
                continue;
            entry.linkTarget = path.mid(arrow + 4);
            path.truncate(arrow);
        }
        // A path listed twice keeps its last entry, since insert() replaces.
        if (!path.isEmpty())
            entries.insert(path, entry);
    }
    return entries;
}

// Works on the text alone: folders on the way that are themselves links are not followed. From
// usr/bin/app, "../lib/a.png" drops "app", then "bin", and gives usr/lib/a.png. A target that ends
// at the root itself also gives an empty string.
QString targetInside(const QString &linkPath, const QString &target)
{
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')))
        return QString();
    QStringList parts = linkPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty())
        parts.removeLast(); // the link's own name
    for (const QString &part : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // With no folder left to drop, one more ".." would climb above the root: a root link
            // to "../x" ends here.
            if (parts.isEmpty())
                return QString();
            parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

// Root entries are the keys without a slash; the full hash then serves as the lookup for link
// targets.
QStringList neededPaths(const QHash<QString, Entry> &image)
{
    QHash<QString, Entry> root;
    for (auto it = image.cbegin(); it != image.cend(); ++it) {
        if (!it.key().contains(QLatin1Char('/')))
            root.insert(it.key(), it.value());
    }
    return neededPaths(root, [&image](const QString &path, Entry *entry) {
        const auto it = image.constFind(path);
        if (it == image.cend())
            return false;
        *entry = it.value();
        return true;
    });
}

QStringList neededPaths(const QHash<QString, Entry> &root,
                        const std::function<bool(const QString &path, Entry *entry)> &find)
{
    const QString share = QStringLiteral("usr/share");
    // The slash is part of the prefix so that a neighbour such as usr/shared does not count as
    // inside.
    const auto inShare = [&share](const QString &path) {
        return path == share || path.startsWith(share + QLatin1Char('/'));
    };
    // The limit applies to regular files only and includes its own value: exactly 4 MiB still
    // passes.
    const auto small = [](const Entry &entry) { return entry.type != '-' || entry.size <= kMaxRootFileSize; };

    // Each path once: .DirIcon and the entry usually lead to root files that are listed themselves.
    QStringList paths{share};
    // Mirrors `paths` for quick lookup and must hold the same members, so both start with
    // usr/share and change only in take().
    QSet<QString> taken{share};
    const auto take = [&paths, &taken](const QString &path) {
        if (taken.contains(path))
            return false;
        taken.insert(path);
        paths.append(path);
        return true;
    };
    QStringList names = root.keys();
    names.sort(); // the same paths in the same order, whatever the hash did
    for (const QString &name : qAsConst(names)) {
        const Entry &entry = root[name];
        if (entry.type == 'd' || name == QLatin1String("AppRun") || !small(entry))
            continue;
        // The result is ignored on purpose: an earlier link may have taken this name already, and
        // its own link must still be followed.
        take(name);
        // Follow the link as far as it stays inside; folders are not taken, the wizard reads none.
        QString at = name;
        // A copy, because find() overwrites it with the entry of each hop.
        Entry link = entry;
        // A loop such as a -> b -> a ends when take() meets a path for the second time; the hop
        // count bounds the walk in any case.
        for (int hop = 0; link.type == 'l' && hop < 16; ++hop) {
            // Each target is resolved from the place of the link just read, so `at` has to move
            // along with `link`.
            at = targetInside(at, link.linkTarget);
            if (at.isEmpty() || inShare(at) || !find(at, &link))
                break;
            if (link.type == 'd' || !small(link) || !take(at))
                break;
        }
    }
    return paths;
}

// `path` must start with usr/share/, as the prefix is cut off by length without being checked. So
// usr/share/icons/a.PNG is taken, since endings ignore case, while usr/share/icons/index.theme is
// not.
bool inShareIsRead(const QString &path, const Entry &entry)
{
    if (entry.type == 'd' || entry.type == 'l')
        return true;
    // Devices, pipes and sockets are never written.
    if (entry.type != '-')
        return false;
    const QStringRef below = path.midRef(int(std::strlen("usr/share/")));
    const auto endsWith = [&path](const char *suffix) {
        return path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
    };
    // Descriptions are XML wherever they are; below mime, whatever their names.
    if (endsWith(".xml") || below.startsWith(QLatin1String("mime/")))
        return true;
    if (below.startsWith(QLatin1String("applications/")))
        return endsWith(".desktop");
    if (below.startsWith(QLatin1String("icons/")) || below.startsWith(QLatin1String("pixmaps/")))
        return endsWith(".png") || endsWith(".svg") || endsWith(".svgz") || endsWith(".xpm");
    return false;
}

QStringList extractedPaths(const QHash<QString, Entry> &image)
{
    const QString share = QStringLiteral("usr/share");
    QStringList paths;
    for (const QString &path : neededPaths(image)) {
        const auto found = image.constFind(path);
        // Only a real folder is expanded. When usr/share is a link or is absent from the listing,
        // its path stays in the list as it is.
        if (path != share || found == image.cend() || found->type != 'd') {
            paths << path;
            continue;
        }
        QStringList below;
        for (auto it = image.cbegin(); it != image.cend(); ++it) {
            // Folders come with what is written inside them.
            if (it.value().type != 'd' && it.key().startsWith(share + QLatin1Char('/')) &&
                inShareIsRead(it.key(), it.value()))
                below << it.key();
        }
        // Hash order varies between runs; sorting keeps the list stable.
        below.sort();
        paths << below;
    }
    return paths;
}

} // namespace SquashfsSelection
