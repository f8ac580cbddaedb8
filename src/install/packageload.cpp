// SPDX-License-Identifier: GPL-3.0-or-later
#include "packageload.h"

#include "elfheader.h"
#include "extraction.h"
#include "fileops.h"
#include "installation.h"
#include "installedprograms.h"
#include "packagescan.h"
#include "startcheck.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSysInfo>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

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
        QtConcurrent::run([aside] { FileOps::removeTree(aside); });
    Core::clearTmp(true);
}

QString unreadableContents()
{
    return PackageLoad::tr("无法读取软件包的内容，未找到图标和文件类型。");
}

QString megabytes(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 0);
}

// Why a load stopped before the package's contents were written, and what the user can do.
QString overBudget(const LoadBudget &budget)
{
    switch (budget.overrun()) {
    case LoadBudget::Limit::None:
        break;
    case LoadBudget::Limit::Bytes:
        return PackageLoad::
            tr("软件包要写入的图标和描述超过了 %1，已停止读取。若确实需要，可在设置 load/maxMiB 中调高上限。")
                .arg(megabytes(budget.overrunLimit()));
    case LoadBudget::Limit::Files:
        return PackageLoad::
            tr("软件包要写入的文件超过了 %1 个，已停止读取。若确实需要，可在设置 load/maxFiles 中调高上限。")
                .arg(budget.overrunLimit());
    case LoadBudget::Limit::Depth:
        return PackageLoad::
            tr("软件包中的文件夹超过了 %1 层，已停止读取。若确实需要，可在设置 load/maxDepth 中调高上限。")
                .arg(budget.overrunLimit());
    case LoadBudget::Limit::FileSize:
        return PackageLoad::tr("软件包中的 %1 有 %2，比任何图标或描述都大得多，已停止读取。")
            .arg(budget.overrunPath(), megabytes(budget.overrunLimit()));
    case LoadBudget::Limit::FreeSpace:
        return PackageLoad::tr("临时文件夹 %1 只剩 %2 可用空间，已停止读取。请清理磁盘后重试。")
            .arg(Core::tmpDir().path(), megabytes(budget.overrunLimit()));
    }
    return unreadableContents();
}

} // namespace

PackageLoad::PackageLoad(QObject *parent) : QObject(parent) {}

PackageLoad::~PackageLoad()
{
    stopLoading();
    // The install on the pool reads this object: it is stopped, and taken back, first.
    m_installStop = true;
    m_installRun.waitForFinished();
}

void PackageLoad::startInstall()
{
    m_installStop = false;
    m_installCopied = 0;
    m_installTotal = QFileInfo(m_path).size();
    // Made here, on the object's thread, for the install on the pool.
    m_iconPicture = iconPicture();
    m_installing = true;
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_installing = false;
        m_iconPicture.clear();
        emit installFinished(watcher->result());
    });
    m_installRun = QtConcurrent::run([this] { return install(); });
    watcher->setFuture(m_installRun);
}

void PackageLoad::cancelInstall()
{
    m_installStop = true;
}

void PackageLoad::stopLoading()
{
    ++m_loadGeneration;
    // Deleting the extraction stops its running step.
    delete m_extraction;
    m_extraction = nullptr;
}

void PackageLoad::load(const QString &path)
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
    m_fileTypesChosen = false;
    m_chosenTypes.clear();
    m_info = PackageInfo();
    m_payloadUnreadable = false;
    m_payloadMethod.clear();
    m_programMissing = false;
    m_iconSource.clear();
    m_iconIsFile = false;
    loadStarting();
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
        if (!ok && extraction->budget().overrun() != LoadBudget::Limit::None) {
            // Nothing of a package over its budget is shown or kept: what was written goes at once.
            discardTree();
            startScan(path, overBudget(extraction->budget()));
            return;
        }
        startScan(path, ok ? QString() : unreadableContents());
    });
    extraction->start();
}

QString PackageLoad::refusalReason(const QString &path)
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

namespace {

struct Found
{
    PackageScan scan;
    StartCheck::Result start;
};

} // namespace

