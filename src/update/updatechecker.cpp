// SPDX-License-Identifier: GPL-3.0-or-later
#include "updatechecker.h"

#include "requestlimiter.h"
#include "updatenetwork.h"
#include "zsynccontrol.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent>

namespace {

// Finds out whether another package is published than the one installed, from a control file, a
// release listing or a file's headers. check() clears the last check's state and starts by
// transport; digests are computed on the thread pool while requests go through the RequestLimiter.
// Either half may end first, so decide() and decideWhole() are called from both sides and return
// until they have what they need. A check ends in finish(), where m_running lets one result() out.
// Files in the user's cache keep listings, refused offers and the states of fetched packages
// between runs.
QString cacheFile(const QString &folder, const QUrl &url, const QString &suffix)
{
    // Hashing the encoded address gives a file name of fixed length, free of the slashes and
    // question marks an address may hold. Different folders keep the uses apart for one address.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/orvexa/") + folder + QLatin1Char('/') +
           QString::fromLatin1(QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha1).toHex()) +
           suffix;
}

// The last listing read from `url`, with its ETag, kept in the user's cache.
QString listingCacheFile(const QUrl &url)
{
    return cacheFile(QStringLiteral("releases"), url, QStringLiteral(".json"));
}

// An offer refused unasked, by the address it came from.
QString refusedFile(const QUrl &url)
{
    return cacheFile(QStringLiteral("refused"), url, QString());
}

// 4 << 20 is 4194304 bytes, 4 MiB, measured on the cache file and not on the listing inside it.
constexpr qint64 kCachedListingLimit = 4 << 20;

bool readCachedListing(const QString &file, QByteArray *etag, QByteArray *body)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly) || in.size() > kCachedListingLimit)
        return false;
    // Broken JSON gives an empty object and so two empty values, which the last line reports as no
    // cached listing. The body is in Base64 because a JSON string holds text, not raw bytes.
    const QJsonObject object = QJsonDocument::fromJson(in.readAll()).object();
    *etag = object.value(QStringLiteral("etag")).toString().toUtf8();
    *body = QByteArray::fromBase64(object.value(QStringLiteral("body")).toString().toLatin1());
    return !etag->isEmpty() && !body->isEmpty();
}

void writeCachedListing(const QString &file, const QByteArray &etag, const QByteArray &body)
{
    // Base64 makes the body a third longer: at the 2 MiB allowed here it takes about 2.7 MiB,
    // which stays under the limit readCachedListing() sets. Without an ETag the listing could not
    // be asked about again, so it is not kept.
    if (etag.isEmpty() || body.size() > kCachedListingLimit / 2 || !QDir().mkpath(QFileInfo(file).path()))
        return;
    // QSaveFile puts the new file in place only on commit, so another check reading meanwhile sees
    // the old listing or the new one, not half of one.
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write(QJsonDocument(QJsonObject{{QStringLiteral("etag"), QString::fromUtf8(etag)},
                                            {QStringLiteral("body"), QString::fromLatin1(body.toBase64())}})
                      .toJson(QJsonDocument::Compact));
    out.commit();
}

} // namespace

UpdateChecker::UpdateChecker(QObject *parent)
    : QObject(parent), m_limiter(new RequestLimiter(this)), m_deadline(new QTimer(this))
{
    m_deadline->setSingleShot(true);
    // The interval is in milliseconds and the message wants seconds, hence the division.
    connect(m_deadline, &QTimer::timeout, this,
            [this] { finish(State::Failed, UpdateNetwork::tooSlowText(m_deadline->interval() / 1000)); });
    connect(&m_hashing, &QFutureWatcher<Hashed>::finished, this, &UpdateChecker::hashed);
}

void UpdateChecker::setRequestLimiter(RequestLimiter *limiter)
{
    // Not changed during a check, whose requests are queued and counted in the present limiter.
    if (m_running || !limiter || limiter == m_limiter)
        return;
    // Only the limiter made in the constructor has this object as its parent; one handed in
    // belongs to the caller.
    if (m_limiter->parent() == this)
        delete m_limiter;
    m_limiter = limiter;
}

