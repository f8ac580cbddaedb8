// SPDX-License-Identifier: GPL-3.0-or-later
#include "core.h"
#include "datahome.h"
#include "fileops.h"
#include "shortcommand.h"
#include "systemtools.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

QDir Core::m_tmpDir;

namespace {

// Another run may take a working folder's number at the same moment; so many are tried at most.
const int kMaxStartAttempts = 100;

// Each run holds a lock on Orvexa_<n>.lock for as long as it lives: a working folder whose lock
// nobody holds belongs to a run that died, whatever killed it. The lock lies beside the folder, so
// that the folder holds nothing but what loading puts there.
const char kLockSuffix[] = ".lock";

int heldLock = -1;
QString heldLockPath;
QString initErrorText;
QString dataHomeErrorText;

// Starting fusermount costs more than a look at the folder: only a folder on another device than
// its parent, or one that cannot be looked at (a FUSE server that went away), can be a mount.
bool mayBeMountPoint(const QByteArray &path)
{
    struct stat folder;
    if (stat(path.constData(), &folder) != 0)
        return errno != ENOENT;
    struct stat parent;
    if (stat((path + "/..").constData(), &parent) != 0)
        return true;
    return folder.st_dev != parent.st_dev;
}

// The kernel writes blanks, tabs, line breaks and backslashes in mount points as octal escapes.
QByteArray unescapeMountPoint(const QByteArray &field)
{
    QByteArray out;
    for (int i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += static_cast<char>(code);
                i += 3;
                continue;
            }
        }
        out += field.at(i);
    }
    return out;
}

// Mount points at or below `folder`, deepest first.
QStringList mountsBelow(const QString &folder)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    const QByteArray prefix = QFile::encodeName(folder);
    QStringList points;
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const QByteArray point = unescapeMountPoint(fields.at(4));
        if (point == prefix || point.startsWith(prefix + '/'))
            points << QFile::decodeName(point);
    }
    std::sort(points.begin(), points.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return points;
}

// Removes a working folder whose lock the caller holds. Its mounts are released first; a folder
// that still has one is left alone, since deleting through a mount would reach into the package.
bool removeRunFolder(const QString &folder)
{
    for (const QString &point : mountsBelow(folder))
        ShortCommand::run(SystemTools::path(QStringLiteral("fusermount")),
                          {QStringLiteral("-u"), QStringLiteral("-z"), point});
    if (!mountsBelow(folder).isEmpty()) {
        qDebug() << "ERROR:无法卸载" << folder;
        return false;
    }
    return FileOps::removeTree(folder);
}

// Whether the open lock is still the file of that name: a run cleaning up at the same moment may
// have removed it and another run made a new one.
bool isNamedFile(int descriptor, const QByteArray &path)
{
    struct stat held;
    struct stat named;
    return ::fstat(descriptor, &held) == 0 && ::stat(path.constData(), &named) == 0 &&
           held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

// Working folders of runs that died: their lock is free. A folder without a lock file is left
// alone: a run from before locks existed may still be using it.
void removeDeadRuns(const QString &temp)
{
    const QStringList locks = QDir(temp).entryList({QStringLiteral("Orvexa_*") + QLatin1String(kLockSuffix)},
                                                   QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    for (const QString &name : locks) {
        const QString lockFile = temp + QLatin1Char('/') + name;
        const QByteArray nativeLock = QFile::encodeName(lockFile);
        const int lock = ::open(nativeLock.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (lock < 0)
            continue;
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0 && isNamedFile(lock, nativeLock)) {
            const QString folder = lockFile.chopped(int(qstrlen(kLockSuffix)));
            const QFileInfo info(folder);
            bool gone = true;
            if (info.isDir() && !info.isSymLink()) {
                qDebug() << "Leftover:" << folder;
                gone = removeRunFolder(folder);
            }
            // Kept while the folder stays, so that the next start tries again.
            if (gone)
                ::unlink(nativeLock.constData());
        }
        ::close(lock);
    }
}

// Takes the lock for the working folder `folder` before the folder is made, so that no other run
// ever sees the folder without its lock held. -1 with errno EEXIST when the number is taken.
int lockNewRun(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder + QLatin1String(kLockSuffix));
    const int lock = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0)
        return -1;
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0 || !isNamedFile(lock, path)) {
        ::close(lock);
        errno = EEXIST;
        return -1;
    }
    return lock;
}

