// SPDX-License-Identifier: GPL-3.0-or-later
#include "zsyncdownload.h"

#include "multipartbyteranges.h"
#include "requestlimiter.h"
#include "seedmatcher.h"
#include "updatenetwork.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// What a reply may hold before it is read: the server waits beyond it.
constexpr qint64 kReadBuffer = 1 << 20;

// Builds a new version of a file from an older copy on disk, the seed, and fetches over HTTP just
// the blocks the seed lacks. Once the control file is at hand, build() makes a temporary file and
// a worker thread matches the seed into it; seedMatched() lists the gaps, and fetchNext() and
// rangeFinished() take turns until they are filled. verify() then hashes the result in a worker,
// and verified() compares the SHA-1 and renames the file over the target. m_cancelled is the flag
// shared with the matching worker, while m_running lets late results be ignored. A run ends in
// verified() or fail().
SeedMatcher::Result matchSeed(const ZsyncControl &control, const QString &seedPath, const QString &outputPath,
                              std::shared_ptr<std::atomic_bool> cancelled)
{
    // The worker opens the file by its path with a handle of its own, so it does not share
    // m_output with the object's thread.
    QFile output(outputPath);
    if (!output.open(QIODevice::ReadWrite)) {
        SeedMatcher::Result result;
        result.error = QStringLiteral("cannot write %1: %2").arg(outputPath, output.errorString());
        return result;
    }
    SeedMatcher::Result result = SeedMatcher::match(control, seedPath, &output, *cancelled);
    // Buffered bytes must reach the system here, because the later writes and the hashing go
    // through other handles.
    if (result.error.isEmpty() && !output.flush())
        result.error = output.errorString();
    // A bare system message gets the path put before it; one that already begins with "cannot " is
    // kept, so that the wording is not doubled.
    if (!result.error.isEmpty() && !result.error.startsWith(QLatin1String("cannot ")))
        result.error = QStringLiteral("cannot write %1: %2").arg(outputPath, result.error);
    return result;
}

// The SHA-1 that checks the file and the SHA-256 its record keeps, in one read.
PackageDigest digestsOf(const QString &path, qint64 expectedSize)
{
    const PackageDigest digest = PackageDigest::of(path);
    // A file of another length yields a blank digest instead of the one computed.
    return digest.size == expectedSize ? digest : PackageDigest();
}

} // namespace

ZsyncDownload::ZsyncDownload(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_deadline(new QTimer(this)),
      m_cancelled(std::make_shared<std::atomic_bool>(false))
{
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        // Matching, if under way, sees the flag and ends; the temporary file goes now.
        m_cancelled->store(true);
        fail(UpdateNetwork::tooSlowText(m_deadline->interval() / 1000));
    });
    // The workers get copies of their input and hand results back through these signals, so the
    // members are changed in this object's own thread.
    connect(&m_matching, &QFutureWatcher<SeedMatcher::Result>::finished, this, &ZsyncDownload::seedMatched);
    connect(&m_hashing, &QFutureWatcher<PackageDigest>::finished, this, &ZsyncDownload::verified);
}

ZsyncDownload::~ZsyncDownload()
{
    if (m_limiter)
        m_limiter->forget(this);
    UpdateNetwork::abandon(&m_reply, this);
    // Set before the waits so that matching stops early. Hashing does not look at the flag, so the
    // second wait can last as long as reading the file. Both must be over before the members, with
    // the temporary file, are destroyed.
    m_cancelled->store(true);
    m_matching.waitForFinished();
    m_hashing.waitForFinished();
}

void ZsyncDownload::setNetwork(QNetworkAccessManager *network)
{
    if (m_running || !network || network == m_network)
        return;
    // The manager made in the constructor is a child of this object and is deleted when replaced;
    // one passed in belongs to the caller and is left alone.
    if (m_network->parent() == this)
        delete m_network;
    m_network = network;
}

