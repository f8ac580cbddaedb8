#include "zsyncdownload.h"

#include "updatenetwork.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int kFilterBits = 20;
// Blocks that share one key are indexed up to this many; the others are fetched. A control file
// whose blocks all look alike would otherwise make every seed position a walk over all of them.
constexpr int kMaxSharedKey = 32;
// How many seed bytes go by between looks at the cancel flag, at most.
constexpr qint64 kCancelEvery = 1 << 16;

// The seed with blockSize zero bytes after its end, as the control file's last block is padded.
class PaddedSeed
{
public:
    PaddedSeed(const uchar *bytes, qint64 size, qint64 blockSize)
        : m_bytes(bytes), m_size(size), m_window(static_cast<int>(blockSize), '\0')
    {}
    uchar at(qint64 i) const { return i < m_size ? m_bytes[i] : 0; }
    qint64 size() const { return m_size; }
    const uchar *window(qint64 start)
    {
        const qint64 length = m_window.size();
        if (start + length <= m_size)
            return m_bytes + start;
        m_window.fill('\0');
        if (start < m_size)
            std::memcpy(m_window.data(), m_bytes + start, static_cast<size_t>(m_size - start));
        return reinterpret_cast<const uchar *>(m_window.constData());
    }

private:
    const uchar *m_bytes;
    qint64 m_size;
    QByteArray m_window;
};

// The rolling sum of one window of the seed, moved on a byte at a time.
struct RollingSum
{
    quint32 a = 0;
    quint32 b = 0;
    void reset(const uchar *window, qint64 blockSize)
    {
        const quint32 sum = ZsyncControl::rsum(window, blockSize);
        a = sum >> 16;
        b = sum & 0xffff;
    }
    void roll(quint32 out, quint32 in, qint64 blockSize)
    {
        a = (a - out + in) & 0xffff;
        b = (b - static_cast<quint32>(blockSize) * out + a) & 0xffff;
    }
    quint32 value(quint32 mask) const { return (a << 16 | b) & mask; }
};

// What a seed position is looked up by: its window's rolling sum and, where the control file asks
// for consecutive matches, the next window's too, as one 64-bit key.
quint64 keyOf(quint32 first, quint32 second)
{
    return quint64(first) << 32 | second;
}

quint32 filterSlot(quint64 key)
{
    return quint32((key * 0x9E3779B97F4A7C15ull) >> (64 - kFilterBits));
}

// The MD4 digest of a window, worked out at most once per position.
class StrongSum
{
public:
    explicit StrongSum(qint64 blockSize) : m_blockSize(blockSize) {}
    void forget() { m_done = false; }
    bool matches(const ZsyncControl &control, const uchar *window, int block)
    {
        if (!m_done) {
            m_digest =
                QCryptographicHash::hash(QByteArray::fromRawData(reinterpret_cast<const char *>(window),
                                                                 static_cast<int>(m_blockSize)),
                                         QCryptographicHash::Md4);
            m_done = true;
        }
        return std::memcmp(m_digest.constData(),
                           control.checksums.constData() + block * control.checksumBytes,
                           static_cast<size_t>(control.checksumBytes)) == 0;
    }

private:
    qint64 m_blockSize;
    bool m_done = false;
    QByteArray m_digest;
};

