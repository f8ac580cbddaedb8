// SPDX-License-Identifier: GPL-3.0-or-later
#include "core.h"
#include "datahome.h"
#include "keptversions.h"
#include "orphanremoval.h"

// Runs orphan removal, then prunes kept versions over the same data home layout; only the removal
// is handed `removed`.
void Core::autoRemoveApp(const std::function<void()> &removed)
{
    const DataHome layout(dataHome().path());
    OrphanRemoval(layout).run(removed);
    KeptVersions::prune(layout);
}
