// SPDX-License-Identifier: GPL-3.0-or-later
#include "installation.h"

#include "packagecopyahead.h"

#include "commandlauncher.h"
#include "core.h"
#include "datahomelock.h"
#include "desktopdatabase.h"
#include "desktopentry.h"
#include "fileops.h"
#include "installedentry.h"
#include "launchercategories.h"
#include "packageversion.h"
#include "shortcommand.h"
#include "systemtools.h"
#include "transaction.h"
#include "updateinfo.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <thread>
#include <unistd.h>

QStringList missingFolders(const QString &folder, const QString &root)
{
    QStringList missing;
    for (QString at = folder; at.startsWith(root + QLatin1Char('/')) && !QFileInfo::exists(at);
         at = QFileInfo(at).path())
        missing.prepend(at);
    return missing;
}

namespace {

// Whether two files hold the same bytes; false when either cannot be read.
bool sameBytes(const QString &a, const QString &b)
{
    QFile first(a);
    QFile second(b);
    if (!QFileInfo(a).isFile() || !QFileInfo(b).isFile() || first.size() != second.size() ||
        !first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    while (!first.atEnd()) {
        const QByteArray chunk = first.read(1 << 20);
        if (chunk.isEmpty() || chunk != second.read(chunk.size()))
            return false;
    }
    return true;
}

} // namespace

Installation::Installation(const InstallRequest &request, const std::atomic_bool &stop,
                           std::atomic<qint64> &copied)
    : m_request(request), m_stop(stop), m_copied(copied)
{}

bool Installation::fail(const QString &reason)
{
    m_error = reason;
    return false;
}

QString Installation::commandPath(const DataHome &layout, const InstalledProgram &twin, bool twinFound) const
{
    if (!m_request.command.isEmpty())
        return layout.commandFile(m_request.command);
    if (twinFound && m_request.replace && twin.hasRecord && !twin.record.command.isEmpty())
        return layout.commandFile(QFileInfo(twin.record.command).fileName());
    return QString();
}

bool Installation::cancelled()
{
    qDebug() << "INSTALL-ERROR:已取消";
    return fail(tr("已取消安装，没有留下任何文件。"));
}

bool Installation::run()
{
    const DataHome layout(Core::dataHome().path());
    const bool foldersMade =
        QDir().mkpath(layout.icons()) && QDir().mkpath(layout.homes()) && QDir().mkpath(layout.entries());
    if (!foldersMade)
        qDebug() << "INSTALL-WARRING:创建安装所需文件夹";
    // Without the package folder the copy fails with "no such file", which hides why (a read-only or
    // full disk): only making the folder can tell.
    if (!foldersMade && !FileOps::makeFolders(layout.packages())) {
        const int error = errno;
        qDebug() << "INSTALL-ERROR:创建安装所需文件夹" << layout.packages();
        return fail(tr("无法创建文件夹 %1：%2。").arg(layout.packages(), FileOps::errorText(error)));
    }
    qDebug() << layout.root();

    QString entryName;
    const QString fileName = m_request.copyName();
    const QString installed = layout.packageCopy(fileName);
    QString home = layout.homeFolder(fileName);
    if (!chooseEntryName(&entryName) || !checkPackage(home))
        return false;
    QString entryPath = layout.entryFile(entryName);

    // One change of the data home at a time; what a dead one left is finished or taken back first.
    DataHomeLock lock(layout);
    if (!lock.lock()) {
        qDebug() << "INSTALL-ERROR:锁定数据目录" << lock.error();
        return fail(lock.error());
    }
    if (Transaction::recover(layout, Transaction::Scope::Journals))
        InstalledPrograms::refreshDatabases(layout);

    // Replacing an installed version keeps its home folder and its entry's file name, so that the
    // user's data and the launcher's and dock's pins stay.
    bool twinFound = false;
    InstalledProgram twin = installedTwin(m_request, &twinFound);
    if (m_request.hasReplaceTarget && !readTargetAfresh(layout, &twin))
        return false;
    if (twinFound && !m_request.replace && twin.package != installed) {
        qDebug() << "INSTALL-ERROR:已安装同名程序" << twin.entry;
        return fail(tr("已经安装了名为“%1”的程序。").arg(twin.name));
    }
    // A command name that is taken is told before the long copy, not after it.
    if (!m_request.command.isEmpty() && !CommandLauncher::isValidName(m_request.command)) {
        qDebug() << "INSTALL-ERROR:命令名称" << m_request.command;
        return fail(CommandLauncher::nameRule(m_request.command));
    }
    if (!m_request.command.isEmpty() && CommandLauncher::isReserved(m_request.command)) {
        qDebug() << "INSTALL-ERROR:命令名称" << m_request.command;
        return fail(CommandLauncher::reservedRule(m_request.command));
    }
    const QString command = commandPath(layout, twin, twinFound);
    QString commandError;
    if (!command.isEmpty() &&
        !CommandLauncher::mayPlace(command, twinFound ? twin.package : QString(), &commandError))
        return fail(commandError);
    const bool replacing = twinFound && m_request.replace;
    if (replacing) {
        home = twin.home;
        entryPath = twin.entry;
    } else if (!chooseOwnHome(layout, &home)) {
        return false;
    }
    const bool inPlace = replacing && twin.package == installed;

    // From the copy on, every step is written down before it is taken: a failure, or a crash that
    // the next start finds, takes back what this installation made, and a replaced version stays.
    Transaction transaction(layout);
    QStringList made;
    QString aside;
    // The copy is the long step: the icon, home and file types are made while it runs. Every way out
    // waits for it, before the transaction could take back the file it writes.
    std::thread copying;
    int copyError = 0;
    const auto waitForCopy = qScopeGuard([&copying] {
        if (copying.joinable())
            copying.join();
    });
    // The record keeps the copy's digests when the caller knows them (an update hashes the bytes it
    // builds). A first install leaves them to the first check, which keeps what it reads: hashing a
    // large package here would make every install wait several times as long as its copy.
    PackageDigest digest;
    if (m_request.packageDigest.describes(m_request.path))
        digest = m_request.packageDigest;
    if (inPlace) {
        if (!copyPackageAside(layout, transaction, &aside))
            return false;
    } else {
        if (!intendPackageCopy(installed, transaction))
            return false;
        made << installed;
        copying = std::thread([this, installed, &copyError] { copyError = copyPackageBytes(installed); });
    }
    const auto copied = [this, &copying, &copyError, &installed] {
        if (!copying.joinable())
            return true;
        copying.join();
        return finishPackageCopy(installed, copyError);
    };

    const QString launcher = DesktopEntry::launcherExec(layout.launcherScript(), installed, home);
    QString iconValue;
    if (!installIcon(layout, entryPath, transaction, &iconValue, &made))
        return false;
    const InstallRecord *replacedRecord = replacing && twin.hasRecord ? &twin.record : nullptr;
    const QStringList offered = offeredTypes(m_request);
    const QStringList declined = declinedTypes(m_request, offered, replacedRecord);
    m_declinedTypes = QSet<QString>(declined.cbegin(), declined.cend());
    QStringList mimeTypes;
    for (const QString &type : offered) {
        if (!m_declinedTypes.contains(type))
            mimeTypes << type;
    }
    if (!makeHome(home, transaction))
        return false;

    // Files this install uses that the replaced version had made are this install's from now on.
    QStringList used;
    if (iconValue.startsWith(layout.icons() + QLatin1Char('/')))
        used << iconValue;
    QStringList descriptions;
    QStringList typeIcons;
    if (!placeTypeDescriptions(layout, entryPath, transaction, &descriptions) ||
        !installTypeIcons(layout, transaction, &typeIcons))
        return false;
    used << descriptions << typeIcons;
    const QMap<QString, QString> keptHandlers =
        handlersToKeep(layout, entryPath, installed, replacedRecord, &mimeTypes);
    const bool preferGpu = twinFound && twin.hasRecord && twin.record.settings.preferNonDefaultGpu;
    const QString text = InstalledEntry::text(
        {m_request.name, iconValue, launcher, m_request.categories, mimeTypes, m_request.info, preferGpu});
    if (!copied())
        return false;

    InstallRecord record;
    record.name = m_request.name;
    record.entry = entryPath;
    record.package = installed;
    record.home = home;
    record.mimeTypes = mimeTypes;
    record.declinedMimeTypes = declined;
    record.keptHandlers = keptHandlers;
    record.version = m_request.info.version;
    record.homepage = m_request.info.metainfo.homepage;
    record.originalFileName = fileName;
    record.updateInformation = QString::fromUtf8(UpdateInfo::readText(m_request.path));
    if (m_request.signature.state == PackageSignature::State::Signed)
        record.signingKey = m_request.signature.fingerprint;
    record.installedAt = QDateTime::currentDateTimeUtc();
    // The bytes are the package's; the size and time are the copy's (the one swapped in, in place).
    record.packageDigest = PackageDigest::forCopy(digest, inPlace ? aside : installed);
    // The user's choices for this program outlive its versions.
    if (twinFound && twin.hasRecord) {
        record.settings = twin.record.settings;
        record.updateSource = twin.record.updateSource;
        record.updateSourcePreferred = twin.record.updateSourcePreferred;
    }
    if (!command.isEmpty()) {
        if (!CommandLauncher::place(layout, transaction, command, installed, home,
                                    twinFound ? twin.package : QString(), &commandError))
            return fail(commandError);
        record.command = command;
    }
    QStringList owned;
    if (twinFound && twin.hasRecord)
        owned = twin.record.files + QStringList{twin.record.icon};
    for (const QString &file : qAsConst(used)) {
        if (made.contains(file) || owned.contains(file) || m_createdTypeFiles.contains(file)) {
            if (file == iconValue)
                record.icon = file;
            else
                record.files << file;
        }
    }
    if (replacing && m_request.keepReplaced &&
        !keepReplaced(layout, twin, twin.package, transaction, &record.previous))
        return false;
    // Without its record the program could never be uninstalled by us: no record, no install.
    if (!writeRecord(layout, record, transaction))
        return false;
    // Before the entry names the types: from the moment it does, their handlers come first.
    if (!keepHandlersFirst(layout, record, replacedRecord, transaction))
        return false;
    if (inPlace && !swapInPackage(layout, aside, installed, transaction))
        return false;
    // What only the replaced version used goes once the new one is visible, even should this
    // process die right then.
    if (replacing) {
        QStringList retired;
        if (twin.package != installed)
            retired << twin.package << layout.recordFile(QFileInfo(twin.package).fileName());
        // One version is kept at most: the one kept before goes, or, taken back, is installed again.
        if (twin.hasRecord && !twin.record.previous.isEmpty() && twin.record.previous != record.previous)
            retired << twin.record.previous << twin.record.previous + QStringLiteral(".json");
        // A file another record names too stays: descriptions were once shared by their names.
        const InstalledPrograms::Claims others =
            InstalledPrograms::claimedByOthers(layout, twin.package, &twin.record);
        for (const QString &file : twin.record.files) {
            if (!record.files.contains(file) && !others.files.contains(file))
                retired << file;
        }
        // The icon copy too, unless an entry of an older install shares it.
        if (!twin.record.icon.isEmpty() && twin.record.icon != record.icon &&
            !InstalledPrograms::iconNamedByAnEntry(layout, twin.record.icon, twin.entry))
            retired << twin.record.icon;
        // A command renamed: the old name goes, while it still starts the replaced version.
        if (!twin.record.command.isEmpty() && twin.record.command != record.command &&
            CommandLauncher::packageOf(twin.record.command) == twin.package)
            retired << twin.record.command;
        if (!transaction.willRemoveAfterwards(retired))
            return fail(transaction.error());
    }

    qDebug() << "----Desktop----\n" << text << "-------------\n";
    // The last moment a cancel can take everything back.
    if (m_stop)
        return cancelled();
    if (!transaction.willWriteEntry(entryPath, text.toUtf8())) {
        qDebug() << "INSTALL-ERROR:写入快捷方式" << transaction.error();
        return fail(transaction.error());
    }
    // The entry makes the new version visible: from here on the installation is done.
    if (!writeEntry(entryPath, text))
        return false;

    // "Open with" learns of the program's types from the desktop database; it is brought up to date
    // while the MIME database is, the two share nothing. Only this entry's lines change, unless
    // there is no database to change yet.
    QFuture<ShortCommand::Result> desktopDatabase =
        QtConcurrent::run([entries = layout.entries(), entryPath, mimeTypes] {
            if (DesktopDatabase::updateEntry(entries, QFileInfo(entryPath).fileName(), mimeTypes))
                return ShortCommand::Result{true, QByteArray()};
            return ShortCommand::run(SystemTools::path(QStringLiteral("update-desktop-database")), {entries});
        });
    transaction.finish();
    // After the replaced version's descriptions are gone: a type this one does not register (or the
    // user left unticked) would otherwise stay in the database.
    const QString descriptionFolder = layout.mime() + QStringLiteral("/packages/");
    const bool retiredDescriptions =
        replacing &&
        std::any_of(twin.record.files.cbegin(), twin.record.files.cend(), [&](const QString &file) {
            return file.startsWith(descriptionFolder) && !record.files.contains(file);
        });
    if (!descriptions.isEmpty() || retiredDescriptions)
        updateMimeDatabase(layout);

    const ShortCommand::Result update = desktopDatabase.result();
    if (!update.ok)
        qDebug() << "INSTALL-WARRING:更新桌面数据库" << update.standardError;
    return true;
}

QStringList Installation::offeredTypes(const InstallRequest &request)
{
    return InstalledEntry::mimeTypes(request.mimeList, request.fileTypes, request.info);
}

QStringList Installation::declinedTypes(const InstallRequest &request, const QStringList &offered,
                                        const InstallRecord *replaced)
{
    QStringList declined;
    if (request.fileTypesChosen) {
        const QSet<QString> chosen(request.chosenTypes.cbegin(), request.chosenTypes.cend());
        for (const QString &type : offered) {
            if (!chosen.contains(type))
                declined << type;
        }
    }
    if (!replaced)
        return declined;
    const QSet<QString> offeredSet(offered.cbegin(), offered.cend());
    for (const QString &type : replaced->declinedMimeTypes) {
        if ((!request.fileTypesChosen || !offeredSet.contains(type)) && !declined.contains(type))
            declined << type;
    }
    return declined;
}

QMap<QString, QString> Installation::handlersToKeep(const DataHome &layout, const QString &entryPath,
                                                    const QString &installed, const InstallRecord *replaced,
                                                    QStringList *mimeTypes)
{
    // The package's own new types are its to open; every other type it lists keeps its handler.
    QStringList known;
    for (const QString &type : qAsConst(*mimeTypes)) {
        if (!m_newTypes.contains(type))
            known << type;
    }
    if (known.isEmpty())
        return {};
    QByteArray list;
    bool exists = false;
    int error = 0;
    if (!InstalledPrograms::readAssociations(layout, &list, &exists, &error)) {
        // A list that is a link or no file at all is left as it is (GIO itself would wait on a pipe
        // there); without it, only leaving the types out of the entry keeps their handlers first.
        qDebug() << "INSTALL-WARRING:文件关联" << layout.associations() << FileOps::errorText(error);
        for (const QString &type : qAsConst(known))
            mimeTypes->removeAll(type);
        return {};
    }
    const QMap<QString, QString> found =
        DesktopDatabase::handlersAhead(known, QFileInfo(entryPath).fileName());
    const QMap<QString, QStringList> defaults = DesktopDatabase::defaultsIn(list);
    // Read only when a default asks whose it is: every other program's record is read for it.
    bool claimsRead = false;
    InstalledPrograms::Claims ours;
    const auto claimedByOurs = [&](const QString &handler) {
        if (!claimsRead) {
            ours = InstalledPrograms::claimedByOthers(layout, installed);
            if (replaced) {
                for (auto it = replaced->keptHandlers.cbegin(); it != replaced->keptHandlers.cend(); ++it)
                    ours.handlers.insert(it.key() + QLatin1Char('=') + it.value());
            }
            claimsRead = true;
        }
        return ours.handlers.contains(handler);
    };
    QMap<QString, QString> kept;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        // A default the list names already is kept by another install of ours, and shared; or it
        // is a choice made before, which stays as it is and is not ours to take back.
        if (!defaults.contains(it.key()) || (defaults.value(it.key()).contains(it.value()) &&
                                             claimedByOurs(it.key() + QLatin1Char('=') + it.value())))
            kept.insert(it.key(), it.value());
    }
    return kept;
}

