#include "confineddeletion.h"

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

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folders Orvexa owns, either as the layout spells them or with every link resolved.
struct Folders
{
    QString packages, records, icons, homes, entries, mime, iconTheme, launcherScript;
};

QString resolved(const QString &path)
{
    char buffer[PATH_MAX];
    return ::realpath(QFile::encodeName(path).constData(), buffer) ? QFile::decodeName(buffer) : QString();
}

Folders spelled(const DataHome &layout)
{
    return {QDir::cleanPath(layout.packages()),  QDir::cleanPath(layout.records()),
            QDir::cleanPath(layout.icons()),     QDir::cleanPath(layout.homes()),
            QDir::cleanPath(layout.entries()),   QDir::cleanPath(layout.mime()),
            QDir::cleanPath(layout.iconTheme()), QStringLiteral("runapp.py")};
}

// A folder that does not exist resolves to nothing and then matches nothing.
Folders resolvedFolders(const DataHome &layout)
{
    return {resolved(layout.packages()),  resolved(layout.records()), resolved(layout.icons()),
            resolved(layout.homes()),     resolved(layout.entries()), resolved(layout.mime()),
            resolved(layout.iconTheme()), QStringLiteral("runapp.py")};
}

QString parentOf(const QString &folder)
{
    const int slash = folder.lastIndexOf(QLatin1Char('/'));
    // "/a/b" gives "/a", while "/a" gives an empty string, which same() cannot match to an owned
    // folder.
    return slash > 0 ? folder.left(slash) : QString();
}

bool same(const QString &folder, const QString &owned)
{
    // Without the empty test, an owned folder that did not resolve would equal the empty parent of
    // a folder such as "/a", and files there would count as owned.
    return !owned.isEmpty() && folder == owned;
}

// Which of `places` the name `name` in `folder` belongs to; Home is told apart because it goes whole.
Places placesOf(const Folders &owned, const QString &folder, const QString &name, Places places)
{
    Places found;
    if (places.testFlag(Place::PackageCopy) && same(folder, owned.packages) && name != owned.launcherScript)
        found |= Place::PackageCopy;
    if (places.testFlag(Place::Record) && same(folder, owned.records) &&
        name.endsWith(QLatin1String(".json")))
        found |= Place::Record;
    if (places.testFlag(Place::IconCopy) && same(folder, owned.icons))
        found |= Place::IconCopy;
    if (places.testFlag(Place::Entry) && same(folder, owned.entries) &&
        name.endsWith(QLatin1String(".desktop")))
        found |= Place::Entry;
    if (places.testFlag(Place::TypeFile) &&
        (same(parentOf(folder), owned.mime) ||
         (folder.endsWith(QLatin1String("/mimetypes")) && same(parentOf(parentOf(folder)), owned.iconTheme))))
        found |= Place::TypeFile;
    if (places.testFlag(Place::Home) && same(folder, owned.homes) && name.endsWith(QLatin1String("_home")) &&
        name.size() > 5)
        found |= Place::Home;
    return found;
}

// Removes the folder `name` in `parent` and everything below it, following no link: each folder is
// opened relative to the one above it, never by its path. Goes on past failures; *error is the first.
bool removeTree(int parent, const char *name, int *error)
{
    int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        // A folder its owner made unreadable: opened as a handle only, so that the mode changed is this
        // folder's even when the name is swapped meanwhile.
        const int handle = ::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (handle >= 0) {
            struct stat info;
            const std::string self = "/proc/self/fd/" + std::to_string(handle);
            if (::fstat(handle, &info) == 0)
                ::chmod(self.c_str(), (info.st_mode & 07777) | S_IRWXU);
            ::close(handle);
        }
        fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        *error = errno;
        return false;
    }
    struct stat info;
    // Its entries can be removed only while the folder is writable to its owner.
    if (::fstat(fd, &info) == 0 && (info.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(fd, (info.st_mode & 07777) | S_IRWXU);
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        *error = errno;
        ::close(fd);
        return false;
    }
    // Read whole before removing anything: a listing that changes while it is read may skip names.
    std::vector<std::pair<std::string, bool>> children;
    while (const dirent *child = ::readdir(dir)) {
        if (std::strcmp(child->d_name, ".") == 0 || std::strcmp(child->d_name, "..") == 0)
            continue;
        bool isFolder = child->d_type == DT_DIR;
        if (child->d_type == DT_UNKNOWN) {
            struct stat childInfo;
            isFolder = ::fstatat(::dirfd(dir), child->d_name, &childInfo, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISDIR(childInfo.st_mode);
        }
        children.emplace_back(child->d_name, isFolder);
    }
    bool ok = true;
    for (const auto &child : children) {
        if (child.second) {
            ok = removeTree(::dirfd(dir), child.first.c_str(), error) && ok;
        } else if (::unlinkat(::dirfd(dir), child.first.c_str(), 0) != 0 && errno != ENOENT) {
            if (ok)
                *error = errno;
            ok = false;
        }
    }
    ::closedir(dir);
    if (!ok)
        return false;
    if (::unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT) {
        *error = errno;
        return false;
    }
    return true;
}

} // namespace

Outcome remove(const DataHome &layout, const QString &path, Places places, QString *report)
{
    const auto refuse = [&] {
        *report = QCoreApplication::translate("InstalledPrograms", "记录中的路径不属于 Orvexa：%1").arg(path);
        qDebug() << "UNINSTALL-WARRING:拒绝删除" << path;
        return Outcome::Refused;
    };
    const auto fail = [&](int error) {
        *report = path + QStringLiteral(": ") + errorText(error);
        return Outcome::Failed;
    };

    // Split as written, without folding "..": what is checked is the folder the system would use.
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const int slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (!trimmed.startsWith(QLatin1Char('/')) || trimmed.contains(QChar(0)) || slash < 0)
        return refuse();
    const QString name = trimmed.mid(slash + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return refuse();
    const QString parent = slash == 0 ? QStringLiteral("/") : trimmed.left(slash);

    const QByteArray nativeParent = QFile::encodeName(parent);
    char buffer[PATH_MAX];
    if (!::realpath(nativeParent.constData(), buffer)) {
        const int error = errno;
        // No folder, so nothing by that name either; where it would have been still decides.
        if (error == ENOENT || error == ENOTDIR)
            return placesOf(spelled(layout), QDir::cleanPath(parent), name, places) ? Outcome::Removed
                                                                                    : refuse();
        return fail(error);
    }
    const QString folder = QFile::decodeName(buffer);
    const Places found = placesOf(resolvedFolders(layout), folder, name, places);
    if (!found)
        return refuse();

    const int parentFd = ::open(buffer, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return fail(errno);
    // The folder opened must be the one checked, not one swapped in since.
    char opened[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(parentFd);
    const ssize_t length = ::readlink(self.c_str(), opened, sizeof opened - 1);
    if (length > 0 && QFile::decodeName(QByteArray(opened, int(length))) != folder) {
        ::close(parentFd);
        return refuse();
    }

    const QByteArray nativeName = QFile::encodeName(name);
    int error = 0;
    bool removed = true;
    struct stat info;
    if (found.testFlag(Place::Home) &&
        ::fstatat(parentFd, nativeName.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(info.st_mode)) {
        removed = removeTree(parentFd, nativeName.constData(), &error);
    } else if (::unlinkat(parentFd, nativeName.constData(), 0) != 0 && errno != ENOENT) {
        error = errno;
        removed = false;
    }
    ::close(parentFd);
    return removed ? Outcome::Removed : fail(error);
}

} // namespace ConfinedDeletion
