// SPDX-License-Identifier: GPL-3.0-or-later
#include "seedmatcher.h"

#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int kFilterBits = 20;
// Blocks that share one key are indexed up to this many; the others are fetched. A control file
// whose blocks all look alike would otherwise make every seed position a walk over all of them.
constexpr int kMaxSharedKey = 32;
// How many seed bytes go by between looks at the cancel flag, at most, when none is hashed.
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

// Two bits of the filter per key, from one multiplication: with one, a position in fifty passed
// it for nothing and cost a look into the table.
struct FilterSlots
{
    quint32 first;
    quint32 second;
};

FilterSlots filterSlots(quint64 key)
{
    const quint64 hash = key * 0x9E3779B97F4A7C15ull;
    return {quint32(hash >> (64 - kFilterBits)),
            quint32(hash >> (64 - 2 * kFilterBits)) & ((1u << kFilterBits) - 1)};
}

// The MD4 digest of a window, worked out at most once per position.
class StrongSum
{
public:
    StrongSum(qint64 blockSize, qint64 *hashed) : m_blockSize(blockSize), m_hashed(hashed) {}
    void forget() { m_done = false; }
    bool matches(const ZsyncControl &control, const uchar *window, int block)
    {
        if (!m_done) {
            m_digest =
                QCryptographicHash::hash(QByteArray::fromRawData(reinterpret_cast<const char *>(window),
                                                                 static_cast<int>(m_blockSize)),
                                         QCryptographicHash::Md4);
            m_done = true;
            *m_hashed += m_blockSize;
        }
        return std::memcmp(m_digest.constData(),
                           control.checksums.constData() + block * control.checksumBytes,
                           static_cast<size_t>(control.checksumBytes)) == 0;
    }

private:
    qint64 m_blockSize;
    qint64 *m_hashed;
    bool m_done = false;
    QByteArray m_digest;
};

} // namespace

SeedMatcher::Result SeedMatcher::match(const ZsyncControl &control, const QString &seedPath,
                                       QIODevice *output, const std::atomic_bool &cancelled)
{
    QFile seedFile(seedPath);
    if (!seedFile.open(QIODevice::ReadOnly)) {
        Result result;
        result.error = QStringLiteral("cannot read %1: %2").arg(seedPath, seedFile.errorString());
        return result;
    }
    const qint64 size = seedFile.size();
    if (size == 0 || control.blockCount() == 0)
        return match(control, nullptr, 0, output, cancelled, {});
    uchar *mapped = seedFile.map(0, size);
    if (!mapped) {
        Result result;
        result.error = QStringLiteral("cannot map %1: %2").arg(seedPath, seedFile.errorString());
        return result;
    }
    ::madvise(mapped, static_cast<size_t>(size), MADV_SEQUENTIAL);
    // The scan only goes forward: the pages it has left are dropped from this process (the page
    // cache keeps them), so that a seed of a GiB is not a GiB of resident memory.
    const qint64 page = 4096;
    qint64 released = 0;
    const auto scanned = [&](qint64 pos) {
        const qint64 upTo = (pos / page) * page;
        if (upTo - released >= 8 * 1024 * 1024) {
            ::madvise(mapped + released, static_cast<size_t>(upTo - released), MADV_DONTNEED);
            released = upTo;
        }
    };
    return match(control, mapped, size, output, cancelled, scanned);
}

SeedMatcher::Result SeedMatcher::match(const ZsyncControl &control, const uchar *seed, qint64 size,
                                       QIODevice *output, const std::atomic_bool &cancelled)
{
    return match(control, seed, size, output, cancelled, {});
}

