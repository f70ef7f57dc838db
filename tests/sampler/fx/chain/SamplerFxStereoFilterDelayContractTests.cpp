// What the crusher, the equalisers and filters, the flangers, the vibrato, the phaser and the
// stereo image tools keep to as units of the layer chain: no allocation while processing, no NaN
// left by a bad parameter, two-channel units reporting a mono block, and the units that filter
// up to 8 channels leaving further channels as they came.

#include "../../SamplerTestSupport.h"
#include "../dsp/FxTestSignals.h"

#include "sampler/engine/slot/QLSamplerFX.h"
#include "sampler/fx/chain/QLSamplerEffectUnits.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using StereoToolFactory = std::function<std::unique_ptr<QLSamplerProcessor>()>;

// One row of the table below. The factory is stored instead of a unit, so every test and every
// case builds a new one and no filter or delay state passes from one case to the next.
struct StereoToolUnit
{
    const char* name;
    StereoToolFactory make;
    // True puts the unit in the mono test below. The units marked false, eq, lhp and phaser, are
    // the ones that the ten-channel test runs instead.
    bool needsTwoChannels;
};

// The allocation, bad parameter and mono tests walk this table, so a new row is covered by them at
// once. The ten-channel test and the layer chain test keep lists of their own and need the unit
// added there too.
std::vector<StereoToolUnit> stereoFilterDelayUnits()
{
    return { { "crusher", [] { return std::make_unique<QLDegrade>(); }, true },
             { "eq", [] { return std::make_unique<QLEQ>(); }, false },
             { "peq", [] { return std::make_unique<QLHParametric>(); }, true },
             { "lhp", [] { return std::make_unique<QLLowHighPass>(); }, false },
             { "flanger", [] { return std::make_unique<QLCFlanger>(); }, true },
             { "altflanger", [] { return std::make_unique<QLFlanger>(); }, true },
             { "vibrato", [] { return std::make_unique<QLVibrato>(); }, true },
             { "phaser", [] { return std::make_unique<QLPhaser>(); }, false },
             { "mono", [] { return std::make_unique<QLMonoizer>(); }, true },
             { "field", [] { return std::make_unique<QLStereoField>(); }, true },
             { "stpanner", [] { return std::make_unique<QLStereoPanner>(); }, true },
             { "pp", [] { return std::make_unique<QLPingPong>(); }, true } };
}

// std::isfinite refuses infinities as well as NaN, so an overflow counts as a failure too. A
// buffer without channels or samples gives true.
bool stereoToolsAllFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}
}

// Drives each unit through 300 blocks with a timeline: on at block 0, off at 100, on again at 150,
// parameters changed at 160. Each of these paths may allocate in a way that steady playing would
// not show.
TEST (StereoFilterDelayUnits, ProcessAllocatesNothingAtAFixedBlockSize)
{
    for (const auto& unitSpec : stereoFilterDelayUnits())
    {
        auto unit = unitSpec.make();
        unit->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (11);
        long allocations = 0;
        {
            // The unit, the block and the MIDI buffer are made and prepared before the scope
            // opens. The count therefore covers setParameter, the noise and process.
            qlsamplertest::AllocationScope scope;
            for (int n = 0; n < 300; ++n)
            {
                // Where the unit uses the frame's switch, a switch-off is followed by a tail of
                // 100 blocks. Switching on again at block 150 interrupts that tail halfway.
                if (n == 0 || n == 150)
                    unit->setParameter (0, 1.0f);
                if (n == 100)
                    unit->setParameter (0, 0.0f);
                // Index 0 is the switch, so the change starts at 1. A value of 0 stays 0 when
                // halved, and an unchanged value is not passed on to the unit, so such a parameter
                // adds nothing here.
                if (n == 160)
                    for (int p = 1; p < unit->getNumParameters(); ++p)
                        unit->setParameter (p, unit->getParameter (p) * 0.5f);
                fxtest::fillNoise (block, random, 0.9f);
                unit->process (block, midi, nullptr);
            }
            // Read while the scope is open; the expectation comes after it has closed, so whatever
            // the test framework allocates for itself is not counted.
            allocations = scope.count();
        }
        EXPECT_EQ (allocations, 0) << unitSpec.name;
    }
}

