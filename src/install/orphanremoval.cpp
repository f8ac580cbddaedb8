// SPDX-License-Identifier: GPL-3.0-or-later
#include "orphanremoval.h"

#include "confineddeletion.h"
#include "core.h"
#include "datahomelock.h"
#include "fileops.h"
#include "installedprograms.h"
#include "renamedpackages.h"
#include "transaction.h"
#include "updatefolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Bumped whenever what the index holds changes meaning: an index of another version is ignored.
constexpr quint32 kIndexVersion = 4;
constexpr qint64 kSettledNanoseconds = 2000000000;

struct Listed
{
    QString name;
    bool regular = false; // a regular file, links followed
    bool folder = false;
    qint64 modified = 0;
    qint64 size = -1;
};

// Every name in `folder` but "." and "..", with what stat says of it; links are followed, so that
// a dangling one is no regular file. False when the folder cannot be read.
bool listFolder(const QString &folder, QList<Listed> *found)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    while (const dirent *item = ::readdir(dir)) {
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
            continue;
        Listed listed;
        listed.name = QFile::decodeName(item->d_name);
        struct stat info;
        if (::fstatat(fd, item->d_name, &info, 0) == 0) {
            listed.regular = S_ISREG(info.st_mode);
            listed.folder = S_ISDIR(info.st_mode);
            listed.modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
            listed.size = info.st_size;
        }
        found->append(listed);
    }
    ::closedir(dir);
    return true;
}

// Whether `folder` holds a regular file (links followed), read until the first one is found.
bool holdsAnyFile(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent *item = ::readdir(dir)) {
        if (item->d_type == DT_REG) {
            found = true;
        } else if (item->d_type == DT_LNK || item->d_type == DT_UNKNOWN) {
            struct stat info;
            found = ::fstatat(::dirfd(dir), item->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
        }
        if (found)
            break;
    }
    ::closedir(dir);
    return found;
}

qint64 modifiedAt(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

bool unchanged(const OrphanRemoval::Seen &seen, const Listed &now)
{
    return seen.modified == now.modified && seen.size == now.size;
}

} // namespace

QDataStream &operator<<(QDataStream &stream, const OrphanRemoval::Seen &seen)
{
    return stream << seen.modified << seen.size << seen.packages << seen.package;
}

QDataStream &operator>>(QDataStream &stream, OrphanRemoval::Seen &seen)
{
    return stream >> seen.modified >> seen.size >> seen.packages >> seen.package;
}

OrphanRemoval::OrphanRemoval(const DataHome &layout) : m_layout(layout) {}

void OrphanRemoval::run(const std::function<void()> &removed)
{
    QPair<qint64, qint64> folders;
    const bool keep = removeOrphans(&folders);
    // The lock is free again: whoever waits for the data home goes on while the index is written.
    if (removed)
        removed();
    if (keep)
        saveIndex(folders);
}

