/*
 * Hands out one process-wide hooks object, built on the first call.
 */
#include "app/QLStartupHooks.h"

QLStartupHooks& QLStartupHooks::get()
{
    static QLStartupHooks hooks;
    return hooks;
}
