#include "orphanremoval.h"

#include "confineddeletion.h"
#include "core.h"
#include "datahomelock.h"
#include "installedprograms.h"
#include "transaction.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

OrphanRemoval::OrphanRemoval(const DataHome &layout) : m_layout(layout) {}

void OrphanRemoval::run()
{
    const QString packageDir = m_layout.packages();
    // An empty data home stays as it is: not even the lock's file is made.
    if (QDir(packageDir).entryList(QDir::Files | QDir::Hidden).isEmpty())
        return;
    // Start-up never waits: while another run installs, its new copy has no entry yet.
    DataHomeLock lock(m_layout);
    if (!lock.tryLock()) {
        qDebug() << "Removal skipped:" << lock.error();
        return;
    }
    if (Transaction::recover(m_layout))
        InstalledPrograms::refreshDatabases(m_layout);
    const QStringList files = QDir(packageDir).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (files.isEmpty())
        return;

    // Every entry and every record is read once, on the first package that needs it.
    bool referencesRead = false;
    bool removedMade = false;
    for (const QString &file : files) {
        const QString package = packageDir + QLatin1Char('/') + file;
        const Core::FileType kind = Core::getFileType(package);
        if (kind != Core::AppImageFile && kind != Core::IsoAppImageFile)
            continue;
        if (!referencesRead) {
            if (!readReferences(files))
                return;
            referencesRead = true;
        }
        if (m_referenced.contains(package))
            continue;
        removedMade = remove(file) || removedMade;
    }
    if (removedMade)
        InstalledPrograms::refreshDatabases(m_layout);
}

bool OrphanRemoval::readReferences(const QStringList &packages)
{
    const QString entryDir = m_layout.entries();
    if (!QDir(entryDir).exists())
        return false;
    // System entries too: a dangling link or a fifo named *.desktop is an entry we cannot read.
    const QStringList entries = QDir(entryDir).entryList(QDir::Files | QDir::System);
    if (entries.isEmpty())
        return false;
    for (const QString &entry : entries) {
        const QString entryPath = entryDir + QLatin1Char('/') + entry;
        if (!entryPath.endsWith(QLatin1String(".desktop")))
            continue;
        bool ok = QFileInfo(entryPath).isFile();
        const QString exec =
            ok ? Core::readDesktopEntryValue(entryPath, QStringLiteral("Exec"), &ok) : QString();
        if (!ok)
            return false;
        for (const QString &word : Core::splitExec(exec))
            m_referenced.insert(word);
    }
    for (const QString &candidate : packages) {
        bool exists = false;
        bool readable = false;
        InstalledPrograms::readRecord(m_layout, m_layout.packages() + QLatin1Char('/') + candidate, &exists,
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
