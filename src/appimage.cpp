#include "appimage.h"

#include "datahomelock.h"
#include "desktopentry.h"
#include "elfheader.h"
#include "extraction.h"
#include "fileops.h"
#include "installedprograms.h"
#include "launchercategories.h"
#include "packagescan.h"
#include "shortcommand.h"
#include "transaction.h"
#include "updateinfo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSysInfo>
#include <QtConcurrent>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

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

// Locale suffixes as desktop entries write them; anything else could not be read back as one.
bool isLocaleKey(const QString &locale)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[a-z]{2,3}(_[A-Z]{2})?(\\.[A-Za-z0-9-]+)?(@[A-Za-z0-9]+)?$"));
    return pattern.match(locale).hasMatch();
}

void appendTranslations(QString &text, const char *key, const QList<QPair<QString, QString>> &translations)
{
    for (const auto &pair : translations) {
        if (isLocaleKey(pair.first) && !pair.second.isEmpty())
            text += QLatin1String(key) + QLatin1Char('[') + pair.first + QStringLiteral("]=") +
                    DesktopEntry::escapeValue(pair.second) + QLatin1Char('\n');
    }
}

// The words after the launcher: plain arguments quoted, field codes left for the launcher to fill.
QString execArguments(const QStringList &arguments)
{
    static const QStringList fieldCodes{QStringLiteral("%f"), QStringLiteral("%F"), QStringLiteral("%u"),
                                        QStringLiteral("%U"), QStringLiteral("%i"), QStringLiteral("%c"),
                                        QStringLiteral("%k")};
    static const QStringList deprecated{QStringLiteral("%d"), QStringLiteral("%D"), QStringLiteral("%n"),
                                        QStringLiteral("%N"), QStringLiteral("%v"), QStringLiteral("%m")};
    QString text;
    for (const QString &argument : arguments) {
        if (deprecated.contains(argument))
            continue;
        text += QLatin1Char(' ') +
                (fieldCodes.contains(argument) ? argument : DesktopEntry::quoteExecArg(argument));
    }
    return text;
}

// What the package's own entry adds to the installed one, after the lines every entry has.
QString packageLines(const PackageInfo &info, bool keptName, const QStringList &mimeTypes,
                     const QString &launcher)
{
    QString text;
    const auto line = [&text](const char *key, const QString &value) {
        if (!value.isEmpty())
            text += QLatin1String(key) + QLatin1Char('=') + value + QLatin1Char('\n');
    };
    if (keptName)
        appendTranslations(text, "Name", info.names);
    line("Comment", DesktopEntry::escapeValue(info.comment));
    if (!info.comment.isEmpty())
        appendTranslations(text, "Comment", info.comments);
    line("MimeType", DesktopEntry::joinList(mimeTypes));
    line("StartupWMClass", DesktopEntry::escapeValue(info.startupWMClass));
    line("Keywords", DesktopEntry::joinList(info.keywords));
    line("X-AppImage-Version", DesktopEntry::escapeValue(info.version));
    if (info.terminal)
        line("Terminal", QStringLiteral("true"));

    // Action groups are named by their ids: only ids a reader accepts are carried over.
    static const QRegularExpression idPattern(QStringLiteral("^[A-Za-z0-9-]+$"));
    QStringList ids;
    QString groups;
    for (const PackageAction &action : info.actions) {
        if (!idPattern.match(action.id).hasMatch() || ids.contains(action.id))
            continue;
        ids << action.id;
        groups += QStringLiteral("\n[Desktop Action ") + action.id + QStringLiteral("]\n");
        groups += QStringLiteral("Name=") + DesktopEntry::escapeValue(action.name) + QLatin1Char('\n');
        appendTranslations(groups, "Name", action.names);
        groups += QStringLiteral("Exec=") +
                  DesktopEntry::escapeValue(launcher + execArguments(action.arguments)) + QLatin1Char('\n');
    }
    line("Actions", DesktopEntry::joinList(ids));
    return text + groups;
}

