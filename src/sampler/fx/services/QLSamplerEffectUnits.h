#pragma once

#include "sampler/engine/services/QLSamplerProcessor.h"

// The units built so far; the chain takes every unit class from this header.
#include "sampler/fx/services/QLAmplitude.h"
#include "sampler/fx/services/QLCBassEnhancer.h"
#include "sampler/fx/services/QLCComp.h"
#include "sampler/fx/services/QLLimiter.h"
#include "sampler/fx/services/QLSVF.h"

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

QL_PASS_THROUGH_SAMPLER_UNIT (QLStereoField, 5)
QL_PASS_THROUGH_SAMPLER_UNIT (QLStereoPanner, 4)
QL_PASS_THROUGH_SAMPLER_UNIT (QLMonoizer, 3)
QL_PASS_THROUGH_SAMPLER_UNIT (QLEQ, 8)
QL_PASS_THROUGH_SAMPLER_UNIT (QLHParametric, 21)
QL_PASS_THROUGH_SAMPLER_UNIT (QLLowHighPass, 3)
QL_PASS_THROUGH_SAMPLER_UNIT (QLFlanger, 8)
QL_PASS_THROUGH_SAMPLER_UNIT (QLCFlanger, 12)
QL_PASS_THROUGH_SAMPLER_UNIT (QLVibrato, 3)
QL_PASS_THROUGH_SAMPLER_UNIT (QLPhaser, 6)
QL_PASS_THROUGH_SAMPLER_UNIT (QLPingPong, 3)
QL_PASS_THROUGH_SAMPLER_UNIT (QLDegrade, 28)

#undef QL_PASS_THROUGH_SAMPLER_UNIT

// The pitch shifter, saturator, reverb, ring modulator and slot recorder.
#include "sampler/fx/services/QLPitchShifter.h"
#include "sampler/fx/services/QLReverb.h"
#include "sampler/fx/services/QLSamplerRecord.h"
#include "sampler/fx/services/QLSaturator.h"
#include "sampler/fx/services/QLStereoRingMod.h"