QNetworkAccessManager *UpdateChecker::network() const
{
    return m_limiter->network();
}

void UpdateChecker::send(const QUrl &url, std::function<QNetworkReply *()> make)
{
    // False for a check's first request and true after it, so the later steps of a check pass
    // ahead of checks that have not begun.
    const bool follows = m_sentOne;
    m_sentOne = true;
    m_limiter->whenFree(
        url, this,
        [this, make] {
            // The turn may come when the check is over; a null reply takes no place in the
            // limiter.
            if (!m_running)
                return static_cast<QNetworkReply *>(nullptr);
            // Started when the first request goes out, so time spent queueing before it does not
            // count. Later requests find the timer active and share what is left of it.
            if (!m_deadline->isActive())
                m_deadline->start(UpdateNetwork::limits().checkSeconds * 1000);
            // Kept here so that the handlers connected in `make`, which run later, find the reply
            // in m_reply.
            m_reply = make();
            return m_reply.data();
        },
        follows);
}

UpdateChecker::~UpdateChecker()
{
    // A check given up holds no place among the requests, waiting or in flight. The limiter may be
    // gone first: its owner's other children, this check among them, go after it.
    if (m_limiter)
        m_limiter->forget(this);
    UpdateNetwork::abandon(&m_reply, this);
    m_hashing.waitForFinished();
}

bool UpdateChecker::isSameRelease(const Release &installed, const Release &offered)
{
    if (installed.fileName.isEmpty() || offered.fileName != installed.fileName)
        return false;
    // A known version settles it alone; the search in the file name is for offers that come
    // without one.
    if (!offered.version.isEmpty())
        return offered.version == installed.version;
    if (installed.version.isEmpty())
        return false;
    // The version as a word of the name: "1.2" is in "app-v1.2-x86_64.AppImage", not in "app-11.2",
    // "app-1.2.3" or "app-1.2rc1".
    const QRegularExpression word(QStringLiteral("(?<![0-9.])%1(?![0-9A-Za-z]|\\.[0-9])")
                                      .arg(QRegularExpression::escape(installed.version)));
    // With 1.2 installed, "app-1.2.AppImage" matches as well: the dot after the version is
    // followed by a letter, not a digit.
    return word.match(offered.fileName).hasMatch();
}

QUrl UpdateChecker::releasesApiBase()
{
    const QString fromEnvironment = qEnvironmentVariable(kApiVariable);
    // A variable set to nothing counts as not set.
    if (!fromEnvironment.isEmpty())
        return QUrl(fromEnvironment);
    return QUrl(QSettings()
                    .value(QLatin1String(kApiSettingsKey), QStringLiteral("https://api.github.com"))
                    .toString());
}

bool UpdateChecker::matchesPattern(const QString &name, const QString &pattern)
{
    // Split before escaping, which would otherwise make the star a literal one. "app-*.zsync"
    // becomes "app-", anything, ".zsync" and must cover the whole name, so "app-1.2.zsync" matches
    // and "my-app-1.2.zsync" does not.
    QStringList pieces = pattern.split(QLatin1Char('*'));
    for (QString &piece : pieces)
        piece = QRegularExpression::escape(piece);
    const QRegularExpression expression(
        QRegularExpression::anchoredPattern(pieces.join(QStringLiteral(".*"))),
        QRegularExpression::DotMatchesEverythingOption);
    return expression.match(name).hasMatch();
}

QString UpdateChecker::rememberedState(const QUrl &url)
{
    QFile file(cacheFile(QStringLiteral("sources"), url, QString()));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // At most 4096 bytes are read. No file gives an empty string, which decideWhole() does not
    // take as a match.
    return QString::fromUtf8(file.read(4096)).trimmed();
}

