// The three-band equaliser: neutral settings, crossovers in either order, a closed crossover.

#include "../../SamplerTestSupport.h"
#include "../dsp/FxTestSignals.h"

#include "sampler/fx/filters/QLEQ.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace
{
/** Runs `blocks` blocks of seeded noise through an equaliser switched on with the settings. */
juce::AudioBuffer<float> equalisedNoise (std::initializer_list<std::pair<int, float>> settings, int blocks,
                                         juce::AudioBuffer<float>* lastInput = nullptr)
{
    QLEQ unit;
    for (const auto& [index, value] : settings)
        unit.setParameter (index, value);
    unit.prepareToPlay (48000.0, 256);
    unit.setParameter (QLEQ::onIndex, 1.0f);
    juce::AudioBuffer<float> block (2, 256);
    juce::Random random (21);
    for (int n = 0; n < blocks; ++n)
    {
        fxtest::fillNoise (block, random, 0.5f);
        if (lastInput != nullptr)
            *lastInput = block;
        fxtest::run (unit, block);
    }
    return block;
}
}

TEST (QLEQ, NeutralSettingsReturnTheInputPlusATinyOffset)
{
    juce::AudioBuffer<float> input;
    const auto output = equalisedNoise ({}, 4, &input);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR (output.getSample (ch, i), input.getSample (ch, i), 1.0e-6f);

    // Silence keeps the anti-denormal offset of the order of 1e-30, never a denormal.
    QLEQ unit;
    unit.prepareToPlay (48000.0, 256);
    unit.setParameter (QLEQ::onIndex, 1.0f);
    juce::AudioBuffer<float> silence (2, 256);
    for (int n = 0; n < 200; ++n)
    {
        silence.clear();
        fxtest::run (unit, silence);
    }
    for (int i = 0; i < 256; ++i)
    {
        const float v = std::abs (silence.getSample (0, i));
        ASSERT_LT (v, 1.0e-28f);
        ASSERT_TRUE (v == 0.0f || v >= std::numeric_limits<float>::min());
    }
}

TEST (QLEQ, CrossoversInReverseOrderActAsSwapped)
{
    const auto forward = equalisedNoise ({ { QLEQ::freqLowIndex, 300.0f }, { QLEQ::freqHighIndex, 3000.0f },
                                           { QLEQ::lowIndex, 12.0f }, { QLEQ::midIndex, -6.0f }, { QLEQ::highIndex, -12.0f } }, 3);
    const auto reversed = equalisedNoise ({ { QLEQ::freqLowIndex, 3000.0f }, { QLEQ::freqHighIndex, 300.0f },
                                            { QLEQ::lowIndex, 12.0f }, { QLEQ::midIndex, -6.0f }, { QLEQ::highIndex, -12.0f } }, 3);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (forward.getSample (ch, i), reversed.getSample (ch, i));
}

TEST (QLEQ, BandGainsShapeTheSpectrumAndAClosedCrossoverGivesTheMidBand)
{
    // A low tone takes the low band's gain, a high one the high band's, a tone between the
    // crossovers the mid band's, and the output gain applies to all. The one-pole crossovers are
    // shallow: the high tones sit far above a 300 Hz second crossover.
    const struct { double frequency; int band; float gain; double expectedDb; } cases[] = {
        { 30.0, QLEQ::lowIndex, 12.0f, 12.0 }, { 20000.0, QLEQ::highIndex, -12.0f, -12.0 },
        { 20000.0, QLEQ::highIndex, 6.0f, 6.0 }, { 3000.0, QLEQ::outputIndex, -6.0f, -6.0 },
    };
    for (const auto& [frequency, band, gain, expectedDb] : cases)
    {
        QLEQ unit;
        unit.setParameter (band, gain);
        if (frequency > 10000.0)
        {
            unit.setParameter (QLEQ::freqLowIndex, 100.0f);
            unit.setParameter (QLEQ::freqHighIndex, 300.0f);
        }
        unit.prepareToPlay (48000.0, 4800);
        unit.setParameter (QLEQ::onIndex, 1.0f);
        juce::AudioBuffer<float> block (2, 4800);
        for (int n = 0; n < 4; ++n)
        {
            fxtest::fillSine (block, frequency, 48000.0, 0.1f, n * 4800);
            fxtest::run (unit, block);
        }
        const double db = 20.0 * std::log10 (fxtest::rmsOf (block, 0, 0, 4800) / (0.1 / std::sqrt (2.0)));
        EXPECT_NEAR (db, expectedDb, 1.5) << frequency;
    }

    // A first crossover at 0 Hz passes nothing into the low band: its gain no longer matters.
    const auto closedLow = equalisedNoise ({ { QLEQ::freqLowIndex, 0.0f }, { QLEQ::lowIndex, 24.0f } }, 3);
    const auto neutral = equalisedNoise ({ { QLEQ::freqLowIndex, 0.0f } }, 3);
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (closedLow.getSample (0, i), neutral.getSample (0, i), 1.0e-6f);
}