// The entry's file name for a program's name, without ".desktop"; empty when none can be made.
// The name may hold anything; the file name must stay inside the entry folder. The entry keeps
// the whole name in its Name line; only its file name is cut to what fits.
QString entryFileName(QString name)
{
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return FileOps::fitFileName(name, QStringLiteral(".desktop"));
}

// The folders from below `root` down to `folder` that are not there yet, outermost first: made by
// an install, they are taken back with it.
QStringList missingFolders(const QString &folder, const QString &root)
{
    QStringList missing;
    for (QString at = folder; at.startsWith(root + QLatin1Char('/')) && !QFileInfo::exists(at);
         at = QFileInfo(at).path())
        missing.prepend(at);
    return missing;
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
    // The install on the pool reads this object: it is stopped, and taken back, first.
    m_installStop = true;
    m_installRun.waitForFinished();
}

void AppImage::startInstall()
{
    m_installStop = false;
    m_installCopied = 0;
    m_installTotal = QFileInfo(m_path).size();
    // Pixmaps belong to the GUI thread.
    m_iconImage = m_icon.pixmap.toImage();
    m_installing = true;
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_installing = false;
        m_iconImage = QImage();
        emit installFinished(watcher->result());
    });
    m_installRun = QtConcurrent::run([this] { return install(); });
    watcher->setFuture(m_installRun);
}