ZsyncDownload::SeedMatch matchSeed(const ZsyncControl &control, const QString &seedPath,
                                   const QString &outputPath, std::shared_ptr<std::atomic_bool> cancelled)
{
    ZsyncDownload::SeedMatch result;
    const int blocks = control.blockCount();
    result.have.resize(blocks);
    QFile seedFile(seedPath);
    if (!seedFile.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("cannot read %1: %2").arg(seedPath, seedFile.errorString());
        return result;
    }
    QFile output(outputPath);
    if (!output.open(QIODevice::ReadWrite)) {
        result.error = QStringLiteral("cannot write %1: %2").arg(outputPath, output.errorString());
        return result;
    }
    const qint64 seedSize = seedFile.size();
    if (seedSize == 0 || blocks == 0)
        return result;
    const uchar *mapped = seedFile.map(0, seedSize);
    if (!mapped) {
        result.error = QStringLiteral("cannot map %1: %2").arg(seedPath, seedFile.errorString());
        return result;
    }

    // As zsync does it: with short rolling sums the control file asks that a block and the next one
    // agree together, so a position is looked up by both windows' sums, and only a position that
    // passes the filter and the table costs a strong checksum. The last block has no next one: it is
    // looked up by its own sum.
    const quint32 mask = control.rsumMask();
    const bool paired = control.sequenceMatches > 1;
    const int pairedBlocks = paired ? blocks - 1 : blocks;
    std::vector<std::pair<quint64, int>> index;
    index.reserve(static_cast<size_t>(pairedBlocks));
    for (int block = 0; block < pairedBlocks; ++block)
        index.emplace_back(keyOf(control.rsums.at(block), paired ? control.rsums.at(block + 1) : 0), block);
    std::sort(index.begin(), index.end());
    std::vector<bool> filter(size_t(1) << kFilterBits);
    size_t kept = 0;
    int sharing = 0; // entries kept so far with the key of the one before
    for (size_t i = 0; i < index.size(); ++i) {
        sharing = kept > 0 && index[kept - 1].first == index[i].first ? sharing + 1 : 1;
        if (sharing > kMaxSharedKey)
            continue;
        index[kept++] = index[i];
        filter[filterSlot(index[i].first)] = true;
    }
    index.resize(kept);
    const int lastBlock = blocks - 1;

    PaddedSeed seed(mapped, seedSize, control.blockSize);
    const qint64 blockSize = control.blockSize;
    RollingSum current;
    RollingSum next;
    StrongSum currentStrong(blockSize);
    StrongSum nextStrong(blockSize);
    bool fresh = true;
    int runBlock = -2; // the block matched last, and where: a run of matches needs no second check
    qint64 runStart = -1;
    qint64 nextCancelCheck = 0;
    // Writes the block from the seed at `pos`, unless it is there already; false when writing fails.
    const auto take = [&](int block, qint64 pos, bool *wrote) {
        *wrote = false;
        if (result.have.testBit(block))
            return true;
        const qint64 length = qMin(blockSize, control.length - block * blockSize);
        if (!output.seek(block * blockSize) ||
            output.write(reinterpret_cast<const char *>(seed.window(pos)), length) != length) {
            result.error = QStringLiteral("cannot write %1: %2").arg(outputPath, output.errorString());
            return false;
        }
        result.have.setBit(block);
        result.seeded += length;
        *wrote = true;
        return true;
    };
    for (qint64 pos = 0; pos < seedSize;) {
        if (pos >= nextCancelCheck) {
            if (cancelled->load())
                return result;
            nextCancelCheck = pos + kCancelEvery;
        }
        if (fresh) {
            current.reset(seed.window(pos), blockSize);
            if (paired)
                next.reset(seed.window(pos + blockSize), blockSize);
            fresh = false;
        }
        currentStrong.forget();
        nextStrong.forget();
        const quint32 sum = current.value(mask);
        bool wrote = false;
        // The block the run goes on with, when this position matches: the one after the run's last
        // block where it matches, else a block written just now, else any that matched.
        int runNext = -1;
        bool runNextWritten = false;
        // Within a run, the block after the last one matched is tried first and alone: the block
        // after it may be one that changed.
        const int following = runStart == pos - blockSize ? runBlock + 1 : -1;
        if (following > 0 && following < blocks && sum == control.rsums.at(following) &&
            currentStrong.matches(control, seed.window(pos), following)) {
            if (!take(following, pos, &wrote))
                return result;
            runNext = following;
            runNextWritten = true;
        }
        const quint64 key = keyOf(sum, paired ? next.value(mask) : 0);
        if (filter[filterSlot(key)]) {
            auto range = std::equal_range(index.begin(), index.end(), std::make_pair(key, 0),
                                          [](const std::pair<quint64, int> &l,
                                             const std::pair<quint64, int> &r) { return l.first < r.first; });
            for (auto it = range.first; it != range.second; ++it) {
                const int block = it->second;
                if (block == following || !currentStrong.matches(control, seed.window(pos), block))
                    continue;
                if (paired && !nextStrong.matches(control, seed.window(pos + blockSize), block + 1))
                    continue;
                if (!take(block, pos, &wrote))
                    return result;
                if (runNext < 0 || (wrote && !runNextWritten)) {
                    runNext = block;
                    runNextWritten = wrote;
                }
            }
        }
        // The last block alone: when the seed is short of a second window after it.
        if (paired && runNext < 0 && following != lastBlock && sum == control.rsums.at(lastBlock) &&
            currentStrong.matches(control, seed.window(pos), lastBlock)) {
            if (!take(lastBlock, pos, &wrote))
                return result;
            runNext = lastBlock;
        }
        const bool matched = runNext >= 0;
        if (matched) {
            runBlock = runNext;
            runStart = pos;
        }
        if (matched) {
            pos += blockSize;
            fresh = true;
            continue;
        }
        current.roll(seed.at(pos), seed.at(pos + blockSize), blockSize);
        if (paired)
            next.roll(seed.at(pos + blockSize), seed.at(pos + 2 * blockSize), blockSize);
        ++pos;
    }
    if (!output.flush())
        result.error = QStringLiteral("cannot write %1: %2").arg(outputPath, output.errorString());
    return result;
}

