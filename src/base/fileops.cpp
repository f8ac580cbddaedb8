// SPDX-License-Identifier: GPL-3.0-or-later
#include "fileops.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace FileOps {

bool copyNew(const QString &source, const QString &target)
{
    return copyNew(source, target, -1);
}

bool copyNew(const QString &source, const QString &target, int mode)
{
    return copyNew(source, target, mode, CopyControl());
}

bool copyNew(const QString &source, const QString &target, int mode, const CopyControl &control)
{
    // Without anybody waiting, the kernel takes it in one go; with somebody, in steps of 8 MiB.
    const size_t step = control.stop || control.copied ? size_t(8) << 20 : size_t(1) << 30;
    // Non-blocking: a named pipe put where a file was must not stall the installation.
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info;
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        errno = EINVAL;
        return false;
    }
    const QByteArray nativeTarget = QFile::encodeName(target);
    const mode_t outMode = mode < 0 ? info.st_mode & 0777 : static_cast<mode_t>(mode);
    const int out = ::open(nativeTarget.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, outMode);
    if (out < 0) {
        ::close(in);
        return false;
    }
    // The kernel copies the data, as cp does; a file system without that falls back to read and write.
    bool ok = true;
    bool kernelCopy = true;
    for (;;) {
        if (control.stop && *control.stop) {
            ok = false;
            errno = ECANCELED;
            break;
        }
        ssize_t done = -1;
        if (kernelCopy) {
            done = ::copy_file_range(in, nullptr, out, nullptr, step, 0);
            if (done < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernelCopy = false;
                continue;
            }
        } else {
            char buffer[1 << 16];
            done = ::read(in, buffer, sizeof buffer);
            for (ssize_t written = 0; done > 0 && written < done;) {
                const ssize_t step = ::write(out, buffer + written, static_cast<size_t>(done - written));
                if (step < 0) {
                    done = -1;
                    break;
                }
                written += step;
            }
        }
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            ok = done == 0;
            break;
        }
        if (control.copied)
            *control.copied += done;
    }
    int error = ok ? 0 : errno;
    if (::close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    ::close(in);
    if (!ok) {
        ::unlink(nativeTarget.constData());
        errno = error;
    }
    return ok;
}

bool writeNew(const QString &path, const QByteArray &content)
{
    const QByteArray nativePath = QFile::encodeName(path);
    const int out = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0)
        return false;
    const bool ok = ::write(out, content.constData(), static_cast<size_t>(content.size())) == content.size();
    if (::close(out) != 0 || !ok) {
        ::unlink(nativePath.constData());
        return false;
    }
    return true;
}

