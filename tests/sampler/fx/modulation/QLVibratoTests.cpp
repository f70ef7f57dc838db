// The vibrato: the fixed 3-sample path at depth 0, the swing at depth 1, and rate changes.

#include "../../SamplerTestSupport.h"
#include "../dsp/FxTestSignals.h"

#include "sampler/fx/modulation/QLVibrato.h"

#include <vector>

namespace
{
/** Runs blocks of a sine, keeping every input sample of channel 1; returns the last block. */
juce::AudioBuffer<float> vibratoBlocks (QLVibrato& unit, int blocks, int blockSize, std::vector<float>& history, int first = 0)
{
    juce::AudioBuffer<float> block (2, blockSize);
    for (int n = 0; n < blocks; ++n)
    {
        fxtest::fillSine (block, 440.0, unit.getSampleRate(), 0.5f, (first + n) * blockSize);
        for (int i = 0; i < blockSize; ++i)
            history.push_back (block.getSample (1, i));
        fxtest::run (unit, block);
    }
    return block;
}
}

TEST (QLVibrato, DepthZeroDelaysTheInputByExactlyThreeSamples)
{
    for (const double rate : fxtest::testRates)
    {
        QLVibrato unit;
        unit.setParameter (QLVibrato::depthIndex, 0.0f);
        unit.prepareToPlay (rate, 256);
        EXPECT_EQ (unit.getLineLength(), (int) (rate * 0.014));
        unit.setParameter (QLVibrato::onIndex, 1.0f);
        std::vector<float> history;
        const auto last = vibratoBlocks (unit, 6, 256, history);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (last.getSample (1, i), history[history.size() - 256 + (size_t) i - 3]) << rate;
    }
}

TEST (QLVibrato, DepthOneSwingsTheDelayUpToSevenMilliseconds)
{
    // Frequency 0 with the phase at 0 gives o = 0.5: a constant delay of 3 + 168 samples at 48 kHz.
    QLVibrato unit;
    unit.setParameter (QLVibrato::depthIndex, 1.0f);
    unit.setParameter (QLVibrato::frequencyIndex, 0.0f);
    unit.prepareToPlay (48000.0, 256);
    unit.setParameter (QLVibrato::onIndex, 1.0f);
    std::vector<float> history;
    const auto last = vibratoBlocks (unit, 6, 256, history);
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (last.getSample (0, i), history[history.size() - 256 + (size_t) i - 171], 1.0e-6f);
}

TEST (QLVibrato, ALowerRateWrapsTheKeptWriteIndexIntoTheShorterLine)
{
    QLVibrato unit;
    unit.setParameter (QLVibrato::depthIndex, 0.0f);
    unit.prepareToPlay (96000.0, 500);
    unit.setParameter (QLVibrato::onIndex, 1.0f);
    std::vector<float> history;
    vibratoBlocks (unit, 2, 500, history);
    EXPECT_EQ (unit.getLineLength(), 1344);
    EXPECT_EQ (unit.getWriteIndex (0), 1000);

    unit.prepareToPlay (48000.0, 500);
    EXPECT_EQ (unit.getLineLength(), 672);
    EXPECT_EQ (unit.getWriteIndex (0), 1000 % 672);
    EXPECT_EQ (unit.getWriteIndex (1), 1000 % 672);

    // It runs on inside the line: three samples after the change the output is the delayed input.
    history.clear();
    const auto last = vibratoBlocks (unit, 3, 500, history);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ (last.getSample (1, i), history[history.size() - 500 + (size_t) i - 3]);
    EXPECT_LT (unit.getWriteIndex (0), 672);
}
