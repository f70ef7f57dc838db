// The frame every effect unit shares: the crossfading switch with its 100-block tail, parameter
// changes, the meter bank over the meters' ballistics, and the decibel table.

#include "../../SamplerTestSupport.h"
#include "FxTestSignals.h"

#include "sampler/engine/effectbase/QLSamplerProcessor.h"
#include "sampler/fx/dsp/DecibelsToGainFast.h"
#include "sampler/fx/dsp/VUMeterBank.h"
#include "sampler/panels/ballistics/QLVUMeter.h"

#include <cmath>

namespace
{
/** Doubles its input, and records what it was given. */
class DoublingUnit : public QLSamplerProcessor
{
public:
    // Two parameters: the switch at 0 and a plain value at 1. Both start at 0, so the unit begins
    // switched off and the first change to 1 counts as a change.
    DoublingUnit() : QLSamplerProcessor (2) { parameters[0] = 0.0f; parameters[1] = 0.0f; }
    void prepare (double, int) override {}
    void reset() override {}
    // The second argument is true when the unit is off. The base class decides from it whether to
    // pass, fade or feed the tail, and calls processUnit when the unit has to run.
    void process (juce::AudioBuffer<float>& b, juce::MidiBuffer&, void*) override { processIfEnabled (b, parameters[0] < 0.5f); }
    void parametersChanged (int) override { ++changes; }
    void processUnit (juce::AudioBuffer<float>& b) override
    {
        ++calls;
        // Taken before the gain, so it shows what the frame handed over. That is how the test sees
        // that the tail gets silence and not the input.
        lastInputPeak = fxtest::peakOf (b);
        b.applyGain (2.0f);
    }

    int calls = 0, changes = 0;
    float lastInputPeak = 0.0f;
};
}

TEST (SamplerEffectFrame, SwitchingCrossfadesOneBlockThenFlushesExactly100Blocks)
{
    DoublingUnit unit;
    unit.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    const float dry = 0.5f;

    unit.setParameter (0, 1.0f);
    fxtest::fillConstant (block, dry);
    fxtest::run (unit, block);
    EXPECT_EQ (block.getSample (0, 0), dry);                                  // starts at the dry input
    // At the last sample a linear fade has reached 0.5 + 0.5 * 255 / 256, about 0.998, just short
    // of 1.0. The tolerance of about 0.004 covers that missing step.
    EXPECT_NEAR (block.getSample (1, 255), 2.0f * dry, 2.0f * dry / 256.0f);   // ends at the processed value

    fxtest::fillConstant (block, dry);
    fxtest::run (unit, block);
    EXPECT_EQ (block.getSample (0, 100), 2.0f * dry);

    unit.setParameter (0, 0.0f);
    fxtest::fillConstant (block, dry);
    fxtest::run (unit, block);
    EXPECT_EQ (block.getSample (0, 0), 2.0f * dry);               // the mirror block
    EXPECT_NEAR (block.getSample (1, 255), dry, dry / 256.0f);

    // Counted from after the fade-out block, so the difference at the end is the tail alone.
    const int callsAtSwitchOff = unit.calls;
    juce::Random random (7);
    // 120 blocks go 20 past the tail, to show that the calls stop. The output must equal the input
    // bit for bit throughout, so the tail's own output is dropped.
    for (int i = 0; i < 120; ++i)
    {
        fxtest::fillNoise (block, random, 0.8f);
        const auto input = block;
        fxtest::run (unit, block);
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (block.getReadPointer (c), input.getReadPointer (c), 256 * sizeof (float)), 0);
        // After the tail the unit is no longer called, and the recorded peak would only repeat an
        // old value.
        if (i < 100)
            EXPECT_EQ (unit.lastInputPeak, 0.0f) << "the tail feeds silence";
    }
    EXPECT_EQ (unit.calls - callsAtSwitchOff, 100);
}

TEST (SamplerEffectFrame, ParameterChangesReachTheUnitOnlyWhenTheValueChanges)
{
    DoublingUnit unit;
    unit.setParameter (1, 0.25f);
    unit.setParameter (1, 0.25f);
    EXPECT_EQ (unit.changes, 1);
    unit.setParameter (1, std::nanf (""));
    unit.setParameter (1, std::nanf (""));
    // NaN is not equal to itself, so setting it twice counts as two changes: 1 + 2 = 3.
    EXPECT_EQ (unit.changes, 3);
}

