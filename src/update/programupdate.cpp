// SPDX-License-Identifier: GPL-3.0-or-later
#include "programupdate.h"

#include "desktopentry.h"
#include "fileops.h"
#include "launchercategories.h"
#include "packageload.h"
#include "packagescan.h"
#include "packagesignature.h"
#include "packageversion.h"
#include "requestlimiter.h"
#include "updatefolder.h"
#include "updatenetwork.h"
#include "wholedownload.h"
#include "zsyncdownload.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

const QString kDownloadsPrefix = QStringLiteral(".orvexa-update-");

// The file name the server gives the new version when the data home can take it; the installed
// copy's otherwise. It names the new package copy, so it must lead neither out of the folder nor
// onto the layout's own names or another program's copy.
QString newFileName(const DataHome &layout, const QString &offered, const QString &installed)
{
    return DataHome::packageCopyName(offered, QFileInfo(installed).fileName(), [&](const QString &name) {
        const QFileInfo copy(layout.packageCopy(name));
        return copy.filePath() != installed && (copy.exists() || copy.isSymLink());
    });
}

// Download folders of runs that died before they could remove theirs.
void removeAbandonedDownloads(const QString &packages)
{
    const QStringList folders = QDir(packages).entryList({kDownloadsPrefix + QLatin1Char('*')},
                                                         QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &folder : folders)
        UpdateFolder::removeIfAbandoned(packages + QLatin1Char('/') + folder);
}

} // namespace

ProgramUpdate::ProgramUpdate(const DataHome &layout, QObject *parent)
    : QObject(parent), m_layout(layout), m_checker(new UpdateChecker(this)),
      m_download(new ZsyncDownload(this)), m_wholeDownload(new WholeDownload(this))
{
    m_download->setNetwork(m_checker->network());
    connect(m_wholeDownload, &WholeDownload::finished, this, &ProgramUpdate::wholeDownloaded);
    connect(m_wholeDownload, &WholeDownload::progress, this, &ProgramUpdate::progress);
    connect(m_checker, &UpdateChecker::result, this, &ProgramUpdate::checked);
    connect(m_download, &ZsyncDownload::finished, this, &ProgramUpdate::downloaded);
    connect(m_download, &ZsyncDownload::progress, this, &ProgramUpdate::progress);
}

ProgramUpdate::~ProgramUpdate()
{
    // The download's temporary file lies in this run's folder: it goes first, then the folder.
    delete m_download;
    m_download = nullptr;
    delete m_wholeDownload;
    m_wholeDownload = nullptr;
    removeDownloads();
}

UpdateInfo ProgramUpdate::updateInfo(const InstalledProgram &program)
{
    const UpdateInfo own = packageUpdateInfo(program);
    const bool ownUsable = own.isUsable();
    if (program.hasRecord && !program.record.updateSource.isEmpty() &&
        (program.record.updateSourcePreferred || !ownUsable)) {
        const UpdateInfo given = UpdateInfo::fromSource(program.record.updateSource);
        if (given.transport != UpdateInfo::Transport::None)
            return given;
    }
    return own;
}

UpdateInfo ProgramUpdate::packageUpdateInfo(const InstalledProgram &program)
{
    // An empty text in a record that keeps it means the package names none: not read again.
    if (program.hasRecord &&
        (program.record.updateInformationKnown || !program.record.updateInformation.isEmpty()))
        return UpdateInfo::parse(program.record.updateInformation.toUtf8());
    return UpdateInfo::read(program.package);
}

UpdateChecker::Release ProgramUpdate::installedRelease(const InstalledProgram &program)
{
    UpdateChecker::Release release;
    release.version = program.hasRecord ? program.record.version : QString();
    release.fileName = program.hasRecord && !program.record.originalFileName.isEmpty()
                           ? program.record.originalFileName
                           : QFileInfo(program.package).fileName();
    return release;
}

