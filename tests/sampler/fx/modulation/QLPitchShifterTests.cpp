// The pitch shifter: its delay, its pitch, its window and crossfade limits, switching on.

#include "../dsp/FxUnitContract.h"

#include "sampler/fx/modulation/QLPitchShifter.h"

#include <cmath>
#include <vector>

namespace
{
/** A pitch shifter prepared at 48 kHz with only the shifted signal in its output. */
void setUpShifter (QLPitchShifter& p, float cents, float windowMs = 50.0f, float overlapMs = 20.0f, int block = 256)
{
    p.prepareToPlay (48000.0, block);
    p.setParameter (QLPitchShifter::onIndex, 1.0f);
    p.setParameter (QLPitchShifter::pitchIndex, cents);
    p.setParameter (QLPitchShifter::windowIndex, windowMs);
    p.setParameter (QLPitchShifter::overlapIndex, overlapMs);
    p.setParameter (QLPitchShifter::wetIndex, 0.0f);
    p.setParameter (QLPitchShifter::dryIndex, -1000.0f);
}

/** The frequency between lo and hi (1 Hz steps) where the signal's spectrum peaks. */
double pitchShifterPeakFrequency (const std::vector<float>& x, double rate, int lo, int hi)
{
    // Correlates the signal with a cosine and a sine at each whole frequency and keeps the one
    // with the greatest power, re^2 + im^2, which does not depend on the tone's phase. The
    // comparison is strict, so the lowest of equal peaks wins and a silent signal returns lo. The
    // cost is the length of x times the number of frequencies, so the range should stay narrow.
    double best = 0.0;
    int bestHz = lo;
    for (int hz = lo; hz <= hi; ++hz)
    {
        double re = 0.0, im = 0.0;
        const double w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
        for (size_t i = 0; i < x.size(); ++i)
        {
            re += x[i] * std::cos (w * (double) i);
            im += x[i] * std::sin (w * (double) i);
        }
        if (re * re + im * im > best)
        {
            best = re * re + im * im;
            bestHz = hz;
        }
    }
    return bestHz;
}
}

TEST (QLPitchShifter, AtZeroCentsTheWetPathIsTheInputHalfAWindowLateWithoutJumps)
{
    QLPitchShifter p;
    setUpShifter (p, 0.0f);
    // The setup does not touch this parameter, so the near-exact copy demanded below is reached
    // with the filter setting at its default of 1.
    ASSERT_EQ (p.getParameter (QLPitchShifter::filterIndex), 1.0f);

    juce::Random random (3);
    std::vector<float> in, out;
    juce::AudioBuffer<float> block (2, 256);
    for (int n = 0; n < 40; ++n)
    {
        fxtest::fillNoise (block, random, 0.5f);
        // Collected before the run, because the unit replaces the block's contents.
        in.insert (in.end(), block.getReadPointer (0), block.getReadPointer (0) + 256);
        fxtest::run (p, block);
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + 256);
    }

    ASSERT_EQ (p.getWindowLength(), 2400);
    // Half of the 2400-sample window, which is 50 ms at 48 kHz.
    const int delay = 1200;
    float worst = 0.0f;
    // Starting at 1456 keeps the index t - delay at 256 or more, so no sample of the first block
    // is used on either side of the comparison.
    for (size_t t = 256 + delay; t < out.size(); ++t)   // after the switch's crossfade
        worst = std::max (worst, std::abs (out[t] - in[t - delay]));
    EXPECT_LT (worst, 1.0e-6f);
    // At 0 cents the read head moves as fast as the write head, keeps its distance and never has
    // to jump.
    EXPECT_EQ (p.getJumpCount(), 0);
}

TEST (QLPitchShifter, AnOctaveDownOrUpMovesA1kHzSineBySoMuch)
{
    struct Case { float cents; int lo, hi; double expected; };
    // The ratio is 2^(cents / 1200), so 1 kHz becomes 500 Hz or 2 kHz. The lower range also
    // contains 1000 Hz, so a tone left unshifted would win there and fail the check.
    for (const auto& c : { Case { -1200.0f, 300, 1200, 500.0 }, Case { 1200.0f, 1200, 2600, 2000.0 } })
    {
        QLPitchShifter p;
        setUpShifter (p, c.cents);
        juce::AudioBuffer<float> block (2, 480);
        std::vector<float> out;
        for (int n = 0; n < 150; ++n)
        {
            fxtest::fillSine (block, 1000.0, 48000.0, 0.5f, n * 480);
            fxtest::run (p, block);
            // Blocks 50 to 149 give 100 x 480 = 48000 samples. One second of signal is enough to
            // resolve the 1 Hz steps of the search.
            if (n >= 50)   // the last second
                out.insert (out.end(), block.getReadPointer (1), block.getReadPointer (1) + 480);
        }
        const double peak = pitchShifterPeakFrequency (out, 48000.0, c.lo, c.hi);
        // One percent allows 5 Hz around 500 and 20 Hz around 2000.
        EXPECT_NEAR (peak, c.expected, c.expected * 0.01) << c.cents;
        EXPECT_GT (p.getJumpCount(), 0) << "the read head jumps where it would cross the write head";
    }
}

