/*
 * Two small units derived from the processor run over blocks of ones, so a sample's value tells
 * what happened to it: 1 is dry, 2 is processed and anything between is a crossfade. A test
 * switches the doubling unit through parameter 0, which its process() turns into the flag for
 * processIfEnabled(). The base class decides from that flag whether processUnit() runs, and the
 * call counter and getTailBlocksLeft() show the decision. Tests that process audio call
 * prepareToPlay() before the first block.
 */
#include "../../SamplerTestSupport.h"

#include "sampler/engine/effectbase/QLSamplerProcessor.h"

#include <cmath>
#include <limits>

namespace
{
/** Doubles the block; counts its calls and the parameter notices. */
class QLDoublingTestUnit : public QLSamplerProcessor
{
public:
    QLDoublingTestUnit() : QLSamplerProcessor (2)
    {
        parameters[0] = 0.0f;
        parameters[1] = 0.0f;
    }

    void prepare (double, int) override  { ++prepares; }
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*) override
    {
        // The second argument means "switched off": the 0 set in the constructor is below 0.5, so
        // the unit starts off, and setParameter (0, 1.0f) turns it on.
        processIfEnabled (buffer, parameters[0] < 0.5f);
    }
    void reset() override {}
    void parametersChanged (int index) override  { changed.add (index); }
    void processUnit (juce::AudioBuffer<float>& buffer) override
    {
        // The counter also sees runs whose result never reaches the output, as in the tail.
        ++calls;
        buffer.applyGain (2.0f);
    }

    int calls = 0, prepares = 0;
    juce::Array<int> changed;
};

/** A unit that relies on the switch without overriding processUnit. */
class QLBareTestUnit : public QLSamplerProcessor
{
public:
    QLBareTestUnit() : QLSamplerProcessor (1)  { parameters[0] = 1.0f; }
    void prepare (double, int) override {}
    // The flag is constantly false, so each block goes to the base class's own processUnit().
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, void*) override  { processIfEnabled (buffer, false); }
    void reset() override {}
};

juce::AudioBuffer<float> ones (int channels, int n = 64)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), 1.0f, n);
    return b;
}

void runBlock (QLSamplerProcessor& unit, juce::AudioBuffer<float>& block)
{
    juce::MidiBuffer midi;
    unit.process (block, midi, nullptr);
}
}

TEST (QLSamplerProcessor, SwitchingCrossfadesOverOneBlockAndTheTailRunsExactly100Blocks)
{
    QLDoublingTestUnit unit;
    unit.prepareToPlay (48000.0, 64);
    EXPECT_EQ (unit.prepares, 1);

    // Off from the start: nothing runs.
    auto block = ones (2);
    runBlock (unit, block);
    EXPECT_EQ (unit.calls, 0);
    EXPECT_EQ (block.getSample (0, 10), 1.0f);

    // On: one block from dry (1) to processed (2).
    unit.setParameter (0, 1.0f);
    block = ones (2);
    runBlock (unit, block);
    EXPECT_EQ (unit.calls, 1);
    EXPECT_NEAR (block.getSample (0, 0), 1.0f, 1.0e-6f);
    // A ramp over 64 samples stands at 1 + 63/64 = 1.984 on the last one; the tolerance of 0.02
    // covers that missing step.
    EXPECT_NEAR (block.getSample (0, 63), 2.0f, 0.02f);
    block = ones (2);
    runBlock (unit, block);
    EXPECT_EQ (block.getSample (1, 0), 2.0f);

    // Off: one block back to dry, then exactly 100 blocks of tail on silence, output untouched.
    unit.setParameter (0, 0.0f);
    block = ones (2);
    runBlock (unit, block);
    EXPECT_NEAR (block.getSample (0, 0), 2.0f, 1.0e-6f);
    EXPECT_NEAR (block.getSample (0, 63), 1.0f, 0.02f);
    // Read after the fade-out block, so that block's own call is not among the 100 counted below.
    const int before = unit.calls;
    for (int i = 0; i < 150; ++i)
    {
        block = ones (2);
        runBlock (unit, block);
        ASSERT_EQ (block.getSample (0, 7), 1.0f);
    }
    // The loop is 50 blocks longer than the tail, which shows that the calls stop and don't merely
    // reach 100.
    EXPECT_EQ (unit.calls - before, 100);
    EXPECT_EQ (unit.getTailBlocksLeft(), 0);
}