// The copy of the launcher script names the launch doctor beside this executable: the script never
// looks for Orvexa on PATH, where an installed program's command may be called orvexa.
QByteArray withLaunchDoctor(QByteArray script)
{
    const QString doctor = QCoreApplication::applicationDirPath() + QStringLiteral("/orvexa-launch-doctor");
    const QFileInfo info(doctor);
    const QByteArray marker = "\nLAUNCH_DOCTOR = None\n";
    const int at = script.indexOf(marker);
    if (at < 0 || !info.isFile() || !info.isExecutable())
        return script;
    // A bytes literal holds any path: what could end the literal or the line is escaped.
    QByteArray literal = "b\"";
    for (const char byte : QFile::encodeName(doctor)) {
        const uchar code = static_cast<uchar>(byte);
        const bool plain = (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
                           (code >= 'a' && code <= 'z') || QByteArrayLiteral("/._-+").contains(byte);
        if (plain)
            literal += byte;
        else
            literal += "\\x" + QByteArray::number(code, 16).rightJustified(2, '0');
    }
    literal += '"';
    return script.replace(at, marker.size(), "\nLAUNCH_DOCTOR = " + literal + '\n');
}

// The data home's copy of a launcher file as the one beside this executable, written only when it
// changed, aside and renamed over: a run killed half-way, or a program started meanwhile, never
// finds it missing or cut short. False when the copy is not the shipped one now.
bool refreshLauncherFile(const QString &shippedPath, const QString &copy, bool namesDoctor)
{
    QFile shipped(shippedPath);
    if (shipped.open(QIODevice::ReadOnly)) {
        const QByteArray content = namesDoctor ? withLaunchDoctor(shipped.readAll()) : shipped.readAll();
        QFile current(copy);
        if (current.open(QIODevice::ReadOnly) && current.readAll() == content)
            return true;
        return FileOps::writeReplacing(copy, content);
    }
    if (!shipped.exists())
        QFile::remove(copy); // a build without the file keeps none: the one there is another build's
    return false;
}

bool isWritableFolder(const QString &path, int *error)
{
    if (::access(QFile::encodeName(path).constData(), W_OK) == 0)
        return true;
    *error = errno;
    return false;
}

} // namespace

bool Core::init(bool removeOrphans)
{
    initErrorText.clear();
    dataHomeErrorText.clear();
    const QString temp = QDir::tempPath();
    // Qt gives an empty path for a TMPDIR that does not exist; the current folder must not stand in for it.
    if (temp.isEmpty()) {
        qDebug() << "ERROR:临时文件及创建失败";
        const QByteArray variable = qgetenv("TMPDIR");
        struct stat info;
        const int error = ::stat(variable.constData(), &info) != 0 ? errno : ENOENT;
        initErrorText =
            tr("无法使用临时文件夹 %1：%2。").arg(QFile::decodeName(variable), FileOps::errorText(error));
        return false;
    }
    removeDeadRuns(temp);
    const QStringList entries = lsDir(temp, OtherFile, NotRecursive);
    qDebug() << entries;

    int n = 1;
    while (n <= entries.size() && entries.contains(temp + QStringLiteral("/Orvexa_") + QString::number(n)))
        ++n;
    // Only the user may enter: the package unpacked there may hold device nodes and set-user-ID files.
    // A run started at the same moment may take the number first; then the next free one is taken.
    QString name;
    int lock = -1;
    for (int attempt = 0;; ++attempt, ++n) {
        name = QStringLiteral("Orvexa_") + QString::number(n);
        const QString folder = temp + QLatin1Char('/') + name;
        lock = lockNewRun(folder);
        int error = errno;
        if (lock >= 0) {
            if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0)
                break;
            // A folder of that name without a lock: not ours to take.
            error = errno;
            ::unlink(QFile::encodeName(folder + QLatin1String(kLockSuffix)).constData());
            ::close(lock);
        }
        if (error != EEXIST || attempt == kMaxStartAttempts) {
            qDebug() << "ERROR:临时文件及创建失败";
            initErrorText =
                tr("无法在临时文件夹 %1 中创建工作文件夹：%2。").arg(temp, FileOps::errorText(error));
            return false;
        }
    }
    // A second start in the same process (the tests do that) leaves its earlier folder to the next cleanup.
    if (heldLock >= 0)
        ::close(heldLock);
    heldLock = lock;
    heldLockPath = temp + QLatin1Char('/') + name + QLatin1String(kLockSuffix);

    const DataHome home(dataHome().path());
    // Entries installed on the very first start point at the script, so its folder must exist now.
    checkDataHome();
    // The body goes first, and a script only beside its own body: a full disk that takes the one
    // and not the other leaves the pair that was there, which still starts programs.
    const QString appDir = QCoreApplication::applicationDirPath();
    if (refreshLauncherFile(appDir + QStringLiteral("/runapp_body.py"), home.launcherBody(), false) ||
        !QFileInfo::exists(appDir + QStringLiteral("/runapp_body.py")))
        refreshLauncherFile(appDir + QStringLiteral("/runapp.py"), home.launcherScript(), true);

    m_tmpDir = QDir(temp + QLatin1Char('/') + name);
    QDir::setCurrent(m_tmpDir.path());
    if (removeOrphans)
        autoRemoveApp();
    return true;
}

