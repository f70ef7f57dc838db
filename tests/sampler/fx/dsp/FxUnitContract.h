#pragma once

#include "../../SamplerTestSupport.h"
#include "FxTestSignals.h"

#include "sampler/engine/effectbase/QLSamplerProcessor.h"

#include <cmath>

/** What every effect unit keeps to, as checks a unit's own tests call with its class. */
namespace fxcontract
{
inline bool finiteBlock (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

/** Switched on, off, on again and with a parameter changed, at a fixed block size: the number
    of heap allocations that processing made. */
template <typename Unit>
long allocationsWhileProcessing (Unit& unit, double rate = 48000.0, int block = 512)
{
    unit.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::Random random (11);
    qlsamplertest::AllocationScope scope;
    for (int n = 0; n < 300; ++n)
    {
        if (n == 0 || n == 150)
            unit.setParameter (0, 1.0f);
        if (n == 100)
            unit.setParameter (0, 0.0f);
        if (n == 160)
            unit.setParameter (1, unit.getParameter (1) * 0.5f);
        fxtest::fillNoise (buffer, random, 0.9f);
        unit.process (buffer, midi, nullptr);
    }
    return scope.count();
}

/** The first parameter index whose NaN value leaves a non-finite sample once the unit is
    prepared and switched on; -1 when none does. */
template <typename Unit>
int firstParameterLeavingNaN()
{
    for (int index = 1; index < Unit().getNumParameters(); ++index)
    {
        Unit unit;
        qltest::LogCapture log;
        unit.setParameter (index, std::nanf (""));
        unit.prepareToPlay (48000.0, 256);
        unit.setParameter (0, 1.0f);
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (5);
        for (int n = 0; n < 4; ++n)
        {
            fxtest::fillNoise (block, random, 0.5f);
            unit.process (block, midi, nullptr);
            if (! finiteBlock (block))
                return index;
        }
    }
    return -1;
}

/** A stereo unit given one channel: a logged assertion, and the channel as it came. */
template <typename Unit>
void expectMonoBlockReported()
{
    Unit unit;
    unit.prepareToPlay (48000.0, 64);
    unit.setParameter (0, 1.0f);
    qltest::LogCapture log;
    juce::AudioBuffer<float> one (1, 64);
    juce::MidiBuffer midi;
    for (int n = 0; n < 3; ++n)
    {
        fxtest::fillConstant (one, 0.25f);
        unit.process (one, midi, nullptr);
    }
    EXPECT_GE (qlsamplertest::countAssertions (log), 1);
    EXPECT_NEAR (one.getSample (0, 63), 0.25f, 1.0e-7f);
}
}
