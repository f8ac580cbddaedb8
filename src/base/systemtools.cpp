// SPDX-License-Identifier: GPL-3.0-or-later
#include "systemtools.h"

#include <QFile>
#include <QMutex>

#include <sys/stat.h>
#include <unistd.h>

namespace SystemTools {

namespace {

// Finds tools by walking a fixed list of folders in order, so a program in /usr/local/bin wins
// over one of the same name in /usr/bin. path() takes its folders from folders(), which gives the
// test list when one is set.
const QStringList kSystemFolders{QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/local/bin"),
                                 QStringLiteral("/usr/sbin"),       QStringLiteral("/usr/bin"),
                                 QStringLiteral("/sbin"),           QStringLiteral("/bin")};

// Guards testFolders; folders() returns a copy, so the lock is not held while path() touches the
// disk.
QMutex testFoldersLock;
QStringList testFolders;

QStringList folders()
{
    const QMutexLocker locker(&testFoldersLock);
    return testFolders.isEmpty() ? kSystemFolders : testFolders;
}

} // namespace

const QStringList &names()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList tools{QStringLiteral("gpgv"),
                                   QStringLiteral("unsquashfs"),
                                   QStringLiteral("fuseiso"),
                                   QStringLiteral("fusermount"),
                                   QStringLiteral("update-mime-database"),
                                   QStringLiteral("update-desktop-database"),
                                   QStringLiteral("xdg-open"),
                                   QStringLiteral("systemctl"),
                                   QStringLiteral("gio"),
                                   QStringLiteral("python3")};
    return tools;
}

QString path(const QString &name)
{
    // A slash would let a name such as ../x leave the folder being searched.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return QString();
    for (const QString &folder : folders()) {
        const QString candidate = folder + QLatin1Char('/') + name;
        const QByteArray native = QFile::encodeName(candidate);
        struct stat info;
        // stat() follows links, so a link to a program counts. The file type is tested because
        // folders commonly pass X_OK too.
        if (::stat(native.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(native.constData(), X_OK) == 0)
            return candidate;
    }
    return QString();
}

void setFoldersForTesting(const QStringList &folders)
{
    const QMutexLocker locker(&testFoldersLock);
    testFolders = folders;
}

} // namespace SystemTools