bool Installation::keepHandlersFirst(const DataHome &layout, const InstallRecord &record,
                                     const InstallRecord *replaced, Transaction &transaction)
{
    QMap<QString, QString> released;
    if (replaced) {
        const QMap<QString, QString> unclaimed = InstalledPrograms::handlersToRelease(
            *replaced, InstalledPrograms::claimedByOthers(layout, replaced->package, replaced));
        for (auto it = unclaimed.cbegin(); it != unclaimed.cend(); ++it) {
            if (record.keptHandlers.value(it.key()) != it.value())
                released.insert(it.key(), it.value());
        }
    }
    QString error;
    if (!InstalledPrograms::changeAssociations(layout, record.keptHandlers, released, &transaction, &error)) {
        qDebug() << "INSTALL-ERROR:文件关联" << error;
        return fail(error);
    }
    return true;
}

bool Installation::writeRecord(const DataHome &layout, const InstallRecord &record, Transaction &transaction)
{
    const QString path = layout.recordFile(QFileInfo(record.package).fileName());
    const QString backup = layout.packages() + QStringLiteral("/.orvexa-old-") +
                           QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-record");
    QFile::remove(backup);
    bool intended = false;
    if (QFileInfo::exists(path))
        intended = transaction.willReplace(path, backup) &&
                   ::link(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) == 0;
    else
        intended =
            transaction.willCreate(missingFolders(layout.records(), layout.root()) + QStringList{path});
    const int error = errno;
    if (!intended || !QDir().mkpath(layout.records()) || !FileOps::writeReplacing(path, record.toJson())) {
        qDebug() << "INSTALL-ERROR:写入安装记录" << path;
        return fail(tr("无法写入安装记录 %1：%2。").arg(path, FileOps::errorText(intended ? errno : error)));
    }
    return true;
}