void ZsyncDownload::setRequestLimiter(RequestLimiter *limiter)
{
    if (m_running || !limiter)
        return;
    // The limiter's manager becomes this object's, so the requests it schedules and those sent
    // directly go through the same one.
    setNetwork(limiter->network());
    m_limiter = limiter;
}

void ZsyncDownload::begin()
{
    // A matching or hashing left from a failed run must not go on into this one.
    m_cancelled->store(true);
    // The flag is shared with the old worker: clearing it before that worker has ended would set
    // it going again. The caller's thread blocks here until then.
    m_matching.waitForFinished();
    m_hashing.waitForFinished();
    m_running = true;
    m_cancelled->store(false);
    m_downloaded = m_seeded = m_toFetch = m_requests = 0;
    m_digest = PackageDigest();
    m_deadline->start(UpdateNetwork::limits().updateSeconds * 1000);
}

void ZsyncDownload::start(const QUrl &controlUrl, const QString &seedPath, const QString &targetPath)
{
    if (m_running)
        return;
    begin();
    m_controlUrl = controlUrl;
    m_seedPath = seedPath;
    m_targetPath = targetPath;
    // The control file is requested directly, even when a limiter is set; it is the range requests
    // that wait for a turn.
    m_reply = m_network->get(UpdateNetwork::request(controlUrl));
    // The control file is read whole into memory, so it is held to the 64 MiB of kMaxDocument.
    UpdateNetwork::limitSize(m_reply);
    UpdateNetwork::watchSpeed(m_reply);
    connect(m_reply, &QNetworkReply::finished, this, &ZsyncDownload::controlArrived);
}

void ZsyncDownload::controlArrived()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    reply->deleteLater();
    m_reply = nullptr;
    // Asked before failure(), which would report the abort() made by cancel() as a network error.
    if (m_cancelled->load())
        return fail(QStringLiteral("cancelled"));
    const QString error = UpdateNetwork::failure(reply);
    if (!error.isEmpty())
        return fail(error);
    ZsyncControl control;
    QString why;
    if (!ZsyncControl::parse(reply->readAll(), &control, &why))
        return fail(QStringLiteral("%1: %2").arg(m_controlUrl.toString(), why));
    build(control);
}

void ZsyncDownload::start(const ZsyncControl &control, const QUrl &controlUrl, const QString &seedPath,
                          const QString &targetPath)
{
    // For a caller that already has the parsed control file. As build() may fail at once, finished
    // can be emitted before this returns.
    if (m_running)
        return;
    begin();
    m_controlUrl = controlUrl;
    m_seedPath = seedPath;
    m_targetPath = targetPath;
    build(control);
}

