// SPDX-License-Identifier: GPL-3.0-or-later
#include "loadbudget.h"

#include <QFile>
#include <QSettings>

#include <sys/statvfs.h>

namespace {

// Counts the entries and bytes a load asks for against limits the settings may change, and judges
// depth and free space afresh at each call. Refusals go through over(), which remembers the first
// limit hit and returns false; describe() later turns that record into a log line. The totals
// belong to the object, so one object serves one load.
int depthOf(const QString &path)
{
    return path.count(QLatin1Char('/')) + 1;
}

// A missing, non-numeric or negative value gives the fallback, which is already in its final unit
// and so not multiplied. With mib as the unit a stored 5 becomes 5242880.
qint64 setting(QSettings &settings, const char *key, qint64 fallback, qint64 unit = 1)
{
    bool ok = false;
    const qint64 value = settings.value(QLatin1String(key)).toLongLong(&ok);
    return ok && value >= 0 ? value * unit : fallback;
}

} // namespace

LoadBudget LoadBudget::fromSettings()
{
    LoadBudget budget;
    QSettings settings;
    const qint64 mib = qint64(1) << 20;
    budget.maxBytes = setting(settings, "load/maxMiB", budget.maxBytes, mib);
    budget.maxFiles = setting(settings, "load/maxFiles", budget.maxFiles);
    // Capped while still 64-bit, so that int() cannot cut a huge setting to a wrong number.
    budget.maxDepth = int(qMin<qint64>(setting(settings, "load/maxDepth", budget.maxDepth), 1 << 20));
    budget.keepFree = setting(settings, "load/keepFreeMiB", budget.keepFree, mib);
    return budget;
}

bool LoadBudget::over(Limit limit, const QString &path, qint64 value)
{
    if (m_overrun == Limit::None) {
        m_overrun = limit;
        m_overrunPath = path;
        m_overrunLimit = value;
    }
    return false;
}

bool LoadBudget::takeEntry(const QString &path)
{
    // Depth comes first, so an entry refused for it does not count as a file.
    if (!fitsDepth(path))
        return false;
    if (++m_files > maxFiles)
        return over(Limit::Files, path, maxFiles);
    return true;
}

bool LoadBudget::fitsDepth(const QString &path)
{
    return depthOf(path) <= maxDepth || over(Limit::Depth, path, maxDepth);
}

bool LoadBudget::takeBytes(const QString &path, qint64 size)
{
    // Here the recorded value is the file's own size, not the limit; describe() words it so.
    if (size > kMaxReadFileSize)
        return over(Limit::FileSize, path, size);
    // Compared before adding: a claimed size near the type's end must not wrap around.
    if (size > maxBytes - m_bytes)
        return over(Limit::Bytes, path, maxBytes);
    m_bytes += size;
    return true;
}

// The reserve is subtracted only once available is known to reach it: with 100 MiB available and
// 64 MiB to keep, up to 36 MiB passes.
bool LoadBudget::checkFree(bool statOk, qint64 available, qint64 size, const QString &where)
{
    // A file system that cannot say is taken at its word when writing fails.
    if (!statOk || (available >= keepFree && available - keepFree >= size))
        return true;
    return over(Limit::FreeSpace, where, available);
}

bool LoadBudget::fitsFreeSpace(int folderFd, qint64 size)
{
    struct statvfs status;
    const bool ok = ::fstatvfs(folderFd, &status) == 0;
    // f_bavail counts blocks in units of f_frsize, so the product is bytes.
    return checkFree(ok, ok ? qint64(status.f_bavail) * qint64(status.f_frsize) : 0, size, QString());
}

bool LoadBudget::fitsFreeSpace(const QString &folder, qint64 size)
{
    struct statvfs status;
    const bool ok = ::statvfs(QFile::encodeName(folder).constData(), &status) == 0;
    return checkFree(ok, ok ? qint64(status.f_bavail) * qint64(status.f_frsize) : 0, size, folder);
}

QString LoadBudget::describe() const
{
    switch (m_overrun) {
    case Limit::None:
        return QString();
    case Limit::Bytes:
        return QStringLiteral("more than %1 bytes to write, at %2").arg(m_overrunLimit).arg(m_overrunPath);
    case Limit::Files:
        return QStringLiteral("more than %1 files, at %2").arg(m_overrunLimit).arg(m_overrunPath);
    case Limit::Depth:
        return QStringLiteral("deeper than %1 levels, at %2").arg(m_overrunLimit).arg(m_overrunPath);
    case Limit::FileSize:
        return QStringLiteral("%1 has %2 bytes, more than any icon or description")
            .arg(m_overrunPath)
            .arg(m_overrunLimit);
    case Limit::FreeSpace:
        return QStringLiteral("only %1 bytes free in the temporary folder").arg(m_overrunLimit);
    }
    return QString();
}