void ProgramUpdate::setAcceptedNewKey(const QString &fingerprint)
{
    // As gpg shows it, in groups of four, or as it is kept.
    m_acceptedNewKey = fingerprint.simplified().remove(QLatin1Char(' ')).toUpper();
}

qint64 ProgramUpdate::bytesDownloaded() const
{
    if (!m_wholeUrl.isEmpty())
        return m_wholeDownload ? m_wholeDownload->bytesDownloaded() : 0;
    return m_download ? m_download->bytesDownloaded() : 0;
}

qint64 ProgramUpdate::fileSize() const
{
    if (!m_wholeUrl.isEmpty())
        return m_wholeDownload ? m_wholeDownload->fileSize() : 0;
    return m_download ? m_download->fileSize() : 0;
}

void ProgramUpdate::setAllowLessSafe(bool allow)
{
    m_allowLessSafe = allow;
    m_checker->setAllowLessSafe(allow);
    m_download->setAllowLessSafe(allow);
}

void ProgramUpdate::start(const InstalledProgram &program)
{
    if (m_running)
        return;
    m_running = true;
    m_cancelled = false;
    m_program = program;
    m_newVersion.clear();
    m_releaseNotes.clear();
    m_offeredName.clear();
    m_newSigningKey.clear();
    m_unsigned = false;
    m_wholeUrl.clear();
    m_wholeState.clear();
    m_newDigest = PackageDigest();
    m_waitingToInstall = false;
    // What the record keeps of the installed copy spares reading it again.
    m_checker->setInstalledDigest(program.hasRecord ? program.record.packageDigest : PackageDigest());
    // Queued, so that finished() never comes before the caller is back from start().
    QMetaObject::invokeMethod(
        this,
        [this] {
            emit stageChanged(Stage::Checking);
            m_source = updateInfo(m_program);
            // What was refused unasked before is no update now, unless it is what the user allows.
            m_checker->setSkipRefused(!m_allowDowngrade && !m_allowOtherProgram);
            m_checker->setInstalledRelease(installedRelease(m_program));
            m_checker->check(m_source, m_program.package);
        },
        Qt::QueuedConnection);
}

void ProgramUpdate::setRequestLimiter(RequestLimiter *limiter)
{
    if (m_running || !limiter)
        return;
    // The download goes through the checker's manager until now: it moves first, before the
    // checker lets its own go.
    m_download->setRequestLimiter(limiter);
    m_wholeDownload->setRequestLimiter(limiter);
    m_checker->setRequestLimiter(limiter);
}

void ProgramUpdate::cancel()
{
    if (!m_running || m_cancelled)
        return;
    m_cancelled = true;
    // Nothing is under way while it waits its turn: it ends here, and takes its download along.
    if (m_waitingToInstall)
        return finish(Result::Cancelled, QString());
    if (m_download->isRunning())
        m_download->cancel();
    if (m_wholeDownload->isRunning())
        m_wholeDownload->cancel();
}