void ZsyncDownload::build(const ZsyncControl &control)
{
    m_control = control;
    m_ranges.clear();
    m_done = false;
    if (control.urls.isEmpty())
        return fail(QStringLiteral("the control file names no URL for the file"));
    // The name in the control file may be relative: App.AppImage in a control file at
    // /releases/App.zsync becomes /releases/App.AppImage on the same host. The first URL listed is
    // the one used.
    m_targetUrl = m_controlUrl.resolved(QUrl(control.urls.first()));
    const QString scheme = m_targetUrl.scheme();
    // The control file chooses this address, so schemes such as file: are turned away.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return fail(QStringLiteral("not a web address: %1").arg(m_targetUrl.toString()));
    // This covers the step from the control file to its target; redirects met later are held to
    // the policy set in UpdateNetwork::request().
    if (!m_allowLessSafe && UpdateNetwork::lessSafe(m_controlUrl, m_targetUrl))
        return fail(
            tr("控制文件经 https 取得，却要从不加密的 http 下载新版本（%1）。").arg(m_targetUrl.toString()));

    // Refused before a byte is written: a size no update of a program has, or more than the disk has.
    const UpdateNetwork::Limits limits = UpdateNetwork::limits();
    const QLocale locale;
    if (control.length > limits.maxBytes)
        return fail(
            tr("新版本有 %1，超过了更新的大小上限 %2（设置 updates/maxMiB）。")
                .arg(locale.formattedDataSize(control.length), locale.formattedDataSize(limits.maxBytes)));
    const QFileInfo target(m_targetPath);
    const QStorageInfo disk(target.absolutePath());
    // The full length is needed even if the seed supplies nearly all of it, because the temporary
    // file is a complete second copy: 200 MiB need 264 MiB with the default reserve.
    if (disk.isValid() && disk.bytesAvailable() >= 0 &&
        disk.bytesAvailable() < control.length + limits.keepFree)
        return fail(tr("磁盘空间不足：新版本需要 %1，%2 只剩 %3。")
                        .arg(locale.formattedDataSize(control.length), target.absolutePath(),
                             locale.formattedDataSize(disk.bytesAvailable())));

    // Placed beside the target so that the rename stays within one file system. The X's are
    // replaced to make a unique name, and the file deletes itself with its object until verified()
    // turns that off.
    auto output = std::make_unique<QTemporaryFile>(target.absolutePath() + QStringLiteral("/.") +
                                                   target.fileName() + QStringLiteral(".XXXXXX.part"));
    // Given its full length at once, so that blocks can be written at their final offsets in any
    // order.
    if (!output->open() || !output->resize(control.length))
        return fail(QStringLiteral("cannot make a temporary file beside %1: %2")
                        .arg(m_targetPath, output->errorString()));
    m_temporaryPath = output->fileName();
    m_output = std::move(output);
    m_matching.setFuture(QtConcurrent::run(matchSeed, m_control, m_seedPath, m_temporaryPath, m_cancelled));
}

void ZsyncDownload::seedMatched()
{
    // The run may have ended at the deadline while matching was still under way; its result is
    // then of no use.
    if (!m_running)
        return;
    const SeedMatcher::Result match = m_matching.result();
    if (m_cancelled->load())
        return fail(QStringLiteral("cancelled"));
    if (!match.error.isEmpty())
        return fail(match.error);
    m_seeded = match.seeded;
    const int blocks = m_control.blockCount();
    for (int block = 0; block < blocks;) {
        if (match.have.testBit(block)) {
            ++block;
            continue;
        }
        int end = block;
        while (end < blocks && !match.have.testBit(end))
            ++end;
        // Neighbouring gaps become one range with an exclusive end, cut at the file's length. With
        // blocks of 2048, a length of 9000 and blocks 0 and 3 present out of five, the ranges are
        // 2048 to 6144 and 8192 to 9000, and m_toFetch is 4096 + 808 = 4904.
        const Range range{block * m_control.blockSize, qMin(end * m_control.blockSize, m_control.length)};
        m_ranges.append(range);
        m_toFetch += range.end - range.start;
        block = end;
    }
    // Kept apart from m_ranges, which shrinks and grows as requests are made, as the fixed base
    // for the limit on their number.
    m_rangesAtFirst = m_ranges.size();
    reportProgress();
    fetchNext();
}

void ZsyncDownload::fetchNext()
{
    // Also the way through when the seed held every block: no request is made and the file goes
    // straight to its check.
    if (m_done || m_ranges.isEmpty())
        return verify();
    // A server that answers one range a request is served one range a request; one that answers
    // less than that each time would keep the update going for as long as it likes.
    if (m_requests > m_rangesAtFirst + 64)
        return fail(
            QStringLiteral("%1: the server answers too little at a time").arg(m_targetUrl.toString()));
    // These leave the queue now; rangeFinished() puts back whatever the answer does not cover.
    m_asked = m_ranges.mid(0, kRangesPerRequest);
    m_ranges.remove(0, m_asked.size());
    m_got.clear();
    QByteArray ranges;
    for (const Range &range : qAsConst(m_asked)) {
        ranges += ranges.isEmpty() ? "bytes=" : ",";
        // HTTP counts the last byte in, hence the - 1: the range 2048 to 6144 is sent as
        // 2048-6143.
        ranges += QByteArray::number(range.start) + '-' + QByteArray::number(range.end - 1);
    }
    QNetworkRequest request = UpdateNetwork::request(m_targetUrl);
    request.setRawHeader("Range", ranges);
    // The next data belongs to a new reply, whose kind checkAnswer() has to settle before a byte
    // is written.
    m_answer = Answer::Unchecked;
    m_parts.reset();
    ++m_requests;
    if (!m_limiter)
        return sendRanges(request);
    m_limiter->whenFree(
        m_targetUrl, this,
        [this, request] {
            // A run that ended while waiting for its turn sends nothing.
            if (!m_running)
                return static_cast<QNetworkReply *>(nullptr);
            sendRanges(request);
            return m_reply.data();
        },
        true);
}

