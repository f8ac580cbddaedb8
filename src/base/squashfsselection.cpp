#include "squashfsselection.h"

#include <QFile>
#include <QRegularExpression>
#include <QtAlgorithms>

namespace SquashfsSelection {

QHash<QString, Entry> parseListing(const QByteArray &listing, const QString &prefix)
{
    // "<mode> <uid>/<gid> <size> <yyyy-mm-dd hh:mm> <prefix>/<path>[ -> <target>]"; devices show
    // "major, minor" in place of the size.
    static const QRegularExpression line(QStringLiteral(
        "^([-dlcbps])\\S{9} \\S+\\s+(\\d+|\\d+,\\s*\\d+) \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d (.*)$"));
    const QString start = prefix + QLatin1Char('/');
    QHash<QString, Entry> entries;
    for (const QByteArray &raw : listing.split('\n')) {
        const QRegularExpressionMatch match = line.match(QFile::decodeName(raw));
        if (!match.hasMatch())
            continue;
        QString path = match.captured(3);
        if (!path.startsWith(start))
            continue; // the root itself
        path.remove(0, start.size());
        Entry entry;
        entry.type = match.captured(1).at(0).toLatin1();
        entry.size = match.captured(2).contains(QLatin1Char(',')) ? 0 : match.captured(2).toLongLong();
        if (entry.type == 'l') {
            // A name holding " -> " itself is cut short here: then nothing by that name is found.
            const int arrow = path.indexOf(QLatin1String(" -> "));
            if (arrow < 0)
                continue;
            entry.linkTarget = path.mid(arrow + 4);
            path.truncate(arrow);
        }
        if (!path.isEmpty())
            entries.insert(path, entry);
    }
    return entries;
}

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
            if (parts.isEmpty())
                return QString();
            parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

QStringList neededPaths(const QHash<QString, Entry> &image)
{
    const QString share = QStringLiteral("usr/share");
    const auto inShare = [&share](const QString &path) {
        return path == share || path.startsWith(share + QLatin1Char('/'));
    };
    const auto small = [](const Entry &entry) { return entry.type != '-' || entry.size <= kMaxRootFileSize; };

    QStringList paths{share};
    QStringList root;
    for (auto it = image.cbegin(); it != image.cend(); ++it) {
        if (!it.key().contains(QLatin1Char('/')))
            root.append(it.key());
    }
    root.sort(); // the same paths in the same order, whatever the hash did
    for (const QString &name : qAsConst(root)) {
        const Entry &entry = image[name];
        if (entry.type == 'd' || name == QLatin1String("AppRun") || !small(entry))
            continue;
        paths.append(name);
        // Follow the link as far as it stays inside; folders are not taken, the wizard reads none.
        QString at = name;
        Entry link = entry;
        for (int hop = 0; link.type == 'l' && hop < 16; ++hop) {
            at = targetInside(at, link.linkTarget);
            if (at.isEmpty() || inShare(at) || !image.contains(at))
                break;
            link = image[at];
            if (link.type == 'd' || !small(link) || paths.contains(at))
                break;
            paths.append(at);
        }
    }
    return paths;
}

} // namespace SquashfsSelection