void ProgramUpdate::checked(UpdateChecker::State state, const QString &text)
{
    if (m_cancelled)
        return finish(Result::Cancelled, QString());
    switch (state) {
    case UpdateChecker::State::UpToDate:
        return finish(Result::UpToDate, QString());
    case UpdateChecker::State::Unsupported:
        return finish(Result::Unsupported, text);
    case UpdateChecker::State::Failed:
        return finish(Result::Failed, tr("无法检查更新：%1").arg(text));
    case UpdateChecker::State::UpdateAvailable:
        break;
    }

    const QUrl from = m_checker->isWholeDownload() ? m_checker->wholeFile().url : m_checker->controlUrl();
    const QString refusal = m_allowLessSafe ? QString() : plainHttp(from);
    if (!refusal.isEmpty())
        return finish(Result::Failed, refusal);
    m_offeredName = text;
    // The name says the version: nothing needs to be downloaded to tell.
    if (m_checker->isReplacedRelease() && !m_acceptReplacedRelease)
        return finish(Result::ReplacedRelease, replacedRelease(m_program.record.version));

    removeAbandonedDownloads(m_layout.packages());
    // One folder per update: several may download side by side in one process, the second and
    // later ones with a number after the process's.
    static int updatesInThisProcess = 0;
    m_folder = m_layout.packages() + QLatin1Char('/') + kDownloadsPrefix +
               QString::number(QCoreApplication::applicationPid());
    if (++updatesInThisProcess > 1)
        m_folder += QLatin1Char('-') + QString::number(updatesInThisProcess);
    m_folderLock = UpdateFolder::make(m_folder);
    if (m_folderLock < 0)
        return finish(Result::Failed, tr("无法创建文件夹 %1。").arg(m_folder));
    m_offeredName = text;
    m_target = m_folder + QLatin1Char('/') + newFileName(m_layout, text, m_program.package);
    // A record from before signing keys were kept does not say: the installed copy is checked while
    // the new version downloads.
    m_oldKey = QFuture<QString>();
    if (m_program.record.signingKey.isEmpty()) {
        const QString package = m_program.package;
        m_oldKey = QtConcurrent::run([package] {
            const PackageSignature old = PackageSignature::verify(package);
            return old.state == PackageSignature::State::Signed ? old.fingerprint : QString();
        });
    }
    // Which program the installed copy is, read while the new version downloads.
    m_oldNames = QtConcurrent::run(packageOwnNames, m_program.package);
    emit stageChanged(Stage::Downloading);
    if (m_checker->isWholeDownload()) {
        const UpdateChecker::WholeFile &file = m_checker->wholeFile();
        m_wholeUrl = file.url;
        m_wholeState = file.state;
        m_wholeDownload->start(m_checker->network(), file.url, m_target, file.size, file.sha256);
        return;
    }
    // The control file the check read is the one built from: it is not fetched a second time.
    m_download->start(m_checker->control(), m_checker->controlUrl(), m_program.package, m_target);
}

void ProgramUpdate::downloaded(bool ok, const QString &error)
{
    if (!m_running)
        return;
    if (m_cancelled)
        return finish(Result::Cancelled, QString());
    if (!ok)
        return finish(Result::Failed, tr("无法下载新版本：%1").arg(error));
    qDebug() << "update: downloaded" << bytesDownloaded() << "of" << fileSize() << "bytes, the rest from"
             << m_program.package;
    haveNewVersion(m_download->digest());
}

void ProgramUpdate::haveNewVersion(const PackageDigest &digest)
{
    m_newDigest = digest;
    if (m_waitBeforeInstalling) {
        m_waitingToInstall = true;
        emit readyToInstall();
        return;
    }
    install();
}

void ProgramUpdate::install()
{
    if (!m_running || m_package || m_target.isEmpty())
        return;
    m_waitingToInstall = false;
    if (m_cancelled)
        return finish(Result::Cancelled, QString());
    // Another update of this run may have taken the name since the download began: the name is
    // chosen again now that the updates before this one are installed.
    const QString target =
        m_folder + QLatin1Char('/') + newFileName(m_layout, m_offeredName, m_program.package);
    if (target != m_target) {
        if (::rename(QFile::encodeName(m_target).constData(), QFile::encodeName(target).constData()) != 0)
            return finish(Result::Failed, tr("无法安装新版本：%1").arg(FileOps::errorText(errno)));
        m_target = target;
    }
    emit stageChanged(Stage::Installing);
    m_package = new PackageLoad(this);
    connect(m_package, &PackageLoad::loadFinish, this, &ProgramUpdate::loaded);
    m_package->load(m_target);
}

