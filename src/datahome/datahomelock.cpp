// SPDX-License-Identifier: GPL-3.0-or-later
#include "datahomelock.h"

#include "fileops.h"
#include "stopsignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("DataHomeLock", text);
}

QMutex &heldMutex()
{
    static QMutex mutex;
    return mutex;
}

// The lock files this process holds.
QSet<QString> &heldPaths()
{
    static QSet<QString> paths;
    return paths;
}

// Who holds the lock, from the kernel's list of locks: "<pid> <command>"; empty when unknown. The
// file itself is never written, so that the data home does not change by being looked at.
QString holderOf(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QString();
    const QByteArray inode = ':' + QByteArray::number(qulonglong(status.st_ino)) + ' ';
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return QString();
    // "1: POSIX  ADVISORY  WRITE 1234 08:01:5678 0 EOF"
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || !(fields.at(5) + ' ').endsWith(inode))
            continue;
        const QByteArray pid = fields.at(4);
        QFile commandLine(QStringLiteral("/proc/") + QString::fromLatin1(pid) + QStringLiteral("/cmdline"));
        QByteArray command;
        if (commandLine.open(QIODevice::ReadOnly))
            command = commandLine.read(4096).replace('\0', ' ').trimmed();
        return QString::fromLatin1(pid) + QLatin1Char(' ') + QString::fromLocal8Bit(command);
    }
    return QString();
}

QString lockFile(const DataHome &layout)
{
    return layout.packages() + QStringLiteral("/.lock");
}

} // namespace

DataHomeLock::DataHomeLock(const DataHome &layout) : m_layout(layout) {}

DataHomeLock::~DataHomeLock()
{
    unlock();
}

bool DataHomeLock::attempt(bool *busy)
{
    *busy = false;
    const QString path = lockFile(m_layout);
    // A record lock, not flock: a child forked but not yet started (Qt's processes wait there for
    // their parent) would hold an flock on after the parent was killed. Record locks are the
    // process's own, so the objects of one process are told apart here.
    QMutexLocker locker(&heldMutex());
    if (heldPaths().contains(path)) {
        *busy = true;
        return false;
    }
    if (!FileOps::makeFolders(m_layout.packages())) {
        m_error = tr("无法创建文件夹 %1：%2。").arg(m_layout.packages(), FileOps::errorText(errno));
        return false;
    }
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        m_error = tr("无法打开 %1：%2。").arg(path, FileOps::errorText(errno));
        return false;
    }
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &whole) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EACCES || error == EAGAIN || error == EINTR) {
            *busy = true;
            return false;
        }
        m_error = tr("无法锁定 %1：%2。").arg(path, FileOps::errorText(error));
        return false;
    }
    m_fd = fd;
    m_locked = true;
    heldPaths().insert(path);
    m_error.clear();
    return true;
}

bool DataHomeLock::tryLock()
{
    if (isLocked())
        return true;
    bool busy = false;
    if (attempt(&busy))
        return true;
    if (busy)
        m_error = tr("另一个 Orvexa 正在修改已安装的程序。");
    return false;
}

bool DataHomeLock::lock(int timeoutMs)
{
    if (isLocked())
        return true;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        bool busy = false;
        if (attempt(&busy))
            return true;
        if (!busy)
            return false;
        if (deadline.hasExpired())
            break;
        // Asked to end: not worth waiting for any longer.
        if (StopSignals::received() != 0) {
            m_error = tr("已中止。");
            return false;
        }
        QThread::msleep(50);
    }
    const QString holder = holderOf(lockFile(m_layout));
    m_error = holder.isEmpty() ? tr("另一个 Orvexa 正在修改已安装的程序，请稍后再试。")
                               : tr("另一个 Orvexa（进程 %1）正在修改已安装的程序，请稍后再试。").arg(holder);
    return false;
}

void DataHomeLock::unlock()
{
    if (m_fd >= 0) {
        QMutexLocker locker(&heldMutex());
        if (m_locked)
            heldPaths().remove(lockFile(m_layout));
        ::close(m_fd);
    }
    m_fd = -1;
    m_locked = false;
}
