/*
 * Shares one hook set by reference, so assignments reach later callers.
 */
#include "app/hooks/TrellisContentHooks.h"

TrellisContentHooks& TrellisContentHooks::get()
{
    static TrellisContentHooks hooks;
    return hooks;
}
