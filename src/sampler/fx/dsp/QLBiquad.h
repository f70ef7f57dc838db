#pragma once

#include "sampler/fx/dsp/BiquadSection.h"

/** The voices' and the panner's name for the effect units' second-order section. */
using QLBiquad = BiquadSection;
