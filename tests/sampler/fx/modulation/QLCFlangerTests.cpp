// The stereo flanger: steady and gliding delay paths, the LFO restart and positions at high rates.

#include "../../SamplerTestSupport.h"
#include "../dsp/FxTestSignals.h"

#include "sampler/fx/modulation/QLCFlanger.h"

#include <cmath>
#include <cstdint>

namespace
{
// Checks the flanger's delay arithmetic in 16.16 fixed point, its glides and its LFO phases,
// mostly by reading the state of its two voices between blocks. A new delay is approached by a
// 1024-sample ramp, and once the ramp has ended a voice with its LFO off takes the steady path.
// Phases are unsigned 32-bit fractions of a turn, so they wrap by themselves and their differences
// stay correct. A sine helper feeds most tests, and its start block has to continue the previous
// call's count to keep the tone unbroken.
void runCFlanger (QLCFlanger& unit, int blockSize, int blocks, int start = 0)
{
    juce::AudioBuffer<float> block (2, blockSize);
    for (int n = 0; n < blocks; ++n)
    {
        fxtest::fillSine (block, 330.0, unit.getSampleRate(), 0.5f, (start + n) * blockSize);
        fxtest::run (unit, block);
    }
}
}

TEST (QLCFlanger, WithItsLfoOffTheDelayHoldsAndTheSteadyPathRunsFromTheSecondBlock)
{
    QLCFlanger unit;
    unit.setParameter (QLCFlanger::lfoIndex, 0.0f);
    unit.prepareToPlay (48000.0, 1024);

    // One block of 1024 samples is as long as the whole glide, which is why the very next block
    // can already be steady.
    runCFlanger (unit, 1024, 1);
    // The voice is held by reference, so the same variable shows its new state after each later
    // run.
    const auto& left = unit.getVoice (0);
    EXPECT_FALSE (left.lastBlockWasSteady()) << "the first block glides in from position 0";
    const int32_t position = left.getLastDelayPosition();
    // 0.5 ms + 2 samples + 1 ms x (1 + sin 0) at 48 kHz, in 16.16.
    EXPECT_EQ (position, SimpleFlanger::delayPosition (left.getMinDelaySamples(), left.getModDepthSamples(), 0));
    // The sum is 74 samples, or 74 x 65536 = 4849664 as a stored position.
    EXPECT_NEAR (position / 65536.0, 24.0 + 2.0 + 48.0, 0.01);

    for (int n = 1; n < 4; ++n)
    {
        runCFlanger (unit, 1024, 1, n);
        EXPECT_TRUE (left.lastBlockWasSteady()) << n;
        EXPECT_EQ (left.getLastDelayPosition(), position) << n;
        // With the LFO off the phase must not advance at all, otherwise the delay would drift
        // between blocks.
        EXPECT_EQ (left.getPhase(), 0u);
    }
}

TEST (QLCFlanger, ADelayChangeGlidesOver1024Samples)
{
    QLCFlanger unit;
    unit.setParameter (QLCFlanger::lfoIndex, 0.0f);
    unit.prepareToPlay (48000.0, 512);
    // Four blocks are 2048 samples: the first two use up the initial glide and the others leave
    // the voice steady, which the assertion below relies on.
    runCFlanger (unit, 512, 4);
    const auto& voice = unit.getVoice (1);
    ASSERT_TRUE (voice.lastBlockWasSteady());
    // Held in 64 bits because the blend multiplies it by up to 1024: 4849664 x 1024 is about
    // 4.97e9, beyond a 32-bit integer.
    const int64_t from = voice.getLastDelayPosition();

    unit.setParameter (QLCFlanger::delayIndex, 5.0f);
    runCFlanger (unit, 512, 1, 4);
    const int64_t to = voice.getLastDelayPosition();
    // The delay goes from 0.5 to 5 ms, so the target moves by 4.5 x 48 = 216 samples. The target
    // changes at once and only the position actually read glides.
    EXPECT_NEAR ((to - from) / 65536.0, 4.5 * 48.0, 0.01);
    EXPECT_FALSE (voice.lastBlockWasSteady());
    EXPECT_EQ (voice.getRampPosition(), 512);
    // The last sample of the block read at r = 511 of 1024.
    EXPECT_EQ (voice.getLastActualPosition(), (int32_t) ((from * (1024 - 511) + to * 511) >> 10));

    runCFlanger (unit, 512, 1, 5);
    EXPECT_EQ (voice.getRampPosition(), 1024);
    // The last blend is at 1023 of 1024, one step short of the target, so the glide still counts
    // as running in this block and the next one is steady.
    EXPECT_EQ (voice.getLastActualPosition(), (int32_t) ((from * 1 + to * 1023) >> 10));
    runCFlanger (unit, 512, 1, 6);
    EXPECT_TRUE (voice.lastBlockWasSteady());
}

