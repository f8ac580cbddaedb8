// SPDX-License-Identifier: GPL-3.0-or-later
#include "confineddeletion.h"

#include "commandlauncher.h"
#include "fileops.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ConfinedDeletion {

namespace {

// Deletes a path only when the folder that holds it, with its links resolved, is one the caller's
// places allow. remove() splits the path into parent and last name, resolves the parent and has
// placesOf() match both against the layout's folders, resolved the same way. It then opens the
// parent and works relative to that descriptor. In the commands folder the file's content is
// judged as well, and only a home folder goes with everything below it.
QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folders Orvexa owns, either as the layout spells them or with every link resolved.
struct Folders
{
    // The order matters: spelled() and resolvedFolders() fill these by position. launcherScript is
    // a bare file name, the others are full paths.
    QString packages, records, icons, homes, entries, mime, iconTheme, launcherScript, commands, kept;
};

QString resolved(const QString &path)
{
    char buffer[PATH_MAX];
    return ::realpath(QFile::encodeName(path).constData(), buffer) ? QFile::decodeName(buffer) : QString();
}

Folders spelled(const DataHome &layout)
{
    // Used when the parent folder of a path is missing, since realpath then has nothing to
    // resolve.
    return {QDir::cleanPath(layout.packages()),  QDir::cleanPath(layout.records()),
            QDir::cleanPath(layout.icons()),     QDir::cleanPath(layout.homes()),
            QDir::cleanPath(layout.entries()),   QDir::cleanPath(layout.mime()),
            QDir::cleanPath(layout.iconTheme()), QStringLiteral("runapp.py"),
            QDir::cleanPath(layout.commands()),  QDir::cleanPath(layout.keptVersions())};
}

// A folder that does not exist resolves to nothing and then matches nothing.
Folders resolvedFolders(const DataHome &layout)
{
    return {resolved(layout.packages()),    resolved(layout.records()),  resolved(layout.icons()),
            resolved(layout.homes()),       resolved(layout.entries()),  resolved(layout.mime()),
            resolved(layout.iconTheme()),   QStringLiteral("runapp.py"), resolved(layout.commands()),
            resolved(layout.keptVersions())};
}

// The launcher script's body and its compiled cache, beside the package copies.
bool isLauncherBody(const QString &name)
{
    // Only the file names are taken from this layout, so its root plays no part.
    const DataHome layout{QString()};
    return name == QFileInfo(layout.launcherBody()).fileName() ||
           name == QFileInfo(layout.launcherCache()).fileName();
}

QString parentOf(const QString &folder)
{
    const int slash = folder.lastIndexOf(QLatin1Char('/'));
    // A folder directly under the root, such as "/mime", has no parent here; same() then matches
    // it with nothing.
    return slash > 0 ? folder.left(slash) : QString();
}

bool same(const QString &folder, const QString &owned)
{
    // Without the first test, a folder that failed to resolve would equal the empty result of
    // parentOf().
    return !owned.isEmpty() && folder == owned;
}

// Which of `places` the name `name` in `folder` belongs to; Home is told apart because it goes whole.
Places placesOf(const Folders &owned, const QString &folder, const QString &name, Places places)
{
    Places found;
    // The launcher script, its body and its cache lie in this same folder and serve every
    // installed program, so none of them counts as a copy.
    if (places.testFlag(Place::PackageCopy) && same(folder, owned.packages) && name != owned.launcherScript &&
        !isLauncherBody(name))
        found |= Place::PackageCopy;
    if (places.testFlag(Place::Record) && same(folder, owned.records) &&
        name.endsWith(QLatin1String(".json")))
        found |= Place::Record;
    if (places.testFlag(Place::IconCopy) && same(folder, owned.icons))
        found |= Place::IconCopy;
    if (places.testFlag(Place::Entry) && same(folder, owned.entries) &&
        name.endsWith(QLatin1String(".desktop")))
        found |= Place::Entry;
    // Type files lie deeper than the rest: mime/packages/x.xml is one level below the mime folder,
    // icons/hicolor/48x48/mimetypes/x.png two levels below the theme.
    if (places.testFlag(Place::TypeFile) &&
        (same(parentOf(folder), owned.mime) ||
         (folder.endsWith(QLatin1String("/mimetypes")) && same(parentOf(parentOf(folder)), owned.iconTheme))))
        found |= Place::TypeFile;
    // "_home" is five characters, so a bare "_home" with nothing before it does not match.
    if (places.testFlag(Place::Home) && same(folder, owned.homes) && name.endsWith(QLatin1String("_home")) &&
        name.size() > 5)
        found |= Place::Home;
    if (places.testFlag(Place::Command) && same(folder, owned.commands))
        found |= Place::Command;
    if (places.testFlag(Place::KeptCopy) && same(folder, owned.kept))
        found |= Place::KeptCopy;
    if (places.testFlag(Place::Associations) && same(folder, owned.entries) &&
        name == QLatin1String("mimeapps.list"))
        found |= Place::Associations;
    return found;
}

} // namespace

