#pragma once

#include "zsynccontrol.h"

#include <QBitArray>
#include <QFutureWatcher>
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

// Builds a newer version of a file from an older one (the seed) and a zsync control file: the seed
// is scanned on the pool for blocks the new file shares with it (rolling checksum, then MD4), and
// only the missing byte ranges are fetched, one HTTP Range request per run of adjacent missing
// blocks. A server that ignores Range and answers 200 with the whole file is used as it is. The
// file is built in a temporary file beside the target and checked against the control file's SHA-1
// before it is renamed over the target; on failure or cancel the temporary file is removed. The
// seed is only read, so it may be the target itself.
//
// The matching is done here rather than by Debian's zsync client, which speaks plain HTTP only.
class ZsyncDownload : public QObject
{
    Q_OBJECT

public:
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

    bool isRunning() const { return m_running; }
    qint64 fileSize() const { return m_control.length; }
    qint64 bytesFromSeed() const { return m_seeded; }
    qint64 bytesDownloaded() const { return m_downloaded; } // of the target, not the control file
    QString temporaryPath() const { return m_temporaryPath; }

signals:
    // `downloaded` of the `total` bytes the seed does not have; percent of that.
    void progress(qint64 downloaded, qint64 total, int percent);
    // Exactly once for each start().
    void finished(bool ok, const QString &error);

public:
    struct SeedMatch
    {
        QString error;
        QBitArray have; // per block of the target: written from the seed
        qint64 seeded = 0;
    };

private:
    struct Range
    {
        qint64 start;
        qint64 end; // exclusive
    };

    void controlArrived();
    void seedMatched();
    void fetchNext();
    void rangeData();
    void rangeFinished();
    void verify();
    void verified();
    void fail(const QString &error);
    void reportProgress();

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    ZsyncControl m_control;
    QUrl m_controlUrl;
    QUrl m_targetUrl;
    QString m_seedPath;
    QString m_targetPath;
    QString m_temporaryPath;
    std::unique_ptr<QFile> m_output;
    QVector<Range> m_ranges;
    int m_nextRange = 0;
    qint64 m_rangeAt = 0; // where the next byte of the current answer goes
    qint64 m_rangeEnd = 0;
    bool m_wholeFile = false; // the server answered with the whole file
    bool m_answerChecked = false;
    qint64 m_toFetch = 0;
    qint64 m_downloaded = 0;
    qint64 m_seeded = 0;
    bool m_running = false;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    QFutureWatcher<SeedMatch> m_matching;
    QFutureWatcher<QByteArray> m_hashing;
};