QByteArray sha1Of(const QString &path, qint64 expectedSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != expectedSize)
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    return hash.addData(&file) ? hash.result() : QByteArray();
}

} // namespace

ZsyncDownload::ZsyncDownload(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)),
      m_cancelled(std::make_shared<std::atomic_bool>(false))
{
    connect(&m_matching, &QFutureWatcher<SeedMatch>::finished, this, &ZsyncDownload::seedMatched);
    connect(&m_hashing, &QFutureWatcher<QByteArray>::finished, this, &ZsyncDownload::verified);
}

ZsyncDownload::~ZsyncDownload()
{
    m_cancelled->store(true);
    m_matching.waitForFinished();
    m_hashing.waitForFinished();
}

void ZsyncDownload::start(const QUrl &controlUrl, const QString &seedPath, const QString &targetPath)
{
    if (m_running)
        return;
    m_running = true;
    m_cancelled->store(false);
    m_controlUrl = controlUrl;
    m_seedPath = seedPath;
    m_targetPath = targetPath;
    m_downloaded = m_seeded = m_toFetch = 0;
    m_reply = m_network->get(UpdateNetwork::request(controlUrl));
    UpdateNetwork::limitSize(m_reply);
    connect(m_reply, &QNetworkReply::finished, this, &ZsyncDownload::controlArrived);
}

void ZsyncDownload::controlArrived()
{
    QNetworkReply *reply = m_reply;
    reply->deleteLater();
    m_reply = nullptr;
    if (m_cancelled->load())
        return fail(QStringLiteral("cancelled"));
    const QString error = UpdateNetwork::failure(reply);
    if (!error.isEmpty())
        return fail(error);
    ZsyncControl control;
    QString why;
    if (!ZsyncControl::parse(reply->readAll(), &control, &why))
        return fail(QStringLiteral("%1: %2").arg(m_controlUrl.toString(), why));
    m_running = false;
    start(control, m_controlUrl, m_seedPath, m_targetPath);
}

void ZsyncDownload::start(const ZsyncControl &control, const QUrl &controlUrl, const QString &seedPath,
                          const QString &targetPath)
{
    if (m_running)
        return;
    m_running = true;
    m_cancelled->store(false);
    m_control = control;
    m_controlUrl = controlUrl;
    m_seedPath = seedPath;
    m_targetPath = targetPath;
    m_downloaded = m_seeded = m_toFetch = 0;
    m_wholeFile = false;
    m_ranges.clear();
    m_nextRange = 0;
    if (control.urls.isEmpty())
        return fail(QStringLiteral("the control file names no URL for the file"));
    m_targetUrl = controlUrl.resolved(QUrl(control.urls.first()));
    const QString scheme = m_targetUrl.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return fail(QStringLiteral("not a web address: %1").arg(m_targetUrl.toString()));

    const QFileInfo target(targetPath);
    auto output = std::make_unique<QTemporaryFile>(target.absolutePath() + QStringLiteral("/.") +
                                                   target.fileName() + QStringLiteral(".XXXXXX.part"));
    if (!output->open() || !output->resize(control.length))
        return fail(QStringLiteral("cannot make a temporary file beside %1: %2")
                        .arg(targetPath, output->errorString()));
    m_temporaryPath = output->fileName();
    m_output = std::move(output);
    m_matching.setFuture(QtConcurrent::run(matchSeed, m_control, m_seedPath, m_temporaryPath, m_cancelled));
}

void ZsyncDownload::seedMatched()
{
    const SeedMatch match = m_matching.result();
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
        const Range range{block * m_control.blockSize, qMin(end * m_control.blockSize, m_control.length)};
        m_ranges.append(range);
        m_toFetch += range.end - range.start;
        block = end;
    }
    reportProgress();
    fetchNext();
}

void ZsyncDownload::fetchNext()
{
    if (m_wholeFile || m_nextRange >= m_ranges.size())
        return verify();
    const Range range = m_ranges.at(m_nextRange++);
    QNetworkRequest request = UpdateNetwork::request(m_targetUrl);
    request.setRawHeader("Range",
                         QStringLiteral("bytes=%1-%2").arg(range.start).arg(range.end - 1).toLatin1());
    m_rangeAt = range.start;
    m_rangeEnd = range.end;
    m_answerChecked = false;
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &ZsyncDownload::rangeData);
    connect(m_reply, &QNetworkReply::finished, this, &ZsyncDownload::rangeFinished);
}

