// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "installrecord.h"
#include "requestlimiter.h"
#include "updateinfo.h"
#include "zsynccontrol.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Tells whether a newer version of an installed package is out, from the update information the
// package carries: the control file it names (zsync), or the one a GitHub-style release lists
// (gh-releases-zsync), is fetched and its SHA-1 compared with the package's own, which is computed
// on the pool. Release listings come from releasesApiBase().
//
// A source the user gave may name a package to fetch whole instead (UpdateInfo::isWholeDownload):
// a fixed address, asked with HEAD (or a GET cut short), or a release file. It is new when the release's
// SHA-256 differs from the installed package's, or, where no SHA-256 is listed, unless the server's ETag or
// Last-Modified is the one the last update fetched (rememberState).
class UpdateChecker : public QObject
{
    Q_OBJECT

public:
    enum class State {
        UpToDate,        // text: the package's SHA-1
        UpdateAvailable, // text: the new file's name as the control file gives it; see controlUrl()
        Unsupported,     // text: the update information as the package carries it (may be empty)
        Failed,          // text: why
    };
    Q_ENUM(State)

    // QSettings key of the releases service; the environment variable kApiVariable wins over it.
    static constexpr const char *kApiSettingsKey = "updates/releasesApi";
    static constexpr const char *kApiVariable = "ORVEXA_RELEASES_API";
    // QSettings key of a GitHub token, sent to the releases service alone (and never shown): with
    // it the service allows thousands of listings an hour instead of 60.
    static constexpr const char *kTokenSettingsKey = "updates/githubToken";

    explicit UpdateChecker(QObject *parent = nullptr);
    ~UpdateChecker() override; // waits for the pool's part

    // Its requests wait their turn in `limiter` (owned by the caller, outliving this) instead of an
    // own one, beside those of other checks and downloads. Not while a check runs.
    void setRequestLimiter(RequestLimiter *limiter);
    // What the record keeps of the installed copy's digests, used instead of reading the copy
    // while it still describes it.
    void setInstalledDigest(const PackageDigest &digest) { m_knownDigest = digest; }
    // The installed copy's digests as the last check found them; invalid when it read none. When
    // it had to read the copy, digestRead() is true: the record may keep them for the next time.
    const PackageDigest &installedDigest() const { return m_digest; }
    bool digestRead() const { return m_digestRead; }

    // Reads the package's update information and checks; result() follows exactly once.
    void check(const QString &packagePath);
    void check(const UpdateInfo &info, const QString &packagePath);

    // A package fetched whole, as the check found it.
    struct WholeFile
    {
        QUrl url;
        QString name;
        qint64 size = -1;  // -1 when the server does not say
        QByteArray sha256; // raw; empty when the release lists none
        QString state;     // the server's ETag or Last-Modified, or the release file's date
    };
    const WholeFile &wholeFile() const { return m_whole; }
    bool isWholeDownload() const { return m_info.isWholeDownload(); }
    // What the server said of the package an update last fetched from `url`, kept in the user's cache.
    static QString rememberedState(const QUrl &url);
    static void rememberState(const QUrl &url, const QString &state);

    // The control file of the newer version, once a check found one: what ZsyncDownload starts with.
    QUrl controlUrl() const { return m_controlUrl; }
    const ZsyncControl &control() const { return m_control; }
    // What its requests go through; a download that follows a check may use it too.
    QNetworkAccessManager *network() const;
    RequestLimiter *requestLimiter() const { return m_limiter; }
    // Whether a release listing fetched over https may send the control file over http (default no).
    void setAllowLessSafe(bool allow) { m_allowLessSafe = allow; }
    // The update this check found was refused unasked (an older version, another program): remembered
    // in the user's cache, so that checks that skip refused offers take the program as up to date
    // until the server offers other bytes, rather than announce going back as an update every day.
    void rememberRefused();
    void setSkipRefused(bool skip) { m_skipRefused = skip; }

    // What names a published file besides its bytes.
    struct Release
    {
        QString version; // empty where not known (a check does not know the new version's)
        QString fileName;
    };
    // Whether `offered`, whose bytes differ from `installed`'s, is the same release all the same:
    // the same file name, and the same version, or, where the offer's version is not known yet,
    // a file name that says the installed version. A publisher does not put other bytes under a
    // published name and version, unless the file was replaced.
    static bool isSameRelease(const Release &installed, const Release &offered);
    // What is installed, for telling a replaced release from an update; none by default.
    void setInstalledRelease(const Release &installed) { m_installed = installed; }
    // After UpdateAvailable: the offer has the installed version's name and version but other bytes.
    bool isReplacedRelease() const { return m_replacedRelease; }

    static QUrl releasesApiBase(); // default https://api.github.com
    // Whether a release asset's name matches a file pattern where `*` stands for any run of characters.
    static bool matchesPattern(const QString &name, const QString &pattern);
    // The control file's address among the assets of a release listing (JSON); empty when none matches.
    static QUrl pickControlFile(const QByteArray &releaseJson, const QString &pattern);
    // The first release file that matches `pattern` and is not a control file; an empty url when none does.
    static WholeFile pickWholeFile(const QByteArray &releaseJson, const QString &pattern);

signals:
    void result(UpdateChecker::State state, const QString &text);

private:
    // Sends the request `make` makes once the limiter lets it go; the check's time bound starts
    // with its first request.
    void send(const QUrl &url, std::function<QNetworkReply *()> make);
    // Gets `url` and hands its body to `arrived`; a failed request ends the check. Other checks of
    // the same limiter asking for the same document at the same time share the one request.
    void fetch(const QUrl &url, void (UpdateChecker::*arrived)(const QByteArray &body));
    void fetchControl(const QUrl &url);
    void releaseArrived(const QByteArray &body);
    // The release listing, asked for with the ETag of the one read before: an unchanged listing
    // costs the service's hourly allowance nothing.
    void fetchListing(const QUrl &url);
    void listingArrived(const QString &cache, const QByteArray &cachedBody);
    void controlArrived(const QByteArray &body);
    // The package at a fixed address, asked for its headers alone: with HEAD, or with a GET given up
    // once its headers are in, where the server refuses HEAD.
    void fetchHeaders(const QUrl &url, bool get = false);
    void takeHeaders(QNetworkReply *reply, const QUrl &url);
    void decideWhole();
    void hashed();
    void decide();
    // What the update found is: the control file's SHA-1, the release's SHA-256, or else what the
    // server said of the file; empty when nothing tells.
    QString offer() const;
    QUrl offerUrl() const;
    // UpdateAvailable, unless the offer is one refused before and refused offers are skipped.
    void finishAvailable(const QString &text);
    void finish(State state, const QString &text);

    QPointer<RequestLimiter> m_limiter;
    QPointer<QNetworkReply> m_reply;
    bool m_sentOne = false;
    QTimer *m_deadline;
    QUrl m_listingUrl;
    ZsyncControl m_control;
    bool m_allowLessSafe = false;
    bool m_skipRefused = false;
    UpdateInfo m_info;
    QUrl m_controlUrl;
    QByteArray m_packageDigest; // SHA-1, or SHA-256 for a whole file whose release lists one
    PackageDigest m_knownDigest;
    PackageDigest m_digest;
    bool m_digestRead = false;
    WholeFile m_whole;
    bool m_wholeKnown = false;
    bool m_running = false;
    Release m_installed;
    bool m_replacedRelease = false;
    struct Hashed
    {
        PackageDigest digest;
        bool read = false; // from the copy, not the record
    };
    QFutureWatcher<Hashed> m_hashing;
};