void AppImage::cancelInstall()
{
    m_installStop = true;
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
        m_loadError = tr("%1: %2").arg(fileName.isEmpty() ? path : fileName, refusalReason(path));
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
    m_fileTypes.clear();
    m_info = PackageInfo();
    m_icon = AppIcon();
    m_signature = PackageSignature();
    m_path.clear();
    // Hashing a signed package takes as long as reading it: done beside the extraction, not after.
    m_signatureCheck = kind == Core::AppImageFile
                           ? QtConcurrent::run([path] { return PackageSignature::verify(path); })
                           : QtConcurrent::run([] { return PackageSignature(); });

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
    const QFileInfo info(path);
    if (info.isDir())
        return tr("这是一个文件夹，不是 AppImage 软件包。");
    if (info.exists()) {
        // Told apart from a file of another kind: the user can fix the permissions.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            const int error = errno;
            return tr("无法读取该文件：%1。").arg(FileOps::errorText(error));
        }
        ::close(fd);
        return tr("该文件不是 AppImage 软件包。");
    }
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
        m_fileTypes = found.fileTypes;
        m_info = found.info;
        QFile package(path);
        if (package.open(QIODevice::ReadOnly) && Core::getFileType(path) == Core::AppImageFile)
            m_info.machine = ElfHeader::machine(package.read(64));
        m_icon.source = found.iconSource;
        if (!found.iconSource.isEmpty())
            m_icon.pixmap = QPixmap::fromImage(found.icon);
        m_loadError = error;
        auto *signing = new QFutureWatcher<PackageSignature>(this);
        connect(signing, &QFutureWatcherBase::finished, this, [this, signing, generation] {
            signing->deleteLater();
            if (generation != m_loadGeneration)
                return;
            m_signature = signing->result();
            if (m_signature.state == PackageSignature::State::Invalid)
                qDebug() << "signature:" << m_signature.error;
            emit loadFinish();
        });
        signing->setFuture(m_signatureCheck);
    });
    watcher->setFuture(QtConcurrent::run(scanPackage, Core::appRootDir().path(), QLocale().name()));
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
    m_createdTypeFiles.clear();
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
    QString home = layout.homeFolder(fileName);
    if (!chooseEntryName(&entryName) || !checkPackage(home))
        return false;
    QString entryPath = layout.entryFile(entryName);

    // One change of the data home at a time; what a dead one left is finished or taken back first.
    DataHomeLock lock(layout);
    if (!lock.lock()) {
        qDebug() << "INSTALL-ERROR:锁定数据目录" << lock.error();
        return fail(lock.error());
    }
    if (Transaction::recover(layout))
        InstalledPrograms::refreshDatabases(layout);

    // Replacing an installed version keeps its home folder and its entry's file name, so that the
    // user's data and the launcher's and dock's pins stay.
    bool twinFound = false;
    const InstalledProgram twin = installedTwin(&twinFound);
    // An update waited for the lock while the program may have been uninstalled.
    if (m_hasReplaceTarget && !QFileInfo::exists(twin.entry)) {
        qDebug() << "INSTALL-ERROR:程序已卸载" << twin.entry;
        return fail(tr("“%1”已被卸载。").arg(twin.name));
    }
    if (twinFound && !m_replace && twin.package != installed) {
        qDebug() << "INSTALL-ERROR:已安装同名程序" << twin.entry;
        return fail(tr("已经安装了名为“%1”的程序。").arg(twin.name));
    }
    const bool replacing = twinFound && m_replace;
    if (replacing) {
        home = twin.home;
        entryPath = twin.entry;
    }
    const bool inPlace = replacing && twin.package == installed;

    // From the copy on, every step is written down before it is taken: a failure, or a crash that
    // the next start finds, takes back what this installation made, and a replaced version stays.
    Transaction transaction(layout);
    QStringList made;
    QString aside;
    if (inPlace) {
        if (!copyPackageAside(layout, transaction, &aside))
            return false;
    } else {
        if (!copyPackage(installed, transaction))
            return false;
        made << installed;
    }

    const QString launcher = DesktopEntry::launcherExec(layout.launcherScript(), installed, home);
    QString iconValue;
    if (!installIcon(layout, entryPath, transaction, &iconValue, &made))
        return false;
    const QStringList mimeTypes = entryMimeTypes();
    // Files opened with the program reach it as arguments through the launcher script.
    QString fieldCode = m_info.fieldCode;
    if (fieldCode.isEmpty() && !mimeTypes.isEmpty())
        fieldCode = QStringLiteral("%F");
    const QString exec = fieldCode.isEmpty() ? launcher : launcher + QLatin1Char(' ') + fieldCode;
    const bool keptName =
        !m_info.name.isEmpty() && (m_name == m_info.name || m_name == m_info.localizedName(QLocale().name()));
    const QString text = Core::mkDesktop(m_name, iconValue, exec,
                                         LauncherCategories::entryValue(m_categories, m_info.categories)) +
                         packageLines(m_info, keptName, mimeTypes, launcher);
    if (!makeHome(home, transaction))
        return false;

    // Files this install uses that the replaced version had made are this install's from now on.
    QStringList used;
    if (iconValue.startsWith(layout.icons() + QLatin1Char('/')))
        used << iconValue;
    QStringList descriptions;
    QStringList typeIcons;
    if (!placeTypeDescriptions(layout, transaction, &descriptions) ||
        !installTypeIcons(layout, transaction, &typeIcons))
        return false;
    used << descriptions << typeIcons;

    InstallRecord record;
    record.name = m_name;
    record.entry = entryPath;
    record.package = installed;
    record.home = home;
    record.mimeTypes = mimeTypes;
    record.version = m_info.version;
    record.originalFileName = fileName;
    record.updateInformation = QString::fromUtf8(UpdateInfo::readText(m_path));
    if (m_signature.state == PackageSignature::State::Signed)
        record.signingKey = m_signature.fingerprint;
    record.installedAt = QDateTime::currentDateTimeUtc();
    QStringList owned;
    if (twinFound && twin.hasRecord)
        owned = twin.record.files + QStringList{twin.record.icon};
    for (const QString &file : qAsConst(used)) {
        if (made.contains(file) || owned.contains(file) || m_createdTypeFiles.contains(file)) {
            if (file == iconValue)
                record.icon = file;
            else
                record.files << file;
        }
    }
    // Without its record the program could never be uninstalled by us: no record, no install.
    if (!writeRecord(layout, record, transaction))
        return false;
    if (inPlace && !swapInPackage(layout, aside, installed, transaction))
        return false;
    // What only the replaced version used goes once the new one is visible, even should this
    // process die right then.
    if (replacing) {
        QStringList retired;
        if (twin.package != installed)
            retired << twin.package << layout.recordFile(QFileInfo(twin.package).fileName());
        for (const QString &file : twin.record.files) {
            if (!record.files.contains(file))
                retired << file;
        }
        if (!transaction.willRemoveAfterwards(retired))
            return fail(transaction.error());
    }

    qDebug() << "----Desktop----\n" << text << "-------------\n";
    // The last moment a cancel can take everything back.
    if (m_installStop)
        return fail(cancelled());
    if (!transaction.willWriteEntry(entryPath, text.toUtf8())) {
        qDebug() << "INSTALL-ERROR:写入快捷方式" << transaction.error();
        return fail(transaction.error());
    }
    // The entry makes the new version visible: from here on the installation is done.
    if (!writeEntry(entryPath, text))
        return false;

    // "Open with" learns of the program's types from the desktop database; it is brought up to date
    // while the MIME database is, the two share nothing.
    QFuture<ShortCommand::Result> desktopDatabase = QtConcurrent::run([entries = layout.entries()] {
        return ShortCommand::run(QStringLiteral("update-desktop-database"), {entries});
    });
    if (!descriptions.isEmpty())
        updateMimeDatabase(layout);
    if (replacing)
        retire(layout, twin, record);
    transaction.finish();

    const ShortCommand::Result update = desktopDatabase.result();
    if (!update.ok)
        qDebug() << "INSTALL-WARRING:更新桌面数据库" << update.standardError;
    return true;
}