void ProgramUpdate::wholeDownloaded(bool ok, const QString &error)
{
    if (!m_running || m_cancelled || !ok || !m_wholeDownload->digest().isValid())
        return downloaded(ok && m_wholeDownload->digest().isValid(),
                          ok ? QStringLiteral("cannot read %1").arg(m_target) : error);
    // What the check read is what the next check compares; the answer itself serves when it read none.
    if (m_wholeState.isEmpty())
        m_wholeState = m_wholeDownload->serverState();
    // A release file's date says when it was put there, not that it differs: the same bytes again
    // are no update, only remembered as what is installed.
    // The installed copy is read only when the check did not and its record does not say.
    if (QFileInfo(m_program.package).size() == m_wholeDownload->fileSize()) {
        InstallRecord installed = m_program.record;
        installed.package = m_program.package;
        if (m_checker->installedDigest().describes(m_program.package))
            installed.packageDigest = m_checker->installedDigest();
        if (installedPackageSha256(installed) == m_wholeDownload->sha256()) {
            UpdateChecker::rememberState(m_wholeUrl, m_wholeState);
            return finish(Result::UpToDate, QString());
        }
    }
    haveNewVersion(m_wholeDownload->digest());
}

void ProgramUpdate::keepWhatTheUserChose(PackageLoad *package, const InstalledProgram &program)
{
    const QString name =
        program.hasRecord && !program.record.name.isEmpty() ? program.record.name : program.name;
    package->setName(name);
    const DesktopEntry::File entry = DesktopEntry::File::read(program.entry);
    package->setCategories(LauncherCategories::keyFor(
        entry.list(QStringLiteral("Desktop Entry"), QStringLiteral("Categories"))));
    if (program.icon.startsWith(QLatin1Char('/')) && QFileInfo(program.icon).isFile())
        package->setIconChoice(program.icon, true);
    else
        package->setIconChoice(program.icon.isEmpty() ? fallbackIconName() : program.icon, false);
    package->setReplaceTarget(program);
    package->setAdoptPackage(true);
}

void ProgramUpdate::loaded()
{
    if (!m_running || !m_package)
        return;
    if (m_cancelled)
        return finish(Result::Cancelled, QString());
    if (m_package->loadRefused())
        return finish(Result::Failed, tr("下载的新版本不是 AppImage 软件包：%1").arg(m_package->loadError()));

    const PackageSignature signature = m_package->signature();
    const QString oldKey =
        m_program.record.signingKey.isEmpty() ? m_oldKey.result() : m_program.record.signingKey;
    if (signature.state == PackageSignature::State::Invalid)
        return finish(Result::Failed, tr("新版本的签名无效：%1").arg(signature.error));
    // A signature that cannot be checked proves no more than none.
    if (!oldKey.isEmpty() && signature.state == PackageSignature::State::Unverifiable)
        return finish(
            Result::Failed,
            tr("已安装的版本有签名，新版本的签名却无法核对（%1），因此不更新。").arg(signature.error));
    if (!oldKey.isEmpty() && signature.state != PackageSignature::State::Signed)
        return finish(Result::Failed, tr("已安装的版本有签名，新版本却没有，因此不更新。"));
    // A publisher moving to a new key signs with the old one too; without that, only the user can
    // tell a new key from someone else's.
    if (!oldKey.isEmpty() && signature.fingerprint != oldKey && !signature.fingerprints.contains(oldKey) &&
        signature.fingerprint != m_acceptedNewKey) {
        m_newSigningKey = signature.fingerprint;
        return finish(Result::NewSigningKey,
                      tr("新版本的签名密钥 %1 不是已安装版本的密钥 %2，新版本也没有同时由原来的密钥签名。")
                          .arg(signature.fingerprint, oldKey));
    }
    m_unsigned = oldKey.isEmpty() && signature.state == PackageSignature::State::Unsigned;
    const PackageInfo info = m_package->packageInfo();
    if (!m_acceptReplacedRelease &&
        UpdateChecker::isSameRelease(installedRelease(m_program), {info.version, m_offeredName}))
        return finish(Result::ReplacedRelease, replacedRelease(info.version));

    const QString other = m_allowOtherProgram ? QString() : otherProgram(oldKey);
    if (!other.isEmpty()) {
        m_checker->rememberRefused();
        return finish(Result::OtherProgram, other);
    }
    const QString older = m_allowDowngrade ? QString() : olderVersion();
    if (!older.isEmpty()) {
        m_checker->rememberRefused();
        return finish(Result::Downgrade, older);
    }
    const QString lessSafe = m_allowLessSafe ? QString() : lessSafeNextSource();
    if (!lessSafe.isEmpty())
        return finish(Result::Failed, lessSafe);

    // What the user chose when installing stays: name, category and icon. The version replaced is
    // kept for a way back.
    keepWhatTheUserChose(m_package, m_program);
    m_package->setKeepReplaced(true);
    // Hashed as it was built or fetched: the install need not read it again for its record.
    m_package->setPackageDigest(m_newDigest);
    // On the pool: other updates of the same run go on downloading meanwhile, also while this one
    // waits for the data home.
    connect(m_package, &PackageLoad::installFinished, this, &ProgramUpdate::installed);
    m_package->startInstall();
}