TEST (VUMeterBallistics, FallsTwentyDecibelsInItsFalloffTime)
{
    struct Case { double seconds, rate; unsigned int samples; };
    // The last field is the number of samples in which the level must fall to 0.1, which is 20 dB.
    // A time of 0 or below counts as 0.3 seconds: 0.3 * 48000 = 14400 and 0.3 * 96000 = 28800.
    for (const auto& c : { Case { 1.0, 48000.0, 48000 }, Case { 0.5, 44100.0, 22050 }, Case { 0.0, 48000.0, 14400 },
                           Case { -2.0, 96000.0, 28800 } })
    {
        VUMeterBallistics b;
        b.setFalloff (c.seconds, c.rate);
        EXPECT_FLOAT_EQ (b.falloff, (float) std::pow (0.1, 1.0 / ((c.seconds > 0 ? c.seconds : 0.3) * c.rate)));
        b.level = 1.0f;
        b.decay (c.samples);
        EXPECT_NEAR (b.level, 0.1f, 1.0e-3f) << c.seconds << " s at " << c.rate;
    }

    VUMeterBallistics reversed;
    reversed.setReversed (true);
    EXPECT_EQ (reversed.level, 1.0f);
    reversed.setFalloff (1.0, 48000.0);
    reversed.level = 0.1f;
    // A reversed meter rests at 1 and rises. Half of the falloff time is 10 dB, a factor of about
    // 3.16, so 0.1 becomes 0.316.
    reversed.decay (24000);
    EXPECT_NEAR (reversed.level, 0.1f * std::sqrt (10.0f), 1.0e-3f);
    reversed.decay (1000000);
    EXPECT_GT (reversed.level, 1.0f) << "rises back past its rest; the update takes the minimum, the display clamps";

    VUMeterBallistics tiny;
    tiny.setFalloff (1.0, 48000.0);
    tiny.level = 5.0e-8f;   // below 2^-24
    tiny.clip = 1.0f;
    // The clip is halved 30 times, to 2^-30 or about 1e-9, and so ends as exactly 0 like the
    // level, which began below the threshold.
    tiny.decay (30);
    EXPECT_EQ (tiny.level, 0.0f);
    EXPECT_EQ (tiny.clip, 0.0f) << "the clip halves every sample";
}

TEST (VUMeterBank, OrdinaryAndReversedMetersAndTheClipLight)
{
    float values[6] = {};
    float* table[6];
    // The bank writes its readings through these pointers, so values shows them directly. The
    // array has to outlive the bank.
    for (int i = 0; i < 6; ++i)
        table[i] = values + i;

    VUMeterBank bank;
    // In { 0, 2 } the meter goes to values[0] and its clip light to values[2]. A negative first
    // number makes a reversed meter: -3 reads in values[3].
    bank.setup ({ { 0, 2 }, { -3, -1 }, { -1, -1 } }, 1.0, 48000.0, table, 6);
    for (float v : values)
        EXPECT_EQ (v, 0.0f) << "nothing reads before the first update";
    bank.fall (512);
    for (float v : values)
        EXPECT_EQ (v, 0.0f);

    const float first[3] = { 0.5f, 0.4f, 9.0f };
    bank.update (first);
    EXPECT_EQ (values[0], 0.5f);
    EXPECT_EQ (values[3], 0.4f);
    // One second at a falloff of 1 second is 20 dB: the ordinary meter falls from 0.5 to 0.05,
    // while the reversed one rises from 0.4 past 0.9. The next update then keeps the larger and
    // the smaller value respectively.
    bank.fall (48000);

    const float quiet[3] = { 0.01f, 0.9f, 0.0f };
    bank.update (quiet);
    EXPECT_NEAR (values[0], 0.05f, 1.0e-4f) << "an ordinary meter keeps its falling peak";
    EXPECT_NEAR (values[3], 0.9f, 1.0e-4f) << "a reversed meter rose from 0.4 and keeps the smallest";
    const float deep[3] = { 0.0f, 0.2f, 0.0f };
    bank.update (deep);
    EXPECT_EQ (values[3], 0.2f);

    // Three updates in a row above 1 light the clip; two do not.
    VUMeterBank clips;
    clips.setup ({ { 0, 2 } }, 1.0, 48000.0, table, 6);
    const float over[1] = { 1.5f }, under[1] = { 0.5f };
    values[2] = 0.0f;
    clips.update (over);
    clips.update (over);
    EXPECT_EQ (values[2], 0.0f);
    clips.fall (48000 * 4);
    // One update below 1 breaks the run. Without it, the two before and the first one after would
    // already make three and light the clip.
    clips.update (under);
    clips.update (over);
    clips.update (over);
    EXPECT_EQ (values[2], 0.0f);
    clips.update (over);
    EXPECT_EQ (values[2], 1.0f);
}

TEST (DecibelsToGainFast, ReadsTheTableWithinItsRange)
{
    struct Case { float decibels, gain, relative; };
    // Inputs outside -60 to 60 dB are held at the ends, so -70 reads as -60 and 70 as 60. The
    // tolerance scales with the gain and is wider for values between two table entries.
    for (const auto& c : { Case { -70.0f, 0.001f, 1.0e-6f }, Case { 70.0f, 1000.0f, 1.0e-6f }, Case { 0.0f, 1.0f, 1.0e-6f },
                           Case { -60.0f, 0.001f, 1.0e-6f }, Case { 60.0f, 1000.0f, 1.0e-6f },
                           Case { 6.0f, 1.9952623f, 1.0e-4f }, Case { -20.0f, 0.1f, 1.0e-4f } })   // between entries
        EXPECT_NEAR (decibelsToGainFast (c.decibels), c.gain, c.gain * c.relative) << c.decibels << " dB";
    EXPECT_EQ (decibelsToGainFast (0.0f), 1.0f);
    // NaN reads the bottom of the table, 0.001, and so never becomes an index outside it.
    EXPECT_NEAR (decibelsToGainFast (std::nanf ("")), 0.001f, 1.0e-9f);
}
