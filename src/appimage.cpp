#include "appimage.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QTemporaryFile>
#include <QtConcurrent>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

AppImage *AppImage::file = nullptr;

namespace {

const int kShortCommandTimeout = 30000;

// Only files that really lie inside the extracted tree may be taken out of it.
bool insideTree(const QString &canonicalRoot, const QString &path)
{
    if (canonicalRoot.isEmpty())
        return false;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.startsWith(canonicalRoot + QLatin1Char('/'));
}

// Writes aside and renames, so a failed write never leaves a damaged entry behind. Unlike
// QSaveFile there is no fsync: on ext4 that would also force the just-copied package to disk.
bool writeReplacing(const QString &path, const QByteArray &content)
{
    const QFileInfo target(path);
    // A short name of its own: the target's name may already take all the bytes a name can have.
    QTemporaryFile aside(target.path() + QStringLiteral("/.orvexa-XXXXXX"));
    if (!aside.open() || aside.write(content) != content.size() || !aside.flush())
        return false;
    aside.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (::rename(QFile::encodeName(aside.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    aside.setAutoRemove(false);
    return true;
}

// Copies a file without ever replacing one: the target must not exist. The kernel copies the
// data (as cp does); a target left half-written, for instance on a full disk, is removed again.
bool copyNew(const QString &source, const QString &target)
{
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
    const int out =
        ::open(nativeTarget.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    bool kernelCopy = true;
    for (;;) {
        ssize_t done = -1;
        if (kernelCopy) {
            done = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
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

// Writes a new file, never replacing one.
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

// A file name holds at most NAME_MAX bytes: a longer name is cut at a character boundary.
QString fitFileName(QString name, const QString &suffix)
{
    while (!name.isEmpty() && QFile::encodeName(name + suffix).size() > NAME_MAX)
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    return name;
}

// The media class names a folder of the MIME database, beside the files that update-mime-database
// writes there (globs2, mime.cache, ...): only the real top-level types and x- extensions may pass.
bool isMediaClass(const QString &text)
{
    static const QStringList known{
        QStringLiteral("application"), QStringLiteral("audio"), QStringLiteral("chemical"),
        QStringLiteral("font"),        QStringLiteral("image"), QStringLiteral("inode"),
        QStringLiteral("message"),     QStringLiteral("model"), QStringLiteral("multipart"),
        QStringLiteral("text"),        QStringLiteral("video"),
    };
    if (known.contains(text))
        return true;
    if (!text.startsWith(QLatin1String("x-")) || text.size() < 3)
        return false;
    for (const QChar c : text) {
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                             (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                             c == QLatin1Char('+') || c == QLatin1Char('.');
        if (!allowed)
            return false;
    }
    return true;
}

// The tree of an earlier load can hold tens of thousands of files. It is moved aside at once and
// deleted on the pool, so that the window does not freeze; a mount is released first.
void discardTree()
{
    static int generation = 0;
    const QString root = Core::appRootDir().path();
    const QString aside =
        Core::tmpDir().path() + QStringLiteral("/.squashfs-root-old-") + QString::number(++generation);
    // A mount point cannot be renamed: that one is unmounted and removed by clearTmp.
    if (::rename(QFile::encodeName(root).constData(), QFile::encodeName(aside).constData()) == 0)
        QtConcurrent::run([aside] { QDir(aside).removeRecursively(); });
    Core::clearTmp(true);
}

} // namespace

AppImage::AppImage(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<AppIcon>("AppIcon");
    qRegisterMetaType<BaseInfo>("BaseInfo");
}

AppImage::~AppImage()
{
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(kShortCommandTimeout);
    }
}

void AppImage::load(const QString &path)
{
    qDebug() << "tmpPath:" << Core::tmpDir().path();
    qDebug() << "appRootPath:" << Core::appRootDir().path();

    // Start clean: nothing of an earlier package may show up with this one.
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(kShortCommandTimeout);
        m_process->deleteLater();
        m_process = nullptr;
    }
    discardTree();
    m_mimeList.clear();
    m_icon = AppIcon();
    m_foundIcon = QImage();
    m_path.clear();
    m_loadError.clear();
    m_loadRefused = false;

    const QString root = Core::appRootDir().path();
    const Core::FileType kind = Core::getFileType(path);
    QString program;
    QStringList arguments;
    if (kind == Core::AppImageFile) {
        // The package's own extractor is downloaded code: read the payload with unsquashfs instead.
        const qint64 offset = payloadOffset(path);
        if (offset < 0) {
            qDebug() << "no squashfs payload in" << path;
            startScan(path, tr("无法读取软件包的内容，未找到图标和文件类型。"));
            return;
        }
        program = QStringLiteral("unsquashfs");
        arguments = QStringList{QStringLiteral("-q"),
                                QStringLiteral("-n"),
                                QStringLiteral("-d"),
                                root,
                                QStringLiteral("-o"),
                                QString::number(offset),
                                path};
    } else if (kind == Core::IsoAppImageFile) {
        Core::tmpDir().mkdir(QStringLiteral("squashfs-root"));
        program = QStringLiteral("fuseiso");
        arguments = QStringList{QStringLiteral("-p"), path, root};
    } else {
        m_loadRefused = true;
        m_loadError = refusalReason(path);
        QMetaObject::invokeMethod(this, &AppImage::finishLoad, Qt::QueuedConnection);
        return;
    }

    auto *process = new QProcess(this);
    m_process = process;
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, process, path](int exitCode, QProcess::ExitStatus status) {
                const bool failed = status != QProcess::NormalExit || exitCode != 0;
                if (failed)
                    qDebug() << "extraction failed:" << exitCode << process->readAllStandardError();
                onExtractionFinished(process, path,
                                     failed ? tr("无法读取软件包的内容，未找到图标和文件类型。") : QString());
            });
    connect(process, &QProcess::errorOccurred, this, [this, process, path](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qDebug() << "extraction could not start:" << process->program() << process->errorString();
        onExtractionFinished(process, path, tr("无法读取软件包的内容，未找到图标和文件类型。"));
    });
    process->start(program, arguments, QIODevice::ReadWrite);
    if (kind == Core::AppImageFile)
        qDebug() << program << arguments << ":" << process->readAll();
    else
        qDebug() << "out:" << process->readAll();
}

QString AppImage::refusalReason(const QString &path)
{
    // Bytes of a file name that are no text in the locale reach us as replacement characters:
    // such a path names no file, and only renaming the file helps.
    if (QFileInfo::exists(path))
        return tr("该文件不是 AppImage 软件包。");
    if (path.contains(QChar::ReplacementCharacter))
        return tr("无法读取文件名“%1”：其中有系统无法识别的字符，请将文件改名后再打开。")
            .arg(QFileInfo(path).fileName());
    return tr("文件 %1 不存在。").arg(path);
}

void AppImage::onExtractionFinished(QProcess *process, const QString &path, const QString &error)
{
    if (process != m_process)
        return;
    m_process = nullptr;
    process->deleteLater();
    startScan(path, error);
}

void AppImage::startScan(const QString &path, const QString &error)
{
    QtConcurrent::run([this, path, error] { scan(path, error); });
}

void AppImage::scan(const QString &path, const QString &error)
{
    m_path = path;
    const QString root = Core::appRootDir().path();
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();

    const QStringList top = Core::lsDir(root, Core::OtherFile, Core::NotRecursive);
    for (const QString &entry : top) {
        if (!insideTree(canonicalRoot, entry))
            continue;
        const Core::FileType kind = Core::getFileType(entry);
        if (kind == Core::PngFile) {
            QImageReader reader(entry);
            reader.setDecideFormatFromContent(true);
            m_icon.source = entry;
            m_foundIcon = reader.read();
        } else if (kind == Core::SvgFile) {
            m_icon.source = entry;
            m_foundIcon = Core::renderSvg(entry, 128, 128);
        }
    }

    const QStringList descriptions =
        // usr/share may itself be a link to the host's folder: then the package brings no descriptions.
        insideTree(canonicalRoot, root + QStringLiteral("/usr/share"))
            ? Core::lsDir(root + QStringLiteral("/usr/share"), Core::XmlFile, Core::Recursive)
            : QStringList();
    for (const QString &description : descriptions) {
        if (!insideTree(canonicalRoot, description))
            continue;
        MimeInfo info = Core::loadMineInfo(description);
        if (info.comment.isEmpty() || info.pattern.isEmpty() || info.type.isEmpty() ||
            info.type.first().isEmpty() || info.path.isEmpty())
            continue;
        if (info.icon.isEmpty())
            info.icon = QStringLiteral("unknown");
        m_mimeList.append(info);
    }

    m_loadError = error;
    // Pixmaps may only be made on the GUI thread, where this object lives.
    QMetaObject::invokeMethod(this, &AppImage::finishLoad, Qt::QueuedConnection);
}

void AppImage::finishLoad()
{
    if (!m_icon.source.isEmpty())
        m_icon.pixmap = QPixmap::fromImage(m_foundIcon);
    m_foundIcon = QImage();
    emit loadFinish();
}

qint64 AppImage::payloadOffset(const QString &path)
{
    QFile package(path);
    if (!package.open(QIODevice::ReadOnly))
        return -1;
    const qint64 offset = Core::elfPayloadOffset(package.read(64));
    if (offset < 0 || !package.seek(offset) || package.read(4) != "hsqs")
        return -1;
    return offset;
}

bool AppImage::fail(const QString &reason)
{
    m_lastError = reason;
    return false;
}

bool AppImage::install()
{
    m_lastError.clear();
    const QString dataHome = Core::dataHome().path();
    const bool foldersMade = QDir().mkpath(dataHome + QStringLiteral("/appimages/icons")) &&
                             QDir().mkpath(dataHome + QStringLiteral("/appimages/homes")) &&
                             QDir().mkpath(dataHome + QStringLiteral("/applications"));
    if (!foldersMade)
        qDebug() << "INSTALL-WARRING:创建安装所需文件夹";

    const QString packageDir = dataHome + QStringLiteral("/appimages");
    const QString iconDir = dataHome + QStringLiteral("/appimages/icons");
    const QString entryDir = dataHome + QStringLiteral("/applications");
    const QString mimeDir = dataHome + QStringLiteral("/mime");
    qDebug() << dataHome;

    // The name may hold anything; the entry's file name must stay inside the entry folder.
    QString entryName = m_name;
    entryName.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (entryName.isEmpty() || entryName == QLatin1String(".") || entryName == QLatin1String("..")) {
        qDebug() << "INSTALL-ERROR:写入快捷方式" << m_name;
        return fail(tr("软件名称“%1”不能用作快捷方式的文件名，请换一个名称。").arg(m_name));
    }
    // The entry keeps the whole name in its Name line; only its file name is cut to what fits.
    entryName = fitFileName(entryName, QStringLiteral(".desktop"));

    // Only a plain file: opening a named pipe put in the package's place would block.
    QFile package(m_path);
    if (!QFileInfo(m_path).isFile() || !package.open(QIODevice::ReadOnly)) {
        qDebug() << "INSTALL-ERROR:打开软件包";
        return fail(tr("无法打开软件包 %1。").arg(m_path));
    }

    const QString fileName = QFileInfo(m_path).fileName();
    const QString installed = packageDir + QLatin1Char('/') + fileName;
    const QString home = packageDir + QStringLiteral("/homes/") + fileName + QStringLiteral("_home");
    // The home folder is named after the package file; decided before anything is copied.
    if (QFile::encodeName(QFileInfo(home).fileName()).size() > NAME_MAX) {
        qDebug() << "INSTALL-ERROR:创建私有主目录" << home;
        return fail(tr("软件包的文件名太长，无法为它创建私有主目录，请将软件包改名后再安装。"));
    }
    if (!copyNew(m_path, installed)) {
        const int error = errno;
        qDebug() << "INSTALL-ERROR:复制软件包" << installed;
        if (QFileInfo::exists(installed) || QFileInfo(installed).isSymLink())
            return fail(tr("无法将软件包复制到 %1：已经安装了同名的软件包。").arg(installed));
        return fail(tr("无法将软件包复制到 %1：%2").arg(installed, qt_error_string(error)));
    }

    // From here on a failure takes back what this installation made: no half install stays behind.
    QStringList madeFiles{installed};
    QString madeHome;
    const auto undo = [&madeFiles, &madeHome] {
        for (const QString &made : qAsConst(madeFiles))
            QFile::remove(made);
        if (!madeHome.isEmpty())
            QDir().rmdir(madeHome);
    };

    // As `chmod +x` would, without starting a process for it: execute permission wherever the copy
    // may be read.
    struct stat copied;
    const QByteArray nativeInstalled = QFile::encodeName(installed);
    if (::stat(nativeInstalled.constData(), &copied) != 0 ||
        ::chmod(nativeInstalled.constData(), (copied.st_mode & 07777) | ((copied.st_mode & 0444) >> 2)) !=
            0) {
        qDebug() << "INSTALL-ERROR:为软件包添加执行权限";
        undo();
        return fail(tr("无法为软件包 %1 添加执行权限。").arg(installed));
    }
    package.close();

    const QString exec = QStringLiteral("python3 ") +
                         Core::quoteExecArg(packageDir + QStringLiteral("/runapp.py")) + QLatin1Char(' ') +
                         Core::quoteExecArg(installed) + QLatin1Char(' ') + Core::quoteExecArg(home);

    const AppIcon chosen = m_icon;
    QString iconValue = chosen.source;
    if (chosen.type == AppIcon::File) {
        iconValue = iconDir + QLatin1Char('/') + QFileInfo(chosen.source).fileName();
        if (copyNew(chosen.source, iconValue)) {
            madeFiles << iconValue;
        } else {
            qDebug() << "INSTALL-WARRING:复制图标文件";
            // The picked file may be gone since it was picked: the picture shown for it still serves,
            // and without one a generic icon is better than a name that leads nowhere.
            if (!QFileInfo::exists(iconValue)) {
                QByteArray png;
                QBuffer buffer(&png);
                const QString saved = iconDir + QLatin1Char('/') +
                                      QFileInfo(chosen.source).completeBaseName() + QStringLiteral(".png");
                if (!chosen.pixmap.isNull() && buffer.open(QIODevice::WriteOnly) &&
                    chosen.pixmap.save(&buffer, "PNG") && writeNew(saved, png)) {
                    iconValue = saved;
                    madeFiles << saved;
                } else {
                    iconValue = QStringLiteral("application-x-executable");
                }
            }
        }
    }

    const QString text = Core::mkDesktop(m_name, iconValue, exec, m_categories);
    const bool homeExisted = QFileInfo(home).isDir();
    if (!QDir().mkpath(home)) {
        qDebug() << "INSTALL-ERROR:创建私有主目录" << home;
        undo();
        return fail(tr("无法创建私有主目录 %1。").arg(home));
    }
    // A home folder from an earlier install holds the user's data: only a new, empty one is taken back.
    if (!homeExisted)
        madeHome = home;
    qDebug() << "----Desktop----\n" << text << "-------------\n";

    const QString entryPath = entryDir + QLatin1Char('/') + entryName + QStringLiteral(".desktop");
    if (!writeReplacing(entryPath, text.toUtf8())) {
        qDebug() << "INSTALL-ERROR:写入快捷方式";
        undo();
        return fail(tr("无法写入快捷方式 %1。").arg(entryPath));
    }

    bool registered = false;
    QSet<QString> folders;
    const auto makeFolder = [&folders](const QString &folder) {
        if (!folders.contains(folder) && QDir().mkpath(folder))
            folders.insert(folder);
    };
    for (const MimeInfo &info : qAsConst(m_mimeList)) {
        // A type is a media class and a subtype; anything else the database rejects or, worse, breaks on.
        if (info.type.size() != 2 || info.type.at(1).isEmpty() || !isMediaClass(info.type.first()))
            continue;
        const QString mediaClass = info.type.first();
        const QString descriptionName = QFileInfo(info.path).fileName();
        const QString target = mimeDir + QLatin1Char('/') + mediaClass + QLatin1Char('/') + descriptionName;
        makeFolder(mimeDir + QLatin1Char('/') + mediaClass);
        copyNew(info.path, target);
        qDebug() << "INSTALL-OUT:" << target;

        // The MIME database only learns of descriptions in packages/, ending in .xml.
        QString packageName = descriptionName;
        if (!packageName.endsWith(QLatin1String(".xml")))
            packageName += QStringLiteral(".xml");
        makeFolder(mimeDir + QStringLiteral("/packages"));
        copyNew(info.path, mimeDir + QStringLiteral("/packages/") + packageName);
        registered = true;
    }
    if (registered) {
        QProcess update;
        // The cache can always be rebuilt; syncing every file of it to disk only makes the user wait.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PKGSYSTEM_ENABLE_FSYNC"), QStringLiteral("0"));
        update.setProcessEnvironment(environment);
        update.start(QStringLiteral("update-mime-database"), {mimeDir});
        const bool done = update.waitForFinished(kShortCommandTimeout);
        if (!done || update.exitStatus() != QProcess::NormalExit || update.exitCode() != 0) {
            qDebug() << "INSTALL-WARRING:更新MIME数据库" << update.readAllStandardError();
            if (update.state() != QProcess::NotRunning) {
                update.kill();
                update.waitForFinished();
            }
        }
    }
    return true;
}

Core::FileType AppImage::Type() const
{
    return Core::getFileType(m_path);
}

AppIcon AppImage::icon() const
{
    return m_icon;
}

void AppImage::setIcon(AppIcon icon)
{
    m_icon = icon;
}

QString AppImage::path() const
{
    return m_path;
}

QString AppImage::name() const
{
    return m_name;
}

void AppImage::setName(const QString &name)
{
    m_name = name;
}

QString AppImage::categories() const
{
    return m_categories;
}

void AppImage::setCategories(const QString &categories)
{
    m_categories = categories;
}

QString AppImage::loadError() const
{
    return m_loadError;
}

bool AppImage::loadRefused() const
{
    return m_loadRefused;
}

QString AppImage::lastError() const
{
    return m_lastError;
}
