// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "datahome.h"
#include "installedprograms.h"
#include "updatechecker.h"
#include "updateinfo.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

class PackageLoad;
class RequestLimiter;
class WholeDownload;
class ZsyncDownload;

// Brings one installed program to the version its update information points to. The new version is
// built from the installed one's blocks plus what the server sends, into a folder of its own beside
// the package copies, and checked: the control file's SHA-1, then the signature, which must be by
// the installed version's key when that one was signed (a new key only when that key signed too, or
// when the user accepted it), and other bytes under the installed version's name and version only
// when accepted. It is then installed over the old version as a replacing install does: the home
// folder, the entry's file name, the name, the category and the icon stay. Whatever fails, or a
// cancel, leaves the installed version as it was and no downloaded file behind.
//
// Installing loads the new version into the working folder: Core::init() must have been called.
class ProgramUpdate : public QObject
{
    Q_OBJECT

public:
    enum class Result {
        Updated,
        UpToDate,
        Unsupported, // message: the update information as the package carries it (may be empty)
        Failed,      // message: why
        Cancelled,
        Downgrade,    // message: why; the new version is older than the installed one, or has no version
        OtherProgram, // message: why; the new version is another program than the installed one
        // message: why; other bytes under the installed version's file name and version
        ReplacedRelease,
        // message: why; signed by another key than the installed version, and not by that one as
        // well: newSigningKey() names it
        NewSigningKey,
    };
    Q_ENUM(Result)

    enum class Stage { Checking, Downloading, Installing };
    Q_ENUM(Stage)

    explicit ProgramUpdate(const DataHome &layout, QObject *parent = nullptr);
    ~ProgramUpdate() override;

    // Its check and download wait their turn in `limiter` (owned by the caller, outliving this),
    // beside other updates' and checks'. Not while an update runs.
    void setRequestLimiter(RequestLimiter *limiter);
    // With `wait`, a downloaded new version waits, announced by readyToInstall(), until install()
    // is called: the caller installs one at a time while others download.
    void setWaitBeforeInstalling(bool wait) { m_waitBeforeInstalling = wait; }
    bool isWaitingToInstall() const { return m_waitingToInstall; }
    void install();

    void start(const InstalledProgram &program);
    // Honoured until installing begins, which is short and takes itself back when it fails.
    void cancel();

    // An older version than the installed one is refused unless allowed; so is an update address
    // that goes from https to http.
    void setAllowDowngrade(bool allow) { m_allowDowngrade = allow; }
    void setAllowLessSafe(bool allow);
    // A new version that is another program replaces the installed one only when allowed.
    void setAllowOtherProgram(bool allow) { m_allowOtherProgram = allow; }
    // Other bytes published under the installed version's name and version are taken only when
    // accepted; so is a new signing key not vouched for by the old one, by its fingerprint.
    void setAcceptReplacedRelease(bool accept) { m_acceptReplacedRelease = accept; }
    void setAcceptedNewKey(const QString &fingerprint);

    // What tells one program from another across its versions.
    struct Identity
    {
        QStringList names;
        QString updateInformation; // the package's own, as it carries it
        QString signingKey;
    };
    // Where the next update of `program` would ask first once its new version, fetched from
    // `fetchedFrom`, carries `newUpdateInformation`, when that leaves https for plain http; empty
    // otherwise. The user's source counts where it comes first.
    static QUrl lessSafeNextAddress(const InstalledProgram &program, const QUrl &fetchedFrom,
                                    const QString &newUpdateInformation);
    // Whether `offered` is another program than `installed`: no name in common, and neither the same
    // update information nor the same signing key where the installed one has them.
    static bool isAnotherProgram(const Identity &installed, const Identity &offered);

    // Where the program's newer versions are: what the package says (its record's copy, else the
    // package copy's own), unless it says nothing usable or the user preferred a source of their own.
    static UpdateInfo updateInfo(const InstalledProgram &program);
    static UpdateInfo packageUpdateInfo(const InstalledProgram &program);
    // The installed version's name and version, as a check compares an offer with them.
    static UpdateChecker::Release installedRelease(const InstalledProgram &program);
    // Installs `package` over `program` as the user made it: its name, category, icon, entry and home
    // stay. What an update and a way back share.
    static void keepWhatTheUserChose(PackageLoad *package, const InstalledProgram &program);

    QString newVersion() const { return m_newVersion; }
    // What the new version's metainfo says of its newest release; empty when it says nothing.
    QString releaseNotes() const { return m_releaseNotes; }
    // After NewSigningKey: the fingerprint of the key the new version is signed with.
    QString newSigningKey() const { return m_newSigningKey; }
    // After Updated: the new version carries no signature, as the installed one did not.
    bool isUnsigned() const { return m_unsigned; }
    qint64 bytesDownloaded() const;
    qint64 fileSize() const;

signals:
    void stageChanged(ProgramUpdate::Stage stage);
    void readyToInstall();
    void progress(qint64 downloaded, qint64 total, int percent);
    // Exactly once for each start().
    void finished(ProgramUpdate::Result result, const QString &message);

private:
    void checked(UpdateChecker::State state, const QString &text);
    void downloaded(bool ok, const QString &error);
    void wholeDownloaded(bool ok, const QString &error);
    void loaded();
    void installed(bool ok);
    // The new version, downloaded whole or built, with both digests of its bytes.
    void haveNewVersion(const PackageDigest &digest);
    void finish(Result result, const QString &message);
    void removeDownloads();
    // Why the new version is not taken without being asked for, or empty: plain http for a source
    // the user gave or a whole file, an older or version-less version, a next update over plain
    // http after this one over https, another program.
    QString plainHttp(const QUrl &from) const;
    QString olderVersion() const;
    QString lessSafeNextSource() const;
    QString otherProgram(const QString &oldKey) const;
    QString replacedRelease(const QString &version) const;

    DataHome m_layout;
    UpdateChecker *m_checker;
    ZsyncDownload *m_download;
    WholeDownload *m_wholeDownload;
    QString m_wholeState; // the server's word for a whole file, remembered once it is installed
    QUrl m_wholeUrl;
    PackageLoad *m_package = nullptr;
    InstalledProgram m_program;
    QString m_folder;      // this run's downloads
    int m_folderLock = -1; // held while the folder is this run's
    QString m_target;
    QString m_offeredName;           // the new file's name as the server gives it
    QFuture<QString> m_oldKey;       // the installed version's signing key, when its record does not say it
    QFuture<QStringList> m_oldNames; // the installed copy's own names, read while the new one downloads
    UpdateInfo m_source;             // where this update looks
    QString m_newVersion;
    QString m_releaseNotes;
    QString m_acceptedNewKey;
    QString m_newSigningKey;
    bool m_unsigned = false;
    bool m_acceptReplacedRelease = false;
    PackageDigest m_newDigest;
    bool m_running = false;
    bool m_cancelled = false;
    bool m_waitBeforeInstalling = false;
    bool m_waitingToInstall = false;
    bool m_allowDowngrade = false;
    bool m_allowLessSafe = false;
    bool m_allowOtherProgram = false;
};
