// SPDX-License-Identifier: GPL-3.0-or-later
#include "updatefolder.h"

#include "fileops.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UpdateFolder {

int make(const QString &path)
{
    // Made under a name of its own and locked there first: under its real name it is never seen
    // unlocked. The name aside is a dead run's leftover by its number alone, as other files aside.
    const QFileInfo target(path);
    const QString aside = target.path() + QStringLiteral("/.orvexa-new-") +
                          QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-update");
    FileOps::removeTree(aside);
    FileOps::removeTree(path);
    if (::mkdir(QFile::encodeName(aside).constData(), 0700) != 0)
        return -1;
    const int folder =
        ::open(QFile::encodeName(aside).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (folder < 0 || ::flock(folder, LOCK_EX | LOCK_NB) != 0 ||
        std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        if (folder >= 0)
            ::close(folder);
        FileOps::removeTree(aside);
        errno = error;
        return -1;
    }
    return folder;
}

bool removeIfAbandoned(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int folder = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (folder < 0)
        return false;
    const bool removed = ::flock(folder, LOCK_EX | LOCK_NB) == 0;
    if (removed) {
        qDebug() << "Remove:" << path;
        FileOps::removeTree(path);
    }
    ::close(folder);
    return removed;
}

} // namespace UpdateFolder