void UpdateChecker::rememberState(const QUrl &url, const QString &state)
{
    const QString path = cacheFile(QStringLiteral("sources"), url, QString());
    // With no state to keep, the old file goes too, lest a later check compare with a state from
    // an earlier fetch.
    if (state.isEmpty()) {
        QFile::remove(path);
        return;
    }
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(state.toUtf8());
        out.commit();
    }
}

UpdateChecker::WholeFile UpdateChecker::pickWholeFile(const QByteArray &releaseJson, const QString &pattern)
{
    // Unreadable JSON or a missing list ends up as an empty array, and so as an empty result
    // rather than an error.
    const QJsonArray assets =
        QJsonDocument::fromJson(releaseJson).object().value(QLatin1String("assets")).toArray();
    for (const QJsonValue &asset : assets) {
        const QJsonObject object = asset.toObject();
        const QString name = object.value(QLatin1String("name")).toString();
        // A pattern such as "app*" matches "app.AppImage" and "app.AppImage.zsync" alike; the
        // control file is passed over by its ending.
        if (name.endsWith(QLatin1String(".zsync")) || !matchesPattern(name, pattern))
            continue;
        WholeFile file;
        file.url = QUrl(object.value(QLatin1String("browser_download_url")).toString(), QUrl::StrictMode);
        if (!file.url.isValid() ||
            (file.url.scheme() != QLatin1String("https") && file.url.scheme() != QLatin1String("http")))
            continue;
        file.name = name;
        file.size = object.value(QLatin1String("size")).toVariant().toLongLong();
        // A missing size reads as 0, which is turned into the -1 that stands for unknown.
        if (file.size <= 0)
            file.size = -1;
        const QString digest = object.value(QLatin1String("digest")).toString();
        if (digest.startsWith(QLatin1String("sha256:"))) {
            // fromHex() skips characters that are not hex digits, so the length is what shows a
            // damaged digest. A SHA-256 has 32 bytes, written as 64 digits; anything else counts
            // as not listed, and decideWhole() goes by the state instead.
            file.sha256 = QByteArray::fromHex(digest.mid(7).toLatin1());
            if (file.sha256.size() != 32)
                file.sha256.clear();
        }
        // The time and the id together change when a file is uploaded again under the same name,
        // which the name alone would not show.
        file.state = object.value(QLatin1String("updated_at")).toString() + QLatin1Char(' ') +
                     QString::number(object.value(QLatin1String("id")).toVariant().toLongLong());
        return file;
    }
    return WholeFile();
}