TEST (QLCFlanger, ResetRestartsBothLfosWithTheRightOneAtTheStereoOffset)
{
    QLCFlanger unit;
    unit.setParameter (QLCFlanger::rateIndex, 3.0f);
    unit.setParameter (QLCFlanger::stereoIndex, 120.0f);
    unit.prepareToPlay (48000.0, 256);
    // Repeats the conversion in the same float and double steps so that the result can be compared
    // exactly. Going through int64_t before the cut to 32 bits keeps the value modulo one turn.
    const uint32_t offset = (uint32_t) (int64_t) ((double) (120.0f * (1.0f / 360.0f)) * 4294967296.0);
    EXPECT_EQ (unit.getVoice (1).getPhase() - unit.getVoice (0).getPhase(), offset) << "the first update applies it";

    runCFlanger (unit, 256, 10);
    const uint32_t increment = unit.getVoice (0).getPhaseIncrement();
    // Ten blocks of 256 samples advance the phase by 2560 increments. The product wraps at 2^32
    // just as the phase does.
    EXPECT_EQ (unit.getVoice (0).getPhase(), increment * 2560u);

    unit.setParameter (QLCFlanger::resetIndex, 1.0f);
    runCFlanger (unit, 256, 1, 10);
    // The restart takes effect before the block is processed, so the phase afterwards is one
    // block's advance and not 0.
    EXPECT_EQ (unit.getVoice (0).getPhase(), increment * 256u);
    EXPECT_EQ (unit.getVoice (1).getPhase(), offset + increment * 256u);

    // Preparation restarts both at 0; the offset comes back with the next stereo change.
    unit.setParameter (QLCFlanger::resetIndex, 0.0f);
    // The reset parameter is back at 0 here, so the restart seen next comes from preparation
    // alone.
    unit.prepareToPlay (48000.0, 256);
    EXPECT_EQ (unit.getVoice (1).getPhase(), 0u);
    unit.setParameter (QLCFlanger::stereoIndex, 90.0f);
    runCFlanger (unit, 256, 1);
    EXPECT_EQ (unit.getVoice (1).getPhase() - unit.getVoice (0).getPhase(),
               (uint32_t) (int64_t) ((double) (90.0f * (1.0f / 360.0f)) * 4294967296.0));
}

TEST (QLCFlanger, PositionsAtHighRatesAreComputedWithoutOverflow)
{
    // 10 ms of delay and depth at 192 kHz: depth x sine needs 33 bits.
    const int32_t minDelay = (int32_t) (192000.0 * 0.01 * 65536.0);
    // 1920 x 32 = 61440. Multiplied by 1024 this is 960 samples in 16.16, the middle of the sweep,
    // so the positions run from 1922 samples at the sine's lowest point to 3842 at its highest.
    const int32_t depth = (int32_t) (192000.0 * 0.01 * 32.0);
    // The four quarter turns, where the sine is 0, 1, 0 and -1, and one phase in between.
    for (const uint32_t phase : { 0u, 1u << 30, 1u << 31, 3u << 30, 0x12345678u })
    {
        const double sine = std::sin (2.0 * juce::MathConstants<double>::pi * phase / 4294967296.0);
        const double samples = SimpleFlanger::delayPosition (minDelay, depth, phase) / 65536.0;
        EXPECT_NEAR (samples, 1920.0 + 2.0 + 960.0 * (1.0 + sine), 0.05) << phase;
    }
    // Below 31 bits the results are the plain 32-bit ones.
    EXPECT_EQ (SimpleFlanger::delayPosition (1572864, 1536, 1u << 30), 1572864 + 1536 * 1024 + 131072 + ((1536 * 65536) >> 6));

    QLCFlanger unit;
    unit.setParameter (QLCFlanger::delayIndex, 10.0f);
    unit.setParameter (QLCFlanger::depthIndex, 10.0f);
    unit.setParameter (QLCFlanger::rateIndex, 20.0f);
    unit.prepareToPlay (192000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    float peak = 0.0f;
    for (int n = 0; n < 200; ++n)
    {
        fxtest::fillSine (block, 330.0, 192000.0, 0.5f, n * 512);
        fxtest::run (unit, block);
        peak = juce::jmax (peak, fxtest::peakOf (block));
        const int32_t position = unit.getVoice (0).getLastDelayPosition();
        // A position that overflowed its signed 32 bits could turn negative, so each block's last
        // position is checked.
        ASSERT_GE (position, 0);
        ASSERT_TRUE (std::isfinite (block.getSample (0, 100)));
    }
    EXPECT_LT (peak, 10.0f);
}

TEST (QLCFlanger, NegativeFeedbackInvertsEachRecirculation)
{
    // An impulse through a fixed 0.5 ms + 2 + 1 ms delay (74 samples at 48 kHz), wet only.
    QLCFlanger unit;
    unit.setParameter (QLCFlanger::lfoIndex, 0.0f);
    unit.setParameter (QLCFlanger::feedbackIndex, -0.99f);
    unit.setParameter (QLCFlanger::wetIndex, 1.0f);
    unit.setParameter (QLCFlanger::dryIndex, 0.0f);
    // A block of 2048 is longer than the 1024-sample glide, so one silent block completes it.
    unit.prepareToPlay (48000.0, 2048);
    juce::AudioBuffer<float> block (2, 2048);
    block.clear();
    fxtest::run (unit, block);   // past the first glide
    block.clear();
    for (int n = 0; n < 4; ++n)
        fxtest::run (unit, block);   // the smoothed wet gain reaches 1

    // The impulse needs an empty buffer and an empty feedback loop: the silent blocks before it
    // leave nothing that could add to the echoes.
    block.clear();
    block.setSample (0, 0, 1.0f);
    fxtest::run (unit, block);
    EXPECT_NEAR (block.getSample (0, 74), 1.0f, 1.0e-6f);
    // Each pass through the loop takes another 74 samples and multiplies by -0.99: 1 at 74, -0.99
    // at 148, 0.9801 at 222.
    EXPECT_NEAR (block.getSample (0, 148), -0.99f, 1.0e-6f);
    EXPECT_NEAR (block.getSample (0, 222), 0.9801f, 1.0e-5f);
}
