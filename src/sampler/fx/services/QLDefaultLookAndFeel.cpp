/*
 * Builds the shared instance on the first call, as a function-local static.
 */
#include "sampler/fx/services/QLDefaultLookAndFeel.h"

QLDefaultLookAndFeel& QLDefaultLookAndFeel::getInstance()
{
    static QLDefaultLookAndFeel instance;
    return instance;
}
