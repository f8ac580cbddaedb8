// SPDX-License-Identifier: GPL-3.0-or-later
#include "settingsfile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SettingsFile {

namespace {

// Far more than any settings file: a larger one is not ours to copy.
constexpr qint64 kLargestFile = 1 << 20;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool moveOld(const QString &oldPath, const QString &newPath, QString *error)
{
    struct stat status;
    const QByteArray nativeNew = QFile::encodeName(newPath);
    if (::lstat(nativeNew.constData(), &status) == 0)
        return true;
    const QByteArray nativeOld = QFile::encodeName(oldPath);
    // Never through a link, and never waiting on a pipe put in its place.
    const int in = ::open(nativeOld.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return true;
        *error = errno == ELOOP ? QStringLiteral("the old file is a link") : systemError(errno);
        return false;
    }
    QFile old;
    QByteArray content;
    bool readable = ::fstat(in, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
                    status.st_size <= kLargestFile &&
                    old.open(in, QIODevice::ReadOnly, QFile::AutoCloseHandle);
    if (readable) {
        content = old.read(kLargestFile + 1);
        readable = content.size() == status.st_size;
    } else {
        ::close(in);
    }
    if (!readable) {
        *error = QStringLiteral("the old file is not a plain file of this user that can be read");
        return false;
    }

    // Written aside and linked into place: a start that moved it first, or a file the program
    // wrote meanwhile, is never replaced, and a full disk leaves no half file under the name.
    const QString folder = QFileInfo(newPath).path();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot make ") + folder;
        return false;
    }
    QTemporaryFile aside(folder + QStringLiteral("/.orvexa-settings-XXXXXX"));
    if (!aside.open() || aside.write(content) != content.size() || !aside.flush() ||
        ::fchmod(aside.handle(), status.st_mode & 0777) != 0) {
        *error = aside.errorString();
        return false;
    }
    if (::link(QFile::encodeName(aside.fileName()).constData(), nativeNew.constData()) != 0) {
        // Another start that linked first takes the old file away.
        if (errno == EEXIST)
            return true;
        *error = systemError(errno);
        return false;
    }
    // Only the file that was read: one put in its place meanwhile stays.
    struct stat now;
    if (::lstat(nativeOld.constData(), &now) == 0 && now.st_dev == status.st_dev &&
        now.st_ino == status.st_ino)
        ::unlink(nativeOld.constData());
    // The folder is shared with other programs: it goes only when we were the last in it.
    ::rmdir(QFile::encodeName(QFileInfo(oldPath).path()).constData());
    return true;
}

void setUp()
{
    QCoreApplication::setOrganizationName(QLatin1String(kOrganization));
    const QString ours = QSettings().fileName();
    const QFileInfo file(ours);
    const QString old = QFileInfo(file.path()).path() + QLatin1Char('/') + QLatin1String(kOldFolder) +
                        QLatin1Char('/') + file.fileName();
    QString error;
    if (!moveOld(old, ours, &error))
        qWarning() << "settings: left" << old << "where it is:" << error;
}

} // namespace SettingsFile