InstalledProgram Installation::installedTwin(const InstallRequest &request, bool *found)
{
    *found = true;
    if (request.hasReplaceTarget)
        return request.replaceTarget;
    const DataHome layout(Core::dataHome().path());
    const QString locale = QLocale().name();
    const QString entryPath = layout.entryFile(InstalledEntry::fileName(request.name));
    const QString installed = layout.packageCopy(request.copyName());
    // The two places a twin can be are known by name: the entry the name gives, and the record of
    // the package copy, which names its entry. Listing every program would grow with their number.
    bool ours = false;
    InstalledProgram program = InstalledPrograms::read(layout, entryPath, locale, &ours);
    if (ours)
        return program;
    if (!QFileInfo::exists(installed) && !QFileInfo(installed).isSymLink()) {
        *found = false;
        return InstalledProgram();
    }
    bool exists = false;
    bool readable = false;
    const InstallRecord record = InstalledPrograms::readRecord(layout, installed, &exists, &readable);
    if (exists && readable) {
        program = InstalledPrograms::read(layout, record.entry, locale, &ours);
        if (ours && program.package == installed)
            return program;
    }
    // A copy whose record does not lead to its entry (installed before records, or the entry
    // renamed since): only the entries tell.
    for (const InstalledProgram &listed : InstalledPrograms::list(layout, locale)) {
        if (listed.package == installed)
            return listed;
    }
    *found = false;
    return InstalledProgram();
}

