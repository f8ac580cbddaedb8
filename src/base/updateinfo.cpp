// SPDX-License-Identifier: GPL-3.0-or-later
#include "updateinfo.h"

#include "elfsections.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

namespace {

// Reads where a package's updates come from and turns that into an UpdateInfo. read() joins
// readText(), which fetches the raw bytes from an ISO or ELF package, with parse(), which splits
// them at "|". fromSource() takes the user's own colon-separated form instead and marks the result
// as the user's. Both check names and addresses before filling in a transport.
constexpr qint64 kIsoUpdateInfoOffset = 33651; // primary volume descriptor (sector 16) + 883
constexpr qint64 kIsoUpdateInfoSize = 512;
constexpr qint64 kIsoDescriptorOffset = 32768;

// Owner and repository names go into a URL path: nothing that could climb out of it.
bool isPlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
    // Both pass the pattern, since dots are allowed, but mean a folder in a path.
    return plain.match(name).hasMatch() && name != QLatin1String(".") && name != QLatin1String("..");
}

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

UpdateInfo UpdateInfo::fromSource(const QString &source, QString *error)
{
    UpdateInfo info;
    // Called before any field is set, so what it returns still has Transport::None.
    const auto refuse = [&info, error](const QString &why) {
        if (error)
            *error = why;
        return info;
    };
    const QString kind = source.section(QLatin1Char(':'), 0, 0);
    const QString rest = source.section(QLatin1Char(':'), 1).trimmed();
    if (kind == QLatin1String("gh-releases")) {
        const QStringList parts = rest.split(QLatin1Char('/'));
        // Three parts leave out the tag, four include it: "me/app/v2/app*.zsync" gives release v2,
        // while "me/app/app*.zsync" gives latest. An empty tag is refused rather than read as
        // latest.
        if (parts.size() < 3 || parts.size() > 4 || !isPlainName(parts.at(0)) || !isPlainName(parts.at(1)) ||
            parts.last().isEmpty() || (parts.size() == 4 && parts.at(2).isEmpty()))
            return refuse(
                QCoreApplication::translate("UpdateInfo", "gh-releases:所有者/仓库[/标签]/文件名模式"));
        info.transport = Transport::GitHubReleases;
        info.owner = parts.at(0);
        info.repository = parts.at(1);
        info.release = parts.size() == 4 ? parts.at(2) : QStringLiteral("latest");
        info.pattern = parts.last();
    } else if (kind == QLatin1String("zsync") || kind == QLatin1String("url")) {
        // StrictMode refuses a malformed address where the default mode would try to repair it.
        const QUrl url(rest, QUrl::StrictMode);
        if (!isWebAddress(url))
            return refuse(
                QCoreApplication::translate("UpdateInfo", "%1:以 http 或 https 开头的地址").arg(kind));
        info.transport = kind == QLatin1String("zsync") ? Transport::Zsync : Transport::Direct;
        (info.transport == Transport::Zsync ? info.controlUrl : info.downloadUrl) = url;
    } else {
        // The kinds stay as they are typed; what goes after them is said in the user's language.
        return refuse(QCoreApplication::translate(
            "UpdateInfo", "gh-releases:所有者/仓库[/标签]/文件名模式、zsync:控制文件地址 或 url:软件包地址"));
    }
    info.text = source.trimmed();
    // isWholeDownload() depends on this: a release pattern that does not end in .zsync means a
    // whole download only when the user gave it.
    info.fromUser = true;
    return info;
}

UpdateInfo UpdateInfo::parse(const QByteArray &raw)
{
    UpdateInfo info;
    QByteArray bytes = raw;
    // The field may be padded with NULs, and what follows the first is not part of the text.
    const int end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    info.text = QString::fromUtf8(bytes).trimmed();
    if (info.text.isEmpty())
        return info;
    // Set before the checks, so text that fails one of them stays Unsupported with `text` filled
    // in, while empty text has already returned as None.
    info.transport = Transport::Unsupported;
    const QStringList fields = info.text.split(QLatin1Char('|'));
    if (fields.first() == QLatin1String("zsync") && fields.size() == 2) {
        const QUrl url(fields.at(1), QUrl::StrictMode);
        const QString scheme = url.scheme();
        if (url.isValid() && !url.host().isEmpty() &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
            info.transport = Transport::Zsync;
            info.controlUrl = url;
        }
    } else if (fields.first() == QLatin1String("gh-releases-zsync") && fields.size() == 5) {
        // "gh-releases-zsync|me|app|latest|app*.zsync" splits into five fields, the kind being
        // field 0.
        if (isPlainName(fields.at(1)) && isPlainName(fields.at(2)) && !fields.at(3).isEmpty() &&
            !fields.at(4).isEmpty()) {
            info.transport = Transport::GitHubReleases;
            info.owner = fields.at(1);
            info.repository = fields.at(2);
            info.release = fields.at(3);
            info.pattern = fields.at(4);
        }
    }
    return info;
}

// `*error` is written only when the file cannot be opened; a package without update information
// gives empty bytes and leaves it untouched.
QByteArray UpdateInfo::readText(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    const QByteArray head = file.read(16);
    // Type 1 packages are ISO 9660 images with an ELF header marked "AI\x01" in their system area.
    if (head.mid(8, 3) == QByteArray("AI\x01", 3)) {
        // The descriptor starts with a type byte, so its identifier CD001 is one byte further on.
        // Without it the fixed offset would point at unrelated data.
        if (!file.seek(kIsoDescriptorOffset + 1) || file.read(5) != "CD001" ||
            !file.seek(kIsoUpdateInfoOffset))
            return {};
        QByteArray bytes = file.read(kIsoUpdateInfoSize);
        const int end = bytes.indexOf('\0');
        if (end >= 0)
            bytes.truncate(end);
        return bytes;
    }
    file.close();
    return ElfSections::text(path, QByteArrayLiteral(".upd_info"));
}

// An empty result from readText() parses to Transport::None, so a caller tells an unreadable file
// from one without information by `*error`.
UpdateInfo UpdateInfo::read(const QString &path, QString *error)
{
    return parse(readText(path, error));
}
