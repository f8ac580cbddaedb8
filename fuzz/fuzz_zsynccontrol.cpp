// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a control file from a server: parsing either refuses them or gives a control whose
// tables agree with its header, so that the download can index them without checking again. A
// control that parses then drives the seed matcher twice: as it is, over the input as the seed, and
// remade for a target that shares the seed's bytes, so that matches happen. Every block the matcher
// says it took from the seed must have the rolling sum and checksum the control gives for it.
#include "fuzzsupport.h"
#include "seedmatcher.h"
#include "zsynccontrol.h"

#include <QBuffer>
#include <QCryptographicHash>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray strongSum(const QByteArray &block, int bytes)
{
    return QCryptographicHash::hash(block, QCryptographicHash::Md4).left(bytes);
}

void match(const ZsyncControl &control, const QByteArray &seed)
{
    QByteArray target(static_cast<int>(control.length), '\0');
    QBuffer output(&target);
    output.open(QIODevice::ReadWrite);
    const std::atomic_bool cancelled(false);
    const SeedMatcher::Result result = SeedMatcher::match(
        control, reinterpret_cast<const uchar *>(seed.constData()), seed.size(), &output, cancelled);
    if (!result.error.isEmpty() || result.have.size() != control.blockCount())
        abort();
    qint64 seeded = 0;
    for (int block = 0; block < control.blockCount(); ++block) {
        if (!result.have.testBit(block))
            continue;
        const qint64 start = block * control.blockSize;
        const qint64 length = qMin(control.blockSize, control.length - start);
        QByteArray padded = target.mid(static_cast<int>(start), static_cast<int>(length));
        padded.append(QByteArray(static_cast<int>(control.blockSize - length), '\0'));
        const quint32 sum =
            ZsyncControl::rsum(reinterpret_cast<const uchar *>(padded.constData()), control.blockSize);
        if ((sum & control.rsumMask()) != control.rsums.at(block) ||
            strongSum(padded, control.checksumBytes) != control.checksum(block))
            abort();
        seeded += length;
    }
    if (seeded != result.seeded)
        abort();
}

// The control file's header over a target of the input's bytes turned round.
ZsyncControl remade(ZsyncControl control, const QByteArray &input)
{
    const int turn = static_cast<int>(control.length % input.size());
    QByteArray target = input.mid(turn) + input.left(turn);
    target.truncate(static_cast<int>(qMin<qint64>(target.size(), 16 * 1024)));
    control.length = target.size();
    control.rsums.clear();
    control.checksums.clear();
    for (qint64 start = 0; start < control.length; start += control.blockSize) {
        QByteArray block = target.mid(static_cast<int>(start), static_cast<int>(control.blockSize));
        block.append(QByteArray(static_cast<int>(control.blockSize - block.size()), '\0'));
        control.rsums.append(
            ZsyncControl::rsum(reinterpret_cast<const uchar *>(block.constData()), control.blockSize) &
            control.rsumMask());
        control.checksums.append(strongSum(block, control.checksumBytes));
    }
    return control;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init(".zsync");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    ZsyncControl control;
    QString error;
    if (!ZsyncControl::parse(bytes, &control, &error)) {
        if (error.isEmpty())
            abort();
        return 0;
    }
    const qint64 blocks = (control.length + control.blockSize - 1) / control.blockSize;
    if (control.blockSize < ZsyncControl::kMinBlockSize || control.blockSize > ZsyncControl::kMaxBlockSize ||
        (control.blockSize & (control.blockSize - 1)) != 0 || control.length < 0 ||
        control.length > ZsyncControl::kMaxLength || control.blockCount() != blocks ||
        control.checksums.size() != blocks * control.checksumBytes || control.sha1.size() != 20 ||
        control.rsumBytes < 1 || control.rsumBytes > 4 || control.checksumBytes < 3 ||
        control.checksumBytes > 16)
        abort();
    // Every table entry is reachable, and the masks agree with the stored width.
    for (int block = 0; block < control.blockCount(); ++block) {
        if (control.checksum(block).size() != control.checksumBytes ||
            (control.rsums.at(block) & ~control.rsumMask()))
            abort();
    }
    // Small enough to build in memory; blocks of a few KiB at most, so that one input stays quick.
    if (control.length <= 64 * 1024 && control.blockSize <= 4096)
        match(control, bytes);
    if (control.blockSize <= 4096 && !bytes.isEmpty())
        match(remade(control, bytes), bytes);
    return 0;
}
