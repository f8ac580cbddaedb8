// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "zsynccontrol.h"

#include <QBitArray>
#include <QString>

#include <atomic>
#include <functional>

class QIODevice;

// Finds the blocks of a zsync target that an older file (the seed) already holds, and writes them
// into the target at their places. As zsync does it: a seed position is looked up by its window's
// rolling sum (and the next window's, where the control file asks for consecutive matches) through a
// bit filter and a sorted table; only a position that passes both costs one MD4. However the table
// looks, each seed position is examined a bounded number of times, and the cancel flag is read every
// 64 KiB of seed.
class SeedMatcher
{
public:
    struct Result
    {
        QString error;
        QBitArray have; // per block of the target: written from the seed
        qint64 seeded = 0;
        bool gaveUp = false; // the strong checksums' budget ran out before the seed's end
    };

    // `output` is open for writing, sized to the target. The seed file is mapped and the pages behind
    // the scan are given back as it goes, so that a seed of any size costs a few MiB of memory.
    static Result match(const ZsyncControl &control, const QString &seedPath, QIODevice *output,
                        const std::atomic_bool &cancelled);
    static Result match(const ZsyncControl &control, const uchar *seed, qint64 size, QIODevice *output,
                        const std::atomic_bool &cancelled);

private:
    // `scanned(pos)` is told now and then that the seed before `pos` will not be read again.
    static Result match(const ZsyncControl &control, const uchar *seed, qint64 size, QIODevice *output,
                        const std::atomic_bool &cancelled, const std::function<void(qint64)> &scanned);
};
