/*
 * Collects a package's icon and file-type descriptions in two passes: the direct entries of the
 * root, then the XML files below usr/share. Both passes test a candidate against the root's
 * canonical path before reading it. Nothing is reported as an error: what is not found leaves its
 * field empty.
 */
#include "packagescan.h"

#include "core.h"
#include "fileops.h"

#include <QFileInfo>
#include <QImageReader>

PackageScan scanPackage(const QString &root)
{
    PackageScan result;
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();

    const QStringList top = Core::lsDir(root, Core::OtherFile, Core::NotRecursive);
    for (const QString &entry : top) {
        if (!FileOps::isInside(canonicalRoot, entry))
            continue;
        const Core::FileType kind = Core::getFileType(entry);
        // A later picture replaces an earlier one: with a PNG listed first and an SVG second, the
        // SVG is kept.
        if (kind == Core::PngFile) {
            QImageReader reader(entry);
            reader.setDecideFormatFromContent(true);
            result.iconSource = entry;
            // A failed read() gives a null image while iconSource stays set.
            result.icon = reader.read();
        } else if (kind == Core::SvgFile) {
            result.iconSource = entry;
            result.icon = Core::renderSvg(entry, 128, 128);
        }
    }

    const QString share = root + QStringLiteral("/usr/share");
    // usr/share may itself be a link to the host's folder: then the package brings no descriptions.
    const QStringList descriptions = FileOps::isInside(canonicalRoot, share)
                                         ? Core::lsDir(share, Core::XmlFile, Core::Recursive)
                                         : QStringList();
    for (const QString &description : descriptions) {
        if (!FileOps::isInside(canonicalRoot, description))
            continue;
        MimeInfo info = Core::loadMineInfo(description);
        // type.isEmpty() has to come before type.first(), which needs a non-empty list.
        if (info.comment.isEmpty() || info.pattern.isEmpty() || info.type.isEmpty() ||
            info.type.first().isEmpty() || info.path.isEmpty())
            continue;
        if (info.icon.isEmpty())
            info.icon = QStringLiteral("unknown");
        result.mimeList.append(info);
    }
    return result;
}