bool AppImage::writeRecord(const DataHome &layout, const InstallRecord &record, Transaction &transaction)
{
    const QString path = layout.recordFile(QFileInfo(record.package).fileName());
    const QString backup = layout.packages() + QStringLiteral("/.orvexa-old-") +
                           QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-record");
    QFile::remove(backup);
    bool intended = false;
    if (QFileInfo::exists(path))
        intended = transaction.willReplace(path, backup) &&
                   ::link(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) == 0;
    else
        intended =
            transaction.willCreate(missingFolders(layout.records(), layout.root()) + QStringList{path});
    const int error = errno;
    if (!intended || !QDir().mkpath(layout.records()) || !FileOps::writeReplacing(path, record.toJson())) {
        qDebug() << "INSTALL-ERROR:写入安装记录" << path;
        return fail(tr("无法写入安装记录 %1：%2。").arg(path, FileOps::errorText(intended ? errno : error)));
    }
    return true;
}

void AppImage::setReplace(bool replace)
{
    m_replace = replace;
}

void AppImage::setReplaceTarget(const InstalledProgram &program)
{
    m_replace = true;
    m_hasReplaceTarget = true;
    m_replaceTarget = program;
}

void AppImage::setAdoptPackage(bool adopt)
{
    m_adoptPackage = adopt;
}

PackageSignature AppImage::signature() const
{
    return m_signature;
}

InstalledProgram AppImage::installedTwin(bool *found) const
{
    if (m_hasReplaceTarget) {
        *found = true;
        return m_replaceTarget;
    }
    const DataHome layout(Core::dataHome().path());
    const QString entryPath = layout.entryFile(entryFileName(m_name));
    const QString installed = layout.packageCopy(QFileInfo(m_path).fileName());
    for (const InstalledProgram &program : InstalledPrograms::list(layout, QLocale().name())) {
        if (program.entry == entryPath || program.package == installed) {
            *found = true;
            return program;
        }
    }
    *found = false;
    return InstalledProgram();
}

bool AppImage::copyPackageAside(const DataHome &layout, Transaction &transaction, QString *aside)
{
    // A short name of its own beside the copy it replaces: the rename over it cannot fail halfway.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = layout.packages() + QStringLiteral("/.orvexa-new-") +
                                  QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
                                  QString::number(attempt);
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())
            continue;
        if (!copyPackage(candidate, transaction))
            return false;
        *aside = candidate;
        return true;
    }
    return fail(tr("无法将软件包复制到 %1。").arg(layout.packages()));
}

