/*
 * Starts a pass-through unit with all its parameters at 0.
 */
#include "sampler/fx/services/QLSamplerEffectUnits.h"

QLPassThroughSamplerUnit::QLPassThroughSamplerUnit (int n) : QLSamplerProcessor (n)
{
    for (int i = 0; i < numParameters; ++i)
        parameters[(size_t) i] = 0.0f;
}
