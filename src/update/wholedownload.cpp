// SPDX-License-Identifier: GPL-3.0-or-later
#include "wholedownload.h"

#include "requestlimiter.h"
#include "updatenetwork.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStorageInfo>
#include <QTimer>

#include <cstdio>
#include <sys/statvfs.h>
#include <unistd.h>

// Downloads one file into a hidden .part file beside its target and renames it into place once the
// checks pass. start() tests the limits and the disk, then send() issues the request, directly or
// when the limiter gives the turn; arrived() writes and hashes the pieces, and done() checks the
// result and renames it. Errors, cancel() and the deadline set up here all end in fail().
// m_running marks a run in progress: the handlers test it, so whatever comes after the end of a
// run is ignored.
WholeDownload::WholeDownload(QObject *parent) : QObject(parent), m_deadline(new QTimer(this))
{
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this,
            [this] { fail(UpdateNetwork::tooSlowText(m_deadline->interval() / 1000)); });
}

WholeDownload::~WholeDownload()
{
    // The limiter must drop its callback and the reply its connections before anything else, since
    // abort() would otherwise call done() on an object being destroyed. No finished signal is sent
    // from here. After a good run m_temporaryPath is empty and nothing is deleted.
    if (m_limiter)
        m_limiter->forget(this);
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply;
    }
    m_output.reset();
    if (!m_temporaryPath.isEmpty())
        QFile::remove(m_temporaryPath);
}

void WholeDownload::start(QNetworkAccessManager *network, const QUrl &url, const QString &targetPath,
                          qint64 size, const QByteArray &sha256)
{
    if (m_running)
        return;
    // Set before the checks below, because fail() does nothing unless a run is on. A failed check
    // therefore emits finished before start() returns, so callers must be connected by then.
    m_running = true;
    m_targetPath = targetPath;
    m_size = size;
    m_expectedSha256 = sha256;
    m_received = 0;
    m_sha256.clear();
    m_serverState.clear();
    m_hash.reset();
    m_sha1Hash.reset();
    m_digest = PackageDigest();
    const UpdateNetwork::Limits limits = UpdateNetwork::limits();
    m_maxBytes = limits.maxBytes;
    m_keepFree = limits.keepFree;
    m_deadline->start(limits.updateSeconds * 1000);

    const QLocale locale;
    if (size > limits.maxBytes)
        return fail(tr("新版本有 %1，超过了更新的大小上限 %2（设置 updates/maxMiB）。")
                        .arg(locale.formattedDataSize(size), locale.formattedDataSize(limits.maxBytes)));
    const QFileInfo target(targetPath);
    const QStorageInfo disk(target.absolutePath());
    // With the default reserve of 64 MiB, a version of 300 MiB needs 364 MiB free. An unknown
    // size, or a disk that does not report its room, passes here and is left to arrived().
    if (size > 0 && disk.isValid() && disk.bytesAvailable() >= 0 &&
        disk.bytesAvailable() < size + limits.keepFree)
        return fail(tr("磁盘空间不足：新版本需要 %1，%2 只剩 %3。")
                        .arg(locale.formattedDataSize(size), target.absolutePath(),
                             locale.formattedDataSize(disk.bytesAvailable())));
    // For App.AppImage this is .App.AppImage.part in the same folder, which keeps the later rename
    // within one file system. The name is fixed, so a leftover from an interrupted run is
    // truncated and reused.
    m_temporaryPath =
        target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part");
    m_output = std::make_unique<QFile>(m_temporaryPath);
    if (!m_output->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("cannot write %1: %2").arg(m_temporaryPath, m_output->errorString()));

    if (!m_limiter)
        return send(network, url);
    m_limiter->whenFree(
        url, this,
        [this, url] {
            // The turn may come after the run was cancelled or timed out; null then means that no
            // request was made.
            if (!m_running)
                return static_cast<QNetworkReply *>(nullptr);
            send(m_limiter->network(), url);
            return m_reply.data();
        },
        true);
}

void WholeDownload::send(QNetworkAccessManager *network, const QUrl &url)
{
    m_reply = network->get(UpdateNetwork::request(url));
    // limitSize() is not used, because its default cap is meant for documents held in memory; here
    // arrived() counts the bytes against m_size and m_maxBytes.
    UpdateNetwork::watchSpeed(m_reply);
    connect(m_reply, &QNetworkReply::readyRead, this, &WholeDownload::arrived);
    connect(m_reply, &QNetworkReply::finished, this, &WholeDownload::done);
}

void WholeDownload::cancel()
{
    if (m_running)
        fail(tr("已取消"));
}

