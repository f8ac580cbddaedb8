// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fts.h>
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
    const QStringList entries = QDir(layout.entries()).entryList({QStringLiteral("*.desktop")}, QDir::Files);
    // Each entry and its record read apart from the others, on the pool: with hundreds of programs
    // the reading is most of what a list waits for.
    const auto readOne = [&layout, &locale](const QString &fileName) {
        bool ours = false;
        InstalledProgram program =
            read(layout, layout.entries() + QLatin1Char('/') + fileName, locale, &ours);
        return ours ? program : InstalledProgram();
    };
    QList<InstalledProgram> programs;
    constexpr int kReadAlone = 16;
    if (entries.size() < kReadAlone) {
        for (const QString &fileName : entries)
            programs << readOne(fileName);
    } else {
        programs = QtConcurrent::blockingMapped<QList<InstalledProgram>>(
            entries, std::function<InstalledProgram(const QString &)>(readOne));
    }
    programs.erase(std::remove_if(programs.begin(), programs.end(),
                                  [](const InstalledProgram &program) { return program.entry.isEmpty(); }),
                   programs.end());
    std::sort(programs.begin(), programs.end(), [](const InstalledProgram &a, const InstalledProgram &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return programs;
}

InstalledProgram find(const DataHome &layout, const QString &name, const QString &locale, bool *found,
                      const QStringList &likelyEntries)
{
    const auto named = [&name](const InstalledProgram &program) {
        return QFileInfo(program.entry).completeBaseName() == name || program.name == name ||
               program.record.name == name;
    };
    // The entry a name gives is where the program nearly always is: listing every program would
    // grow with their number.
    QStringList tried;
    for (const QString &entryName : QStringList{name} + likelyEntries) {
        if (entryName.isEmpty() || entryName.contains(QLatin1Char('/')) || entryName == QLatin1String(".") ||
            entryName == QLatin1String("..") || tried.contains(entryName))
            continue;
        tried << entryName;
        bool ours = false;
        const InstalledProgram program = read(layout, layout.entryFile(entryName), locale, &ours);
        if (ours && named(program)) {
            *found = true;
            return program;
        }
    }
    // Renamed since, or a name in another language: only the entries tell.
    for (const InstalledProgram &program : list(layout, locale)) {
        if (named(program)) {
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
    const QByteArray path = QFile::encodeName(layout.recordFile(QFileInfo(package).fileName()));
    *ok = false;
    // Plain calls, one each: every listing reads every record.
    struct stat status;
    *exists = ::lstat(path.constData(), &status) == 0;
    if (!*exists) {
        *ok = true;
        return InstallRecord();
    }
    // Only a plain file, as a link may lead to one; a pipe put in its place must not block the read.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return InstallRecord();
    QByteArray bytes;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        constexpr qint64 kMaxRecord = 1 << 20;
        bytes.resize(int(std::min<qint64>(status.st_size, kMaxRecord)));
        qint64 size = 0;
        for (ssize_t got = 0;
             size < bytes.size() && (got = ::read(fd, bytes.data() + size, size_t(bytes.size() - size))) > 0;)
            size += got;
        bytes.truncate(int(size));
    } else {
        ::close(fd);
        return InstallRecord();
    }
    ::close(fd);
    const InstallRecord record = InstallRecord::fromJson(bytes, ok);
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

namespace {

// Whether a file's bytes may hold one of `values`: false only when they plainly do not, as a value
// that an entry or a record would write escaped may be there in another form. Most files are then
// never parsed: read with plain calls, as this runs for every program there is.
bool mayHold(const QString &path, const QList<QByteArray> &values, bool escapable)
{
    if (escapable)
        return true;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return true;
    constexpr int kRead = 64 * 1024;
    char buffer[kRead];
    int size = 0;
    for (ssize_t got = 0; size < kRead && (got = ::read(fd, buffer + size, size_t(kRead - size))) > 0;)
        size += int(got);
    ::close(fd);
    // Larger than any entry or record of ours: the parser decides.
    if (size == kRead)
        return true;
    const QByteArray bytes = QByteArray::fromRawData(buffer, size);
    return std::any_of(values.cbegin(), values.cend(),
                       [&bytes](const QByteArray &value) { return bytes.contains(value); });
}

// Whether any of `values` could be written escaped in an entry or a record.
bool escapable(const QStringList &values)
{
    return std::any_of(values.cbegin(), values.cend(), [](const QString &value) {
        return std::any_of(value.cbegin(), value.cend(), [](QChar c) {
            return c == QLatin1Char('\\') || c == QLatin1Char('"') || c.unicode() < 0x20 ||
                   c == QLatin1Char(' ');
        });
    });
}

QList<QByteArray> utf8(const QStringList &values)
{
    QList<QByteArray> bytes;
    for (const QString &value : values)
        bytes << value.toUtf8();
    return bytes;
}

// The names in `folder` ending in `suffix` that are files or links, from one read of the folder.
QStringList namesIn(const QString &folder, const QString &suffix)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_type == DT_DIR || entry->d_name[0] == '.')
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (name.endsWith(suffix))
            names << name;
    }
    ::closedir(dir);
    return names;
}

// Of the files `names` in `folder`, those that may hold one of `values`.
QStringList holding(const QString &folder, const QStringList &names, const QStringList &values)
{
    const bool escaped = escapable(values);
    const QList<QByteArray> bytes = utf8(values);
    QStringList found;
    std::copy_if(names.cbegin(), names.cend(), std::back_inserter(found), [&](const QString &name) {
        return mayHold(folder + QLatin1Char('/') + name, bytes, escaped);
    });
    return found;
}

} // namespace

