#include "appimage.h"

#include "desktopentry.h"
#include "elfheader.h"
#include "extraction.h"
#include "fileops.h"
#include "packagescan.h"
#include "shortcommand.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QScopeGuard>
#include <QSet>
#include <QtConcurrent>

#include <cerrno>
#include <climits>
#include <cstdio>

AppImage *AppImage::file = nullptr;

namespace {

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

QString unreadableContents()
{
    return AppImage::tr("无法读取软件包的内容，未找到图标和文件类型。");
}

} // namespace

AppImage::AppImage(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<AppIcon>("AppIcon");
    qRegisterMetaType<BaseInfo>("BaseInfo");
}

AppImage::~AppImage()
{
    stopLoading();
}

void AppImage::stopLoading()
{
    ++m_loadGeneration;
    // Deleting the extraction stops its running step.
    delete m_extraction;
    m_extraction = nullptr;
}

void AppImage::load(const QString &path)
{
    qDebug() << "tmpPath:" << Core::tmpDir().path();
    qDebug() << "appRootPath:" << Core::appRootDir().path();

    m_loadError.clear();
    m_loadRefused = false;
    // Classified once, here: a file of neither kind is refused, and the package loaded before stays.
    const Core::FileType kind = Core::getFileType(path);
    if (kind != Core::AppImageFile && kind != Core::IsoAppImageFile) {
        m_loadRefused = true;
        // Named, so that it cannot be read as a word about the package loaded before.
        const QString fileName = QFileInfo(path).fileName();
        m_loadError = tr("%1：%2").arg(fileName.isEmpty() ? path : fileName, refusalReason(path));
        // Announced like every load, unless a newer load has begun by then.
        const int generation = m_loadGeneration;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == m_loadGeneration)
                    emit loadFinish();
            },
            Qt::QueuedConnection);
        return;
    }

    // Start clean: nothing of an earlier package may show up with this one.
    stopLoading();
    discardTree();
    m_mimeList.clear();
    m_icon = AppIcon();
    m_path.clear();

    const QString root = Core::appRootDir().path();
    if (kind == Core::AppImageFile) {
        // The package's own extractor is downloaded code: read the payload with unsquashfs instead.
        const qint64 offset = payloadOffset(path);
        if (offset < 0) {
            qDebug() << "no squashfs payload in" << path;
            startScan(path, unreadableContents());
            return;
        }
        m_extraction = Extraction::squashfs(path, offset, root, this);
    } else {
        Core::tmpDir().mkdir(QStringLiteral("squashfs-root"));
        m_extraction = Extraction::iso(path, root, this);
    }
    Extraction *extraction = m_extraction;
    connect(extraction, &Extraction::finished, this, [this, extraction, path](bool ok) {
        if (extraction != m_extraction)
            return;
        m_extraction = nullptr;
        extraction->deleteLater();
        startScan(path, ok ? QString() : unreadableContents());
    });
    extraction->start();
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

void AppImage::startScan(const QString &path, const QString &error)
{
    const int generation = m_loadGeneration;
    auto *watcher = new QFutureWatcher<PackageScan>(this);
    // The watcher reports on the GUI thread, where pixmaps may be made and the pages read the record.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path, error, generation] {
        watcher->deleteLater();
        if (generation != m_loadGeneration)
            return;
        const PackageScan found = watcher->result();
        m_path = path;
        m_mimeList = found.mimeList;
        m_icon.source = found.iconSource;
        if (!found.iconSource.isEmpty())
            m_icon.pixmap = QPixmap::fromImage(found.icon);
        m_loadError = error;
        emit loadFinish();
    });
    watcher->setFuture(QtConcurrent::run(scanPackage, Core::appRootDir().path()));
}

qint64 AppImage::payloadOffset(const QString &path)
{
    return ElfHeader::squashfsOffset(path);
}

bool AppImage::fail(const QString &reason)
{
    m_lastError = reason;
    return false;
}

