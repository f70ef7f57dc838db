/*
 * Keeps one process-wide set of hooks, built empty on first use.
 */
#include "app/hooks/TrellisContentServiceHooks.h"

TrellisContentServiceHooks& TrellisContentServiceHooks::get()
{
    static TrellisContentServiceHooks hooks;
    return hooks;
}