TEST (QLPitchShifter, SwitchingOnClearsTheBufferInPlace)
{
    QLPitchShifter p;
    setUpShifter (p, -700.0f);
    juce::AudioBuffer<float> block (2, 256);
    juce::Random random (8);
    // 2560 samples are more than the 2400 of the window, so the write head has gone round once and
    // left noise in the buffer.
    for (int n = 0; n < 10; ++n)
    {
        fxtest::fillNoise (block, random, 0.5f);
        fxtest::run (p, block);
    }
    const float* before = p.getBufferData();
    // Looks at one place in each half of the buffer. If both were already 0, finding the buffer
    // cleared later would prove nothing.
    ASSERT_NE (std::abs (before[100]) + std::abs (before[p.getBufferSize() / 2 + 100]), 0.0f);
    ASSERT_EQ (p.getBufferSize(), (size_t) 2 * (48000 + 1000));

    p.setParameter (QLPitchShifter::onIndex, 0.0f);
    long allocations = 0;
    {
        // The scope encloses only the switching call, and its count is read before it closes, so
        // the test's own allocations stay out of the result.
        qlsamplertest::AllocationScope scope;
        p.setParameter (QLPitchShifter::onIndex, 1.0f);
        allocations = scope.count();
    }
    EXPECT_EQ (allocations, 0) << "same size: the buffer is reused";
    EXPECT_EQ (p.getBufferData(), before);
    float sum = 0.0f;
    for (size_t i = 0; i < p.getBufferSize(); ++i)
        sum += std::abs (p.getBufferData()[i]);
    // A sum of absolute values is 0 only if every sample is 0, as nothing can cancel.
    EXPECT_EQ (sum, 0.0f);
    EXPECT_EQ (p.getWriteIndex(), 0);
}

TEST (QLPitchShifter, WindowAndCrossfadeStayInsideTheirLimits)
{
    // Times turn into samples at 48 per millisecond. For 10 ms and 50 ms the window is 480 and the
    // crossfade would be 2400, so it is cut to 240. For 50 ms and 0.05 ms the crossfade is 2.4
    // samples, kept as 2.
    struct Case { float windowMs, overlapMs; int window, crossfade; };
    // Above 1000 ms counts as 1000 ms; the crossfade is at most half the window; a window of 0
    // keeps two samples and a crossfade of one, so the heads never leave the buffer.
    for (const auto& c : { Case { 5000.0f, 20.0f, 48000, 960 }, Case { 10.0f, 50.0f, 480, 240 },
                           Case { 0.0f, 20.0f, 2, 1 }, Case { 0.0f, 0.0f, 2, 1 }, Case { 50.0f, 0.05f, 2400, 2 } })
    {
        // The read head runs slower than the write head, level with it, and faster, so each limit
        // is tried with the heads meeting from either side and not at all.
        for (float cents : { -1200.0f, 0.0f, 700.0f })
        {
            QLPitchShifter p;
            setUpShifter (p, cents, c.windowMs, c.overlapMs);
            qltest::LogCapture log;
            juce::AudioBuffer<float> block (2, 256);
            juce::Random random (4);
            for (int n = 0; n < 20; ++n)
            {
                fxtest::fillNoise (block, random, 0.5f);
                fxtest::run (p, block);
            }
            EXPECT_EQ (p.getWindowLength(), c.window) << c.windowMs;
            EXPECT_EQ (p.getCrossfadeLength(), c.crossfade) << c.windowMs << " " << c.overlapMs;
            EXPECT_LT (p.getWriteIndex(), c.window);
            EXPECT_LT (p.getReadPosition(), (float) c.window);
            EXPECT_TRUE (fxcontract::finiteBlock (block));
            EXPECT_EQ (qlsamplertest::countAssertions (log), 0) << c.windowMs << " " << cents;
        }
    }
}

TEST (QLPitchShifter, AShorterWindowKeepsTheWriteHeadInsideIt)
{
    QLPitchShifter p;
    // A 200 ms window is 9600 samples. 30 blocks write 7680 of them, so the head is far beyond
    // 2400 and has not yet wrapped when the window shrinks.
    setUpShifter (p, -1200.0f, 200.0f);
    juce::AudioBuffer<float> block (2, 256);
    juce::Random random (6);
    for (int n = 0; n < 30; ++n)   // the write head passes 2400
    {
        fxtest::fillNoise (block, random, 0.5f);
        fxtest::run (p, block);
    }
    ASSERT_GT (p.getWriteIndex(), 2400);
    p.setParameter (QLPitchShifter::windowIndex, 50.0f);
    qltest::LogCapture log;
    for (int n = 0; n < 30; ++n)
    {
        fxtest::fillNoise (block, random, 0.5f);
        fxtest::run (p, block);
        // Checked from the first block after the change: the head has to be brought inside the new
        // window at once, not at its next wrap.
        ASSERT_LT (p.getWriteIndex(), 2400);
    }
    EXPECT_EQ (qlsamplertest::countAssertions (log), 0);
}

TEST (QLPitchShifter, KeepsTheUnitContract)
{
    QLPitchShifter p;
    EXPECT_EQ (p.getNumParameters(), 7);
    // The default is a full octave down, so tests that need another pitch have to set it.
    EXPECT_EQ (p.getParameter (QLPitchShifter::pitchIndex), -1200.0f);
    EXPECT_EQ (fxcontract::allocationsWhileProcessing (p), 0);
    EXPECT_EQ (fxcontract::firstParameterLeavingNaN<QLPitchShifter>(), -1);

    QLPitchShifter mono;
    mono.prepareToPlay (48000.0, 64);
    qltest::LogCapture log;
    juce::AudioBuffer<float> one (1, 64);
    // A constant makes the result easy to judge: the one-channel block must raise an assertion and
    // still come back with its 0.25, so the signal is not lost.
    fxtest::fillConstant (one, 0.25f);
    for (int n = 0; n < 3; ++n)
        fxtest::run (mono, one);
    EXPECT_GE (qlsamplertest::countAssertions (log), 1) << "a stereo unit";
    EXPECT_NEAR (one.getSample (0, 63), 0.25f, 1.0e-7f);
}