void ProgramUpdate::installed(bool ok)
{
    if (!m_running || !m_package)
        return;
    if (!ok) {
        // Another run installed this version while this one downloaded it.
        if (m_package->lastInstallFoundUpToDate())
            return finish(Result::UpToDate, QString());
        return finish(Result::Failed, tr("无法安装新版本：%1").arg(m_package->lastError()));
    }
    if (!m_wholeUrl.isEmpty())
        UpdateChecker::rememberState(m_wholeUrl, m_wholeState);
    m_newVersion = m_package->packageInfo().version;
    m_releaseNotes = m_package->packageInfo().metainfo.releases.value(0).notes;
    finish(Result::Updated, QString());
}

void ProgramUpdate::finish(Result result, const QString &message)
{
    if (!m_running)
        return;
    m_running = false;
    m_waitingToInstall = false;
    if (m_package) {
        // May be inside its own signal.
        m_package->deleteLater();
        m_package = nullptr;
    }
    if (m_oldKey.isStarted())
        m_oldKey.waitForFinished();
    if (m_oldNames.isStarted())
        m_oldNames.waitForFinished();
    removeDownloads();
    if (result == Result::Failed)
        qDebug() << "update:" << m_program.name << message;
    emit finished(result, message);
}

void ProgramUpdate::removeDownloads()
{
    if (!m_folder.isEmpty())
        FileOps::removeTree(m_folder);
    if (m_folderLock >= 0)
        ::close(m_folderLock);
    m_folderLock = -1;
    m_folder.clear();
    m_target.clear();
}

QString ProgramUpdate::plainHttp(const QUrl &from) const
{
    // The package's own update information is its publisher's choice, and the control file's checksum
    // guards the bytes; a source the user typed, or a package fetched whole, has nothing of the kind:
    // over plain http anyone on the way could hand over a program of their own.
    if (from.scheme() != QLatin1String("http") || (!m_source.fromUser && !m_checker->isWholeDownload()))
        return QString();
    return tr("新版本要经不加密的 http 下载（%1），途中可能被人替换，因此不更新；确需如此，请加上 "
              "--allow-http。")
        .arg(from.toString());
}

QString ProgramUpdate::replacedRelease(const QString &version) const
{
    return tr("发布者替换了已发布的文件：“%1”仍是版本 %2，文件名也没有变，内容却与已安装的不同。"
              "可能是发布者重新打包，也可能是有人换掉了它。")
        .arg(m_offeredName, version);
}