void ZsyncDownload::sendRanges(const QNetworkRequest &request)
{
    m_reply = m_network->get(request);
    // What the server sends waits in a bounded buffer until it is written out.
    m_reply->setReadBufferSize(kReadBuffer);
    UpdateNetwork::watchSpeed(m_reply);
    connect(m_reply, &QNetworkReply::readyRead, this, &ZsyncDownload::rangeData);
    connect(m_reply, &QNetworkReply::finished, this, &ZsyncDownload::rangeFinished);
}

bool ZsyncDownload::checkAnswer(QNetworkReply *reply)
{
    // Runs before the first byte of a reply is used and decides how rangeData() reads it: as the
    // whole file, as one range or as a multipart body. On false, fail() has already reported the
    // reason.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (status == 200) {
        // The server ignored Range: its answer is the whole file, and nothing else need be asked.
        if (announced.isValid() && announced.toLongLong() != m_control.length) {
            fail(QStringLiteral("%1: the server sends %2 bytes for a file of %3")
                     .arg(m_targetUrl.toString())
                     .arg(announced.toLongLong())
                     .arg(m_control.length));
            return false;
        }
        // The answer starts at byte 0 and writes over the seeded blocks as well, so progress is
        // now measured against the whole length.
        m_answer = Answer::Whole;
        m_toFetch = m_control.length;
        m_pieceAt = 0;
        m_pieceEnd = m_control.length;
        return true;
    }
    if (status != 206) {
        fail(QStringLiteral("%1: HTTP status %2").arg(m_targetUrl.toString()).arg(status));
        return false;
    }
    // Several ranges come as multipart/byteranges, where each part names its own position; the
    // boundary in Content-Type is what separates them.
    const QByteArray boundary = MultipartByteRanges::boundaryOf(reply->rawHeader("Content-Type"));
    if (!boundary.isEmpty()) {
        m_answer = Answer::Parts;
        m_parts = std::make_unique<MultipartByteRanges>(boundary);
        return true;
    }
    qint64 first = 0;
    qint64 last = 0;
    // The last byte in Content-Range is inclusive: 2048-6143 means 4096 bytes, and a
    // Content-Length has to agree. The range need not be one that was asked for, as
    // rangeFinished() works out what is still wanted.
    if (!MultipartByteRanges::parseContentRange(reply->rawHeader("Content-Range"), &first, &last) ||
        last >= m_control.length || (announced.isValid() && announced.toLongLong() != last - first + 1)) {
        fail(QStringLiteral("%1: the server sent other bytes than were asked for")
                 .arg(m_targetUrl.toString()));
        return false;
    }
    m_answer = Answer::Single;
    m_pieceAt = first;
    m_pieceEnd = last + 1;
    return true;
}

bool ZsyncDownload::writePiece(qint64 offset, const char *data, qint64 size)
{
    // Bytes of the file, wherever they come from in it, are the file's bytes: the SHA-1 at the end
    // tells. Bytes outside it, or without end, are not.
    if (offset < 0 || offset + size > m_control.length ||
        m_downloaded + size > 2 * m_control.length + (1 << 20)) {
        fail(QStringLiteral("%1: the server sent other bytes than were asked for")
                 .arg(m_targetUrl.toString()));
        return false;
    }
    if (!m_output->seek(offset) || m_output->write(data, size) != size) {
        fail(QStringLiteral("cannot write %1: %2").arg(m_temporaryPath, m_output->errorString()));
        return false;
    }
    // A chunk that continues the last one extends it, so m_got holds one entry per unbroken
    // stretch instead of one per read.
    if (!m_got.isEmpty() && m_got.last().end == offset)
        m_got.last().end += size;
    else
        m_got.append(Range{offset, offset + size});
    m_downloaded += size;
    return true;
}