QString Core::initError()
{
    return initErrorText;
}

bool Core::checkDataHome()
{
    dataHomeErrorText.clear();
    const DataHome home(dataHome().path());
    int error = 0;
    bool writable = FileOps::makeFolders(home.packages());
    if (!writable)
        error = errno;
    writable = writable && isWritableFolder(home.packages(), &error) &&
               isWritableFolder(QFileInfo::exists(home.entries()) ? home.entries() : home.root(), &error);
    if (!writable) {
        qDebug() << "ERROR:数据目录不可写" << home.root();
        dataHomeErrorText = tr("无法写入数据文件夹 %1：%2。在解决这个问题之前，软件无法安装。")
                                .arg(home.root(), FileOps::errorText(error));
    }
    return writable;
}

QString Core::dataHomeError()
{
    return dataHomeErrorText;
}

QDir Core::tmpDir()
{
    return m_tmpDir;
}

QDir Core::appRootDir()
{
    return QDir(m_tmpDir.path() + QStringLiteral("/squashfs-root"));
}

QStringList Core::env(const QString &name)
{
    QString value = QProcessEnvironment::systemEnvironment().value(name);
    if (name == QLatin1String("XDG_DATA_HOME") && value.isEmpty())
        value = QDir::homePath() + QStringLiteral("/.local/share");
    return value.split(QLatin1Char(':'), Qt::KeepEmptyParts);
}

QDir Core::dataHome()
{
    return QDir(env(QStringLiteral("XDG_DATA_HOME")).first());
}

void Core::clearTmp(bool current)
{
    const QString fusermount = SystemTools::path(QStringLiteral("fusermount"));
    if (current) {
        const QString root = appRootDir().path();
        if (mayBeMountPoint(QFile::encodeName(root)))
            ShortCommand::run(fusermount, {QStringLiteral("-u"), root});
        FileOps::removeTree(root);
        return;
    }
    const QString temp = QDir::tempPath();
    for (int n = 1;; ++n) {
        const QString root =
            temp + QStringLiteral("/Orvexa_") + QString::number(n) + QStringLiteral("/squashfs-root");
        ShortCommand::run(fusermount, {QStringLiteral("-u"), root});
        if (!isExist(root))
            break;
    }
    const QStringList runs = QDir(temp).entryList(
        {QStringLiteral("Orvexa_*")}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &run : runs) {
        const QString path = temp + QLatin1Char('/') + run;
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink())
            FileOps::removeTree(path);
        else
            QFile::remove(path);
    }
}

void Core::removeWorkArea()
{
    if (heldLock < 0)
        return;
    // Trees of earlier loads are being deleted on the pool; removing the folder under them would race.
    QThreadPool::globalInstance()->waitForDone();
    clearTmp(true);
    if (removeRunFolder(m_tmpDir.path()))
        ::unlink(QFile::encodeName(heldLockPath).constData());
    ::close(heldLock);
    heldLock = -1;
}
