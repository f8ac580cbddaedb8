// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "benchtools.h"

#include <QList>
#include <QString>

// The command line as a user meets it, each figure a whole command in a fresh process against its
// baseline, side by side: `orvexa --version` and `orvexa list` against a minimal QCoreApplication
// program, a command-line install against the copy and the two database updates it must make, and
// installing and starting with 600 programs installed against the same with one.
namespace CommandBench {

// `inputs` holds what make-inputs.py made; `work` is a scratch folder of this part's own.
QList<Figure> figures(const QString &inputs, const QString &work, int runs);

} // namespace CommandBench