bool AppImage::swapInPackage(const DataHome &layout, const QString &aside, const QString &installed,
                             Transaction &transaction)
{
    // The old copy stays reachable under a second name until the new entry is written.
    const QString old = layout.packages() + QStringLiteral("/.orvexa-old-") +
                        QString::number(QCoreApplication::applicationPid());
    QFile::remove(old);
    if (!transaction.willReplace(installed, old) ||
        ::link(QFile::encodeName(installed).constData(), QFile::encodeName(old).constData()) != 0 ||
        ::rename(QFile::encodeName(aside).constData(), QFile::encodeName(installed).constData()) != 0) {
        const int error = errno;
        qDebug() << "INSTALL-ERROR:复制软件包" << installed;
        return fail(tr("无法将软件包复制到 %1：%2").arg(installed, FileOps::errorText(error)));
    }
    return true;
}

void AppImage::retire(const DataHome &layout, const InstalledProgram &twin, const InstallRecord &record)
{
    // What only the replaced version used goes; never its home folder, which this install keeps.
    if (twin.package != record.package && !QFile::remove(twin.package))
        qDebug() << "INSTALL-WARRING:删除旧版本" << twin.package;
    if (!twin.hasRecord)
        return;
    InstallRecord leftover = twin.record;
    leftover.files.clear();
    for (const QString &file : twin.record.files) {
        if (!record.files.contains(file))
            leftover.files << file;
    }
    if (leftover.icon == record.icon)
        leftover.icon.clear();
    for (const QString &failed : InstalledPrograms::removeMadeFiles(layout, leftover))
        qDebug() << "INSTALL-WARRING:删除旧版本" << failed;
    if (twin.package != record.package)
        QFile::remove(layout.recordFile(QFileInfo(twin.package).fileName()));
}

QStringList AppImage::entryMimeTypes() const
{
    // The types of every description that is registered, then the ones the package's entry names.
    static const QRegularExpression typePattern(QStringLiteral("^[A-Za-z0-9][\\w.+-]*/[\\w.+-]+$"));
    // By description and through a set: a package may bring hundreds of descriptions.
    QHash<QString, QStringList> typesOf;
    for (const MimeTypeInfo &row : m_fileTypes)
        typesOf[row.path] << row.type;
    QStringList types;
    QSet<QString> taken;
    const auto take = [&types, &taken](const QString &type) {
        if (!taken.contains(type) && typePattern.match(type).hasMatch()) {
            taken.insert(type);
            types << type;
        }
    };
    for (const MimeInfo &info : m_mimeList) {
        if (isRegistrableType(info.type)) {
            for (const QString &type : typesOf.value(info.path))
                take(type);
        }
    }
    for (const QString &type : m_info.mimeTypes)
        take(type);
    return types;
}

bool AppImage::installTypeIcons(const DataHome &layout, Transaction &transaction, QStringList *used)
{
    // Icons the package brings for its file types, beside the user's other icons; never replacing one.
    const QString theme = Core::appRootDir().path() + QStringLiteral("/usr/share/icons/hicolor");
    const QString canonicalRoot = QFileInfo(Core::appRootDir().path()).canonicalFilePath();
    QList<QPair<QString, QString>> copies;
    QStringList fresh;
    for (const QString &size : QDir(theme).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = theme + QLatin1Char('/') + size + QStringLiteral("/mimetypes");
        const QStringList icons = QDir(folder).entryList(QDir::Files);
        const QString target = layout.iconTheme() + QLatin1Char('/') + size + QStringLiteral("/mimetypes");
        for (const QString &icon : icons) {
            const QString source = folder + QLatin1Char('/') + icon;
            if (!FileOps::isInside(canonicalRoot, source))
                continue;
            const QString copy = target + QLatin1Char('/') + icon;
            for (const QString &missing : missingFolders(target, layout.root())) {
                if (!fresh.contains(missing))
                    fresh << missing;
            }
            if (!QFileInfo::exists(copy) && !QFileInfo(copy).isSymLink())
                fresh << copy;
            copies.append({source, copy});
        }
    }
    if (!transaction.willCreate(fresh))
        return fail(transaction.error());
    for (const auto &copy : qAsConst(copies)) {
        QDir().mkpath(QFileInfo(copy.second).path());
        if (FileOps::copyNew(copy.first, copy.second, 0644)) {
            m_createdTypeFiles << copy.second;
        } else if (fresh.contains(copy.second)) {
            const int error = errno;
            qDebug() << "INSTALL-ERROR:复制文件类型图标" << copy.second;
            return fail(tr("无法复制文件类型图标 %1：%2。").arg(copy.second, FileOps::errorText(error)));
        }
        *used << copy.second;
    }
    return true;
}