QUrl UpdateChecker::pickControlFile(const QByteArray &releaseJson, const QString &pattern)
{
    const QJsonArray assets =
        QJsonDocument::fromJson(releaseJson).object().value(QLatin1String("assets")).toArray();
    for (const QJsonValue &asset : assets) {
        const QJsonObject object = asset.toObject();
        const QString name = object.value(QLatin1String("name")).toString();
        // The pattern has to cover the ending too: "app-*.AppImage" does not match
        // "app-1.2.AppImage.zsync".
        if (!name.endsWith(QLatin1String(".zsync")) || !matchesPattern(name, pattern))
            continue;
        const QUrl url(object.value(QLatin1String("browser_download_url")).toString(), QUrl::StrictMode);
        // An asset with an unusable address is passed over, and a later one that matches may still
        // be taken.
        if (url.isValid() &&
            (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
            return url;
    }
    return QUrl();
}

void UpdateChecker::check(const QString &packagePath)
{
    QString error;
    const UpdateInfo info = UpdateInfo::read(packagePath, &error);
    if (!error.isEmpty()) {
        // finish() reports nothing unless a check is running, so the flag is raised before the
        // failure is handed to it.
        m_running = true;
        return finish(State::Failed, QStringLiteral("%1: %2").arg(packagePath, error));
    }
    check(info, packagePath);
}

void UpdateChecker::check(const UpdateInfo &info, const QString &packagePath)
{
    if (m_running)
        return;
    m_running = true;
    m_info = info;
    m_controlUrl.clear();
    m_packageDigest.clear();
    // decide() takes an empty SHA-1 here to mean that no control file has come, so the one from
    // the last check must not stay.
    m_control = ZsyncControl();
    m_whole = WholeFile();
    m_wholeKnown = false;
    m_replacedRelease = false;
    m_listingUrl.clear();
    m_sentOne = false;
    m_digest = PackageDigest();
    m_digestRead = false;
    // The record's digests while they describe the copy, else both read in one pass on the pool.
    const auto hash = [this, packagePath] {
        // The task gets its own copy of the path and the known digests, and so touches no member
        // from the pool's thread.
        InstallRecord record;
        record.package = packagePath;
        record.packageDigest = m_knownDigest;
        m_hashing.setFuture(QtConcurrent::run([record] {
            Hashed hashed;
            bool fromRecord = false;
            hashed.digest = installedPackageDigest(record, &fromRecord);
            // Tells hashed() whether the copy itself was read, in which case the digests are worth
            // keeping in the record.
            hashed.read = !fromRecord;
            return hashed;
        }));
    };
    switch (info.transport) {
    case UpdateInfo::Transport::None:
    case UpdateInfo::Transport::Unsupported:
        return finish(State::Unsupported, info.text);
    case UpdateInfo::Transport::Zsync:
        hash();
        return fetchControl(info.controlUrl);
    case UpdateInfo::Transport::Direct:
        // Nothing is hashed here: headers are not searched for a digest, so decideWhole() has only
        // the server's state to go by.
        return fetchHeaders(info.downloadUrl);
    case UpdateInfo::Transport::GitHubReleases: {
        // A whole file is compared by the SHA-256 its release lists.
        hash();
        QUrl url = releasesApiBase();
        // The newest release has a path of its own, others go by tag. The tag is encoded to stay
        // one path segment: "v1/beta" gives "tags/v1%2Fbeta".
        const QString release =
            info.release == QLatin1String("latest")
                ? QStringLiteral("latest")
                : QStringLiteral("tags/") + QString::fromLatin1(QUrl::toPercentEncoding(info.release));
        // The base keeps its own path, so one ending in "/api/v3" gives "/api/v3/repos/...". The
        // path is already encoded, hence the strict mode: the default one would take each %
        // literally and write it as %25.
        url.setPath(url.path(QUrl::FullyEncoded) +
                        QStringLiteral("/repos/%1/%2/releases/%3").arg(info.owner, info.repository, release),
                    QUrl::StrictMode);
        m_listingUrl = url;
        return fetchListing(url);
    }
    }
}

void UpdateChecker::fetch(const QUrl &url, void (UpdateChecker::*arrived)(const QByteArray &body))
{
    const bool follows = m_sentOne;
    m_sentOne = true;
    m_limiter->fetchDocument(
        url, this,
        [this] {
            // For a document another check has already sent for, this runs at once, and the time
            // bound starts then.
            if (m_running && !m_deadline->isActive())
                m_deadline->start(UpdateNetwork::limits().checkSeconds * 1000);
        },
        [this, arrived](const RequestLimiter::Document &document) {
            // documentArrived() goes through readers it has already taken out, where forget() no
            // longer reaches them. A check that ended in the meantime can thus still be called,
            // and ignores it.
            if (!m_running)
                return;
            if (!document.error.isEmpty())
                return finish(State::Failed, document.error);
            (this->*arrived)(document.body);
        },
        follows);
}

// Goes through send() and not fetch(), which passes on a body or an error only: this request has
// its own headers, and its answer is judged by status.
void UpdateChecker::fetchListing(const QUrl &url)
{
    QNetworkRequest request = UpdateNetwork::request(url);
    const QString token = QSettings().value(QLatin1String(kTokenSettingsKey)).toString().trimmed();
    if (!token.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        // The token is the service's alone: a redirect elsewhere must not carry it along.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::SameOriginRedirectPolicy);
    }
    const QString cache = listingCacheFile(url);
    QByteArray cachedEtag;
    QByteArray cachedBody;
    // The ETag is sent only when the cached body was readable too, so a 304 answer has a listing
    // to stand for.
    if (readCachedListing(cache, &cachedEtag, &cachedBody))
        request.setRawHeader("If-None-Match", cachedEtag);
    // The body is captured with the request it belongs to: a 304 then refers to exactly this
    // listing, even if another check rewrites the cache file meanwhile.
    send(url, [this, request, cache, cachedBody] {
        QNetworkReply *sent = network()->get(request);
        UpdateNetwork::limitSize(sent);
        UpdateNetwork::watchSpeed(sent);
        connect(sent, &QNetworkReply::finished, this,
                [this, cache, cachedBody] { listingArrived(cache, cachedBody); });
        return sent;
    });
}

void UpdateChecker::listingArrived(const QString &cache, const QByteArray &cachedBody)
{
    QNetworkReply *reply = m_reply;
    // Cleared first, so that finish() does not abandon a reply that has already ended.
    // deleteLater() leaves it readable until control is back in the event loop.
    m_reply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 304 && !cachedBody.isEmpty())
        return releaseArrived(cachedBody);
    // Only a refusal with no requests remaining is the hourly limit; another 403 goes on to the
    // general failure text below.
    if ((status == 403 || status == 429) && reply->rawHeader("X-RateLimit-Remaining") == "0") {
        bool known = false;
        // The header counts seconds since 1970 and is shown in local time; when it is missing or
        // no number, a word for "later" takes its place.
        const qint64 reset = reply->rawHeader("X-RateLimit-Reset").toLongLong(&known);
        const QString when = known ? QDateTime::fromSecsSinceEpoch(reset).toLocalTime().toString(
                                         QStringLiteral("yyyy-MM-dd HH:mm"))
                                   : tr("稍后");
        return finish(State::Failed,
                      tr("发布服务的请求次数已用完（每小时 %1 次），将在 %2 恢复。在设置 %3 中填入 GitHub "
                         "令牌可以提高限额。")
                          .arg(QString::fromLatin1(reply->rawHeader("X-RateLimit-Limit")), when,
                               QLatin1String(kTokenSettingsKey)));
    }
    const QString error = UpdateNetwork::failure(reply);
    if (!error.isEmpty())
        return finish(State::Failed, error);
    const QByteArray body = reply->readAll();
    // Reached only without an error, so the page of a failed request does not replace a good
    // cached listing.
    writeCachedListing(cache, reply->rawHeader("ETag"), body);
    releaseArrived(body);
}

void UpdateChecker::releaseArrived(const QByteArray &body)
{
    if (m_info.isWholeDownload()) {
        m_whole = pickWholeFile(body, m_info.pattern);
        if (m_whole.url.isEmpty())
            return finish(State::Failed, tr("发布中没有与“%1”相符的文件。").arg(m_info.pattern));
        // The file's address comes out of the listing and may have another scheme, so the two are
        // compared before anything is fetched from it.
        if (!m_allowLessSafe && UpdateNetwork::lessSafe(m_listingUrl, m_whole.url))
            return finish(State::Failed, tr("发布列表经 https 取得，却要从不加密的 http 下载新版本（%1）。")
                                             .arg(m_whole.url.toString()));
        // Raised only once m_whole is complete, since from here on hashed() may reach the decision
        // as well.
        m_wholeKnown = true;
        return decideWhole();
    }
    const QUrl control = pickControlFile(body, m_info.pattern);
    if (control.isEmpty())
        return finish(State::Failed, tr("发布中没有与“%1”相符的文件。").arg(m_info.pattern));
    if (!m_allowLessSafe && UpdateNetwork::lessSafe(m_listingUrl, control))
        return finish(
            State::Failed,
            tr("发布列表经 https 取得，却要从不加密的 http 下载控制文件（%1）。").arg(control.toString()));
    fetchControl(control);
}

void UpdateChecker::fetchControl(const QUrl &url)
{
    // Noted before the request, as both the parse error in controlArrived() and offerUrl() use it.
    m_controlUrl = url;
    fetch(url, &UpdateChecker::controlArrived);
}

void UpdateChecker::controlArrived(const QByteArray &body)
{
    // Parsed into a local first, so a control file that fails to parse leaves m_control empty.
    ZsyncControl control;
    QString why;
    if (!ZsyncControl::parse(body, &control, &why))
        return finish(State::Failed, QStringLiteral("%1: %2").arg(m_controlUrl.toString(), why));
    m_control = control;
    decide();
}

void UpdateChecker::fetchHeaders(const QUrl &url, bool get)
{
    send(url, [this, url, get] {
        QNetworkReply *sent =
            get ? network()->get(UpdateNetwork::request(url)) : network()->head(UpdateNetwork::request(url));
        UpdateNetwork::watchSpeed(sent);
        // A GET is only for the headers, from servers that refuse HEAD: the body is not waited for.
        if (get) {
            // Acts only on a 2xx status. Redirects and errors are left to the finished handler,
            // which has the failure text.
            connect(sent, &QNetworkReply::metaDataChanged, this, [this, url] {
                const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                if (status < 200 || status > 299)
                    return;
                takeHeaders(UpdateNetwork::abandon(&m_reply, this), url);
            });
        }
        connect(sent, &QNetworkReply::finished, this, [this, url, get] {
            QNetworkReply *reply = m_reply;
            m_reply = nullptr;
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // 405 and 501 are how a server says it does not take HEAD. The GET goes out as a
            // follow-up of this check, and `get` being true then keeps it from being tried again.
            if (!get && (status == 405 || status == 501))
                return fetchHeaders(url, true);
            const QString error = UpdateNetwork::failure(reply);
            if (!error.isEmpty())
                return finish(State::Failed, error);
            takeHeaders(reply, url);
        });
        return sent;
    });
}

void UpdateChecker::takeHeaders(QNetworkReply *reply, const QUrl &url)
{
    // The address asked for is kept, not the one a redirect led to, so rememberedState() is looked
    // up under the same key each time.
    m_whole.url = url;
    m_whole.name = url.fileName();
    bool known = false;
    m_whole.size = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    // A missing, unreadable or zero length is unknown, not an empty package.
    if (!known || m_whole.size <= 0)
        m_whole.size = -1;
    const QByteArray etag = reply->rawHeader("ETag");
    // The ETag is preferred because Last-Modified counts whole seconds. With neither, the state is
    // empty and the package is taken as new.
    m_whole.state = QString::fromLatin1(etag.isEmpty() ? reply->rawHeader("Last-Modified") : etag);
    m_wholeKnown = true;
    decideWhole();
}

void UpdateChecker::decideWhole()
{
    if (!m_running || !m_wholeKnown)
        return;
    if (!m_whole.sha256.isEmpty()) {
        if (!m_hashing.isFinished())
            return;
        // Hashing has ended, so an empty digest means it gave none, not that it is still to come.
        if (m_packageDigest.isEmpty())
            return finish(State::Failed, tr("无法读取已安装的软件包。"));
        if (m_packageDigest == m_whole.sha256)
            return finish(State::UpToDate, QString::fromLatin1(m_packageDigest.toHex()));
        // The offer's version is not known here and is left empty, so isSameRelease() looks for
        // the installed one in the name. If 1.2 is installed as "app-1.2.AppImage" and that name
        // is offered with other bytes, the release was replaced.
        m_replacedRelease = isSameRelease(m_installed, {QString(), m_whole.name});
        return finishAvailable(m_whole.name);
    }
    // Without a digest the server's word for the file is compared with what the last update got.
    // Before any update nothing tells (two versions often have the same size): it is taken as new,
    // and the update finds out, installing nothing when the bytes are the installed ones.
    const QString remembered = rememberedState(m_whole.url);
    // The first test matters: with nothing remembered and nothing said by the server both strings
    // are empty, and equal would wrongly read as unchanged.
    if (!m_whole.state.isEmpty() && m_whole.state == remembered)
        return finish(State::UpToDate, m_whole.state);
    finishAvailable(m_whole.name);
}

void UpdateChecker::hashed()
{
    // The digests are kept even if the check has ended by now; the decision methods return then,
    // as m_running is false.
    const Hashed hashed = m_hashing.result();
    m_digest = hashed.digest;
    // Digests that came out invalid are not reported as read, so the caller is not told to keep
    // them.
    m_digestRead = hashed.read && hashed.digest.isValid();
    // A whole file is compared by the SHA-256 its release lists.
    m_packageDigest = m_info.isWholeDownload() ? m_digest.sha256 : m_digest.sha1;
    if (m_info.isWholeDownload())
        return decideWhole();
    decide();
}

void UpdateChecker::decide()
{
    // A parsed control file always has its SHA-1: without one, none has come yet.
    if (!m_running || m_control.sha1.isEmpty() || !m_hashing.isFinished())
        return;
    if (m_packageDigest.isEmpty())
        return finish(State::Failed, tr("无法读取已安装的软件包。"));
    // Only the bytes are compared, not versions, so an older file put up by the publisher counts
    // as available too.
    if (m_packageDigest == m_control.sha1)
        return finish(State::UpToDate, QString::fromLatin1(m_packageDigest.toHex()));
    m_replacedRelease = isSameRelease(m_installed, {QString(), m_control.fileName});
    finishAvailable(m_control.fileName);
}

QString UpdateChecker::offer() const
{
    // Raw digests are turned into hex text, 40 digits for a SHA-1 and 64 for a SHA-256, so an
    // offer can be stored and compared as a string.
    if (!m_info.isWholeDownload())
        return QString::fromLatin1(m_control.sha1.toHex());
    return m_whole.sha256.isEmpty() ? m_whole.state : QString::fromLatin1(m_whole.sha256.toHex());
}

QUrl UpdateChecker::offerUrl() const
{
    return m_info.isWholeDownload() ? m_whole.url : m_controlUrl;
}

void UpdateChecker::rememberRefused()
{
    // Works from the control file or whole file the last check kept, so it belongs after
    // UpdateAvailable and before the next check. After any other outcome these are cleared, the
    // offer is empty and nothing is written.
    const QString offered = offer();
    const QString path = refusedFile(offerUrl());
    if (offered.isEmpty() || offerUrl().isEmpty() || !QDir().mkpath(QFileInfo(path).path()))
        return;
    // Lost on a full disk, the offer is only announced again.
    QSaveFile out(path);
    // One file per address: refusing a newer offer replaces the one refused before.
    if (out.open(QIODevice::WriteOnly)) {
        out.write(offered.toUtf8());
        out.commit();
    }
}

void UpdateChecker::finishAvailable(const QString &text)
{
    if (m_skipRefused && !offer().isEmpty()) {
        QFile refused(refusedFile(offerUrl()));
        // The whole text must be equal, so an offer with another digest or state at the same
        // address is announced again.
        if (refused.open(QIODevice::ReadOnly) && QString::fromUtf8(refused.read(4096)) == offer())
            return finish(State::UpToDate, offer());
    }
    finish(State::UpdateAvailable, text);
}

void UpdateChecker::finish(State state, const QString &text)
{
    // The first outcome wins: a deadline, a late reply or a hash that comes after it finds the
    // check over and reports nothing.
    if (!m_running)
        return;
    // Nothing of this check may be sent once it is over; what it had waiting goes first.
    if (m_limiter)
        m_limiter->forget(this);
    UpdateNetwork::abandon(&m_reply, this);
    // Lowered before the signal, so that a slot connected to result() can start the next check.
    m_running = false;
    m_deadline->stop();
    // After UpdateAvailable the control file or whole file stays for the download and for
    // rememberRefused(). Otherwise the accessors must not show an offer, so it is cleared.
    if (state != State::UpdateAvailable) {
        m_replacedRelease = false;
        m_controlUrl.clear();
        m_control = ZsyncControl();
        m_whole = WholeFile();
    }
    emit result(state, text);
}