void PackageLoad::startScan(const QString &path, const QString &error)
{
    const int generation = m_loadGeneration;
    auto *watcher = new QFutureWatcher<Found>(this);
    // The watcher reports on the GUI thread, where pixmaps may be made and the pages read the record.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path, error, generation] {
        watcher->deleteLater();
        if (generation != m_loadGeneration)
            return;
        const PackageScan found = watcher->result().scan;
        const StartCheck::Result start = watcher->result().start;
        m_payloadUnreadable = start.payloadUnreadable;
        m_payloadMethod = PayloadCompression::name(start.payload);
        m_programMissing = start.appRunMissing;
        m_path = path;
        m_mimeList = found.mimeList;
        m_fileTypes = found.fileTypes;
        m_info = found.info;
        QFile package(path);
        if (package.open(QIODevice::ReadOnly) && Core::getFileType(path) == Core::AppImageFile)
            m_info.machine = ElfHeader::machine(package.read(64));
        m_iconSource = found.iconSource;
        m_loadError = error;
        auto *signing = new QFutureWatcher<PackageSignature>(this);
        connect(signing, &QFutureWatcherBase::finished, this, [this, signing, generation] {
            signing->deleteLater();
            if (generation != m_loadGeneration)
                return;
            m_signature = signing->result();
            if (m_signature.state == PackageSignature::State::Invalid)
                qDebug() << "signature:" << m_signature.error;
            loadDone();
        });
        signing->setFuture(m_signatureCheck);
    });
    const QString root = Core::appRootDir().path();
    const QString locale = QLocale().name();
    const bool elf = Core::getFileType(path) == Core::AppImageFile;
    watcher->setFuture(QtConcurrent::run([root, locale, path, elf] {
        return Found{scanPackage(root, locale), elf ? StartCheck::of(path) : StartCheck::Result()};
    }));
}

qint64 PackageLoad::payloadOffset(const QString &path)
{
    return ElfHeader::squashfsOffset(path);
}

InstallRequest PackageLoad::installRequest(const QByteArray &iconPicture) const
{
    InstallRequest request;
    request.path = m_path;
    request.name = m_name;
    request.categories = m_categories;
    request.iconIsFile = m_iconIsFile;
    request.iconSource = m_iconSource;
    request.iconPicture = iconPicture;
    request.info = m_info;
    request.mimeList = m_mimeList;
    request.fileTypes = m_fileTypes;
    request.fileTypesChosen = m_fileTypesChosen;
    request.chosenTypes = m_chosenTypes;
    request.extractionRoot = Core::appRootDir().path();
    request.signature = m_signature;
    request.replace = m_replace;
    request.command = m_command;
    request.hasReplaceTarget = m_hasReplaceTarget;
    request.replaceTarget = m_replaceTarget;
    request.adoptPackage = m_adoptPackage;
    request.keepReplaced = m_keepReplaced;
    request.packageDigest = m_packageDigest;
    request.copyFileName = m_copyFileName;
    request.copyAhead = m_copyAhead;
    return request;
}

bool PackageLoad::install()
{
    // On the pool the picture was made before, on the object's thread.
    const InstallRequest request = installRequest(m_installing ? m_iconPicture : iconPicture());
    Installation installation(request, m_installStop, m_installCopied);
    const bool ok = installation.run();
    m_lastError = installation.error();
    m_lastFoundUpToDate = !ok && installation.foundUpToDate();
    return ok;
}

void PackageLoad::setReplace(bool replace)
{
    m_replace = replace;
}

void PackageLoad::setReplaceTarget(const InstalledProgram &program)
{
    m_replace = true;
    m_hasReplaceTarget = true;
    m_replaceTarget = program;
}

void PackageLoad::setAdoptPackage(bool adopt)
{
    m_adoptPackage = adopt;
}

void PackageLoad::setCopyAhead(PackageCopyAhead *copy)
{
    m_copyAhead = copy;
}

PackageSignature PackageLoad::signature() const
{
    return m_signature;
}

InstalledProgram PackageLoad::installedTwin(bool *found) const
{
    return Installation::installedTwin(installRequest(QByteArray()), found);
}

Core::FileType PackageLoad::Type() const
{
    return Core::getFileType(m_path);
}

QString PackageLoad::iconSource() const
{
    return m_iconSource;
}

bool PackageLoad::iconIsFile() const
{
    return m_iconIsFile;
}

void PackageLoad::setIconChoice(const QString &source, bool isFile)
{
    m_iconSource = source;
    m_iconIsFile = isFile;
}

void PackageLoad::loadStarting() {}

void PackageLoad::loadDone()
{
    emit loadFinish();
}

QByteArray PackageLoad::iconPicture() const
{
    return QByteArray();
}

QString PackageLoad::path() const
{
    return m_path;
}

QString PackageLoad::name() const
{
    return m_name;
}

void PackageLoad::setName(const QString &name)
{
    m_name = name;
}

QString PackageLoad::categories() const
{
    return m_categories;
}

void PackageLoad::setCategories(const QString &categories)
{
    m_categories = categories;
}

QString PackageLoad::loadError() const
{
    return m_loadError;
}

bool PackageLoad::loadRefused() const
{
    return m_loadRefused;
}

PackageInfo PackageLoad::packageInfo() const
{
    return m_info;
}

QList<MimeTypeInfo> PackageLoad::fileTypes() const
{
    return m_fileTypes;
}