void ZsyncDownload::rangeData()
{
    QNetworkReply *reply = m_reply;
    if (!reply || m_cancelled->load())
        return;
    if (!m_answerChecked) {
        m_answerChecked = true;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 200) {
            // The server ignored Range: its answer is the whole file, and nothing else need be asked.
            m_wholeFile = true;
            m_toFetch = m_control.length;
            m_rangeAt = 0;
            m_rangeEnd = m_control.length;
        } else if (status == 206) {
            static const QRegularExpression contentRange(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+|\\*)$"));
            const auto match =
                contentRange.match(QString::fromLatin1(reply->rawHeader("Content-Range")).trimmed());
            if (!match.hasMatch() || match.captured(1).toLongLong() != m_rangeAt ||
                match.captured(2).toLongLong() != m_rangeEnd - 1) {
                m_reply = nullptr;
                reply->abort();
                reply->deleteLater();
                return fail(QStringLiteral("%1: the server sent other bytes than were asked for")
                                .arg(m_targetUrl.toString()));
            }
        } else {
            m_reply = nullptr;
            reply->abort();
            reply->deleteLater();
            return fail(QStringLiteral("%1: HTTP status %2").arg(m_targetUrl.toString()).arg(status));
        }
    }
    const QByteArray data = reply->readAll();
    if (data.size() > m_rangeEnd - m_rangeAt) {
        m_reply = nullptr;
        reply->abort();
        reply->deleteLater();
        return fail(
            QStringLiteral("%1: the server sent more bytes than were asked for").arg(m_targetUrl.toString()));
    }
    if (!m_output->seek(m_rangeAt) || m_output->write(data) != data.size()) {
        m_reply = nullptr;
        reply->abort();
        reply->deleteLater();
        return fail(QStringLiteral("cannot write %1: %2").arg(m_temporaryPath, m_output->errorString()));
    }
    m_rangeAt += data.size();
    m_downloaded += data.size();
    reportProgress();
}

void ZsyncDownload::rangeFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    rangeData();
    if (!m_reply)
        return; // rangeData failed and finished
    m_reply = nullptr;
    reply->deleteLater();
    if (m_cancelled->load())
        return fail(QStringLiteral("cancelled"));
    const QString error = UpdateNetwork::failure(reply);
    if (!error.isEmpty())
        return fail(error);
    if (m_rangeAt != m_rangeEnd)
        return fail(QStringLiteral("%1: the answer ended after %2 of %3 bytes")
                        .arg(m_targetUrl.toString())
                        .arg(m_rangeAt)
                        .arg(m_rangeEnd));
    fetchNext();
}

void ZsyncDownload::verify()
{
    if (!m_output->flush())
        return fail(QStringLiteral("cannot write %1: %2").arg(m_temporaryPath, m_output->errorString()));
    m_hashing.setFuture(QtConcurrent::run(sha1Of, m_temporaryPath, m_control.length));
}

void ZsyncDownload::verified()
{
    if (m_cancelled->load())
        return fail(QStringLiteral("cancelled"));
    if (m_hashing.result() != m_control.sha1)
        return fail(QStringLiteral("the file built does not have the SHA-1 the control file gives"));
    auto *output = static_cast<QTemporaryFile *>(m_output.get());
    output->setPermissions(QFile::permissions(m_seedPath) | QFile::ReadOwner | QFile::WriteOwner);
    output->close();
    // rename(2) replaces the target in one step; QFile::rename would refuse an existing one.
    if (std::rename(QFile::encodeName(m_temporaryPath).constData(),
                    QFile::encodeName(m_targetPath).constData()) != 0)
        return fail(QStringLiteral("cannot rename %1 to %2: %3")
                        .arg(m_temporaryPath, m_targetPath, QString::fromLocal8Bit(std::strerror(errno))));
    output->setAutoRemove(false);
    m_output.reset();
    m_running = false;
    emit finished(true, QString());
}

void ZsyncDownload::cancel()
{
    if (!m_running)
        return;
    m_cancelled->store(true);
    if (m_reply)
        m_reply->abort(); // its finished handler reports the cancel
}

void ZsyncDownload::fail(const QString &error)
{
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_output.reset(); // removes the temporary file
    m_running = false;
    emit finished(false, error);
}

void ZsyncDownload::reportProgress()
{
    const int percent = m_toFetch > 0 ? static_cast<int>(m_downloaded * 100 / m_toFetch) : 100;
    emit progress(m_downloaded, m_toFetch, percent);
}