bool OrphanRemoval::removeOrphans(QPair<qint64, qint64> *keptFolders)
{
    const QString packageDir = m_layout.packages();
    // An empty data home stays as it is: not even the lock's file is made.
    if (!holdsAnyFile(packageDir))
        return false;
    if (unchangedSinceLastCheck(folderTimes())) {
        // A killed update changed nothing the check looks at: its download folder is looked for.
        const QStringList downloads =
            FileOps::namesStartingWith(packageDir, QStringLiteral(".orvexa-update-"));
        DataHomeLock lock(m_layout);
        if (!downloads.isEmpty() && lock.tryLock()) {
            for (const QString &name : downloads)
                UpdateFolder::removeIfAbandoned(packageDir + QLatin1Char('/') + name);
        }
        return false;
    }
    // Start-up never waits: while another run installs, its new copy has no entry yet.
    DataHomeLock lock(m_layout);
    if (!lock.tryLock()) {
        qDebug() << "Removal skipped:" << lock.error();
        return false;
    }
    if (Transaction::recover(m_layout))
        InstalledPrograms::refreshDatabases(m_layout);

    // Taken before the folders are read: what changes while they are read is read at the next start.
    const QPair<qint64, qint64> folders = folderTimes();
    loadIndex();
    // The two folders are read side by side; the entries are needed only when there are packages,
    // which is nearly always.
    QHash<QString, Seen> entries;
    bool entriesRead = false;
    std::thread readingEntries([this, &entries, &entriesRead] { entriesRead = readEntries(&entries); });
    QHash<QString, Seen> packages;
    bool busy = false;
    readPackages(&packages, &busy);
    readingEntries.join();
    bool anyPackage = false;
    for (const Seen &seen : qAsConst(packages))
        anyPackage = anyPackage || seen.package;
    if (!anyPackage) {
        m_packages = packages;
        *keptFolders = busy ? QPair<qint64, qint64>(0, 0) : folders;
        return true;
    }
    if (!entriesRead)
        return false;

    QSet<QString> referenced;
    for (const Seen &entry : qAsConst(entries)) {
        for (const QString &word : entry.packages)
            referenced.insert(word);
    }
    QStringList orphans;
    for (auto it = packages.cbegin(); it != packages.cend(); ++it) {
        if (it->package && !referenced.contains(it.key()))
            orphans << it.key();
    }
    if (!orphans.isEmpty() && !recordsReadable(packages))
        return false;
    // A program that renamed its own package left a file no entry starts: it is followed there
    // rather than removed. Looked for only then, so that a start with nothing left over pays nothing.
    if (!orphans.isEmpty()) {
        const QList<RenamedPackages::Followed> followed = RenamedPackages::follow(m_layout);
        for (const RenamedPackages::Followed &program : followed)
            orphans.removeAll(QFileInfo(program.to).fileName());
        // Entries and records changed under what was read: the next start reads them again.
        busy = busy || !followed.isEmpty();
    }
    // What may be a program's new version that could not be told for certain stays for the user.
    if (!orphans.isEmpty()) {
        const QSet<QString> spared = RenamedPackages::candidates(m_layout, referenced);
        for (const QString &file : spared) {
            qDebug() << "Removal spared, maybe a renamed package:" << m_layout.packageCopy(file);
            orphans.removeAll(file);
        }
    }
    std::sort(orphans.begin(), orphans.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    bool removedMade = false;
    for (const QString &file : qAsConst(orphans)) {
        removedMade = remove(file) || removedMade;
        packages.remove(file);
    }
    if (removedMade)
        InstalledPrograms::refreshDatabases(m_layout);

    // A transaction of a live run may finish or fail after this, maybe leaving its files: the next
    // start looks at everything again.
    if (busy)
        packages.clear();
    m_entries = entries;
    m_packages = packages;
    *keptFolders = busy ? QPair<qint64, qint64>(0, 0) : folders;
    return true;
}

void OrphanRemoval::readPackages(QHash<QString, Seen> *packages, bool *busy)
{
    QList<Listed> listed;
    if (!listFolder(m_layout.packages(), &listed))
        return;
    // This run's own copy made ahead is no other run's transaction.
    const QString own = QStringLiteral(".orvexa-new-%1-").arg(QCoreApplication::applicationPid());
    for (const Listed &file : qAsConst(listed)) {
        if (file.name.startsWith(QLatin1Char('.'))) {
            *busy = *busy || (file.name.startsWith(QLatin1String(".orvexa-")) && !file.name.startsWith(own));
            continue;
        }
        if (!file.regular)
            continue;
        const auto known = m_packages.constFind(file.name);
        if (known != m_packages.cend() && unchanged(*known, file)) {
            packages->insert(file.name, *known);
            continue;
        }
        Seen seen;
        seen.modified = file.modified;
        seen.size = file.size;
        const QString path = m_layout.packages() + QLatin1Char('/') + file.name;
        // A copy that an install recorded is a package; anything else is looked into.
        const QString record = m_layout.recordFile(file.name);
        if (QFileInfo(record).isFile()) {
            seen.package = true;
        } else {
            const Core::FileType kind = Core::getFileType(path);
            seen.package = kind == Core::AppImageFile || kind == Core::IsoAppImageFile;
        }
        packages->insert(file.name, seen);
    }
}

bool OrphanRemoval::readEntries(QHash<QString, Seen> *entries)
{
    QList<Listed> listed;
    if (!listFolder(m_layout.entries(), &listed))
        return false;
    const QString packagesPrefix = m_layout.packages() + QLatin1Char('/');
    bool anyFile = false;
    for (const Listed &file : qAsConst(listed)) {
        if (file.folder)
            continue;
        // An empty folder is more likely one being set up than every program given up; a folder
        // that holds only the desktop database's cache is one whose entries were all deleted.
        anyFile = true;
        if (!file.name.endsWith(QLatin1String(".desktop")))
            continue;
        // A dangling link or a fifo named *.desktop is an entry we cannot read.
        if (!file.regular)
            return false;
        const auto known = m_entries.constFind(file.name);
        if (known != m_entries.cend() && unchanged(*known, file)) {
            entries->insert(file.name, *known);
            continue;
        }
        Seen seen;
        seen.modified = file.modified;
        seen.size = file.size;
        bool ok = false;
        const QString exec = Core::readDesktopEntryValue(m_layout.entries() + QLatin1Char('/') + file.name,
                                                         QStringLiteral("Exec"), &ok);
        if (!ok)
            return false;
        for (const QString &word : Core::splitExec(exec)) {
            // Only a file right in the packages folder can be a package copy; kept by its name.
            if (word.startsWith(packagesPrefix) && word.indexOf(QLatin1Char('/'), packagesPrefix.size()) < 0)
                seen.packages << word.mid(packagesPrefix.size());
        }
        entries->insert(file.name, seen);
    }
    return anyFile;
}

bool OrphanRemoval::recordsReadable(const QHash<QString, Seen> &packages) const
{
    for (auto it = packages.cbegin(); it != packages.cend(); ++it) {
        bool exists = false;
        bool readable = false;
        InstalledPrograms::readRecord(m_layout, m_layout.packages() + QLatin1Char('/') + it.key(), &exists,
                                      &readable);
        if (!readable)
            return false;
    }
    return true;
}

bool OrphanRemoval::remove(const QString &file)
{
    const QString package = m_layout.packages() + QLatin1Char('/') + file;
    qDebug() << "Remove:" << package;
    QString report;
    if (ConfinedDeletion::remove(m_layout, package, ConfinedDeletion::Place::PackageCopy, &report) !=
        ConfinedDeletion::Outcome::Removed)
        qDebug() << "Remove failed:" << report;
    InstalledPrograms::removeLogs(m_layout, file);
    // With the copy go the icon and registrations that install made; the home folder stays.
    bool exists = false;
    bool readable = false;
    const InstallRecord record = InstalledPrograms::readRecord(m_layout, package, &exists, &readable);
    if (!exists || !readable)
        return false;
    const QStringList failed = InstalledPrograms::removeMadeFiles(m_layout, record);
    for (const QString &line : failed)
        qDebug() << "Remove failed:" << line;
    if (failed.isEmpty() &&
        ConfinedDeletion::remove(m_layout, m_layout.recordFile(file), ConfinedDeletion::Place::Record,
                                 &report) != ConfinedDeletion::Outcome::Removed)
        qDebug() << "Remove failed:" << report;
    return true;
}

QString OrphanRemoval::indexFile() const
{
    // One per data home; the cache is the user's, and losing it costs one complete check.
    const QByteArray key =
        QCryptographicHash::hash(QFile::encodeName(m_layout.root()), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/orvexa/orphans-") + QString::fromLatin1(key);
}

QPair<qint64, qint64> OrphanRemoval::folderTimes() const
{
    return {modifiedAt(m_layout.entries()), modifiedAt(m_layout.packages())};
}

bool OrphanRemoval::unchangedSinceLastCheck(const QPair<qint64, qint64> &folders) const
{
    // Only the head of the index is read.
    QFile file(indexFile());
    if (folders.first == 0 || folders.second == 0 || !file.open(QIODevice::ReadOnly))
        return false;
    QDataStream stream(&file);
    stream.setByteOrder(QDataStream::LittleEndian);
    quint32 version = 0;
    QString root;
    QPair<qint64, qint64> checked;
    stream >> version;
    if (version != kIndexVersion)
        return false;
    stream >> root >> checked;
    return stream.status() == QDataStream::Ok && root == m_layout.root() && checked == folders;
}

void OrphanRemoval::loadIndex()
{
    QFile file(indexFile());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDataStream stream(&file);
    stream.setByteOrder(QDataStream::LittleEndian);
    quint32 version = 0;
    QString root;
    QPair<qint64, qint64> checked;
    QHash<QString, Seen> entries;
    QHash<QString, Seen> packages;
    stream >> version;
    if (version != kIndexVersion)
        return;
    stream >> root >> checked >> entries >> packages;
    // A damaged index, or one of another data home, is not trusted: everything is read again.
    if (stream.status() != QDataStream::Ok || root != m_layout.root())
        return;
    m_entries = entries;
    m_packages = packages;
}

void OrphanRemoval::saveIndex(const QPair<qint64, qint64> &folders) const
{
    const QString path = indexFile();
    // A folder's time has the file system's granularity, a clock tick or coarser: a change made
    // within it after the check would leave the time as it was. Only a folder that has been still
    // for a while is trusted to tell.
    timespec clock{};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    const qint64 now = qint64(clock.tv_sec) * 1000000000 + clock.tv_nsec;
    const auto settled = [now](qint64 time) { return now - time >= kSettledNanoseconds ? time : 0; };
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The machine's own order: strings are then copied as they are, not turned byte by byte.
    stream.setByteOrder(QDataStream::LittleEndian);
    stream << kIndexVersion << m_layout.root() << qMakePair(settled(folders.first), settled(folders.second))
           << m_entries << m_packages;
    if (!QDir().mkpath(QFileInfo(path).path()) || !FileOps::writeReplacing(path, bytes))
        qDebug() << "cannot keep what the check found in" << path;
}
