/*
 * Keeps the program's single hook set, constructed on the first call.
 */
#include "app/hooks/QLStartupHooks.h"

QLStartupHooks& QLStartupHooks::get()
{
    static QLStartupHooks hooks;
    return hooks;
}