bool writeReplacing(const QString &path, const QByteArray &content)
{
    // Unlike QSaveFile there is no fsync: on ext4 that would also force a just-copied package to disk.
    const QFileInfo target(path);
    // A short name of its own: the target's name may already take all the bytes a name can have.
    // Named after this process, so that the next start can tell one that a killed run left.
    QTemporaryFile aside(target.path() + QLatin1Char('/') + QLatin1String(kWritingPrefix) +
                         QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX"));
    if (!aside.open() || aside.write(content) != content.size() || !aside.flush())
        return false;
    aside.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (::rename(QFile::encodeName(aside.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    aside.setAutoRemove(false);
    return true;
}

bool makeFolders(const QString &path)
{
    // QDir::mkpath says only that it failed; the user needs to know whether the disk is read-only or full.
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    for (int end = clean.indexOf(QLatin1Char('/'), 1);; end = clean.indexOf(QLatin1Char('/'), end + 1)) {
        const QByteArray part = QFile::encodeName(end < 0 ? clean : clean.left(end));
        if (::mkdir(part.constData(), 0777) != 0) {
            const int error = errno;
            struct stat info;
            if (error != EEXIST || ::stat(part.constData(), &info) != 0) {
                errno = error;
                return false;
            }
            if (!S_ISDIR(info.st_mode)) {
                errno = ENOTDIR;
                return false;
            }
        }
        if (end < 0)
            return true;
    }
}

bool makeExecutable(const QString &path)
{
    // In-process: starting a chmod process cost more than the rest of a small install.
    struct stat info;
    const QByteArray native = QFile::encodeName(path);
    return ::stat(native.constData(), &info) == 0 &&
           ::chmod(native.constData(), (info.st_mode & 07777) | ((info.st_mode & 0444) >> 2)) == 0;
}

QString fitFileName(QString name, const QString &suffix)
{
    while (!name.isEmpty() && QFile::encodeName(name + suffix).size() > NAME_MAX)
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    return name;
}

bool isInside(const QString &canonicalRoot, const QString &path)
{
    if (canonicalRoot.isEmpty())
        return false;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.startsWith(canonicalRoot + QLatin1Char('/'));
}

QString errorText(int error)
{
    switch (error) {
    case EROFS:
        return QCoreApplication::translate("FileOps", "只读文件系统");
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("FileOps", "权限不足");
    case ENOSPC:
        return QCoreApplication::translate("FileOps", "磁盘空间不足");
    case EDQUOT:
        return QCoreApplication::translate("FileOps", "超出磁盘配额");
    case ENOENT:
        return QCoreApplication::translate("FileOps", "文件或文件夹不存在");
    case ENOTDIR:
        return QCoreApplication::translate("FileOps", "路径中有一项不是文件夹");
    case ENAMETOOLONG:
        return QCoreApplication::translate("FileOps", "名称太长");
    default:
        return qt_error_string(error);
    }
}

namespace {

// Opens the folder `name` in `parent` without following a link; one its owner made unreadable or
// unwritable is given back those rights first, so that what is in it can go.
int openFolderToEmpty(int parent, const char *name)
{
    int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        // Opened as a handle only, so that the mode changed is this folder's even when the name is
        // swapped meanwhile.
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
    struct stat info;
    if (fd >= 0 && ::fstat(fd, &info) == 0 && (info.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(fd, (info.st_mode & 07777) | S_IRWXU);
    return fd;
}

// The entries of an open folder, each with whether it is a folder itself; the descriptor stays open.
bool listFolder(int fd, std::vector<std::pair<std::string, bool>> *children)
{
    const int copy = ::dup(fd);
    DIR *dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return false;
    }
    ::rewinddir(dir);
    while (const dirent *child = ::readdir(dir)) {
        if (std::strcmp(child->d_name, ".") == 0 || std::strcmp(child->d_name, "..") == 0)
            continue;
        bool isFolder = child->d_type == DT_DIR;
        if (child->d_type == DT_UNKNOWN) {
            struct stat info;
            isFolder = ::fstatat(fd, child->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        children->emplace_back(child->d_name, isFolder);
    }
    ::closedir(dir);
    return true;
}

} // namespace

bool removeTreeAt(int parent, const char *name, int *error)
{
    // Walked down and back up through "..", holding one descriptor at a time: a tree deeper than
    // PATH_MAX, or than the descriptors a process may hold, goes as any other. Each folder is
    // opened relative to the one above it and never through a link.
    *error = 0;
    int fd = openFolderToEmpty(parent, name);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    using Children = std::vector<std::pair<std::string, bool>>;
    struct Level
    {
        Children children;
        size_t next = 0;
    };
    const auto note = [error] {
        if (*error == 0)
            *error = errno;
    };
    const auto listed = [&note](int folder) {
        Level level;
        if (!listFolder(folder, &level.children))
            note();
        return level;
    };
    std::vector<std::string> path; // the names from below `name` down to the folder open now
    std::vector<Level> levels{listed(fd)};
    for (;;) {
        Level &level = levels.back();
        if (level.next < level.children.size()) {
            const auto child = level.children[level.next++];
            if (!child.second) {
                if (::unlinkat(fd, child.first.c_str(), 0) != 0 && errno != ENOENT)
                    note();
                continue;
            }
            const int below = openFolderToEmpty(fd, child.first.c_str());
            if (below < 0) {
                note();
                continue;
            }
            ::close(fd);
            fd = below;
            path.push_back(child.first);
            levels.push_back(listed(fd));
            continue;
        }
        levels.pop_back();
        if (path.empty())
            break;
        // As empty as it gets: up one level, and the folder goes.
        const int above = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        if (above < 0) {
            note();
            return false;
        }
        fd = above;
        if (::unlinkat(fd, path.back().c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            note();
        path.pop_back();
    }
    ::close(fd);
    if (::unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT && *error == 0)
        *error = errno;
    return *error == 0;
}

bool removeTree(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    // A link, or a file, in place of the folder goes itself.
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(path);
    const int parent =
        ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return false;
    int error = 0;
    const bool removed = removeTreeAt(parent, QFile::encodeName(info.fileName()).constData(), &error);
    ::close(parent);
    errno = error;
    return removed;
}

QStringList namesStartingWith(const QString &folder, const QString &prefix)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    const QByteArray start = QFile::encodeName(prefix);
    while (const dirent *item = ::readdir(dir)) {
        if (std::strncmp(item->d_name, start.constData(), size_t(start.size())) == 0 &&
            std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
            names << QFile::decodeName(item->d_name);
    }
    ::closedir(dir);
    names.sort();
    return names;
}

} // namespace FileOps