namespace {

// A type the package's entry names without describing it, as the system knows it.
MimeTypeInfo describedBySystem(const QString &name, const QMimeDatabase &database)
{
    static const QString kScheme = QStringLiteral("x-scheme-handler/");
    if (name.startsWith(kScheme)) {
        // Links, not files: what the user knows them by is the scheme.
        const QString scheme = name.mid(kScheme.size()) + QLatin1Char(':');
        return MimeTypeInfo{
            name, PackageLoad::tr("%1 链接").arg(scheme), {scheme}, QStringLiteral("text-html"), QString()};
    }
    const QMimeType known = database.mimeTypeForName(name);
    if (!known.isValid())
        return MimeTypeInfo{
            name, name, {}, QString(name).replace(QLatin1Char('/'), QLatin1Char('-')), QString()};
    return MimeTypeInfo{name, known.comment(), known.globPatterns(), known.iconName(), QString()};
}

} // namespace

QList<MimeTypeInfo> PackageLoad::offeredFileTypes() const
{
    QHash<QString, MimeTypeInfo> described;
    for (const MimeTypeInfo &type : m_fileTypes)
        described.insert(type.type, type);
    QList<MimeTypeInfo> offered;
    const QMimeDatabase database;
    for (const QString &name : Installation::offeredTypes(installRequest(QByteArray()))) {
        MimeTypeInfo type = described.value(name);
        if (type.type.isEmpty())
            type = describedBySystem(name, database);
        offered << type;
    }
    return offered;
}

void PackageLoad::setChosenFileTypes(const QStringList &types)
{
    m_fileTypesChosen = true;
    m_chosenTypes = types;
}

QString PackageLoad::entryProblemText(PackageInfo::EntryProblem problem)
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

QList<LoadNotice> LoadNotice::sorted(QList<LoadNotice> notices)
{
    std::stable_sort(notices.begin(), notices.end(),
                     [](const LoadNotice &a, const LoadNotice &b) { return a.kind < b.kind; });
    return notices;
}

QList<LoadNotice> PackageLoad::notices() const
{
    QList<LoadNotice> notices;
    const QString packageArchitecture = ElfHeader::architecture(m_info.machine);
    const QString ours = QSysInfo::currentCpuArchitecture();
    if (m_info.machine != 0 && packageArchitecture != ours)
        notices << LoadNotice{
            LoadNotice::Kind::OtherProcessor,
            tr("该软件包是为 %1 处理器构建的，本机是 %2，安装后可能无法运行。")
                .arg(packageArchitecture.isEmpty() ? tr("其他") : packageArchitecture, ours)};
    if (m_signature.state == PackageSignature::State::Invalid)
        notices << LoadNotice{LoadNotice::Kind::Signature,
                              tr("软件包的签名无效，它可能在签名后被改动过，安装它可能不安全。")};
    if (m_signature.state == PackageSignature::State::Unverifiable)
        notices << LoadNotice{
            LoadNotice::Kind::Signature,
            tr("软件包已签名，但无法核对（%1），将按未签名的软件包安装。").arg(m_signature.error)};
    if (m_payloadUnreadable)
        notices << LoadNotice{LoadNotice::Kind::CannotStart,
                              tr("该软件包的内容以 %1 压缩，而它自带的运行时无法解压 "
                                 "%1，它在本机无法启动。请下载较新版本的软件包。")
                                  .arg(m_payloadMethod)};
    // After a failed read the entry may simply not have been reached: the error says enough.
    if (m_loadError.isEmpty() && m_info.entryProblem != PackageInfo::EntryProblem::None) {
        // Our own entry starts the package as its runtime does, through AppRun: without one it
        // fails as the package's own would.
        if (m_programMissing)
            notices << LoadNotice{LoadNotice::Kind::CannotStart,
                                  tr("软件包自带的启动项有误：%1。软件包中也没有可以运行的 AppRun，"
                                     "安装后它无法启动。")
                                      .arg(entryProblemText(m_info.entryProblem))};
        else
            notices << LoadNotice{LoadNotice::Kind::BrokenEntry,
                                  tr("软件包自带的启动项有误：%1。安装时将使用本程序生成的启动项。")
                                      .arg(entryProblemText(m_info.entryProblem))};
    }
    if (!m_info.integrate || m_info.noDisplay)
        notices << LoadNotice{LoadNotice::Kind::Fact,
                              tr("该软件包声明它不希望被集成到启动器中，安装后它可能不会按预期显示。")};
    return LoadNotice::sorted(notices);
}

QStringList PackageLoad::loadNotices() const
{
    QStringList texts;
    for (const LoadNotice &notice : notices()) {
        if (notice.kind != LoadNotice::Kind::Signature)
            texts << notice.text;
    }
    return texts;
}

QString PackageLoad::lastError() const
{
    return m_lastError;
}
