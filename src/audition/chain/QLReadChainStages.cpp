/*
 * Holds the one stage table, built on the first call.
 */
#include "audition/chain/QLReadChainStages.h"

QLReadChainStages& readChainStages()
{
    static QLReadChainStages stages;
    return stages;
}
