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
#include <unistd.h>

namespace {

// Larger than shared-mime-info's own description of every type it knows: nothing a package may add.
constexpr qint64 kMaxDescriptionBytes = 8 << 20;

} // namespace

bool Installation::placeTypeDescriptions(const DataHome &layout, Transaction &transaction, QStringList *used)
{
    struct Copy
    {
        QByteArray content;
        QString registered, target;
    };
    const QString mimeDir = layout.mime();
    QList<Copy> copies;
    // In a list for the journal, in a set to look up: a package may bring hundreds of descriptions.
    QStringList fresh;
    QSet<QString> isFresh;
    const auto addFresh = [&fresh, &isFresh](const QString &path) {
        if (!isFresh.contains(path)) {
            isFresh.insert(path);
            fresh << path;
        }
    };
    QSet<QString> folders;
    for (const MimeInfo &info : qAsConst(m_request.mimeList)) {
        QFile source(info.path);
        if (!source.open(QIODevice::ReadOnly))
            continue;
        // Only the package's own types, and nothing in them that would take another type's files.
        QStringList kept;
        const QByteArray content = MimeRegistration::filtered(source.read(kMaxDescriptionBytes), &kept);
        if (content.isEmpty())
            continue;
        const QString ownType = info.type.join(QLatin1Char('/'));
        const QString mediaClass =
            (kept.contains(ownType) ? ownType : kept.first()).section(QLatin1Char('/'), 0, 0);
        const QString descriptionName = QFileInfo(info.path).fileName();
        // The MIME database only learns of descriptions in packages/, ending in .xml.
        QString packageName = descriptionName;
        if (!packageName.endsWith(QLatin1String(".xml")))
            packageName += QStringLiteral(".xml");
        const Copy copy{content, mimeDir + QStringLiteral("/packages/") + packageName,
                        mimeDir + QLatin1Char('/') + mediaClass + QLatin1Char('/') + descriptionName};
        for (const QString &folder :
             {mimeDir + QStringLiteral("/packages"), mimeDir + QLatin1Char('/') + mediaClass}) {
            if (folders.contains(folder))
                continue;
            folders << folder;
            for (const QString &missing : missingFolders(folder, layout.root()))
                addFresh(missing);
        }
        for (const QString &path : {copy.registered, copy.target}) {
            if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
                addFresh(path);
        }
        copies << copy;
    }
    // Written down at once.
    if (!transaction.willCreate(fresh))
        return fail(transaction.error());
    for (const QString &folder : qAsConst(folders))
        QDir().mkpath(folder);
    // False when a file of ours could not be made; *madeNow says whether this call made it.
    const auto place = [this, &isFresh](const QByteArray &content, const QString &target, bool linkFrom,
                                        const QString &sibling, bool *madeNow) {
        // The same bytes again: a second name for the file just made costs one call where a write
        // costs several, which adds up over hundreds of descriptions. The database replaces either
        // by renaming, never by writing into it.
        *madeNow = (linkFrom && ::link(QFile::encodeName(sibling).constData(),
                                       QFile::encodeName(target).constData()) == 0) ||
                   FileOps::writeNew(target, content);
        if (*madeNow) {
            m_createdTypeFiles << target;
            return true;
        }
        // Another program's description of the same name is no failure; a write that failed is.
        // Under the data-home lock nothing else makes one of ours meanwhile.
        return !isFresh.contains(target);
    };
    for (const Copy &copy : qAsConst(copies)) {
        bool registeredNew = false;
        bool targetNew = false;
        if (!place(copy.content, copy.registered, false, QString(), &registeredNew) ||
            !place(copy.content, copy.target, registeredNew, copy.registered, &targetNew)) {
            const int error = errno;
            qDebug() << "INSTALL-ERROR:复制文件类型" << copy.target;
            return fail(tr("无法复制文件类型说明 %1：%2。").arg(copy.target, FileOps::errorText(error)));
        }
        qDebug() << "INSTALL-OUT:" << copy.target;
        *used << copy.target << copy.registered;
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
    QList<QPair<QString, QString>> copies;
    QStringList fresh;
    for (const QString &size : QDir(theme).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = theme + QLatin1Char('/') + size + QStringLiteral("/mimetypes");
        const QStringList icons = QDir(folder).entryList(QDir::Files);
        const QString target = layout.iconTheme() + QLatin1Char('/') + size + QStringLiteral("/mimetypes");
        bool folderNoted = false;
        for (const QString &icon : icons) {
            const QString source = folder + QLatin1Char('/') + icon;
            if (!FileOps::isInside(canonicalRoot, source))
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
