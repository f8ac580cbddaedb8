#include "confineddeletion.h"
#include "core.h"
#include "datahome.h"
#include "datahomelock.h"
#include "installedprograms.h"
#include "transaction.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSet>

void Core::autoRemoveApp()
{
    const DataHome home(dataHome().path());
    const QString packageDir = home.packages();
    const QString entryDir = home.entries();
    // An empty data home stays as it is: not even the lock's file is made.
    if (QDir(packageDir).entryList(QDir::Files | QDir::Hidden).isEmpty())
        return;
    // Start-up never waits: while another run installs, its new copy has no entry yet.
    DataHomeLock lock(home);
    if (!lock.tryLock()) {
        qDebug() << "Removal skipped:" << lock.error();
        return;
    }
    if (Transaction::recover(home))
        InstalledPrograms::refreshDatabases(home);
    const QStringList files = QDir(packageDir).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (files.isEmpty())
        return;

    // Every entry and every record is read once, on the first package that needs it.
    bool entriesRead = false;
    bool removedMade = false;
    QSet<QString> referenced;
    for (const QString &file : files) {
        const QString package = packageDir + QLatin1Char('/') + file;
        const FileType kind = getFileType(package);
        if (kind != AppImageFile && kind != IsoAppImageFile)
            continue;
        if (!entriesRead) {
            if (!QDir(entryDir).exists())
                return;
            // System entries too: a dangling link or a fifo named *.desktop is an entry we cannot read.
            const QStringList entries = QDir(entryDir).entryList(QDir::Files | QDir::System);
            if (entries.isEmpty())
                return;
            for (const QString &entry : entries) {
                const QString entryPath = entryDir + QLatin1Char('/') + entry;
                if (!entryPath.endsWith(QLatin1String(".desktop")))
                    continue;
                bool ok = QFileInfo(entryPath).isFile();
                const QString exec =
                    ok ? readDesktopEntryValue(entryPath, QStringLiteral("Exec"), &ok) : QString();
                // An entry we cannot read may name any package: delete nothing this time.
                if (!ok)
                    return;
                for (const QString &word : splitExec(exec))
                    referenced.insert(word);
            }
            // A record we cannot read may list anything: delete nothing this time either.
            for (const QString &candidate : files) {
                bool exists = false;
                bool readable = false;
                InstalledPrograms::readRecord(home, packageDir + QLatin1Char('/') + candidate, &exists,
                                              &readable);
                if (!readable)
                    return;
            }
            entriesRead = true;
        }
        if (!referenced.contains(package)) {
            qDebug() << "Remove:" << package;
            QString report;
            if (ConfinedDeletion::remove(home, package, ConfinedDeletion::Place::PackageCopy, &report) !=
                ConfinedDeletion::Outcome::Removed)
                qDebug() << "Remove failed:" << report;
            // With the copy go the icon and registrations that install made; the home folder stays.
            bool exists = false;
            bool readable = false;
            const InstallRecord record = InstalledPrograms::readRecord(home, package, &exists, &readable);
            if (exists && readable) {
                const QStringList failed = InstalledPrograms::removeMadeFiles(home, record);
                for (const QString &line : failed)
                    qDebug() << "Remove failed:" << line;
                if (failed.isEmpty() &&
                    ConfinedDeletion::remove(home, home.recordFile(file), ConfinedDeletion::Place::Record,
                                             &report) != ConfinedDeletion::Outcome::Removed)
                    qDebug() << "Remove failed:" << report;
                removedMade = true;
            }
        }
    }
    if (removedMade)
        InstalledPrograms::refreshDatabases(home);
}