QString ProgramUpdate::olderVersion() const
{
    // A key that signed 1.0 may also have signed 0.1, with its old faults: going back is asked for. A
    // channel that never had versions goes on as it is; one that had them does not lose them.
    const QString installed = m_program.hasRecord ? m_program.record.version : QString();
    const QString offered = m_package->packageInfo().version;
    if (!PackageVersion::isVersion(installed) || PackageVersion::compare(offered, installed) >= 0)
        return QString();
    if (!PackageVersion::isVersion(offered))
        return offered.isEmpty()
                   ? tr("新版本没有版本号，无法确认它比已安装的版本 %1 新。").arg(installed)
                   : tr("新版本的“%1”不是版本号，无法确认它比已安装的版本 %2 新。").arg(offered, installed);
    return tr("新版本 %1 比已安装的版本 %2 旧。").arg(offered, installed);
}

namespace {

// Where a check of `info` asks first.
QUrl firstAddress(const UpdateInfo &info)
{
    switch (info.transport) {
    case UpdateInfo::Transport::Zsync:
        return info.controlUrl;
    case UpdateInfo::Transport::Direct:
        return info.downloadUrl;
    case UpdateInfo::Transport::GitHubReleases:
        return UpdateChecker::releasesApiBase();
    case UpdateInfo::Transport::None:
    case UpdateInfo::Transport::Unsupported:
        break;
    }
    return QUrl();
}

bool sameName(const QStringList &names, const QString &name)
{
    return std::any_of(names.cbegin(), names.cend(), [&name](const QString &other) {
        return other.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0;
    });
}

} // namespace

QUrl ProgramUpdate::lessSafeNextAddress(const InstalledProgram &program, const QUrl &fetchedFrom,
                                        const QString &newUpdateInformation)
{
    InstalledProgram next = program;
    next.hasRecord = true;
    next.record.updateInformation = newUpdateInformation;
    next.record.updateInformationKnown = true;
    const QUrl to = firstAddress(updateInfo(next));
    return UpdateNetwork::lessSafe(fetchedFrom, to) ? to : QUrl();
}

QString ProgramUpdate::lessSafeNextSource() const
{
    // The next update looks where the new version says, unless the user's source comes first: plain
    // http after https could be anyone, whichever kind of source brought this version.
    const QUrl from = m_wholeUrl.isEmpty() ? m_checker->controlUrl() : m_wholeUrl;
    const QUrl to = lessSafeNextAddress(m_program, from, UpdateInfo::read(m_target).text);
    if (to.isEmpty())
        return QString();
    return tr("新版本把更新地址从 https 改成了不加密的 http（%1），因此不更新。").arg(to.toString());
}

bool ProgramUpdate::isAnotherProgram(const Identity &installed, const Identity &offered)
{
    for (const QString &name : offered.names) {
        if (!name.trimmed().isEmpty() && sameName(installed.names, name))
            return false;
    }
    if (!installed.updateInformation.isEmpty() && installed.updateInformation == offered.updateInformation)
        return false;
    return installed.signingKey.isEmpty() || installed.signingKey != offered.signingKey;
}

QString ProgramUpdate::otherProgram(const QString &oldKey) const
{
    Identity installed;
    installed.names = m_oldNames.result();
    installed.names << m_program.name;
    if (m_program.hasRecord)
        installed.names << m_program.record.name;
    installed.updateInformation = packageUpdateInfo(m_program).text;
    installed.signingKey = oldKey;
    const PackageInfo info = m_package->packageInfo();
    Identity offered;
    offered.names << DesktopEntry::plainText(info.name);
    for (const auto &translation : info.names)
        offered.names << DesktopEntry::plainText(translation.second);
    offered.updateInformation = UpdateInfo::read(m_target).text;
    const PackageSignature signature = m_package->signature();
    if (signature.state == PackageSignature::State::Signed)
        offered.signingKey = signature.fingerprint;
    if (!isAnotherProgram(installed, offered))
        return QString();
    const QString name =
        offered.names.value(0).isEmpty() ? QFileInfo(m_target).fileName() : offered.names.first();
    return tr("新版本是另一个程序“%1”：名称、更新信息和签名密钥都与已安装的“%2”不同。")
        .arg(name, m_program.name);
}