bool AppImage::chooseEntryName(QString *entryName)
{
    *entryName = entryFileName(m_name);
    if (entryName->isEmpty()) {
        qDebug() << "INSTALL-ERROR:写入快捷方式" << m_name;
        return fail(tr("软件名称“%1”不能用作快捷方式的文件名，请换一个名称。").arg(m_name));
    }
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

bool AppImage::copyPackage(const QString &installed, Transaction &transaction)
{
    // Never over a file that is there: taking the copy back would take that file with it.
    if (QFileInfo::exists(installed) || QFileInfo(installed).isSymLink()) {
        qDebug() << "INSTALL-ERROR:复制软件包" << installed;
        return fail(tr("无法将软件包复制到 %1：已经安装了同名的软件包。").arg(installed));
    }
    if (!transaction.willCreate(installed)) {
        qDebug() << "INSTALL-ERROR:复制软件包" << installed;
        return fail(transaction.error());
    }
    // link(2) never replaces what is there, as the copy does not; on another file system it fails,
    // and the copy goes ahead.
    const bool linked = m_adoptPackage && ::link(QFile::encodeName(m_path).constData(),
                                                 QFile::encodeName(installed).constData()) == 0;
    FileOps::CopyControl control;
    control.stop = &m_installStop;
    control.copied = &m_installCopied;
    if (!linked && !FileOps::copyNew(m_path, installed, -1, control)) {
        const int error = errno;
        qDebug() << "INSTALL-ERROR:复制软件包" << installed;
        if (error == ECANCELED)
            return fail(cancelled());
        return fail(tr("无法将软件包复制到 %1：%2").arg(installed, FileOps::errorText(error)));
    }
    if (!FileOps::makeExecutable(installed)) {
        qDebug() << "INSTALL-ERROR:为软件包添加执行权限";
        return fail(tr("无法为软件包 %1 添加执行权限。").arg(installed));
    }
    return true;
}

bool AppImage::installIcon(const DataHome &layout, const QString &entryPath, Transaction &transaction,
                           QString *iconValue, QStringList *made)
{
    // A reference: pixmaps are not to be copied off the GUI thread.
    const AppIcon &chosen = m_icon;
    *iconValue = chosen.source;
    if (chosen.type != AppIcon::File)
        return true;
    // An update keeps the icon copy the installed version uses.
    if (QFileInfo(chosen.source).absolutePath() == layout.icons() && QFileInfo(chosen.source).isFile())
        return true;
    // Named after the program's entry, never after the picture: two programs' icons are often both
    // "icon.png" or the same theme name, and one program's copy must never change another's.
    QString suffix = QStringLiteral(".") + QFileInfo(chosen.source).suffix();
    const Core::FileType kind = Core::getFileType(chosen.source);
    if (kind == Core::PngFile)
        suffix = QStringLiteral(".png");
    else if (kind == Core::SvgFile)
        suffix = QStringLiteral(".svg");
    const QString base = QFileInfo(entryPath).completeBaseName();
    const auto name = [&layout, &base](int attempt, const QString &suffix) {
        const QString stem = attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt);
        return layout.icons() + QLatin1Char('/') + FileOps::fitFileName(stem, suffix) + suffix;
    };
    const auto taken = [](const QString &path) {
        return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    };
    const auto cannot = [this](const QString &path, int error) {
        qDebug() << "INSTALL-ERROR:复制图标文件" << path;
        return fail(tr("无法保存图标 %1：%2。").arg(path, FileOps::errorText(error)));
    };
    int attempt = 1;
    while (attempt < 100 && taken(name(attempt, suffix)))
        ++attempt;
    const QString copy = name(attempt, suffix);
    const bool readable = QFileInfo(chosen.source).isFile() && QFileInfo(chosen.source).isReadable();
    if (readable) {
        if (!transaction.willCreate(copy))
            return cannot(copy, errno);
        // Not the source's permissions: a picture from an ISO package often comes marked executable.
        if (!FileOps::copyNew(chosen.source, copy, 0644))
            return cannot(copy, errno);
        *made << copy;
        *iconValue = copy;
        return true;
    }
    qDebug() << "INSTALL-WARRING:复制图标文件";
    // The picked file is gone since it was picked: the picture shown for it still serves, and
    // without one a generic icon is better than a name that leads nowhere.
    if (m_installing ? m_iconImage.isNull() : chosen.pixmap.isNull()) {
        *iconValue = QStringLiteral("application-x-executable");
        return true;
    }
    attempt = 1;
    while (attempt < 100 && taken(name(attempt, QStringLiteral(".png"))))
        ++attempt;
    const QString saved = name(attempt, QStringLiteral(".png"));
    QByteArray png;
    QBuffer buffer(&png);
    const QImage picture = m_installing ? m_iconImage : chosen.pixmap.toImage();
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG") ||
        !transaction.willCreate(saved) || !FileOps::writeNew(saved, png))
        return cannot(saved, errno);
    *made << saved;
    *iconValue = saved;
    return true;
}