// Every parameter but the switch is given three bad values in two orders. A unit with 5 parameters
// gives 4 x 3 x 2 = 24 cases of four blocks each.
TEST (StereoFilterDelayUnits, NaNOrInfiniteParametersLeaveNoNaN)
{
    for (const auto& unitSpec : stereoFilterDelayUnits())
    {
        const int count = unitSpec.make()->getNumParameters();
        for (int index = 1; index < count; ++index)
        {
            for (const float bad : { std::nanf (""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
            {
                // With true the value is there when prepareToPlay derives its coefficients and
                // sizes from the parameters. With false it reaches a unit that is already playing.
                for (const bool beforePreparing : { true, false })
                {
                    // A new unit for each case: a NaN left in a filter's state would otherwise
                    // make the following cases fail as well and hide which value caused it.
                    auto unit = unitSpec.make();
                    qltest::LogCapture log;   // debug assertions about the value may be logged
                    if (beforePreparing)
                        unit->setParameter (index, bad);
                    unit->prepareToPlay (48000.0, 256);
                    unit->setParameter (0, 1.0f);
                    juce::AudioBuffer<float> block (2, 256);
                    juce::MidiBuffer midi;
                    juce::Random random (5);
                    for (int n = 0; n < 4; ++n)
                    {
                        // Block 0 runs with good values, so the unit has sound in its state when
                        // the bad value arrives. Blocks 1 to 3 then show what it leaves.
                        if (n == 1 && ! beforePreparing)
                            unit->setParameter (index, bad);
                        fxtest::fillNoise (block, random, 0.5f);
                        unit->process (block, midi, nullptr);
                        // Checked after every block, as the next fill overwrites it. ASSERT leaves
                        // the whole test at the first bad block, so units further down the table
                        // are not tried in that run.
                        ASSERT_TRUE (stereoToolsAllFinite (block)) << unitSpec.name << " parameter " << index << " value " << bad;
                    }
                }
            }
        }
    }
}

TEST (StereoFilterDelayUnits, TwoChannelUnitsReportAMonoBlockAndLeaveIt)
{
    for (const auto& unitSpec : stereoFilterDelayUnits())
    {
        if (! unitSpec.needsTwoChannels)
            continue;
        auto unit = unitSpec.make();
        unit->prepareToPlay (48000.0, 256);
        unit->setParameter (0, 1.0f);
        // Opened after the preparation and the switch, so that the assertions counted below come
        // from the mono blocks.
        qltest::LogCapture log;
        juce::AudioBuffer<float> mono (1, 256);
        juce::MidiBuffer midi;
        for (int n = 0; n < 3; ++n)
        {
            fxtest::fillConstant (mono, 0.3f);
            unit->process (mono, midi, nullptr);
        }
        // At least one and not three, so a unit may report every block or just the first.
        EXPECT_GE (qlsamplertest::countAssertions (log), 1) << unitSpec.name;
        // The last sample of the third block is read, well after any fade that the switch started
        // in the first block.
        EXPECT_NEAR (mono.getSample (0, 255), 0.3f, 1.0e-6f) << unitSpec.name;
    }
}

TEST (StereoFilterDelayUnits, UnitsOfUpToEightChannelsLeaveFurtherChannelsAsTheyCame)
{
    struct Case
    {
        const char* name;
        StereoToolFactory make;
        // Pairs of parameter index and value, applied once the unit is on. They have to change
        // noise clearly, because the test also expects the first eight channels to differ from
        // their input.
        std::vector<std::pair<int, float>> settings;
    };
    const Case cases[] = {
        { "eq", [] { return std::make_unique<QLEQ>(); }, { { QLEQ::lowIndex, 12.0f }, { QLEQ::highIndex, -12.0f } } },
        { "lhp", [] { return std::make_unique<QLLowHighPass>(); }, { { QLLowHighPass::lowPassIndex, 500.0f } } },
        { "phaser", [] { return std::make_unique<QLPhaser>(); }, {} },
    };

    for (const auto& c : cases)
    {
        auto unit = c.make();
        unit->prepareToPlay (48000.0, 256);
        unit->setParameter (0, 1.0f);
        for (const auto& [index, value] : c.settings)
            unit->setParameter (index, value);

        // Ten channels are two more than the units filter: 0 to 7 must change, 8 and 9 must not.
        juce::AudioBuffer<float> block (10, 256);
        juce::MidiBuffer midi;
        juce::Random random (3);
        for (int n = 0; n < 3; ++n)
        {
            fxtest::fillNoise (block, random, 0.5f);
            // The units work in place, so the input is copied before the call to have something to
            // compare with.
            const juce::AudioBuffer<float> input (block);
            unit->process (block, midi, nullptr);
            for (int ch = 0; ch < 10; ++ch)
            {
                // Compared exactly, without a tolerance: a channel that passes must not go through
                // any arithmetic. One differing sample makes it count as processed, so a fade that
                // starts at the dry input still counts.
                bool same = true;
                for (int i = 0; i < 256; ++i)
                    same = same && block.getSample (ch, i) == input.getSample (ch, i);
                if (ch < 8)
                    EXPECT_FALSE (same) << c.name << " channel " << ch << " is processed";
                else
                    EXPECT_TRUE (same) << c.name << " channel " << ch << " passes";
            }
        }
    }
}

// Runs the twelve units together through the chain's named parameters, where the tests above drive
// them alone by index.
TEST (StereoFilterDelayUnits, TheLayerChainRunsThemAllAtTheTableValues)
{
    QLSamplerFX chain;
    chain.prepareToPlay (48000.0, 512);
    for (const char* on : { "crusher_on", "eq_on", "peq_on", "lhp_on", "flanger_on", "altflanger_on", "vibrato_on",
                            "phaser_on", "mono_on", "field_on", "stpanner_on", "pp_on" })
        chain.setParameter (on, 1.0f);
    // The bands of the parametric equaliser have switches of their own, so peq_on alone would
    // leave it to the table which of them run.
    for (const char* band : { "peq_hpon", "peq_lson", "peq_pon", "peq_hson", "peq_lpon" })
        chain.setParameter (band, 1.0f);
    EXPECT_EQ (chain.getParameterValue ("crusher_amount"), 21.0f);
    EXPECT_EQ (chain.getParameterValue ("flanger_on"), 1.0f);

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    long allocations = 0;
    {
        qlsamplertest::AllocationScope scope;
        for (int n = 0; n < 100; ++n)
        {
            // The start sample keeps the sine continuous over the blocks: block 1 begins at sample
            // 512, block 2 at 1024. Starting each block at phase 0 would add a click at every
            // border.
            fxtest::fillSine (block, 220.0, 48000.0, 0.5f, n * 512);
            chain.process (block, midi, nullptr);
            peak = juce::jmax (peak, fxtest::peakOf (block));
        }
        allocations = scope.count();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (stereoToolsAllFinite (block));
    // Wide bounds, as the exact level depends on all the units together. For an input peak of 0.5
    // the upper one allows a factor of 8, about 18 dB, and the lower one only rules out silence.
    EXPECT_GT (peak, 1.0e-3f);
    EXPECT_LT (peak, 4.0f);
}