bool iconNamedByAnEntry(const DataHome &layout, const QString &icon, const QString &except)
{
    const QDir entries(layout.entries());
    for (const QString &name :
         holding(layout.entries(), namesIn(layout.entries(), QStringLiteral(".desktop")), {icon})) {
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
    return claimedByOthers(layout, package, nullptr);
}

Claims claimedByOthers(const DataHome &layout, const QString &package, const InstallRecord *own)
{
    QStringList wanted;
    if (own)
        wanted << own->files << own->keptHandlers.values();
    Claims claims;
    // Nothing of its own that another could claim.
    if (own && wanted.isEmpty())
        return claims;
    const QString ownName = QFileInfo(package).fileName() + QStringLiteral(".json");
    const QStringList names =
        own ? holding(layout.records(), namesIn(layout.records(), QStringLiteral(".json")), wanted)
            : QDir(layout.records()).entryList({QStringLiteral("*.json")}, QDir::Files);
    for (const QString &name : names) {
        if (name == ownName)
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
    return removeMadeFiles(layout, record, claimedByOthers(layout, record.package, &record),
                           !record.icon.isEmpty() && iconNamedByAnEntry(layout, record.icon));
}

QStringList removeMadeFiles(const DataHome &layout, const InstallRecord &record, const Claims &others,
                            bool iconShared)
{
    QStringList failed;
    QString error;
    if (!changeAssociations(layout, {}, handlersToRelease(record, others), nullptr, &error))
        failed << error;
    QStringList files;
    for (const QString &file : record.files) {
        if (!others.files.contains(file))
            files << file;
    }
    if (!record.icon.isEmpty() && !iconShared)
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

void refreshDatabases(const DataHome &layout, const QString &goneEntry, bool typesChanged)
{
    // Only the lines of the entry that went: the tool reads every entry there is.
    const bool desktopDone =
        !goneEntry.isEmpty() &&
        DesktopDatabase::updateEntry(layout.entries(), QFileInfo(goneEntry).fileName(), {});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PKGSYSTEM_ENABLE_FSYNC"), QStringLiteral("0"));
    if (typesChanged && QFileInfo(layout.mime() + QStringLiteral("/packages")).isDir())
        ShortCommand::run(SystemTools::path(QStringLiteral("update-mime-database")), {layout.mime()},
                          environment);
    if (!desktopDone && QFileInfo(layout.entries()).isDir())
        ShortCommand::run(SystemTools::path(QStringLiteral("update-desktop-database")), {layout.entries()});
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

// Bytes below `path` as `du -sb` counts them (folders too, a file linked twice once), and the
// newest change there, in one walk: home folders can be large. Ends early, with what it has
// counted, once `stop` is set.
qint64 usage(const QString &path, QDateTime *newest, const std::atomic_bool *stop = nullptr)
{
    struct stat status;
    const QByteArray top = QFile::encodeName(path);
    if (::lstat(top.constData(), &status) != 0 || S_ISLNK(status.st_mode))
        return 0;
    if (newest)
        *newest = QDateTime::fromSecsSinceEpoch(status.st_mtime);
    if (!S_ISDIR(status.st_mode))
        return status.st_size;
    // fts hands each entry's lstat with it: one call per file, links never followed.
    QByteArray root = top;
    char *paths[] = {root.data(), nullptr};
    FTS *walk = ::fts_open(paths, FTS_PHYSICAL | FTS_NOCHDIR, nullptr);
    if (!walk)
        return status.st_size;
    qint64 total = 0;
    QSet<QPair<quint64, quint64>> linked;
    while (FTSENT *entry = ::fts_read(walk)) {
        if (stop && *stop)
            break;
        switch (entry->fts_info) {
        case FTS_D:
        case FTS_DNR:
        case FTS_F:
        case FTS_SL:
        case FTS_SLNONE:
        case FTS_DEFAULT:
            break;
        default: // a folder's second visit, or what could not be read
            continue;
        }
        const struct stat &found = *entry->fts_statp;
        if (found.st_nlink > 1 && !S_ISDIR(found.st_mode)) {
            const QPair<quint64, quint64> id{quint64(found.st_dev), quint64(found.st_ino)};
            if (linked.contains(id))
                continue;
            linked.insert(id);
        }
        total += found.st_size;
        if (newest && found.st_mtime > newest->toSecsSinceEpoch())
            *newest = QDateTime::fromSecsSinceEpoch(found.st_mtime);
    }
    ::fts_close(walk);
    return total;
}

} // namespace

qint64 diskUsage(const QString &path)
{
    return usage(path, nullptr);
}

qint64 diskUsage(const QString &path, const std::atomic_bool &stop)
{
    return usage(path, nullptr, &stop);
}

namespace {

// The folder a path leads to, links followed: one stat, where resolving the path would read every
// link on the way.
bool folderId(const QString &path, QPair<quint64, quint64> *id)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    *id = {quint64(status.st_dev), quint64(status.st_ino)};
    return true;
}

} // namespace

HomesInUse::HomesInUse(const QList<InstalledProgram> &programs)
{
    // The record says the home an install chose; an entry edited by hand may say another.
    for (const InstalledProgram &program : programs) {
        for (const QString &home : {program.home, program.hasRecord ? program.record.home : QString()}) {
            if (home.isEmpty())
                continue;
            m_named.insert(QDir::cleanPath(home));
            // Resolved once each: a home reached through a link is the folder it leads to.
            QPair<quint64, quint64> id;
            if (folderId(home, &id))
                m_resolved.insert(id);
        }
    }
}

bool HomesInUse::contains(const QString &home) const
{
    if (m_named.contains(QDir::cleanPath(home)))
        return true;
    QPair<quint64, quint64> id;
    return folderId(home, &id) && m_resolved.contains(id);
}

QList<OrphanedHome> orphanedHomes(const DataHome &layout)
{
    return orphanedHomes(layout, list(layout, QString()), true);
}

QList<OrphanedHome> orphanedHomes(const DataHome &layout, const QList<InstalledProgram> &programs,
                                  bool measure)
{
    const HomesInUse used(programs);
    QList<OrphanedHome> homes;
    const QDir folder(layout.homes());
    for (const QString &name : folder.entryList(
             {QStringLiteral("*_home")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        OrphanedHome home;
        home.name = name;
        home.path = folder.filePath(name);
        if (used.contains(home.path))
            continue;
        if (measure)
            measureHome(&home);
        homes.append(home);
    }
    return homes;
}

void measureHome(OrphanedHome *home, const std::atomic_bool *stop)
{
    home->size = usage(home->path, &home->lastUsed, stop);
    // A link in place of the folder: its own time, not that of what it points at.
    struct stat link;
    if (!home->lastUsed.isValid() && ::lstat(QFile::encodeName(home->path).constData(), &link) == 0)
        home->lastUsed = QDateTime::fromSecsSinceEpoch(link.st_mtime);
}

namespace {

bool usesHome(const InstalledProgram &program, const QString &home)
{
    return HomesInUse({program}).contains(home);
}

} // namespace

bool homeInUse(const QList<InstalledProgram> &programs, const QString &home)
{
    return HomesInUse(programs).contains(home);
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
