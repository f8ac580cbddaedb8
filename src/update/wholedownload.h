// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "installrecord.h"
#include "requestlimiter.h"
#include <QByteArray>

#include <QCryptographicHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Fetches a newer version whole, for a source that offers no control file: into a temporary file
// beside the target, bounded by the update limits, and checked by the size the server or release
// announced and, where the release lists one, by its SHA-256 before it is renamed over the target.
// On failure or cancel the temporary file is removed.
class WholeDownload : public QObject
{
    Q_OBJECT

public:
    explicit WholeDownload(QObject *parent = nullptr);
    ~WholeDownload() override;

    // `size` is -1 and `sha256` empty when not known beforehand.
    void start(QNetworkAccessManager *network, const QUrl &url, const QString &targetPath, qint64 size,
               const QByteArray &sha256);
    // Its request waits its turn in `limiter`, whose manager it then goes through, ahead of checks
    // not yet begun.
    void setRequestLimiter(RequestLimiter *limiter) { m_limiter = limiter; }
    // Stops; finished(false, ...) follows.
    void cancel();

    bool isRunning() const { return m_running; }
    qint64 bytesDownloaded() const { return m_received; }
    qint64 fileSize() const { return m_size; }
    QByteArray sha256() const { return m_sha256; } // of what arrived, once finished well
    // Both digests of what arrived, hashed as it came; valid once finished well.
    const PackageDigest &digest() const { return m_digest; }
    // The server's ETag or Last-Modified for what arrived.
    QString serverState() const { return m_serverState; }

signals:
    void progress(qint64 downloaded, qint64 total, int percent);
    // Exactly once for each start().
    void finished(bool ok, const QString &error);

private:
    void send(QNetworkAccessManager *network, const QUrl &url);
    void arrived();
    void done();
    void fail(const QString &error);

    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QFile> m_output;
    QString m_temporaryPath;
    QString m_targetPath;
    QTimer *m_deadline;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    QCryptographicHash m_sha1Hash{QCryptographicHash::Sha1};
    PackageDigest m_digest;
    QPointer<RequestLimiter> m_limiter;
    QByteArray m_expectedSha256;
    QByteArray m_sha256;
    QString m_serverState;
    qint64 m_size = -1;
    qint64 m_received = 0;
    qint64 m_maxBytes = 0;
    qint64 m_keepFree = 0;
    bool m_running = false;
};
