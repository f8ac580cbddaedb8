#include "installedprograms.h"

#include "commandlauncher.h"
#include "confineddeletion.h"
#include "datahomelock.h"
#include "desktopdatabase.h"
#include "desktopentry.h"
#include "fileops.h"
#include "shortcommand.h"
#include "systemtools.h"
#include "transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace InstalledPrograms {

namespace {

// Far more than any desktop's list of associations; a larger one is no list to rewrite.
constexpr qint64 kMaxAssociationsBytes = 1 << 20;

// Removes what an entry or a record names, within `places` only; a path already gone counts as
// removed. *report is the line for the user when it is not.
bool removePath(const DataHome &layout, const QString &path, ConfinedDeletion::Places places, QString *report)
{
    return ConfinedDeletion::remove(layout, path, places, report) == ConfinedDeletion::Outcome::Removed;
}

} // namespace

InstalledProgram read(const DataHome &layout, const QString &entryPath, const QString &locale, bool *ours)
{
    *ours = false;
    bool ok = false;
    const DesktopEntry::File entry = DesktopEntry::File::read(entryPath, &ok);
    const QString group = QStringLiteral("Desktop Entry");
    const QStringList exec = DesktopEntry::splitExec(entry.value(group, QStringLiteral("Exec")));
    // Ours: python3 <launcher script> <package copy> <home> [arguments]
    if (!ok || exec.size() < 4 || exec.at(1) != layout.launcherScript() ||
        !exec.at(2).startsWith(layout.packages() + QLatin1Char('/')))
        return InstalledProgram();
    InstalledProgram program;
    program.entry = entryPath;
    program.package = exec.at(2);
    program.home = exec.at(3);
    program.name = entry.localized(group, QStringLiteral("Name"), locale);
    program.icon = entry.value(group, QStringLiteral("Icon"));
    bool exists = false;
    bool readable = false;
    program.record = readRecord(layout, program.package, &exists, &readable);
    program.hasRecord = exists && readable;
    *ours = true;
    return program;
}