SeedMatcher::Result SeedMatcher::match(const ZsyncControl &control, const uchar *bytes, qint64 seedSize,
                                       QIODevice *output, const std::atomic_bool &cancelled,
                                       const std::function<void(qint64)> &scanned)
{
    Result result;
    const int blocks = control.blockCount();
    result.have.resize(blocks);
    if (seedSize == 0 || blocks == 0)
        return result;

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
    std::vector<quint64> filter(size_t(1) << (kFilterBits - 6));
    const auto passes = [&filter](quint64 key) {
        const FilterSlots bits = filterSlots(key);
        return (filter[bits.first >> 6] >> (bits.first & 63)) &
               (filter[bits.second >> 6] >> (bits.second & 63)) & 1;
    };
    size_t kept = 0;
    int sharing = 0; // entries kept so far with the key of the one before
    for (size_t i = 0; i < index.size(); ++i) {
        sharing = kept > 0 && index[kept - 1].first == index[i].first ? sharing + 1 : 1;
        if (sharing > kMaxSharedKey)
            continue;
        index[kept++] = index[i];
        const FilterSlots bits = filterSlots(index[i].first);
        filter[bits.first >> 6] |= quint64(1) << (bits.first & 63);
        filter[bits.second >> 6] |= quint64(1) << (bits.second & 63);
    }
    index.resize(kept);
    const int lastBlock = blocks - 1;

    PaddedSeed seed(bytes, seedSize, control.blockSize);
    const qint64 blockSize = control.blockSize;
    RollingSum current;
    RollingSum next;
    // Strong checksums cost a whole block each. A run of like windows (zeros, fill patterns) that a
    // control file's sums were made to meet would cost one at every position: past this many bytes
    // hashed, the rest is left to be fetched.
    const qint64 hashBudget = 2 * seedSize + 64 * 1024 * 1024;
    qint64 hashed = 0;
    qint64 lastHashed = 0;
    StrongSum currentStrong(blockSize, &hashed);
    StrongSum nextStrong(blockSize, &hashed);
    // Positions whose windows, the next one's too, lie inside the seed: no padding to mind there.
    const qint64 fastEnd = seedSize - 2 * blockSize;
    const quint32 shortBlock = quint32(blockSize);
    const quint32 lastSum = control.rsums.at(lastBlock);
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
        if (!output->seek(block * blockSize) ||
            output->write(reinterpret_cast<const char *>(seed.window(pos)), length) != length) {
            result.error = output->errorString();
            return false;
        }
        result.have.setBit(block);
        result.seeded += length;
        *wrote = true;
        return true;
    };
    for (qint64 pos = 0; pos < seedSize;) {
        if (pos >= nextCancelCheck || hashed > lastHashed) {
            // Every 64 KiB, and after any position that cost a strong checksum, which may be of a
            // 16 MiB block.
            if (cancelled.load(std::memory_order_relaxed))
                return result;
            if (hashed > hashBudget) {
                result.gaveUp = true;
                return result;
            }
            if (pos >= nextCancelCheck) {
                if (scanned)
                    scanned(pos);
                nextCancelCheck = pos + kCancelEvery;
            }
            lastHashed = hashed;
        }
        // Most positions match nothing: they are rolled past here, in registers, until one passes
        // the filter or may be the last block, or the next look at the cancel flag is due. A position
        // right after a match goes the long way, which tries the block after it first.
        if (!fresh && runStart != pos - blockSize && pos < fastEnd) {
            quint32 a1 = current.a;
            quint32 b1 = current.b;
            quint32 a2 = next.a;
            quint32 b2 = next.b;
            const qint64 stop = qMin(fastEnd, nextCancelCheck);
            while (pos < stop) {
                const quint32 first = (a1 << 16 | b1) & mask;
                if (passes(keyOf(first, paired ? (a2 << 16 | b2) & mask : 0)) || (paired && first == lastSum))
                    break;
                const quint32 out = bytes[pos];
                const quint32 in = bytes[pos + blockSize];
                a1 = (a1 - out + in) & 0xffff;
                b1 = (b1 - shortBlock * out + a1) & 0xffff;
                if (paired) {
                    const quint32 in2 = bytes[pos + 2 * blockSize];
                    a2 = (a2 - in + in2) & 0xffff;
                    b2 = (b2 - shortBlock * in + a2) & 0xffff;
                }
                ++pos;
            }
            current.a = a1;
            current.b = b1;
            next.a = a2;
            next.b = b2;
            if (pos >= stop)
                continue;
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
        if (passes(key)) {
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
    return result;
}
