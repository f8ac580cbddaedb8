// SPDX-License-Identifier: GPL-3.0-or-later
#include "packagescan.h"

#include "appstreaminfo.h"
#include "core.h"
#include "desktopentry.h"
#include "fileops.h"
#include "squashfsimage.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>

namespace {

// Takes `path` as the icon when it is a picture inside the package.
bool takeIcon(PackageScan &result, const QString &canonicalRoot, const QString &path)
{
    if (!FileOps::isInside(canonicalRoot, path))
        return false;
    const Core::FileType kind = Core::getFileType(path);
    if (kind != Core::PngFile && kind != Core::SvgFile)
        return false;
    result.iconSource = path;
    return true;
}

// The entry's Icon in the package's hicolor theme: the scalable picture, else the largest one.
QString themeIcon(const QString &root, QString name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return QString();
    for (const char *suffix : {".png", ".svg", ".xpm"}) {
        if (name.endsWith(QLatin1String(suffix)))
            name.chop(4);
    }
    const QString theme = root + QStringLiteral("/usr/share/icons/hicolor");
    const QString scalable = theme + QStringLiteral("/scalable/apps/") + name + QStringLiteral(".svg");
    if (QFileInfo::exists(scalable))
        return scalable;
    QString best;
    int bestSize = 0;
    for (const QString &folder : QDir(theme).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const int size = folder.section(QLatin1Char('x'), 0, 0).toInt();
        const QString candidate =
            theme + QLatin1Char('/') + folder + QStringLiteral("/apps/") + name + QStringLiteral(".png");
        if (size > bestSize && folder == QStringLiteral("%1x%1").arg(size) && QFileInfo::exists(candidate)) {
            best = candidate;
            bestSize = size;
        }
    }
    return best;
}

PackageInfo readOwnEntry(const QString &root, const QString &canonicalRoot, const QStringList &top)
{
    // Links count even when they lead nowhere: a package whose entry is such a link has a broken
    // entry, not none.
    QStringList entries;
    for (const QString &entry : top) {
        const QFileInfo file(entry);
        const bool dangling = file.isSymLink() && !file.exists();
        if (entry.endsWith(QLatin1String(".desktop")) && !file.isDir() &&
            (dangling || FileOps::isInside(canonicalRoot, entry)))
            entries << entry;
    }
    const QStringList shared =
        QDir(root + QStringLiteral("/usr/share/applications")).entryList({QStringLiteral("*.desktop")});
    const QString chosen = choosePackageEntry(entries, shared);
    if (chosen.isEmpty()) {
        PackageInfo info;
        info.entryProblem = PackageInfo::EntryProblem::Missing;
        return info;
    }
    return PackageInfo::fromEntryFile(chosen);
}

} // namespace

PackageInfo scanOwnEntry(const QString &root)
{
    return readOwnEntry(root, QFileInfo(root).canonicalFilePath(),
                        Core::lsDir(root, Core::OtherFile, Core::NotRecursive));
}

PackageScan scanPackage(const QString &root, const QString &locale)
{
    PackageScan result;
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();

    const QStringList top = Core::lsDir(root, Core::OtherFile, Core::NotRecursive);
    result.info = readOwnEntry(root, canonicalRoot, top);
    // The entry's own icon is what the package means to be seen with; the pictures at the top and
    // .DirIcon are what packages without one rely on.
    if (!takeIcon(result, canonicalRoot, themeIcon(root, result.info.icon))) {
        for (const QString &entry : top)
            takeIcon(result, canonicalRoot, entry);
        if (result.iconSource.isEmpty())
            takeIcon(result, canonicalRoot, root + QStringLiteral("/.DirIcon"));
    }

    const QString share = root + QStringLiteral("/usr/share");
    // usr/share may itself be a link to the host's folder: then the package brings no descriptions.
    const QStringList descriptions = FileOps::isInside(canonicalRoot, share)
                                         ? Core::lsDir(share, Core::XmlFile, Core::Recursive)
                                         : QStringList();
    for (const QString &description : descriptions) {
        // The listing enters a linked folder only where it stays inside, so only a description that
        // is itself a link can lead out; resolving every path costs more than the rest of the scan.
        if (QFileInfo(description).isSymLink() && !FileOps::isInside(canonicalRoot, description))
            continue;
        for (const MimeTypeInfo &type : readMimeTypes(description, locale)) {
            const bool known =
                std::any_of(result.fileTypes.cbegin(), result.fileTypes.cend(),
                            [&type](const MimeTypeInfo &row) { return row.type == type.type; });
            if (!known && !type.comment.isEmpty() && !type.patterns.isEmpty())
                result.fileTypes.append(type);
        }
        MimeInfo info = Core::loadMineInfo(description);
        if (info.comment.isEmpty() || info.pattern.isEmpty() || info.type.isEmpty() ||
            info.type.first().isEmpty() || info.path.isEmpty())
            continue;
        if (info.icon.isEmpty())
            info.icon = QStringLiteral("unknown");
        result.mimeList.append(info);
    }
    // The first metainfo that reads well; one that does not is the package's fault, never the load's.
    for (const QString &candidate : AppStream::candidates(root)) {
        QFile file(candidate);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        bool ok = false;
        QString error;
        const AppStreamInfo metainfo =
            AppStream::parse(file.read(AppStream::kMaxDocumentBytes + 1), locale, &ok, &error);
        if (ok) {
            result.info.metainfo = metainfo;
            break;
        }
        qDebug() << "LOAD-WARNING:软件包的元数据无法读取" << candidate << error;
    }
    // An entry without X-AppImage-Version: the metainfo's newest release says it.
    if (result.info.version.isEmpty())
        result.info.version = result.info.metainfo.version();
    return result;
}

QStringList packageOwnNames(const QString &package)
{
    QStringList names;
    QFile file(package);
    const qint64 offset = file.open(QIODevice::ReadOnly) ? Core::elfPayloadOffset(file.read(64)) : -1;
    file.close();
    QTemporaryDir work;
    if (offset <= 0 || !work.isValid())
        return names;
    SquashfsImage image(package, offset);
    const std::atomic_bool stop{false};
    const QString root = work.path() + QStringLiteral("/root");
    if (!image.open() || !image.extractNeeded(root, stop)) {
        qDebug() << "Package not read:" << package << image.error();
        return names;
    }
    const PackageInfo info = scanOwnEntry(root);
    names << DesktopEntry::plainText(info.name);
    for (const auto &translation : info.names)
        names << DesktopEntry::plainText(translation.second);
    names.removeAll(QString());
    return names;
}
