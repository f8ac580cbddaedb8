#pragma once

#include "benchtools.h"

#include <QList>
#include <QString>

// Updates side by side with Debian's zsync client, both against the same local server that keeps
// connections alive and answers several ranges at once: wall time, bytes on the wire and peak
// resident memory of the whole command, for version pairs as releases make them.
namespace UpdateBench {

// The child that is timed: builds `out` from `seed` and the control file at `url`, as an update's
// download does, in a fresh process with nothing but QtCore. Exit status 0 when built.
int buildChild(int argc, char *argv[]);

// `updates` holds the pairs make-inputs.py made; `self` is this benchmark's own executable.
QList<Figure> figures(const QString &updates, const QString &work, const QString &self, int runs);

} // namespace UpdateBench
