#pragma once

#include "sampler/engine/services/QLSamplerProcessor.h"

// The units built so far; the chain takes every unit class from this header.
#include "sampler/fx/services/QLAmplitude.h"
#include "sampler/fx/services/QLCBassEnhancer.h"
#include "sampler/fx/services/QLCComp.h"
#include "sampler/fx/services/QLCFlanger.h"
#include "sampler/fx/services/QLDegrade.h"
#include "sampler/fx/services/QLEQ.h"
#include "sampler/fx/services/QLFlanger.h"
#include "sampler/fx/services/QLHParametric.h"
#include "sampler/fx/services/QLLimiter.h"
#include "sampler/fx/services/QLLowHighPass.h"
#include "sampler/fx/services/QLMonoizer.h"
#include "sampler/fx/services/QLPhaser.h"
#include "sampler/fx/services/QLPingPong.h"
#include "sampler/fx/services/QLSVF.h"
#include "sampler/fx/services/QLStereoField.h"
#include "sampler/fx/services/QLStereoPanner.h"
#include "sampler/fx/services/QLVibrato.h"

/**
    The effect units of a layer's chain whose signal processing is still to come: each keeps its
    parameter array (in the parameter's own units; parameter 0 is the on switch and starts at 0)
    and runs through the base's click-free switch, passing the block through unchanged. The chain
    gives them their names and ids.
*/
class QLPassThroughSamplerUnit : public QLSamplerProcessor
{
public:
    explicit QLPassThroughSamplerUnit (int numParameters);

    void prepare (double, int) override {}
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*) override
    {
        processIfEnabled (buffer, parameters[0] < 0.5f);
    }
    void reset() override {}
    void processUnit (juce::AudioBuffer<float>&) override {}
};

#define QL_PASS_THROUGH_SAMPLER_UNIT(ClassName, numParameters)                           \
    class ClassName : public QLPassThroughSamplerUnit                                       \
    {                                                                                       \
    public:                                                                                 \
        ClassName() : QLPassThroughSamplerUnit (numParameters) {}                           \
    };

QL_PASS_THROUGH_SAMPLER_UNIT (QLPitchShifter, 7)
QL_PASS_THROUGH_SAMPLER_UNIT (QLStereoRingMod, 3)
QL_PASS_THROUGH_SAMPLER_UNIT (QLSaturator, 2)
QL_PASS_THROUGH_SAMPLER_UNIT (QLReverb, 7)
QL_PASS_THROUGH_SAMPLER_UNIT (QLSamplerRecord, 1)

#undef QL_PASS_THROUGH_SAMPLER_UNIT
