/*
 * Asks for nice value -10; the 0 names the caller itself.
 */
#include "platform/system/QLProcessPriority.h"

#include <sys/resource.h>

bool raiseProcessPriority()
{
    return ::setpriority (PRIO_PROCESS, 0, -10) == 0;
}