QList<InstalledProgram> list(const DataHome &layout, const QString &locale)
{
    QList<InstalledProgram> programs;
    const QStringList entries = QDir(layout.entries()).entryList({QStringLiteral("*.desktop")}, QDir::Files);
    for (const QString &fileName : entries) {
        bool ours = false;
        const InstalledProgram program =
            read(layout, layout.entries() + QLatin1Char('/') + fileName, locale, &ours);
        if (ours)
            programs.append(program);
    }
    std::sort(programs.begin(), programs.end(), [](const InstalledProgram &a, const InstalledProgram &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return programs;
}

InstalledProgram find(const DataHome &layout, const QString &name, const QString &locale, bool *found)
{
    for (const InstalledProgram &program : list(layout, locale)) {
        if (QFileInfo(program.entry).completeBaseName() == name || program.name == name ||
            program.record.name == name) {
            *found = true;
            return program;
        }
    }
    *found = false;
    return InstalledProgram();
}

QList<InstalledProgram> findIgnoringCase(const DataHome &layout, const QString &name, const QString &locale)
{
    QList<InstalledProgram> found;
    for (const InstalledProgram &program : list(layout, locale)) {
        if (QFileInfo(program.entry).completeBaseName().compare(name, Qt::CaseInsensitive) == 0 ||
            program.name.compare(name, Qt::CaseInsensitive) == 0 ||
            program.record.name.compare(name, Qt::CaseInsensitive) == 0)
            found << program;
    }
    return found;
}

InstallRecord readRecord(const DataHome &layout, const QString &package, bool *exists, bool *ok)
{
    const QString path = layout.recordFile(QFileInfo(package).fileName());
    QFile file(path);
    *exists = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    *ok = false;
    if (!*exists) {
        *ok = true;
        return InstallRecord();
    }
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return InstallRecord();
    const InstallRecord record = InstallRecord::fromJson(file.read(1 << 20), ok);
    // A record speaks only for the package copy it is named after.
    if (*ok && record.package != package)
        *ok = false;
    return *ok ? record : InstallRecord();
}

bool writeRecord(const DataHome &layout, const InstallRecord &record)
{
    return QDir().mkpath(layout.records()) &&
           FileOps::writeReplacing(layout.recordFile(QFileInfo(record.package).fileName()), record.toJson());
}

namespace {

bool changeLockedRecord(const DataHome &layout, const QString &package,
                        const std::function<bool(InstallRecord &)> &change, QString *error);

} // namespace

bool changeRecord(const DataHome &layout, const QString &package,
                  const std::function<bool(InstallRecord &)> &change, QString *error)
{
    DataHomeLock lock(layout);
    if (!lock.lock()) {
        *error = lock.error();
        return false;
    }
    return changeLockedRecord(layout, package, change, error);
}

bool changeRecord(const DataHome &layout, const InstalledProgram &program,
                  const std::function<bool(InstallRecord &)> &change, QString *error)
{
    DataHomeLock lock(layout);
    if (!lock.lock()) {
        *error = lock.error();
        return false;
    }
    bool ours = false;
    const InstalledProgram now = read(layout, program.entry, QString(), &ours);
    if (!ours) {
        *error = QCoreApplication::translate("InstalledPrograms", "“%1”已被卸载。").arg(program.name);
        return false;
    }
    return changeLockedRecord(layout, now.package, change, error);
}

namespace {

bool changeLockedRecord(const DataHome &layout, const QString &package,
                        const std::function<bool(InstallRecord &)> &change, QString *error)
{
    bool exists = false;
    bool ok = false;
    InstallRecord record = readRecord(layout, package, &exists, &ok);
    if (!exists || !ok) {
        *error = exists ? QCoreApplication::translate("InstalledPrograms", "无法读取安装记录 %1。")
                              .arg(layout.recordFile(QFileInfo(package).fileName()))
                        : QCoreApplication::translate(
                              "InstalledPrograms",
                              "这个程序没有安装记录（它是由旧版本安装的）。重新安装后即可更改。");
        return false;
    }
    if (!change(record)) {
        *error = QString();
        return false;
    }
    if (!writeRecord(layout, record)) {
        *error = QCoreApplication::translate("InstalledPrograms", "无法写入安装记录 %1：%2。")
                     .arg(layout.recordFile(QFileInfo(package).fileName()), FileOps::errorText(errno));
        return false;
    }
    return true;
}

} // namespace

void removeLogs(const DataHome &layout, const QString &packageFileName)
{
    const QString log = layout.logFile(packageFileName);
    for (const QString &path : {log, log + QStringLiteral(".1"), log + QStringLiteral(".2")})
        ::unlink(QFile::encodeName(path).constData());
}

bool iconNamedByAnEntry(const DataHome &layout, const QString &icon, const QString &except)
{
    const QDir entries(layout.entries());
    for (const QString &name : entries.entryList({QStringLiteral("*.desktop")}, QDir::Files)) {
        if (entries.filePath(name) == except)
            continue;
        bool ok = false;
        if (DesktopEntry::readValue(entries.filePath(name), QStringLiteral("Icon"), &ok) == icon && ok)
            return true;
    }
    return false;
}

Claims claimedByOthers(const DataHome &layout, const QString &package)
{
    Claims claims;
    const QString own = QFileInfo(package).fileName() + QStringLiteral(".json");
    const QStringList names = QDir(layout.records()).entryList({QStringLiteral("*.json")}, QDir::Files);
    for (const QString &name : names) {
        if (name == own)
            continue;
        bool exists = false;
        bool ok = false;
        const InstallRecord record = readRecord(layout, layout.packageCopy(name.chopped(5)), &exists, &ok);
        if (!ok)
            continue;
        for (const QString &file : record.files)
            claims.files.insert(file);
        for (auto it = record.keptHandlers.cbegin(); it != record.keptHandlers.cend(); ++it)
            claims.handlers.insert(it.key() + QLatin1Char('=') + it.value());
    }
    return claims;
}

QMap<QString, QString> handlersToRelease(const InstallRecord &record, const Claims &others)
{
    QMap<QString, QString> released;
    for (auto it = record.keptHandlers.cbegin(); it != record.keptHandlers.cend(); ++it) {
        if (!others.handlers.contains(it.key() + QLatin1Char('=') + it.value()))
            released.insert(it.key(), it.value());
    }
    return released;
}

bool readAssociations(const DataHome &layout, QByteArray *text, bool *exists, int *error)
{
    text->clear();
    *error = 0;
    // Another tool's file: read only when it is a plain one, and never through a link or a pipe.
    struct stat status;
    const QString path = layout.associations();
    *exists = ::lstat(QFile::encodeName(path).constData(), &status) == 0;
    if (!*exists)
        return true;
    if (!S_ISREG(status.st_mode)) {
        *error = S_ISLNK(status.st_mode) ? ELOOP : EINVAL;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = errno;
        return false;
    }
    *text = file.read(kMaxAssociationsBytes + 1);
    if (text->size() > kMaxAssociationsBytes) {
        *error = EFBIG;
        return false;
    }
    return true;
}

bool changeAssociations(const DataHome &layout, const QMap<QString, QString> &add,
                        const QMap<QString, QString> &remove, Transaction *transaction, QString *error)
{
    if (add.isEmpty() && remove.isEmpty())
        return true;
    const QString path = layout.associations();
    const auto cannot = [&path, error](int code) {
        *error = QCoreApplication::translate("InstalledPrograms", "无法写入文件关联 %1：%2。")
                     .arg(path, FileOps::errorText(code));
        return false;
    };
    bool exists = false;
    QByteArray before;
    int code = 0;
    if (!readAssociations(layout, &before, &exists, &code))
        return cannot(code);
    const QByteArray after = DesktopDatabase::withAssociations(before, add, remove);
    if (exists && after == before)
        return true;
    if (!exists && after.isEmpty())
        return true;
    if (transaction) {
        const QString backup = layout.packages() + QStringLiteral("/.orvexa-old-") +
                               QString::number(QCoreApplication::applicationPid()) +
                               QStringLiteral("-associations");
        QFile::remove(backup);
        if (!(exists ? transaction->willReplace(path, backup) : transaction->willCreate(path))) {
            *error = transaction->error();
            return false;
        }
        if (exists && ::link(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) != 0)
            return cannot(errno);
    }
    if (after.isEmpty()) {
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
            return cannot(errno);
        return true;
    }
    if (!QDir().mkpath(layout.entries()) || !FileOps::writeReplacing(path, after))
        return cannot(errno);
    return true;
}

QStringList removeMadeFiles(const DataHome &layout, const InstallRecord &record)
{
    QStringList failed;
    const Claims others = claimedByOthers(layout, record.package);
    QString error;
    if (!changeAssociations(layout, {}, handlersToRelease(record, others), nullptr, &error))
        failed << error;
    QStringList files;
    for (const QString &file : record.files) {
        if (!others.files.contains(file))
            files << file;
    }
    if (!record.icon.isEmpty() && !iconNamedByAnEntry(layout, record.icon))
        files.prepend(record.icon);
    for (const QString &file : qAsConst(files)) {
        QString report;
        if (!removePath(layout, file, {ConfinedDeletion::Place::IconCopy, ConfinedDeletion::Place::TypeFile},
                        &report))
            failed << report;
    }
    // The version an update replaced goes with the program.
    if (!record.previous.isEmpty()) {
        for (const QString &path : {record.previous, record.previous + QStringLiteral(".json")}) {
            QString report;
            if (!removePath(layout, path, ConfinedDeletion::Place::KeptCopy, &report))
                failed << report;
        }
    }
    // Its command only while it still starts this program: the name may be another's by now.
    if (!record.command.isEmpty() && CommandLauncher::packageOf(record.command) == record.package) {
        QString report;
        if (!removePath(layout, record.command, ConfinedDeletion::Place::Command, &report))
            failed << report;
    }
    return failed;
}

void refreshDatabases(const DataHome &layout)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PKGSYSTEM_ENABLE_FSYNC"), QStringLiteral("0"));
    if (QFileInfo(layout.mime() + QStringLiteral("/packages")).isDir())
        ShortCommand::run(SystemTools::path(QStringLiteral("update-mime-database")), {layout.mime()},
                          environment);
    if (QFileInfo(layout.entries()).isDir())
        ShortCommand::run(SystemTools::path(QStringLiteral("update-desktop-database")), {layout.entries()});
}

namespace {

// Bytes below `path` and the newest change there, in one walk: home folders can be large.
qint64 usage(const QString &path, QDateTime *newest)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.exists())
        return 0;
    if (newest)
        *newest = info.lastModified();
    if (!info.isDir())
        return info.size();
    qint64 total = 0;
    QDir::Filters filter = QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    if (newest)
        filter |= QDir::Dirs;
    QDirIterator it(path, filter, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo &child = it.fileInfo();
        // A link's time and size would be those of what it points at.
        if (child.isSymLink())
            continue;
        if (!child.isDir())
            total += child.size();
        if (newest && child.lastModified() > *newest)
            *newest = child.lastModified();
    }
    return total;
}