bool AppImage::makeHome(const QString &home, Transaction &transaction)
{
    // A home folder from an earlier install holds the user's data: only a new, empty one is taken back.
    // Only what is not there at all: a file in the home's place is not ours to take back.
    if (!QFileInfo::exists(home) && !QFileInfo(home).isSymLink() && !transaction.willCreate(home))
        return fail(transaction.error());
    if (!QDir().mkpath(home)) {
        qDebug() << "INSTALL-ERROR:创建私有主目录" << home;
        return fail(tr("无法创建私有主目录 %1。").arg(home));
    }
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

bool AppImage::placeTypeDescriptions(const DataHome &layout, Transaction &transaction, QStringList *used)
{
    struct Copy
    {
        QString source, registered, target;
    };
    const QString mimeDir = layout.mime();
    QList<Copy> copies;
    QStringList fresh;
    QSet<QString> folders;
    for (const MimeInfo &info : qAsConst(m_mimeList)) {
        // A type is a media class and a subtype; anything else the database rejects or, worse, breaks on.
        if (!isRegistrableType(info.type))
            continue;
        const QString mediaClass = info.type.first();
        const QString descriptionName = QFileInfo(info.path).fileName();
        // The MIME database only learns of descriptions in packages/, ending in .xml.
        QString packageName = descriptionName;
        if (!packageName.endsWith(QLatin1String(".xml")))
            packageName += QStringLiteral(".xml");
        const Copy copy{info.path, mimeDir + QStringLiteral("/packages/") + packageName,
                        mimeDir + QLatin1Char('/') + mediaClass + QLatin1Char('/') + descriptionName};
        for (const QString &folder :
             {mimeDir + QStringLiteral("/packages"), mimeDir + QLatin1Char('/') + mediaClass}) {
            if (folders.contains(folder))
                continue;
            folders << folder;
            for (const QString &missing : missingFolders(folder, layout.root())) {
                if (!fresh.contains(missing))
                    fresh << missing;
            }
        }
        for (const QString &path : {copy.registered, copy.target}) {
            if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink() && !fresh.contains(path))
                fresh << path;
        }
        copies << copy;
    }
    // Written down at once: a package may bring hundreds of descriptions.
    if (!transaction.willCreate(fresh))
        return fail(transaction.error());
    for (const QString &folder : qAsConst(folders))
        QDir().mkpath(folder);
    const auto place = [this, &fresh](const QString &source, const QString &target, bool linkFrom,
                                      const QString &sibling) {
        // The same bytes again: a second name for the copy just made costs one call where a copy
        // costs seven, which adds up over hundreds of descriptions. The database replaces either by
        // renaming, never by writing into it.
        const bool madeNow = (linkFrom && ::link(QFile::encodeName(sibling).constData(),
                                                 QFile::encodeName(target).constData()) == 0) ||
                             FileOps::copyNew(source, target, 0644);
        if (madeNow) {
            m_createdTypeFiles << target;
            return true;
        }
        // Another program's description of the same name is no failure; a write that failed is.
        return !fresh.contains(target) || (QFileInfo::exists(target) && errno == EEXIST);
    };
    for (const Copy &copy : qAsConst(copies)) {
        const bool registeredMade = place(copy.source, copy.registered, false, QString());
        const bool registeredNew = registeredMade && m_createdTypeFiles.contains(copy.registered);
        if (!registeredMade || !place(copy.source, copy.target, registeredNew, copy.registered)) {
            const int error = errno;
            qDebug() << "INSTALL-ERROR:复制文件类型" << copy.target;
            return fail(tr("无法复制文件类型说明 %1：%2。").arg(copy.target, FileOps::errorText(error)));
        }
        qDebug() << "INSTALL-OUT:" << copy.target;
        *used << copy.target << copy.registered;
    }
    return true;
}

