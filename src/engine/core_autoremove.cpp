/*
 * Runs orphan removal over the data home that the environment names at that moment.
 */
#include "core.h"
#include "datahome.h"
#include "orphanremoval.h"

void Core::autoRemoveApp()
{
    const DataHome layout(dataHome().path());
    OrphanRemoval(layout).run();
}
