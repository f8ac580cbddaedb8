// SPDX-License-Identifier: GPL-3.0-or-later
// The package's file types: what of its descriptions may be registered, written where the MIME
// database reads them, and the icons it brings for them, each noted in the transaction before it is made.
#include "installation.h"

#include "fileops.h"
#include "mimeregistration.h"
#include "shortcommand.h"
#include "systemtools.h"
#include "transaction.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSet>

#include <cerrno>

namespace {

// Larger than shared-mime-info's own description of every type it knows: nothing a package may add.
constexpr qint64 kMaxDescriptionBytes = 8 << 20;

} // namespace

bool Installation::placeTypeDescriptions(const DataHome &layout, const QString &entryPath,
                                         Transaction &transaction, QStringList *used)
{
    struct Copy
    {
        QByteArray content;
        QString registered;
    };
    // The MIME database learns only of descriptions in packages/, and builds the folders of the media
    // classes itself: whatever else lies there goes with its next run.
    const QString folder = layout.mime() + QStringLiteral("/packages");
    const QString program = QFileInfo(entryPath).completeBaseName();
    QList<Copy> copies;
    // In a list for the journal, in a set to look up: a package may bring hundreds of descriptions.
    QStringList fresh = missingFolders(folder, layout.root());
    QSet<QString> chosen;
    const auto taken = [&chosen](const QString &path) {
        return chosen.contains(path) || QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    };
    for (const MimeInfo &info : qAsConst(m_request.mimeList)) {
        QFile source(info.path);
        if (!source.open(QIODevice::ReadOnly))
            continue;
        // Only the package's own types, and nothing in them that would take another type's files.
        QStringList kept;
        const QByteArray content = MimeRegistration::filtered(source.read(kMaxDescriptionBytes), &kept,
                                                              SystemMimeTypes::instance(), m_declinedTypes);
        if (content.isEmpty())
            continue;
        for (const QString &type : qAsConst(kept))
            m_newTypes.insert(type);
        // Named after the program's entry: packages name theirs "app.xml" as often as not, and one
        // program's uninstall must never take another's types. A replace writes new ones beside the
        // replaced version's, which go once it is visible.
        QString description = QFileInfo(info.path).fileName();
        if (description.endsWith(QLatin1String(".xml")))
            description.chop(4);
        const QString stem = program + QLatin1Char('-') + description;
        QString registered;
        for (int attempt = 1; registered.isEmpty() || taken(registered); ++attempt) {
            const QString suffix = (attempt == 1 ? QString() : QLatin1Char('-') + QString::number(attempt)) +
                                   QStringLiteral(".xml");
            registered = folder + QLatin1Char('/') + FileOps::fitFileName(stem, suffix) + suffix;
            if (attempt > 1000)
                return fail(tr("无法复制文件类型说明 %1：%2。").arg(registered, FileOps::errorText(EEXIST)));
        }
        chosen.insert(registered);
        fresh << registered;
        copies << Copy{content, registered};
    }
    if (copies.isEmpty())
        return true;
    // Written down at once.
    if (!transaction.willCreate(fresh))
        return fail(transaction.error());
    QDir().mkpath(folder);
    for (const Copy &copy : qAsConst(copies)) {
        if (!FileOps::writeNew(copy.registered, copy.content)) {
            const int error = errno;
            qDebug() << "INSTALL-ERROR:复制文件类型" << copy.registered;
            return fail(tr("无法复制文件类型说明 %1：%2。").arg(copy.registered, FileOps::errorText(error)));
        }
        m_createdTypeFiles << copy.registered;
        qDebug() << "INSTALL-OUT:" << copy.registered;
        *used << copy.registered;
    }
    return true;
}

void Installation::updateMimeDatabase(const DataHome &layout)
{
    // The cache can always be rebuilt; syncing every file of it to disk only makes the user wait.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PKGSYSTEM_ENABLE_FSYNC"), QStringLiteral("0"));
    const ShortCommand::Result update = ShortCommand::run(
        SystemTools::path(QStringLiteral("update-mime-database")), {layout.mime()}, environment);
    if (!update.ok)
        qDebug() << "INSTALL-WARRING:更新MIME数据库" << update.standardError;
}

bool Installation::installTypeIcons(const DataHome &layout, Transaction &transaction, QStringList *used)
{
    // Icons the package brings for its file types, beside the user's other icons; never replacing one.
    const QString theme = m_request.extractionRoot + QStringLiteral("/usr/share/icons/hicolor");
    const QString canonicalRoot = QFileInfo(m_request.extractionRoot).canonicalFilePath();
    // An icon drawn for types the user left unticked alone has nothing to show.
    QSet<QString> declinedIcons;
    QSet<QString> wantedIcons;
    for (const MimeTypeInfo &type : qAsConst(m_request.fileTypes))
        (m_declinedTypes.contains(type.type) ? declinedIcons : wantedIcons).insert(type.icon);
    declinedIcons.subtract(wantedIcons);
    QList<QPair<QString, QString>> copies;
    QStringList fresh;
    for (const QString &size : QDir(theme).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = theme + QLatin1Char('/') + size + QStringLiteral("/mimetypes");
        const QStringList icons = QDir(folder).entryList(QDir::Files);
        const QString target = layout.iconTheme() + QLatin1Char('/') + size + QStringLiteral("/mimetypes");
        bool folderNoted = false;
        for (const QString &icon : icons) {
            const QString source = folder + QLatin1Char('/') + icon;
            if (!FileOps::isInside(canonicalRoot, source) ||
                declinedIcons.contains(QFileInfo(icon).completeBaseName()))
                continue;
            const QString copy = target + QLatin1Char('/') + icon;
            if (!folderNoted) {
                // The sizes share the folders above them.
                for (const QString &missing : missingFolders(target, layout.root())) {
                    if (!fresh.contains(missing))
                        fresh << missing;
                }
                folderNoted = true;
            }
            if (!QFileInfo::exists(copy) && !QFileInfo(copy).isSymLink())
                fresh << copy;
            copies.append({source, copy});
        }
    }
    if (!transaction.willCreate(fresh))
        return fail(transaction.error());
    for (const auto &copy : qAsConst(copies)) {
        QDir().mkpath(QFileInfo(copy.second).path());
        if (FileOps::copyNew(copy.first, copy.second, 0644)) {
            m_createdTypeFiles << copy.second;
        } else if (fresh.contains(copy.second)) {
            const int error = errno;
            qDebug() << "INSTALL-ERROR:复制文件类型图标" << copy.second;
            return fail(tr("无法复制文件类型图标 %1：%2。").arg(copy.second, FileOps::errorText(error)));
        }
        *used << copy.second;
    }
    return true;
}