void AppImage::updateMimeDatabase(const DataHome &layout)
{
    // The cache can always be rebuilt; syncing every file of it to disk only makes the user wait.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PKGSYSTEM_ENABLE_FSYNC"), QStringLiteral("0"));
    const ShortCommand::Result update =
        ShortCommand::run(QStringLiteral("update-mime-database"), {layout.mime()}, environment);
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

PackageInfo AppImage::packageInfo() const
{
    return m_info;
}

QList<MimeTypeInfo> AppImage::fileTypes() const
{
    return m_fileTypes;
}

QString AppImage::cancelled()
{
    qDebug() << "INSTALL-ERROR:已取消";
    return tr("已取消安装，没有留下任何文件。");
}

QString AppImage::entryProblemText(PackageInfo::EntryProblem problem)
{
    switch (problem) {
    case PackageInfo::EntryProblem::None:
        break;
    case PackageInfo::EntryProblem::Missing:
        return tr("软件包的根目录中没有它的启动项（.desktop 文件）");
    case PackageInfo::EntryProblem::Unreadable:
        return tr("无法读取它的启动项文件");
    case PackageInfo::EntryProblem::NoGroup:
        return tr("启动项中没有 [Desktop Entry] 组");
    case PackageInfo::EntryProblem::NoExec:
        return tr("启动项中没有 Exec（启动命令）");
    case PackageInfo::EntryProblem::NoName:
        return tr("启动项中没有 Name（名称）");
    }
    return QString();
}

QStringList AppImage::loadNotices() const
{
    QStringList notices;
    // After a failed read the entry may simply not have been reached: the error says enough.
    if (m_loadError.isEmpty() && m_info.entryProblem != PackageInfo::EntryProblem::None)
        notices << tr("软件包自带的启动项有误：%1。安装时将使用本程序生成的启动项。")
                       .arg(entryProblemText(m_info.entryProblem));
    if (!m_info.integrate || m_info.noDisplay)
        notices << tr("该软件包声明它不希望被集成到启动器中，安装后它可能不会按预期显示。");
    const QString packageArchitecture = ElfHeader::architecture(m_info.machine);
    const QString ours = QSysInfo::currentCpuArchitecture();
    if (m_info.machine != 0 && packageArchitecture != ours)
        notices << tr("该软件包是为 %1 处理器构建的，本机是 %2，安装后可能无法运行。")
                       .arg(packageArchitecture.isEmpty() ? tr("其他") : packageArchitecture, ours);
    return notices;
}

QString AppImage::lastError() const
{
    return m_lastError;
}