bool Installation::readTargetAfresh(const DataHome &layout, InstalledProgram *target)
{
    const InstalledProgram &before = m_request.replaceTarget;
    bool ours = false;
    const InstalledProgram now = InstalledPrograms::read(layout, before.entry, QLocale().name(), &ours);
    if (!ours) {
        qDebug() << "INSTALL-ERROR:程序已卸载" << before.entry;
        return fail(tr("“%1”已被卸载。").arg(before.name));
    }
    // Every install writes these anew, an edit none of them: the same is the version that was read,
    // whatever an edit changed since. The stamp alone has whole seconds.
    const bool sameVersion =
        now.package == before.package && now.hasRecord == before.hasRecord &&
        now.record.installedAt == before.record.installedAt && now.record.version == before.record.version &&
        now.record.previous == before.record.previous && now.record.signingKey == before.record.signingKey;
    if (!sameVersion && m_request.keepReplaced) {
        // The kept version must be the one replaced: an update of a version it never read stops.
        if (isNoNewerThan(now)) {
            qDebug() << "INSTALL-ERROR:已是最新版本" << now.package;
            m_foundUpToDate = true;
            return fail(tr("“%1”已是最新版本。").arg(now.name));
        }
        qDebug() << "INSTALL-ERROR:程序已改变" << before.package << now.package;
        return fail(tr("“%1”在下载期间换成了另一个版本，请重新检查更新。").arg(now.name));
    }
    // A way back installs the version the program keeps, and only while it keeps that one.
    if (!sameVersion && now.record.previous != m_request.path) {
        qDebug() << "INSTALL-ERROR:程序已改变" << before.package << now.package;
        return fail(
            tr("“%1”在此期间换成了另一个版本，保留的上一版本也已不同，请重新打开程序列表。").arg(now.name));
    }
    *target = now;
    // What the user chose for it stays, as it is now.
    m_request.name = now.hasRecord && !now.record.name.isEmpty() ? now.record.name : now.name;
    const DesktopEntry::File entry = DesktopEntry::File::read(now.entry);
    m_request.categories =
        LauncherCategories::keyFor(entry.list(QStringLiteral("Desktop Entry"), QStringLiteral("Categories")));
    m_request.iconIsFile = now.icon.startsWith(QLatin1Char('/')) && QFileInfo(now.icon).isFile();
    m_request.iconSource = now.icon.isEmpty() && !m_request.iconIsFile ? fallbackIconName() : now.icon;
    return true;
}