bool AppImage::install()
{
    m_lastError.clear();
    const DataHome layout(Core::dataHome().path());
    const bool foldersMade =
        QDir().mkpath(layout.icons()) && QDir().mkpath(layout.homes()) && QDir().mkpath(layout.entries());
    if (!foldersMade)
        qDebug() << "INSTALL-WARRING:创建安装所需文件夹";
    // Without the package folder the copy fails with "no such file", which hides why (a read-only or
    // full disk): only making the folder can tell.
    if (!foldersMade && !FileOps::makeFolders(layout.packages())) {
        const int error = errno;
        qDebug() << "INSTALL-ERROR:创建安装所需文件夹" << layout.packages();
        return fail(tr("无法创建文件夹 %1：%2。").arg(layout.packages(), FileOps::errorText(error)));
    }
    qDebug() << layout.root();

    QString entryName;
    const QString fileName = QFileInfo(m_path).fileName();
    const QString installed = layout.packageCopy(fileName);
    const QString home = layout.homeFolder(fileName);
    if (!chooseEntryName(&entryName) || !checkPackage(home))
        return false;

    // From the copy on, a failure takes back what this installation made: no half install stays behind.
    QStringList made;
    QString madeHome;
    auto rollback = qScopeGuard([&made, &madeHome] {
        for (const QString &file : qAsConst(made))
            QFile::remove(file);
        if (!madeHome.isEmpty())
            QDir().rmdir(madeHome);
    });
    if (!copyPackage(installed))
        return false;
    made << installed;

    const QString exec = DesktopEntry::launcherExec(layout.launcherScript(), installed, home);
    const QString iconValue = installIcon(layout, &made);
    const QString text = Core::mkDesktop(m_name, iconValue, exec, m_categories);
    if (!makeHome(home, &madeHome))
        return false;
    qDebug() << "----Desktop----\n" << text << "-------------\n";
    if (!writeEntry(layout.entryFile(entryName), text))
        return false;
    rollback.dismiss();

    registerFileTypes(layout);
    return true;
}

bool AppImage::chooseEntryName(QString *entryName)
{
    // The name may hold anything; the entry's file name must stay inside the entry folder.
    QString name = m_name;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        qDebug() << "INSTALL-ERROR:写入快捷方式" << m_name;
        return fail(tr("软件名称“%1”不能用作快捷方式的文件名，请换一个名称。").arg(m_name));
    }
    // The entry keeps the whole name in its Name line; only its file name is cut to what fits.
    *entryName = FileOps::fitFileName(name, QStringLiteral(".desktop"));
    return true;
}

bool AppImage::checkPackage(const QString &home)
{
    // Only a plain file: opening a named pipe put in the package's place would block.
    QFile package(m_path);
    if (!QFileInfo(m_path).isFile() || !package.open(QIODevice::ReadOnly)) {
        qDebug() << "INSTALL-ERROR:打开软件包";
        return fail(tr("无法打开软件包 %1。").arg(m_path));
    }
    // The home folder is named after the package file; decided before anything is copied.
    if (QFile::encodeName(QFileInfo(home).fileName()).size() > NAME_MAX) {
        qDebug() << "INSTALL-ERROR:创建私有主目录" << home;
        return fail(tr("软件包的文件名太长，无法为它创建私有主目录，请将软件包改名后再安装。"));
    }
    return true;
}

bool AppImage::copyPackage(const QString &installed)
{
    if (!FileOps::copyNew(m_path, installed)) {
        const int error = errno;
        qDebug() << "INSTALL-ERROR:复制软件包" << installed;
        if (QFileInfo::exists(installed) || QFileInfo(installed).isSymLink())
            return fail(tr("无法将软件包复制到 %1：已经安装了同名的软件包。").arg(installed));
        return fail(tr("无法将软件包复制到 %1：%2").arg(installed, FileOps::errorText(error)));
    }
    if (!FileOps::makeExecutable(installed)) {
        qDebug() << "INSTALL-ERROR:为软件包添加执行权限";
        QFile::remove(installed);
        return fail(tr("无法为软件包 %1 添加执行权限。").arg(installed));
    }
    return true;
}