void ZsyncDownload::rangeData()
{
    QNetworkReply *reply = m_reply;
    // After a cancel nothing more is written; rangeFinished() reports it once the reply ends.
    if (!reply || m_cancelled->load())
        return;
    if (m_answer == Answer::Unchecked && !checkAnswer(reply))
        return;
    char chunk[64 * 1024];
    // Reads until the reply is empty, because its buffer is bounded and the server can send on
    // when there is room again.
    for (;;) {
        const qint64 size = reply->read(chunk, sizeof chunk);
        if (size <= 0)
            break;
        bool ok = true;
        if (m_answer == Answer::Parts) {
            // m_parts lasts as long as the reply, so a part may run across several chunks and
            // reads.
            ok = m_parts->feed(chunk, size, [this](qint64 offset, const char *data, qint64 length) {
                return writePiece(offset, data, length);
            });
            // If writePiece() refused the bytes, it has called fail() and m_running is false; what
            // remains to report here is an error of the parser.
            if (!ok && m_running)
                fail(QStringLiteral("%1: %2").arg(m_targetUrl.toString(), m_parts->error()));
        } else {
            // Checked before writing, so that a reply cannot run past the end its own header gave.
            if (m_pieceAt + size > m_pieceEnd) {
                fail(QStringLiteral("%1: the server sent more bytes than were asked for")
                         .arg(m_targetUrl.toString()));
                return;
            }
            ok = writePiece(m_pieceAt, chunk, size);
            m_pieceAt += size;
        }
        if (!ok)
            return;
    }
    reportProgress();
}

void ZsyncDownload::rangeFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    // Drains what is left in the buffer, and judges the status and headers of an answer that
    // brought no body.
    rangeData();
    if (!m_reply)
        return; // rangeData failed and finished
    // Taken out of use before the checks below, so that neither fail() nor the next request meets
    // the finished reply.
    m_reply = nullptr;
    reply->deleteLater();
    if (m_cancelled->load())
        return fail(QStringLiteral("cancelled"));
    const QString error = UpdateNetwork::failure(reply);
    if (!error.isEmpty())
        return fail(error);
    // A multipart body is complete when the parser has seen its end, the other kinds when the
    // write position reaches the announced end.
    const bool complete =
        m_answer == Answer::Parts ? m_parts && m_parts->finished() : m_pieceAt == m_pieceEnd;
    if (!complete)
        return fail(QStringLiteral("%1: the answer ended early").arg(m_targetUrl.toString()));
    if (m_answer == Answer::Whole) {
        // Tells fetchNext() to go to verification even if ranges are still queued, since the whole
        // file has arrived.
        m_done = true;
        return fetchNext();
    }

    // What the answer did not bring is asked again; an answer that brought nothing asked for ends it.
    std::sort(m_got.begin(), m_got.end(), [](const Range &l, const Range &r) { return l.start < r.start; });
    QVector<Range> left;
    for (const Range &asked : qAsConst(m_asked)) {
        // Walks forward through the sorted pieces and notes the gaps, which is why the sort is
        // needed. Asked for 2048 to 6144 and given 2048 to 3000 and 4000 to 5000, it leaves 3000
        // to 4000 and 5000 to 6144.
        qint64 at = asked.start;
        for (const Range &got : qAsConst(m_got)) {
            if (got.end <= at || got.start >= asked.end)
                continue;
            if (got.start > at)
                left.append(Range{at, got.start});
            // Pieces may overlap, so the position must not move back when one ends before another
            // already passed.
            at = qMax(at, got.end);
        }
        if (at < asked.end)
            left.append(Range{at, asked.end});
    }
    qint64 leftBytes = 0;
    qint64 askedBytes = 0;
    for (const Range &range : qAsConst(left))
        leftBytes += range.end - range.start;
    for (const Range &range : qAsConst(m_asked))
        askedBytes += range.end - range.start;
    // In the example 2144 of 4096 bytes are left and the run goes on. Equal sums mean no progress,
    // and asking again could repeat without end.
    if (leftBytes == askedBytes)
        return fail(
            QStringLiteral("%1: the server sent none of the bytes asked for").arg(m_targetUrl.toString()));
    m_ranges = left + m_ranges;
    fetchNext();
}

