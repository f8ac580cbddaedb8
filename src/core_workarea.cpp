#include "core.h"
#include "datahome.h"
#include "shortcommand.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <cerrno>
#include <sys/stat.h>

QDir Core::m_tmpDir;

namespace {

// Another run may take a working folder's number at the same moment; so many are tried at most.
const int kMaxStartAttempts = 100;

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

} // namespace

bool Core::init()
{
    const QString temp = QDir::tempPath();
    // Qt gives an empty path for a TMPDIR that does not exist; the current folder must not stand in for it.
    if (temp.isEmpty()) {
        qDebug() << "ERROR:临时文件及创建失败";
        return false;
    }
    const QStringList entries = lsDir(temp, OtherFile, NotRecursive);
    qDebug() << entries;

    int n = 1;
    while (n <= entries.size() && entries.contains(temp + QStringLiteral("/Orvexa_") + QString::number(n)))
        ++n;
    // Only the user may enter: the package unpacked there may hold device nodes and set-user-ID files.
    // A run started at the same moment may take the number first; then the next free one is taken.
    QString name;
    for (int attempt = 0;; ++attempt, ++n) {
        name = QStringLiteral("Orvexa_") + QString::number(n);
        if (::mkdir(QFile::encodeName(temp + QLatin1Char('/') + name).constData(), 0700) == 0)
            break;
        if (errno != EEXIST || attempt == kMaxStartAttempts) {
            qDebug() << "ERROR:临时文件及创建失败";
            return false;
        }
    }

    const DataHome home(dataHome().path());
    // Entries installed on the very first start point at the script, so its folder must exist now.
    QDir().mkpath(home.packages());
    const QString script = home.launcherScript();
    QFile::remove(script);
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/runapp.py"), script);

    m_tmpDir = QDir(temp + QLatin1Char('/') + name);
    QDir::setCurrent(m_tmpDir.path());
    autoRemoveApp();
    return true;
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
    const QString fusermount = QStringLiteral("fusermount");
    if (current) {
        const QString root = appRootDir().path();
        if (mayBeMountPoint(QFile::encodeName(root)))
            ShortCommand::run(fusermount, {QStringLiteral("-u"), root});
        QDir(root).removeRecursively();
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
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}
