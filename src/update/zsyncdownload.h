// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "installrecord.h"
#include "requestlimiter.h"
#include "seedmatcher.h"
#include "zsynccontrol.h"

#include <QFutureWatcher>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVector>

#include <atomic>
#include <memory>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

class MultipartByteRanges;

// Builds a newer version of a file from an older one (the seed) and a zsync control file: the seed
// is scanned on the pool for blocks the new file shares with it (SeedMatcher), and only the missing
// byte ranges are fetched, several ranges per request over one kept-alive connection. Answers may
// be multipart/byteranges, single ranges (the rest is asked again) or the whole file (200), which is
// then used as it is. What arrives goes to the file as it comes, so memory stays bounded whatever
// the sizes. The file is built in a temporary file beside the target and checked against the
// control file's SHA-1 before it is renamed over the target; on failure or cancel the temporary
// file is removed. The seed is only read, so it may be the target itself.
//
// The matching is done here rather than by Debian's zsync client, which speaks plain HTTP only.
class ZsyncDownload : public QObject
{
    Q_OBJECT

public:
    // Ranges asked for in one request: enough to keep round trips few, few enough for any server's
    // header limits.
    static constexpr int kRangesPerRequest = 64;

    explicit ZsyncDownload(QObject *parent = nullptr);
    ~ZsyncDownload() override; // waits for the pool's part

    // Fetches the control file at `controlUrl`, then builds `targetPath`.
    void start(const QUrl &controlUrl, const QString &seedPath, const QString &targetPath);
    // Builds `targetPath` from a control file at hand; its relative target URL is resolved against
    // `controlUrl`, as zsync does.
    void start(const ZsyncControl &control, const QUrl &controlUrl, const QString &seedPath,
               const QString &targetPath);
    // Stops; finished(false, ...) follows.
    void cancel();
    // Requests go through `network` (owned by the caller, outliving this) instead of an own one, so
    // that the ranges follow the control file over the same kept-alive connection.
    void setNetwork(QNetworkAccessManager *network);
    // The same through `limiter`'s manager, each request waiting its turn there; they follow the
    // check that found the update, so they go before checks not yet begun.
    void setRequestLimiter(RequestLimiter *limiter);
    // Whether the file may come over http when its control file came over https (default no).
    void setAllowLessSafe(bool allow) { m_allowLessSafe = allow; }

    bool isRunning() const { return m_running; }
    bool isMatching() const { return m_matching.isRunning(); }
    qint64 fileSize() const { return m_control.length; }
    qint64 bytesFromSeed() const { return m_seeded; }
    qint64 bytesDownloaded() const { return m_downloaded; } // of the target, not the control file
    qint64 requestsMade() const { return m_requests; }      // for the file, not the control file
    QString temporaryPath() const { return m_temporaryPath; }
    // The built file's digests, both from the one read that checks it; valid once it finished well.
    const PackageDigest &digest() const { return m_digest; }

signals:
    // `downloaded` of the `total` bytes the seed does not have; percent of that.
    void progress(qint64 downloaded, qint64 total, int percent);
    // Exactly once for each start().
    void finished(bool ok, const QString &error);

private:
    struct Range
    {
        qint64 start;
        qint64 end; // exclusive
    };
    enum class Answer { Unchecked, Whole, Single, Parts };

    void begin();
    void controlArrived();
    void build(const ZsyncControl &control);
    void seedMatched();
    void fetchNext();
    void sendRanges(const QNetworkRequest &request);
    bool checkAnswer(QNetworkReply *reply);
    bool writePiece(qint64 offset, const char *data, qint64 size);
    void rangeData();
    void rangeFinished();
    void verify();
    void verified();
    void fail(const QString &error);
    void reportProgress();

    QNetworkAccessManager *m_network;
    QPointer<RequestLimiter> m_limiter;
    QPointer<QNetworkReply> m_reply;
    PackageDigest m_digest;
    QTimer *m_deadline;
    ZsyncControl m_control;
    QUrl m_controlUrl;
    QUrl m_targetUrl;
    QString m_seedPath;
    QString m_targetPath;
    QString m_temporaryPath;
    std::unique_ptr<QFile> m_output;
    QVector<Range> m_ranges; // still to fetch, in order
    QVector<Range> m_asked;  // by the request under way
    QVector<Range> m_got;    // by its answer so far
    Answer m_answer = Answer::Unchecked;
    std::unique_ptr<MultipartByteRanges> m_parts;
    qint64 m_pieceAt = 0;  // where the next byte of a whole or single-range answer goes
    qint64 m_pieceEnd = 0; // and where that answer ends
    bool m_done = false;   // a whole-file answer brought everything
    bool m_allowLessSafe = false;
    qint64 m_toFetch = 0;
    qint64 m_downloaded = 0;
    qint64 m_seeded = 0;
    qint64 m_requests = 0;
    qint64 m_rangesAtFirst = 0; // missing after the matching
    bool m_running = false;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    QFutureWatcher<SeedMatcher::Result> m_matching;
    QFutureWatcher<PackageDigest> m_hashing;
};