void ZsyncDownload::verify()
{
    // The worker reads the file by its path and would not see bytes still in this handle's buffer.
    if (!m_output->flush())
        return fail(QStringLiteral("cannot write %1: %2").arg(m_temporaryPath, m_output->errorString()));
    m_hashing.setFuture(QtConcurrent::run(digestsOf, m_temporaryPath, m_control.length));
}

void ZsyncDownload::verified()
{
    if (!m_running)
        return;
    if (m_cancelled->load())
        return fail(QStringLiteral("cancelled"));
    const PackageDigest digest = m_hashing.result();
    // This covers the file as a whole, seeded and downloaded bytes alike, and is what allows
    // writePiece() to accept any bytes that lie within the file.
    if (digest.sha1 != m_control.sha1)
        return fail(QStringLiteral("the file built does not have the SHA-1 the control file gives"));
    auto *output = static_cast<QTemporaryFile *>(m_output.get());
    // A temporary file is created for its owner alone and not executable; taking over the seed's
    // mode keeps the program runnable. A seed of mode 0555 gives 0755.
    output->setPermissions(QFile::permissions(m_seedPath) | QFile::ReadOwner | QFile::WriteOwner);
    output->close();
    // rename(2) replaces the target in one step; QFile::rename would refuse an existing one.
    if (std::rename(QFile::encodeName(m_temporaryPath).constData(),
                    QFile::encodeName(m_targetPath).constData()) != 0)
        return fail(QStringLiteral("cannot rename %1 to %2: %3")
                        .arg(m_temporaryPath, m_targetPath, QString::fromLocal8Bit(std::strerror(errno))));
    // Left on until the rename has succeeded, so that each failure above still deletes the
    // temporary file.
    output->setAutoRemove(false);
    m_output.reset();
    // A rename keeps the time the digests were noted with.
    m_digest = digest;
    // Set before the signal, so that a slot may start the next run.
    m_running = false;
    m_deadline->stop();
    emit finished(true, QString());
}

void ZsyncDownload::cancel()
{
    if (!m_running)
        return;
    // During matching the worker sees the flag and seedMatched() reports the cancel; hashing runs
    // to its end and verified() does. In those cases finished comes after this call has returned.
    m_cancelled->store(true);
    if (m_reply)
        m_reply->abort(); // its finished handler reports the cancel
}

void ZsyncDownload::fail(const QString &error)
{
    if (!m_running)
        return;
    // The limiter and the reply are let go first, so that neither calls back into a run that is
    // over. A worker still going is not waited for here; begin() or the destructor does that.
    if (m_limiter)
        m_limiter->forget(this);
    UpdateNetwork::abandon(&m_reply, this);
    m_output.reset(); // removes the temporary file
    m_running = false;
    m_deadline->stop();
    emit finished(false, error);
}

void ZsyncDownload::reportProgress()
{
    // Repeated bytes can push m_downloaded past m_toFetch, hence the cap. 2452 of 4904 bytes give
    // 50, and nothing to fetch gives 100.
    const int percent =
        m_toFetch > 0 ? static_cast<int>(qMin(m_downloaded, m_toFetch) * 100 / m_toFetch) : 100;
    emit progress(qMin(m_downloaded, m_toFetch), m_toFetch, percent);
}
