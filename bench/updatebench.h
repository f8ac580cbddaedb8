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

} // namespace UpdateBench
