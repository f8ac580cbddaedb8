// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "benchtools.h"

#include <QList>
#include <QString>

// Updates side by side with Debian's zsync client, both against the same local server that keeps
// connections alive and answers several ranges at once: wall time, bytes on the wire and peak
// resident memory of the whole command, for version pairs as releases make them.
namespace UpdateBench {

// `updates` holds the pairs make-inputs.py made; `child` is orvexa_bench_zsync, the download that is
// timed.
QList<Figure> figures(const QString &updates, const QString &work, const QString &child, int runs);

// Many programs at once, each side a whole command against a local server that waits 150 ms before
// each answer, as one across the internet does: `orvexa update --check` of 40 programs against the
// longest single check, and `orvexa update --all` of 10 against ten zsync clients side by side.
QList<Figure> manyProgramFigures(const QString &updates, const QString &work, int runs);

} // namespace UpdateBench
