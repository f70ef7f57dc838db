// What every unit of the layer chain keeps to: no allocation while processing, no NaN left by a
// bad parameter once prepared, and a chain of them that switches, meters and follows its values.

#include "../../SamplerTestSupport.h"
#include "../dsp/FxTestSignals.h"

#include "sampler/engine/parameters/QLSamplerGainCurve.h"
#include "sampler/engine/parameters/QLSamplerValueMappings.h"
#include "sampler/engine/slot/QLSamplerFX.h"
#include "sampler/fx/modulation/QLAmplitude.h"
#include "sampler/fx/dynamics/QLCBassEnhancer.h"
#include "sampler/fx/dynamics/QLCComp.h"
#include "sampler/fx/dynamics/QLLimiter.h"
#include "sampler/fx/chain/QLMasterFader.h"
#include "sampler/fx/filters/QLSVF.h"
#include "sampler/fx/chain/QLSoundParams.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using UnitFactory = std::function<std::unique_ptr<QLSamplerProcessor>()>;

// The names do more than label failures: the tests below compare them to choose or skip units.
// Renaming a row here without changing those comparisons would drop its unit from a test without
// any message.
std::vector<std::pair<const char*, UnitFactory>> unitsOfTheLayer()
{
    return { { "amplitude", [] { return std::make_unique<QLAmplitude>(); } },
             { "filterone", [] { return std::make_unique<QLSVF>(); } },
             { "be", [] { return std::make_unique<QLCBassEnhancer>(); } },
             { "stcomp", [] { return std::make_unique<QLCComp>(); } },
             { "limiter", [] { return std::make_unique<QLLimiter>(); } },
             { "masterfade", [] { return std::make_unique<QLMasterFader>(); } },
             { "soundparams", [] { return std::make_unique<QLSoundParams>(); } } };
}

// Infinity fails as well as NaN, and an empty buffer passes.
bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}
}

// Each unit plays 300 blocks with its switch going on, off and on again and one parameter changing
// on the way. The blocks keep the size given to prepareToPlay; a size that changes is not part of
// this promise.
TEST (SamplerEffectUnits, ProcessAllocatesNothingAtAFixedBlockSize)
{
    for (const auto& [name, make] : unitsOfTheLayer())
    {
        auto unit = make();
        unit->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (11);
        long allocations = 0;
        {
            qlsamplertest::AllocationScope scope;
            for (int n = 0; n < 300; ++n)
            {
                if (n == 0 || n == 150)
                    unit->setParameter (0, 1.0f);
                if (n == 100)
                    unit->setParameter (0, 0.0f);
                // The count is checked first, since index 1 exists only in a unit with more than
                // the switch. Only this one parameter is halved, not all of them.
                if (n == 160 && unit->getNumParameters() > 1)
                    unit->setParameter (1, unit->getParameter (1) * 0.5f);
                fxtest::fillNoise (block, random, 0.9f);
                unit->process (block, midi, nullptr);
            }
            // Taken before the scope closes, and compared after it, so that the framework's own
            // allocations stay out of the count.
            allocations = scope.count();
        }
        EXPECT_EQ (allocations, 0) << name;
    }
}

TEST (SamplerEffectUnits, ANaNParameterLeavesNoNaNOnceTheUnitIsPrepared)
{
    for (const auto& [name, make] : unitsOfTheLayer())
    {
        if (juce::String (name) == "soundparams")
            continue;   // holds values for the voices; it reads none of them
        // Serves only to tell how many parameters there are. The units under test are built anew
        // for each index, so that one parameter's NaN cannot reach the next case.
        auto probe = make();
        for (int index = 1; index < probe->getNumParameters(); ++index)
        {
            auto unit = make();
            qltest::LogCapture log;   // debug assertions about the value may be logged
            // The order is the point of this test: the NaN is set first and prepareToPlay runs
            // after it, so the preparation has to cope with the value. A NaN that arrives while
            // playing is not tried here.
            unit->setParameter (index, std::nanf (""));
            unit->prepareToPlay (48000.0, 256);
            unit->setParameter (0, 1.0f);
            juce::AudioBuffer<float> block (2, 256);
            juce::MidiBuffer midi;
            juce::Random random (5);
            for (int n = 0; n < 4; ++n)
            {
                fxtest::fillNoise (block, random, 0.5f);
                unit->process (block, midi, nullptr);
                ASSERT_TRUE (allFinite (block)) << name << " parameter " << index;
            }
            // A meter is computed beside the sound, so a NaN could sit in it while every sample is
            // finite. The meters are read once, after the four blocks.
            for (int m = 0; m < unit->getNumMeterOutputs(); ++m)
                ASSERT_TRUE (std::isfinite (unit->getMeterOutput (m))) << name << " meter " << m;
        }
    }
}