bool Installation::isNoNewerThan(const InstalledProgram &program) const
{
    if (sameBytes(m_request.path, program.package))
        return true;
    const QString installedVersion = program.hasRecord ? program.record.version : QString();
    const QString offeredVersion = m_request.info.version;
    return !installedVersion.isEmpty() && !offeredVersion.isEmpty() &&
           PackageVersion::compare(offeredVersion, installedVersion) <= 0;
}

bool Installation::chooseOwnHome(const DataHome &layout, QString *home)
{
    // An update renames the package copy and keeps the home: a file of the old name installed again
    // would otherwise share it, and uninstalling either would take the other's data. Every home
    // an install or an update leaves is there: only a folder that is there needs the programs read.
    const auto there = [](const QString &path) {
        return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    };
    if (!there(*home))
        return true;
    const InstalledPrograms::HomesInUse used(InstalledPrograms::list(layout, QString()));
    if (!used.contains(*home))
        return true;
    const QString fileName = m_request.copyName();
    for (int number = 2; number < 1000; ++number) {
        const QString candidate = layout.homes() + QLatin1Char('/') + fileName + QLatin1Char('-') +
                                  QString::number(number) + QStringLiteral("_home");
        // A folder of that name is some other package's left-over data, not this program's.
        if (there(candidate) || used.contains(candidate))
            continue;
        if (QFile::encodeName(QFileInfo(candidate).fileName()).size() > NAME_MAX)
            break;
        qDebug() << "INSTALL-OUT:" << candidate;
        *home = candidate;
        return true;
    }
    qDebug() << "INSTALL-ERROR:创建私有主目录" << *home;
    return fail(tr("软件包的文件名太长，无法为它创建私有主目录，请将软件包改名后再安装。"));
}

