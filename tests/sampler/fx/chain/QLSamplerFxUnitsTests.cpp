/*
 * Checks single units of the sampler's effects directly, with no chain around them: a biquad, the
 * master fader, the crusher, the parameter store and the rubber band. Where a unit processes a
 * block, prepareToPlay comes first and the block is changed in place. Results are read from the
 * block, from a meter or from the unit's own state.
 */
#include "../../SamplerTestSupport.h"

#include "sampler/engine/parameters/QLSamplerGainCurve.h"
#include "sampler/fx/dsp/QLBiquad.h"
#include "sampler/fx/chain/QLMasterFader.h"
#include "sampler/fx/modulation/QLRubberBand.h"
#include "sampler/fx/chain/QLSamplerEffectUnits.h"
#include "sampler/fx/chain/QLSoundParams.h"

#include <cmath>

TEST (QLBiquad, CookbookFiltersPassTheirBandAndFlushTinyStates)
{
    QLBiquad low, high;
    low.setLowPass (120.0, 0.7, 48000.0);
    high.setHighPass (20.0, 0.707, 48000.0);

    // DC: the low-pass settles at 1, the high-pass at 0.
    float l = 0.0f, h = 1.0f;
    // l starts at 0 and h at 1, each on the far side of the value it has to reach. One second of
    // samples is ample for cutoffs of 120 and 20 Hz to settle.
    for (int i = 0; i < 48000; ++i)
    {
        l = low.process (1.0f);
        h = high.process (1.0f);
    }
    EXPECT_NEAR (l, 1.0f, 1.0e-4f);
    EXPECT_NEAR (h, 0.0f, 1.0e-4f);

    // A decaying tail ends in exact zeros, never denormals.
    for (int i = 0; i < 48000; ++i)
        l = low.process (0.0f);
    // The states must be exactly zero. If they just kept shrinking they would pass through
    // denormal numbers, which are slow on many processors.
    EXPECT_EQ (low.w1, 0.0);
    EXPECT_EQ (low.w2, 0.0);
    EXPECT_EQ (l, 0.0f);
}

TEST (QLMasterFader, StartsAtUnityAndAppliesTheGainCurve)
{
    QLMasterFader fader;
    // A new fader is off although its level already stands at unity, so the test switches it on
    // before measuring.
    EXPECT_EQ (fader.getParameter (QLMasterFader::onIndex), 0.0f);
    EXPECT_EQ (fader.getParameter (QLMasterFader::levelIndex), samplerGainCurveInverse (1.0f));
    EXPECT_NEAR (fader.getGain(), 1.0f, 1.0e-6f);

    fader.prepareToPlay (48000.0, 64);
    fader.setParameter (QLMasterFader::onIndex, 1.0f);
    fader.setParameter (QLMasterFader::levelIndex, 1.0f);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 64);
    // The level ramps over 1 ms, 48 samples at this rate, so sample 30 of the first block would
    // still be on the ramp. By the third block it is well past it.
    for (int i = 0; i < 3; ++i)
    {
        juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.25f, 64);
        juce::FloatVectorOperations::fill (block.getWritePointer (1), 0.25f, 64);
        fader.process (block, midi, nullptr);
    }
    EXPECT_NEAR (block.getSample (1, 30), 0.25f * samplerGainCurve (1.0f), 1.0e-5f);
}

TEST (QLSamplerEffectUnits, TheCrusherKeepsItsSlotsAndTheSoundParametersMeterTheLayer)
{
    QLDegrade crusher;
    EXPECT_EQ (crusher.getNumParameters(), 28);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 32);
    juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.5f, 32);
    juce::FloatVectorOperations::fill (block.getWritePointer (1), 0.5f, 32);

    QLSoundParams sound;
    EXPECT_EQ (sound.getNumParameters(), 98);
    sound.prepareToPlay (48000.0, 32);
    sound.process (block, midi, nullptr);
    // One block of 32 samples has to bring the meter to the full 0.5, so the level must rise at
    // once and not creep up.
    EXPECT_NEAR (sound.getMeterOutput (QLSoundParams::leftLevelOutput), 0.5f, 1.0e-6f);
}

TEST (QLRubberBand, RunsOnlyWhenSwitchedOn)
{
    QLRubberBand unit;
    unit.prepareToPlay (48000.0, 256);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 256);
    for (int i = 0; i < 256; ++i)
        block.setSample (0, i, std::sin ((float) i * 0.1f));
    const auto original = block;
    unit.process (block, midi, nullptr);
    EXPECT_EQ (block.getSample (0, 100), original.getSample (0, 100));

    unit.setParameter (QLRubberBand::onIndex, 1.0f);
    unit.setParameter (QLRubberBand::pitchIndex, 1.5f);
    unit.process (block, midi, nullptr);
    // A pitch set on the unit has to have reached its stretcher by the end of the next block.
    EXPECT_EQ (unit.getStretcher().getPendingPitch(), 1.5f);
}