// Checks the chain in three steps: the table's defaults before any preparation, the levels and
// meters with five units on, and then two values changed by name while it plays.
TEST (SamplerEffectUnits, ALayerChainSwitchesMetersAndFollowsTheTableValues)
{
    QLSamplerFX chain;
    EXPECT_EQ (chain.getParameterValue ("be_drive"), 3.6f) << "the chain starts from the table's defaults";
    // Compared exactly: 0.0625 is 1/16, which a float holds without rounding. A mapping from the
    // table that came out slightly off would fail here.
    EXPECT_EQ (chain.getParameterValue ("limiter_limit"), 0.0625f);
    EXPECT_EQ (chain.getParameterValue ("limiter_on"), 0.0f);
    EXPECT_EQ (chain.getSoundParams()->getNumParameters(), 98);

    chain.prepareToPlay (48000.0, 512);
    for (const char* on : { "amplitude_on", "filterone_on", "be_on", "stcomp_on", "limiter_on" })
        chain.setParameter (on, 1.0f);
    chain.setParameter ("amplitude_depth", 0.0f);

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    long allocations = 0;
    {
        qlsamplertest::AllocationScope scope;
        for (int n = 0; n < 50; ++n)
        {
            fxtest::fillSine (block, 110.0, 48000.0, 0.5f, n * 512);
            chain.process (block, midi, nullptr);
        }
        allocations = scope.count();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (allFinite (block));
    // With the limiter's output at full scale, 1, the fader's gain is the highest peak possible. A
    // curve value of 0.5, for example, would allow 0.5001. The bound is taken from the chain's own
    // fader value, so it follows a change of the default.
    EXPECT_LE (fxtest::peakOf (block), samplerGainCurve (chain.getParameterValue ("masterfade_vol")) + 1.0e-4f)
        << "the limiter normalises to full scale";
    // The sine going in peaks at 0.5, eight times the limit of 0.0625, so the limiter has work to
    // do. A reading of 1 would mean that it holds nothing back.
    EXPECT_LT (chain.getMeterOutput ("limiter", 8), 1.0f) << "the limiter is at work at its table limit";
    EXPECT_LT (chain.getMeterOutput ("stcomp", QLCComp::reductionOutput), 1.0f);
    EXPECT_GT (chain.getSoundParams()->getMeterOutput (QLSoundParams::leftLevelOutput), 0.4f);

    // The limit through the table's mapping: 1 at the top of its range.
    chain.setParameter ("limiter_limit", 1.0f);
    EXPECT_EQ (chain.getParameterValue ("limiter_limit"), 1.0f);
    chain.setParameter ("masterfade_vol", 0.0f);
    // Only the second block is measured, because the first may still hold the way from the old
    // fader value to the new one. After that the result must be exactly 0, not just very quiet.
    for (int n = 0; n < 2; ++n)
    {
        fxtest::fillSine (block, 110.0, 48000.0, 0.5f, n * 512);
        chain.process (block, midi, nullptr);
    }
    EXPECT_EQ (fxtest::peakOf (block), 0.0f) << "the fader at 0 silences the layer";
}

// Two kinds of buffer that do not fit the unit: too few channels, and more samples than it was
// prepared for. In both cases a logged assertion is required and the test looks at what is left in
// the block.
TEST (SamplerEffectUnits, BadBuffersAreReportedAndNeverOverrun)
{
    // Two-channel units given one channel: an assertion, the block left as it came.
    for (const auto& [name, make] : unitsOfTheLayer())
    {
        const juce::String id (name);
        if (id != "be" && id != "stcomp" && id != "limiter")
            continue;
        auto unit = make();
        unit->prepareToPlay (48000.0, 256);
        unit->setParameter (0, 1.0f);
        qltest::LogCapture log;
        juce::AudioBuffer<float> mono (1, 256);
        // Filled once, before the loop. Each call gets what the last one left, so a small change
        // per call would add up over the three and show in the sample checked below.
        fxtest::fillConstant (mono, 0.3f);
        juce::MidiBuffer midi;
        for (int n = 0; n < 3; ++n)
            unit->process (mono, midi, nullptr);
        EXPECT_GE (qlsamplertest::countAssertions (log), 1) << name;
        EXPECT_NEAR (mono.getSample (0, 255), 0.3f, 1.0e-6f) << name;
    }

    // Units that depend on the block size report a longer block and stay inside the buffers.
    for (const auto& [name, make] : unitsOfTheLayer())
    {
        const juce::String id (name);
        if (id != "amplitude" && id != "filterone")
            continue;
        auto unit = make();
        // Prepared for 128 samples but given 512, so a unit that sized its work buffers from the
        // preparation is asked for four times their length.
        unit->prepareToPlay (48000.0, 128);
        unit->setParameter (0, 1.0f);
        qltest::LogCapture log;
        juce::AudioBuffer<float> longer (2, 512);
        juce::Random random (9);
        juce::MidiBuffer midi;
        for (int n = 0; n < 3; ++n)
        {
            fxtest::fillNoise (longer, random, 0.5f);
            unit->process (longer, midi, nullptr);
        }
        EXPECT_GE (qlsamplertest::countAssertions (log), 1) << name;
        // Beyond the report, the output only has to be finite. What a block that is too long
        // sounds like is left open.
        EXPECT_TRUE (allFinite (longer)) << name;
    }
}

// Released (a device stop, a render's start), a layer's chain starts again as a new one: every
// unit, switched on with its table's values, plays a sound after a reset as a chain that never
// played does, whatever it played before; so a patch renders the same however long the program
// ran. (The plug-in slots' state is their plug-in's, the recorder writes files, the fader has none.)
TEST (SamplerEffectUnits, AfterAResetEveryUnitPlaysAsOneThatNeverPlayed)
{
    // One unit is switched on per round, so a difference points at that unit. The trace below adds
    // its name to the failure message.
    for (const juce::String on : { "field_on", "stpanner_on", "mono_on", "eq_on", "peq_on", "lhp_on", "filterone_on", "pitch_on",
                                   "ringmod_on", "amplitude_on", "altflanger_on", "flanger_on", "vibrato_on", "phaser_on", "be_on",
                                   "saturator_on", "stcomp_on", "pp_on", "crusher_on", "reverb_on", "limiter_on" })
    {
        SCOPED_TRACE (on);
        // Both chains get the same preparation and the same switch. Only one of them then plays,
        // and the other stays untouched until the comparison.
        QLSamplerFX played, fresh;
        for (auto* chain : { &played, &fresh })
        {
            chain->prepareToPlay (48000.0, 512);
            chain->setParameter (on, 1.0f);
        }
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (7);
        // 200 blocks of 512 samples are about 2.1 seconds at 48 kHz, enough to fill delay lines
        // and move the modulation away from its start.
        for (int n = 0; n < 200; ++n)
        {
            fxtest::fillNoise (block, random, 0.5f);
            played.process (block, midi, nullptr);
        }
        // Neither the switch nor any value is set again after the reset, so these have to survive
        // it. A unit left off would pass its input and differ from the fresh chain.
        played.reset();
        played.prepareToPlay (48000.0, 512);

        float largest = 0.0f;
        // Compares 40 blocks, about 0.43 seconds, and not just the first, since leftovers in a
        // delay line come out only after its delay time.
        for (int n = 0; n < 40; ++n)
        {
            juce::AudioBuffer<float> a (2, 512), b (2, 512);
            fxtest::fillSine (a, 220.0, 48000.0, 0.5f, n * 512);
            // Both chains work in place, so each needs its own copy of the same sine.
            b.makeCopyOf (a);
            played.process (a, midi, nullptr);
            fresh.process (b, midi, nullptr);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
        }
        // No tolerance: even a leftover of 1e-9 fails. A fade that the fresh chain makes in its
        // first block must also appear, sample for sample, in the chain that was reset.
        EXPECT_EQ (largest, 0.0f);
    }
}