bool sameFolder(const QString &a, const QString &b)
{
    if (QDir::cleanPath(a) == QDir::cleanPath(b))
        return true;
    const QString resolvedA = QFileInfo(a).canonicalFilePath();
    return !resolvedA.isEmpty() && resolvedA == QFileInfo(b).canonicalFilePath();
}

} // namespace

qint64 diskUsage(const QString &path)
{
    return usage(path, nullptr);
}

QList<OrphanedHome> orphanedHomes(const DataHome &layout)
{
    const QList<InstalledProgram> programs = list(layout, QString());
    QList<OrphanedHome> homes;
    const QDir folder(layout.homes());
    for (const QString &name : folder.entryList(
             {QStringLiteral("*_home")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        OrphanedHome home;
        home.name = name;
        home.path = folder.filePath(name);
        if (homeInUse(programs, home.path))
            continue;
        home.size = usage(home.path, &home.lastUsed);
        // A link in place of the folder: its own time, not that of what it points at.
        struct stat link;
        if (!home.lastUsed.isValid() && ::lstat(QFile::encodeName(home.path).constData(), &link) == 0)
            home.lastUsed = QDateTime::fromSecsSinceEpoch(link.st_mtime);
        homes.append(home);
    }
    return homes;
}

namespace {

bool usesHome(const InstalledProgram &program, const QString &home)
{
    // The record says the home an install chose; an entry edited by hand may say another.
    return (!program.home.isEmpty() && sameFolder(program.home, home)) ||
           (program.hasRecord && !program.record.home.isEmpty() && sameFolder(program.record.home, home));
}

} // namespace

bool homeInUse(const QList<InstalledProgram> &programs, const QString &home)
{
    return std::any_of(programs.cbegin(), programs.cend(),
                       [&home](const InstalledProgram &program) { return usesHome(program, home); });
}

InstalledProgram userOfHome(const DataHome &layout, const QString &home, bool *found, const QString &except)
{
    for (const InstalledProgram &program : list(layout, QLocale().name())) {
        if (program.entry != except && usesHome(program, home)) {
            *found = true;
            return program;
        }
    }
    *found = false;
    return InstalledProgram();
}

} // namespace InstalledPrograms