void WholeDownload::arrived()
{
    if (!m_running || !m_reply)
        return;
    const QByteArray data = m_reply->readAll();
    m_received += data.size();
    // Never more than announced, nor than any update may be: a server that goes on is refused.
    if ((m_size > 0 && m_received > m_size) || m_received > m_maxBytes)
        return fail(tr("服务器发来的新版本比它宣称的 %1 字节更大。").arg(m_size > 0 ? m_size : m_maxBytes));
    // A server that sends no length was checked against nothing at the start, and another program
    // may fill the disk meanwhile: the room to spare is kept as each piece is written.
    struct statvfs disk;
    // The room left after this piece is compared with the reserve: with 64 MiB to keep, 70 MiB
    // free and a 1 MiB piece go on, 64.5 MiB free do not. If the file system cannot be asked, the
    // test is skipped.
    if (::fstatvfs(m_output->handle(), &disk) == 0 &&
        qint64(disk.f_bavail) * qint64(disk.f_frsize) - data.size() < m_keepFree) {
        const QLocale locale;
        return fail(tr("磁盘空间不足：已下载 %1，%2 只剩 %3，而须留出 %4（设置 updates/keepFreeMiB）。")
                        .arg(locale.formattedDataSize(m_received), QFileInfo(m_targetPath).absolutePath(),
                             locale.formattedDataSize(qint64(disk.f_bavail) * qint64(disk.f_frsize)),
                             locale.formattedDataSize(m_keepFree)));
    }
    if (m_output->write(data) != data.size())
        return fail(QStringLiteral("cannot write %1: %2").arg(m_temporaryPath, m_output->errorString()));
    m_hash.addData(data);
    m_sha1Hash.addData(data);
    // With neither a given size nor a Content-Length the total is 0, and the percentage stays 0
    // instead of dividing by it.
    const qint64 total =
        m_size > 0 ? m_size : m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    emit progress(m_received, total, total > 0 ? int(m_received * 100 / total) : 0);
}

void WholeDownload::done()
{
    if (!m_running || !m_reply)
        return;
    // Takes in what is still buffered, since the end may come without another readyRead. This can
    // itself fail the run, hence the second look at m_running.
    arrived();
    if (!m_running)
        return;
    // From here on fail() finds no reply to abandon. deleteLater() keeps this one readable until
    // control returns to the event loop, which the header reads below depend on.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    const QString error = UpdateNetwork::failure(reply);
    if (!error.isEmpty())
        return fail(error);
    // Without a size from the caller, the server's Content-Length is the one to meet; if that is
    // absent too, m_size stays -1 and the comparison is skipped.
    if (m_size < 0) {
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known)
            m_size = announced;
    }
    if (m_size >= 0 && m_received != m_size)
        return fail(tr("下载的新版本有 %1 字节，而不是 %2 字节。").arg(m_received).arg(m_size));
    // result() gives 32 raw bytes, so the expected value must be raw as well; hex text would not
    // match.
    m_sha256 = m_hash.result();
    if (!m_expectedSha256.isEmpty() && m_sha256 != m_expectedSha256)
        return fail(tr("下载的新版本的 SHA-256 与发布列出的不符。"));
    const QByteArray etag = reply->rawHeader("ETag");
    m_serverState = QString::fromLatin1(etag.isEmpty() ? reply->rawHeader("Last-Modified") : etag);
    // flush() hands Qt's buffer to the system and fsync() puts it on the disk. Renaming before
    // that could leave the target's name on an incomplete file after a power cut.
    if (!m_output->flush() || ::fsync(m_output->handle()) != 0) {
        const QString why = m_output->errorString();
        return fail(QStringLiteral("cannot write %1: %2").arg(m_temporaryPath, why));
    }
    m_output->close();
    // Up to this call the old file at the target is untouched, so any failure before it leaves the
    // installed version as it was.
    if (std::rename(QFile::encodeName(m_temporaryPath).constData(),
                    QFile::encodeName(m_targetPath).constData()) != 0)
        return fail(QStringLiteral("cannot rename %1 to %2").arg(m_temporaryPath, m_targetPath));
    m_digest.sha1 = m_sha1Hash.result();
    m_digest.sha256 = m_sha256;
    m_digest = PackageDigest::forCopy(m_digest, m_targetPath);
    m_temporaryPath.clear();
    // Gives fileSize() the true size even when none was announced.
    m_size = m_received;
    // Cleared before the signal, so that a slot may call start() again right away.
    m_running = false;
    m_deadline->stop();
    emit finished(true, QString());
}

void WholeDownload::fail(const QString &error)
{
    if (!m_running)
        return;
    // The first failure wins: later ones, such as the deadline during cleanup, return above. The
    // output is closed before its file is removed, and the signal comes last, when the object is
    // ready for another start().
    m_running = false;
    m_deadline->stop();
    if (m_limiter)
        m_limiter->forget(this);
    UpdateNetwork::abandon(&m_reply, this);
    m_output.reset();
    if (!m_temporaryPath.isEmpty())
        QFile::remove(m_temporaryPath);
    m_temporaryPath.clear();
    emit finished(false, error);
}