TEST (QLSamplerProcessor, OffAndOnAgainGiveTwoCrossfadesAndRestartTheTail)
{
    QLDoublingTestUnit unit;
    unit.prepareToPlay (48000.0, 64);
    unit.setParameter (0, 1.0f);
    auto block = ones (2);
    runBlock (unit, block);

    unit.setParameter (0, 0.0f);
    block = ones (2);
    runBlock (unit, block);
    for (int i = 0; i < 30; ++i)
        runBlock (unit, block);
    // Each block run while off takes one from the tail: 100 - 30 = 70. The fade-out block itself
    // leaves the full 100, as the check further down shows.
    EXPECT_EQ (unit.getTailBlocksLeft(), 70);

    unit.setParameter (0, 1.0f);
    block = ones (2);
    runBlock (unit, block);   // a crossfade from dry again
    EXPECT_NEAR (block.getSample (0, 0), 1.0f, 1.0e-6f);
    unit.setParameter (0, 0.0f);
    block = ones (2);
    runBlock (unit, block);
    EXPECT_EQ (unit.getTailBlocksLeft(), 100);

    // prepareToPlay during a tail ends it and leaves the unit off.
    unit.prepareToPlay (48000.0, 64);
    EXPECT_EQ (unit.getTailBlocksLeft(), 0);
    EXPECT_TRUE (unit.isSwitchedOff());
    const int calls = unit.calls;
    unit.setParameter (0, 0.0f);
    runBlock (unit, block);
    // The unit was on before its last fade, yet neither a second fade-out nor a leftover tail
    // block runs after preparing.
    EXPECT_EQ (unit.calls, calls);
}

TEST (QLSamplerProcessor, OnlyTheFirstEightChannelsAreCrossfaded)
{
    // With 1 channel the inner loop has nothing to check; with 10 it looks at channels 8 and 9.
    for (const int channels : { 1, 10 })
    {
        QLDoublingTestUnit unit;
        unit.prepareToPlay (48000.0, 64);
        unit.setParameter (0, 1.0f);
        auto block = ones (channels);
        runBlock (unit, block);
        EXPECT_NEAR (block.getSample (0, 0), 1.0f, 1.0e-6f) << channels;
        for (int c = 8; c < channels; ++c)
            EXPECT_EQ (block.getSample (c, 0), 2.0f) << c;   // processed, not ramped
    }
}

TEST (QLSamplerProcessor, SetParameterNotifiesOnChangeAndAlwaysForNaN)
{
    QLDoublingTestUnit unit;
    // Equal to the value from the constructor, so no notice is due.
    unit.setParameter (1, 0.0f);
    EXPECT_TRUE (unit.changed.isEmpty());
    unit.setParameter (1, 0.25f);
    unit.setParameter (1, 0.25f);
    EXPECT_EQ (unit.changed, juce::Array<int> { 1 });
    unit.setParameter (1, std::numeric_limits<float>::quiet_NaN());
    unit.setParameter (1, std::numeric_limits<float>::quiet_NaN());
    // NaN is unequal even to itself, so both calls count as changes: one notice for 0.25 and two
    // for NaN.
    EXPECT_EQ (unit.changed.size(), 3);
    EXPECT_TRUE (std::isnan (unit.getParameter (1)));
}

TEST (QLSamplerProcessor, TheDefaultProcessUnitOnlyAsserts)
{
    qltest::LogCapture log;
    QLBareTestUnit unit;
    unit.prepareToPlay (48000.0, 64);
    auto block = ones (2);
    runBlock (unit, block);
    runBlock (unit, block);
    EXPECT_EQ (qlsamplertest::countAssertions (log), 2);
    EXPECT_EQ (block.getSample (0, 5), 1.0f);
}
