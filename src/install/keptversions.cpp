// SPDX-License-Identifier: GPL-3.0-or-later
#include "keptversions.h"

#include "confineddeletion.h"
#include "datahomelock.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace KeptVersions {

namespace {

// An update exactly 86400 seconds old already counts as a day old, since `expired` only holds back
// what is younger.
constexpr qint64 kKeptSeconds = 24 * 3600;

// `ok` stays false when the record beside `copy` cannot be opened or exceeds 1 MiB (1048576
// bytes), so a huge file is not read into memory.
InstallRecord readKeptRecord(const QString &copy, bool *ok)
{
    QFile file(copy + QStringLiteral(".json"));
    *ok = false;
    if (!file.open(QIODevice::ReadOnly) || file.size() > (1 << 20))
        return InstallRecord();
    return InstallRecord::fromJson(file.readAll(), ok);
}

// A failed removal is only logged, so the record is still tried when the copy could not be
// removed.
void removeKept(const DataHome &layout, const QString &copy)
{
    for (const QString &path : {copy, copy + QStringLiteral(".json")}) {
        QString report;
        if (ConfinedDeletion::remove(layout, path, ConfinedDeletion::Place::KeptCopy, &report) !=
            ConfinedDeletion::Outcome::Removed)
            qDebug() << "Remove kept version:" << report;
    }
}

} // namespace

Kept of(const DataHome &layout, const InstalledProgram &program)
{
    Kept kept;
    if (!program.hasRecord || program.record.previous.isEmpty())
        return kept;
    // A record is only a file: what it names is installed again only from where updates keep it.
    const QFileInfo file(program.record.previous);
    // Both folders are compared with their links resolved, so a data home reached through a link
    // still matches; the file itself must not be a link.
    if (!file.isFile() || file.isSymLink() ||
        file.canonicalPath() != QFileInfo(layout.keptVersions()).canonicalFilePath())
        return kept;
    kept.path = program.record.previous;
    kept.bytes = file.size();
    bool ok = false;
    // `ok` is not checked here: a copy without a readable record is still returned, with its path
    // and size.
    kept.version = readKeptRecord(kept.path, &ok).version;
    return kept;
}

QString startedStamp(const DataHome &layout, const QString &packageFileName)
{
    return layout.logs() + QLatin1Char('/') + packageFileName + QStringLiteral(".started");
}

// An install time after `now` gives negative seconds, so a clock set back keeps the version.
bool expired(const DataHome &layout, const InstallRecord &record, const QDateTime &now)
{
    if (!record.installedAt.isValid() || record.installedAt.secsTo(now) < kKeptSeconds)
        return false;
    const QFileInfo stamp(startedStamp(layout, QFileInfo(record.package).fileName()));
    // A stamp older than the install comes from an earlier version under the same file name and
    // proves nothing about this one.
    return stamp.exists() && stamp.lastModified() >= record.installedAt;
}

void prune(const DataHome &layout, const QDateTime &now)
{
    QDir folder(layout.keptVersions());
    if (!folder.exists())
        return;
    const QStringList copies = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    if (copies.isEmpty())
        return;
    DataHomeLock lock(layout);
    if (!lock.tryLock())
        return;
    for (const QString &name : copies) {
        // With "a" and "a.json" both listed, "a.json" is skipped and goes with "a"; alone, it is
        // handled as the record of the absent "a".
        if (name.endsWith(QLatin1String(".json")) && copies.contains(name.chopped(5)))
            continue;
        const QString copy = folder.filePath(name);
        bool ok = false;
        const InstallRecord kept =
            readKeptRecord(name.endsWith(QLatin1String(".json")) ? copy.chopped(5) : copy, &ok);
        // Without its record nothing tells which entry the copy belongs to, so it stays.
        if (!ok)
            continue;
        bool ours = false;
        const InstalledProgram program = InstalledPrograms::read(layout, kept.entry, QLocale().name(), &ours);
        // A record that cannot be read may name it: only what is plainly nobody's goes.
        bool exists = false;
        bool readable = false;
        const InstallRecord current =
            ours ? InstalledPrograms::readRecord(layout, program.package, &exists, &readable)
                 : InstallRecord();
        if (ours && exists && !readable)
            continue;
        const bool named = ours && readable && current.previous == copy;
        if (named && !expired(layout, current, now))
            continue;
        // The record lets go of the copy first: if the run stops in between, the files are left
        // unnamed and the next prune can remove them, whereas the other order would leave a record
        // naming a missing file.
        if (named) {
            InstallRecord changed = current;
            changed.previous.clear();
            if (!InstalledPrograms::writeRecord(layout, changed))
                continue;
        }
        // A name the record of a live install will name is not there yet: that install holds the lock.
        qDebug() << "Remove kept version:" << copy;
        removeKept(layout, name.endsWith(QLatin1String(".json")) ? copy.chopped(5) : copy);
    }
}

} // namespace KeptVersions
