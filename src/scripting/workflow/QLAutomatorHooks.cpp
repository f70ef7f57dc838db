/*
 * Builds the one set of hooks at its first use.
 */
#include "scripting/workflow/QLAutomatorHooks.h"

QLAutomatorHooks& QLAutomatorHooks::get()
{
    static QLAutomatorHooks hooks;
    return hooks;
}