bool Installation::chooseEntryName(QString *entryName)
{
    *entryName = InstalledEntry::fileName(m_request.name);
    if (entryName->isEmpty()) {
        qDebug() << "INSTALL-ERROR:写入快捷方式" << m_request.name;
        return fail(tr("软件名称“%1”不能用作快捷方式的文件名，请换一个名称。").arg(m_request.name));
    }
    return true;
}

bool Installation::checkPackage(const QString &home)
{
    // Only a plain file: opening a named pipe put in the package's place would block.
    QFile package(m_request.path);
    if (!QFileInfo(m_request.path).isFile() || !package.open(QIODevice::ReadOnly)) {
        qDebug() << "INSTALL-ERROR:打开软件包";
        return fail(tr("无法打开软件包 %1。").arg(m_request.path));
    }
    // The home folder is named after the package file; decided before anything is copied.
    if (QFile::encodeName(QFileInfo(home).fileName()).size() > NAME_MAX) {
        qDebug() << "INSTALL-ERROR:创建私有主目录" << home;
        return fail(tr("软件包的文件名太长，无法为它创建私有主目录，请将软件包改名后再安装。"));
    }
    return true;
}

bool Installation::installIcon(const DataHome &layout, const QString &entryPath, Transaction &transaction,
                               QString *iconValue, QStringList *made)
{
    const QString source = m_request.iconSource;
    *iconValue = source;
    if (!m_request.iconIsFile)
        return true;
    // An update keeps the icon copy the installed version uses.
    if (QFileInfo(source).absolutePath() == layout.icons() && QFileInfo(source).isFile())
        return true;
    // Named after the program's entry, never after the picture: two programs' icons are often both
    // "icon.png" or the same theme name, and one program's copy must never change another's.
    QString suffix = QStringLiteral(".") + QFileInfo(source).suffix();
    const Core::FileType kind = Core::getFileType(source);
    if (kind == Core::PngFile)
        suffix = QStringLiteral(".png");
    else if (kind == Core::SvgFile)
        suffix = QStringLiteral(".svg");
    const QString base = QFileInfo(entryPath).completeBaseName();
    const auto name = [&layout, &base](int attempt, const QString &suffix) {
        const QString stem = attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt);
        return layout.icons() + QLatin1Char('/') + FileOps::fitFileName(stem, suffix) + suffix;
    };
    const auto taken = [](const QString &path) {
        return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    };
    const auto cannot = [this](const QString &path, int error) {
        qDebug() << "INSTALL-ERROR:复制图标文件" << path;
        return fail(tr("无法保存图标 %1：%2。").arg(path, FileOps::errorText(error)));
    };
    int attempt = 1;
    while (attempt < 100 && taken(name(attempt, suffix)))
        ++attempt;
    const QString copy = name(attempt, suffix);
    const bool readable = QFileInfo(source).isFile() && QFileInfo(source).isReadable();
    if (readable) {
        if (!transaction.willCreate(copy))
            return cannot(copy, errno);
        // Not the source's permissions: a picture from an ISO package often comes marked executable.
        if (!FileOps::copyNew(source, copy, 0644))
            return cannot(copy, errno);
        *made << copy;
        *iconValue = copy;
        return true;
    }
    qDebug() << "INSTALL-WARRING:复制图标文件";
    // The picked file is gone since it was picked: the picture shown for it still serves, and
    // without one a generic icon is better than a name that leads nowhere.
    if (m_request.iconPicture.isEmpty()) {
        *iconValue = fallbackIconName();
        return true;
    }
    attempt = 1;
    while (attempt < 100 && taken(name(attempt, QStringLiteral(".png"))))
        ++attempt;
    const QString saved = name(attempt, QStringLiteral(".png"));
    if (!transaction.willCreate(saved) || !FileOps::writeNew(saved, m_request.iconPicture))
        return cannot(saved, errno);
    *made << saved;
    *iconValue = saved;
    return true;
}

bool Installation::makeHome(const QString &home, Transaction &transaction)
{
    // A home folder from an earlier install holds the user's data: only a new, empty one is taken back.
    // Only what is not there at all: a file in the home's place is not ours to take back.
    if (!QFileInfo::exists(home) && !QFileInfo(home).isSymLink() && !transaction.willCreate(home))
        return fail(transaction.error());
    if (!QDir().mkpath(home)) {
        qDebug() << "INSTALL-ERROR:创建私有主目录" << home;
        return fail(tr("无法创建私有主目录 %1。").arg(home));
    }
    return true;
}

bool Installation::writeEntry(const QString &entryPath, const QString &text)
{
    if (!FileOps::writeReplacing(entryPath, text.toUtf8())) {
        qDebug() << "INSTALL-ERROR:写入快捷方式";
        return fail(tr("无法写入快捷方式 %1。").arg(entryPath));
    }
    return true;
}