QString AppImage::installIcon(const DataHome &layout, QStringList *made)
{
    const AppIcon chosen = m_icon;
    if (chosen.type != AppIcon::File)
        return chosen.source;
    const QString copy = layout.icons() + QLatin1Char('/') + QFileInfo(chosen.source).fileName();
    // Not the source's permissions: a picture from an ISO package often comes marked executable.
    if (FileOps::copyNew(chosen.source, copy, 0644)) {
        *made << copy;
        return copy;
    }
    qDebug() << "INSTALL-WARRING:复制图标文件";
    // An icon of that name from an earlier install serves as well.
    if (QFileInfo::exists(copy))
        return copy;
    // The picked file may be gone since it was picked: the picture shown for it still serves,
    // and without one a generic icon is better than a name that leads nowhere.
    QByteArray png;
    QBuffer buffer(&png);
    const QString saved = layout.icons() + QLatin1Char('/') + QFileInfo(chosen.source).completeBaseName() +
                          QStringLiteral(".png");
    if (!chosen.pixmap.isNull() && buffer.open(QIODevice::WriteOnly) && chosen.pixmap.save(&buffer, "PNG") &&
        FileOps::writeNew(saved, png)) {
        *made << saved;
        return saved;
    }
    return QStringLiteral("application-x-executable");
}

bool AppImage::makeHome(const QString &home, QString *madeHome)
{
    const bool existed = QFileInfo(home).isDir();
    if (!QDir().mkpath(home)) {
        qDebug() << "INSTALL-ERROR:创建私有主目录" << home;
        return fail(tr("无法创建私有主目录 %1。").arg(home));
    }
    // A home folder from an earlier install holds the user's data: only a new, empty one is taken back.
    if (!existed)
        *madeHome = home;
    return true;
}

bool AppImage::writeEntry(const QString &entryPath, const QString &text)
{
    if (!FileOps::writeReplacing(entryPath, text.toUtf8())) {
        qDebug() << "INSTALL-ERROR:写入快捷方式";
        return fail(tr("无法写入快捷方式 %1。").arg(entryPath));
    }
    return true;
}

void AppImage::registerFileTypes(const DataHome &layout)
{
    const QString mimeDir = layout.mime();
    bool registered = false;
    QSet<QString> folders;
    const auto makeFolder = [&folders](const QString &folder) {
        if (!folders.contains(folder) && QDir().mkpath(folder))
            folders.insert(folder);
    };
    for (const MimeInfo &info : qAsConst(m_mimeList)) {
        // A type is a media class and a subtype; anything else the database rejects or, worse, breaks on.
        if (!isRegistrableType(info.type))
            continue;
        const QString mediaClass = info.type.first();
        const QString descriptionName = QFileInfo(info.path).fileName();
        const QString target = mimeDir + QLatin1Char('/') + mediaClass + QLatin1Char('/') + descriptionName;
        makeFolder(mimeDir + QLatin1Char('/') + mediaClass);
        FileOps::copyNew(info.path, target, 0644);
        qDebug() << "INSTALL-OUT:" << target;

        // The MIME database only learns of descriptions in packages/, ending in .xml.
        QString packageName = descriptionName;
        if (!packageName.endsWith(QLatin1String(".xml")))
            packageName += QStringLiteral(".xml");
        makeFolder(mimeDir + QStringLiteral("/packages"));
        FileOps::copyNew(info.path, mimeDir + QStringLiteral("/packages/") + packageName, 0644);
        registered = true;
    }
    if (!registered)
        return;
    // The cache can always be rebuilt; syncing every file of it to disk only makes the user wait.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PKGSYSTEM_ENABLE_FSYNC"), QStringLiteral("0"));
    const ShortCommand::Result update =
        ShortCommand::run(QStringLiteral("update-mime-database"), {mimeDir}, environment);
    if (!update.ok)
        qDebug() << "INSTALL-WARRING:更新MIME数据库" << update.standardError;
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