Outcome remove(const DataHome &layout, const QString &path, Places places, QString *report)
{
    const auto refuse = [&] {
        *report = QCoreApplication::translate("InstalledPrograms", "记录中的路径不属于 Orvexa：%1").arg(path);
        qDebug() << "UNINSTALL-WARNING:拒绝删除" << path;
        return Outcome::Refused;
    };
    const auto fail = [&](int error) {
        *report = path + QStringLiteral(": ") + errorText(error);
        return Outcome::Failed;
    };

    // Split as written, without folding "..": what is checked is the folder the system would use.
    QString trimmed = path;
    // "/a/b//" becomes "/a/b", so the last name is not empty; "/" stays as it is and is refused
    // below.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const int slash = trimmed.lastIndexOf(QLatin1Char('/'));
    // A zero character would end the path early in the system calls, and the name checked would
    // not be the name deleted.
    if (!trimmed.startsWith(QLatin1Char('/')) || trimmed.contains(QChar(0)) || slash < 0)
        return refuse();
    const QString name = trimmed.mid(slash + 1);
    // "." and ".." name a folder other than the last component seems to, so they cannot be judged
    // by their parent.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return refuse();
    const QString parent = slash == 0 ? QStringLiteral("/") : trimmed.left(slash);

    const QByteArray nativeParent = QFile::encodeName(parent);
    char buffer[PATH_MAX];
    if (!::realpath(nativeParent.constData(), buffer)) {
        // Kept at once, because later calls may change errno.
        const int error = errno;
        // No folder, so nothing by that name either; where it would have been still decides.
        if (error == ENOENT || error == ENOTDIR)
            return placesOf(spelled(layout), QDir::cleanPath(parent), name, places) ? Outcome::Removed
                                                                                    : refuse();
        // Any other error, such as a parent that may not be searched, leaves the place unknown, so
        // the path is reported as failed, not as gone.
        return fail(error);
    }
    const QString folder = QFile::decodeName(buffer);
    const Places found = placesOf(resolvedFolders(layout), folder, name, places);
    if (!found)
        return refuse();

    // From here on the file is reached through this descriptor, so renaming or replacing the
    // folder no longer changes which one is meant.
    const int parentFd = ::open(buffer, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return fail(errno);
    // The folder opened must be the one checked, not one swapped in since.
    char opened[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(parentFd);
    // readlink adds no terminating zero, so the name is cut by the length returned.
    const ssize_t length = ::readlink(self.c_str(), opened, sizeof opened - 1);
    if (length > 0 && QFile::decodeName(QByteArray(opened, int(length))) != folder) {
        ::close(parentFd);
        return refuse();
    }

    const QByteArray nativeName = QFile::encodeName(name);
    // The user's own programs share that folder: only a file that says it is our launcher goes.
    if (found == Places(Place::Command)) {
        // A link fails to open here and is refused further down, even when it points at a launcher
        // of ours.
        const int file =
            ::openat(parentFd, nativeName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file < 0 && errno == ENOENT) {
            ::close(parentFd);
            return Outcome::Removed;
        }
        QByteArray content(16384, Qt::Uninitialized);
        struct stat status;
        const ssize_t got = file >= 0 && ::fstat(file, &status) == 0 && S_ISREG(status.st_mode)
                                ? ::read(file, content.data(), size_t(content.size()))
                                : -1;
        if (file >= 0)
            ::close(file);
        // A link, a pipe, a folder, an unreadable file and an empty one all end up with nothing
        // read, and are refused like a script that is not ours.
        if (got <= 0 || CommandLauncher::packageIn(content.left(int(got))).isEmpty()) {
            ::close(parentFd);
            return refuse();
        }
    }
    int error = 0;
    bool removed = true;
    struct stat info;
    // The type is read without following a link, so a link named like a home folder takes the
    // other branch and only the link goes.
    if (found.testFlag(Place::Home) &&
        ::fstatat(parentFd, nativeName.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(info.st_mode)) {
        // Only homes go as a tree. A folder found in another place makes the plain unlinkat fail,
        // and the result is Failed.
        removed = FileOps::removeTreeAt(parentFd, nativeName.constData(), &error);
    } else if (::unlinkat(parentFd, nativeName.constData(), 0) != 0 && errno != ENOENT) {
        error = errno;
        removed = false;
    }
    ::close(parentFd);
    return removed ? Outcome::Removed : fail(error);
}

} // namespace ConfinedDeletion
